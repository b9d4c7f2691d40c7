/*
 * Draws a widget's backgrounds, corner and picture masks, blur and focus ring in two hooks, one
 * before the widget and one after its subtree. Plain fills and pictures go through the draw
 * context handed in; masks and blurs issue GL work directly, so they stop the context first and
 * start it again afterwards. The two masking kinds write depth only, then leave depth testing on
 * for the subtree, so their draw_before has to be paired with draw_after, which turns it off.
 */
#include "gui_decorators.h"

#include "gui_fbo_cache.h"
#include "gui_widget.h"

#include "OGL_blur.h"
#include "OGL_draw_context.h"
#include "OGL_extensions.h"
#include "OGL_legacy.h"
#include "OGL_sub_vbo.h"
#include "tman.h"

#include <utility>

namespace {

constexpr int k_untinted = 69;

// Per corner of the visible rectangle, in fan order: bottom left, top left,
// top right, bottom right. Indexes into {left, bottom, right, top} and the
// direction towards the inside.
constexpr int xi[4] = {0, 0, 2, 2};
constexpr int yi[4] = {1, 3, 3, 1};
constexpr int dx[4] = {+1, +1, -1, -1};
// dx times dy runs +1, -1, +1, -1 round the corners; that alternating sign tells the mask fans
// which way to walk the arc.
constexpr int dy[4] = {+1, -1, -1, +1};
// (1 - cos a, 1 - sin a) for a = 0, 10, ..., 90 degrees.
constexpr float k_quarter[10][2] = {
    {0.0f, 1.0f},        {0.01519227f, 0.8263518f}, {0.06030738f, 0.6579798f}, {0.1339746f, 0.5f},
    {0.2339556f, 0.3572123f}, {0.3572123f, 0.2339556f}, {0.5f, 0.1339746f}, {0.6579798f, 0.06030738f},
    {0.8263518f, 0.01519227f}, {1.0f, 0.0f},
};
constexpr float k_mask_z = 1.0f;

// Replaces the pixels of the visible rectangle with a blurred copy made through two borrowed 128
// by 128 buffers. If either cannot be had, the blur is skipped, but both are still handed back and
// the context is restarted.
void blur_in_place(OGL_draw_context* ctx, int const* visible, float amount)
{
    // Leaving before the context is stopped spares an unused side the interruption.
    if (amount == 0) return;
    ctx->stop_using_ctx();
    OGL_framebuffer* a = gui_borrow_fbo(128, 128, gui_fbo_blur_first);
    OGL_framebuffer* b = gui_borrow_fbo(128, 128, gui_fbo_blur_second);
    if (a && b) OGL_blur_rect(nullptr, visible, visible, amount, a, b, 0, 1.0f);
    gui_return_fbo(a);
    gui_return_fbo(b);
    ctx->start_using_ctx();
}

} // namespace

gui_decorator_solid_bkgnd::gui_decorator_solid_bkgnd(gui_widget* w, int colour, float alpha)
    : gui_decorator(w), m_colour(colour), m_alpha(alpha)
{
}

// Covers the widget's full bounds, not the visible part. The two opacities multiply: 0.5 inherited
// and 0.5 of its own give 0.25.
void gui_decorator_solid_bkgnd::draw_before(OGL_draw_context* ctx, float alpha, int const*)
{
    int b[4];
    m_widget->get_bounds(b);
    ctx->set_color(m_colour, alpha * m_alpha);
    ctx->set_texture(tman.fetch_ref(tman_ref_white));
    float* p = nullptr;
    ctx->get_chunk(GL_TRIANGLE_FAN, 4, &p);
    // Without vertex space the fill is left out for this frame.
    if (!p) return;
    const float l = float(b[0]), bo = float(b[1]), r = float(b[2]), t = float(b[3]);
    // Four floats a vertex: x, y and two zeros for the texture position.
    const float q[16] = {l, bo, 0, 0, l, t, 0, 0, r, t, 0, 0, r, bo, 0, 0};
    std::copy(q, q + 16, p);
}

gui_decorator_rounded_solid_bkgnd::gui_decorator_rounded_solid_bkgnd(gui_widget* w, int radius, int colour,
                                                                     float alpha)
    : gui_decorator(w), m_radius(radius), m_colour(colour), m_alpha(alpha)
{
}

void gui_decorator_rounded_solid_bkgnd::draw_before(OGL_draw_context* ctx, float alpha, int const*)
{
    int b[4];
    m_widget->get_bounds(b);
    OGL_draw_rounded_box(ctx, b, m_radius, m_colour, alpha * m_alpha);
}

gui_decorator_clipped_roundrect::gui_decorator_clipped_roundrect(gui_widget* w, float radius)
    : gui_decorator(w), m_radius(radius)
{
}

// The corners are those of the visible rectangle, so a partly clipped widget is rounded where it
// is cut, not at its hidden bounds.
void gui_decorator_clipped_roundrect::draw_before(OGL_draw_context* ctx, float, int const* visible)
{
    ctx->stop_using_ctx();
    glExt.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    OGL_set_legacy_shader(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_on, ogl_deW_on);
    g_vbo.set_format(3, 0, 0, 0, 0);
    const float r = m_radius;
    for (int i = 0; i < 4; ++i) {
        float* p = nullptr;
        // A corner that gets no space stays square; the others are still masked.
        if (g_vbo.get_chunk(GL_TRIANGLE_FAN, 11, &p) < 0) continue;
        const float cx = float(visible[xi[i]]), cy = float(visible[yi[i]]);
        *p++ = cx;
        *p++ = cy;
        *p++ = k_mask_z;
        // every fan winds the same way
        const bool up = dx[i] * dy[i] >= 0;
        // For the bottom left corner at (100, 50) with radius 10, the arc runs from (100, 60) to
        // (110, 50). Fanned from the corner, it covers just the sliver outside the quarter circle.
        // Corners with a negative sign read the table backwards.
        for (int k = 0; k < 10; ++k) {
            const float* f = k_quarter[up ? k : 9 - k];
            *p++ = cx + float(dx[i]) * r * f[0];
            *p++ = cy + float(dy[i]) * r * f[1];
            *p++ = k_mask_z;
        }
    }
    // The fans must be sent while colour writes are still off, or they would show on screen.
    g_vbo.flush();
    glExt.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ctx->start_using_ctx();
    ctx->set_depth_testing(1);
}

void gui_decorator_clipped_roundrect::draw_after(OGL_draw_context* ctx, float, int const*)
{
    ctx->set_depth_testing(0);
}

gui_decorator_blur::gui_decorator_blur(gui_widget* w, float before, float after)
    : gui_decorator(w), m_before(before), m_after(after)
{
}

// Blurs what already lies behind the widget; draw_after blurs the finished widget and subtree
// together with it.
void gui_decorator_blur::draw_before(OGL_draw_context* ctx, float, int const* visible)
{
    blur_in_place(ctx, visible, m_before);
}

void gui_decorator_blur::draw_after(OGL_draw_context* ctx, float, int const* visible)
{
    blur_in_place(ctx, visible, m_after);
}

gui_decorator_focus_ring::gui_decorator_focus_ring(gui_widget* w, std::string resource)
    : gui_decorator(w), m_resource(std::move(resource))
{
}

// Runs after the subtree so that children cannot paint over the ring.
void gui_decorator_focus_ring::draw_after(OGL_draw_context* ctx, float, int const*)
{
    gui_draw_focus_if_necessary(ctx, m_widget, m_resource);
}

gui_decorator_depth_frame::gui_decorator_depth_frame(gui_widget* w, std::string mask, std::string frame)
    : gui_decorator(w), m_mask(std::move(mask)), m_frame(std::move(frame))
{
}

void gui_decorator_depth_frame::draw_before(OGL_draw_context* ctx, float alpha, int const*)
{
    int b[4];
    m_widget->get_bounds(b);
    ctx->stop_using_ctx();
    glExt.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gui_plot_resource_with_depth(m_mask, b[0], b[1], b[2], b[3], 1.0f, 0, 0, 1, 1, pos_caps, pos_caps, false,
                                 k_untinted, alpha);
    glExt.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ctx->start_using_ctx();
    ctx->set_depth_testing(1);
}

void gui_decorator_depth_frame::draw_after(OGL_draw_context* ctx, float alpha, int const*)
{
    int b[4];
    m_widget->get_bounds(b);
    // Depth testing ends before the frame is drawn, so the mask does not cut the frame picture.
    ctx->set_depth_testing(0);
    gui_plot_resource(ctx, m_frame, b[0], b[1], b[2], b[3], 0, 0, 1, 1, pos_caps, pos_caps, false, k_untinted, alpha);
}

gui_decorator_tex_bkgnd::gui_decorator_tex_bkgnd(gui_widget* w, std::string resource, float alpha, pos_t h, pos_t v)
    : gui_decorator(w), m_resource(std::move(resource)), m_alpha(alpha), m_h(h), m_v(v)
{
}

void gui_decorator_tex_bkgnd::draw_before(OGL_draw_context* ctx, float alpha, int const*)
{
    int b[4];
    m_widget->get_bounds(b);
    gui_plot_resource(ctx, m_resource, b[0], b[1], b[2], b[3], 0, 0, 1, 1, m_h, m_v, false, k_untinted,
                      alpha * m_alpha);
}
