#include "gui_controller_transition.h"

#include "gui_event_dispatcher.h"
#include "gui_widget_controller.h"

#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_transform.h"
#include "UTL_whole_int.h"

#include <algorithm>
#include <cmath>

namespace {

// c's tree through the dispatcher's draw loop, bounds as both rectangles.
void draw_at(gui_widget_controller* c, int const* bounds, bool overlays)
{
    gui_event_dispatcher::draw_loop(c ? c->get_root_widget() : nullptr, bounds, bounds, overlays);
}

} // namespace

// ---------------------------------------------------------------------------
// slide

namespace {

bool horizontal(gui_slide_transition::direction_t d)
{
    return d == gui_slide_transition::dir_left || d == gui_slide_transition::dir_right;
}

// The tree drawn shifted: its widgets keep their bounds, the modelview moves
// them and the clip with them, so the tree really travels across the screen.
void draw_shifted(gui_widget_controller* c, int const* bounds, int dx, int dy, bool overlays)
{
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_PushMatrix();
    OGL_Translatef(float(dx), float(dy), 0);
    draw_at(c, bounds, overlays);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_PopMatrix();
}

} // namespace

int gui_slide_transition::sign() const
{
    return (m_direction == dir_left || m_direction == dir_bottom) ? -1 : 1;
}

float gui_slide_transition::travel(float elapsed, int span) const
{
    const float start = m_mode == mode_uncover ? 0.0f : float(span);
    const float end = m_mode == mode_uncover ? float(span) : 0.0f;
    if (m_duration == 0) return end;   // no time (0, negative or no number as it came in): over at once
    const float v = start + (end - start) / m_duration * elapsed;
    return std::clamp(v, std::min(start, end), std::max(start, end));
}

int gui_slide_transition::x_push_for_t(float elapsed, int const* bounds) const
{
    if (!horizontal(m_direction)) return 0;
    return UTL_whole_int(travel(elapsed, bounds[2] - bounds[0]) * float(sign()));
}

int gui_slide_transition::y_push_for_t(float elapsed, int const* bounds) const
{
    if (horizontal(m_direction)) return 0;
    return UTL_whole_int(travel(elapsed, bounds[3] - bounds[1]) * float(sign()));
}

bool gui_slide_transition::draw(float elapsed, int const* bounds, gui_widget_controller* from,
                                gui_widget_controller* to)
{
    const bool h = horizontal(m_direction);
    const int span = h ? bounds[2] - bounds[0] : bounds[3] - bounds[1];
    const int p = h ? x_push_for_t(elapsed, bounds) : y_push_for_t(elapsed, bounds);
    // push: the outgoing tree runs one span ahead of the incoming one
    const int q = m_mode == mode_push ? p - sign() * span : 0;
    gui_widget_controller* still = m_mode == mode_uncover ? to : from;
    gui_widget_controller* moving = m_mode == mode_uncover ? from : to;
    draw_shifted(still, bounds, h ? q : 0, h ? 0 : q, false);
    draw_shifted(moving, bounds, h ? p : 0, h ? 0 : p, true);
    return elapsed < m_duration;
}

gui_widget_controller_transition* gui_slide_transition::create_opposite()
{
    if (m_mode == mode_cover) return new gui_slide_transition(m_duration, mode_uncover, m_direction);
    if (m_mode == mode_uncover) return new gui_slide_transition(m_duration, mode_cover, m_direction);
    direction_t d = dir_right;
    switch (m_direction) {
    case dir_left: d = dir_right; break;
    case dir_right: d = dir_left; break;
    case dir_top: d = dir_bottom; break;
    case dir_bottom: d = dir_top; break;
    }
    return new gui_slide_transition(m_duration, m_mode, d);
}

// ---------------------------------------------------------------------------
// flip

float gui_flip_transition::angle_for_t(float elapsed) const
{
    const float f = m_duration > 0 ? elapsed / m_duration : 1.0f;   // no time: over
    const float c = m_direction ? f : 1 - f;
    // the second half goes on from 270 degrees so the second face is not mirrored
    return c <= 0.5f ? 180 * c : 180 + 180 * c;
}

bool gui_flip_transition::draw(float elapsed, int const* bounds, gui_widget_controller* from,
                               gui_widget_controller* to)
{
    const float l = float(bounds[0]), b = float(bounds[1]), r = float(bounds[2]), t = float(bounds[3]);
    const float w = r - l, h = t - b, a = h / w;
    const float f = m_duration > 0 ? elapsed / m_duration : 1.0f;
    const float angle = angle_for_t(elapsed);
    constexpr float k_deg = 3.14159265358979f / 180;

    OGL_MatrixMode(GL_PROJECTION);
    OGL_PushMatrix();
    OGL_Translatef((l + r) / 2, (b + t) / 2, 0);
    OGL_Scalef(w / 2, h / 2, 1);
    OGL_Frustum(-1, 1, -a, a, 3, 6);
    OGL_Translatef(0, 0, -3 - std::fabs(std::sin(angle * k_deg)));   // the card stays inside the frustum
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_PushMatrix();
    OGL_LoadIdentity();
    OGL_Rotatef(angle, 0, 1, 0);

    OGL_setstate_HALDENBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    OGL_glBegin(GL_QUADS);
    OGL_Color4f(0, 0, 1, 1);
    OGL_Vertex2f(-1, -a);
    OGL_Color4f(0, 1, 1, 1);
    OGL_Vertex2f(-1, a);
    OGL_Color4f(1, 1, 0, 1);
    OGL_Vertex2f(1, a);
    OGL_Color4f(1, 0, 0, 1);
    OGL_Vertex2f(1, -a);
    OGL_glEnd();

    OGL_Scalef(2 / w, 2 * a / h, 1);
    OGL_Translatef((l - r) / 2, (b - t) / 2, 0);
    // The clip is the box of two projected corners, which on a turned card
    // cuts off the near edge's ends: a clip one height taller each way lets
    // the whole face show, and the card itself is no larger than the bounds.
    const int face[4] = {bounds[0], bounds[1] - (bounds[3] - bounds[1]), bounds[2], bounds[3] + (bounds[3] - bounds[1])};
    draw_at(f < 0.5f ? from : to, face, true);

    OGL_MatrixMode(GL_PROJECTION);
    OGL_PopMatrix();
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_PopMatrix();
    return elapsed < m_duration;
}

gui_widget_controller_transition* gui_flip_transition::create_opposite()
{
    return new gui_flip_transition(m_duration, !m_direction);
}
