#include "gui_transition_container.h"

#include "gui_widget_controller.h"

#include "OGL_extensions.h"
#include "OGL_framebuffer.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "tman.h"
#include "xtim.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int k_kind_count = 15;
constexpr int k_reverse_kind[k_kind_count] = {0, 6, 5, 8, 7, 2, 1, 4, 3, 10, 9, 12, 11, 14, 13};
// The direction of motion of the slides (kinds 1 to 8) and pushes (9 to 12).
constexpr int k_kind_direction[k_kind_count] = {-1, 0, 1, 3, 2, 0, 1, 3, 2, 0, 1, 3, 2, -1, -1};

std::unique_ptr<gui_xon_strategy> strategy_for(xon_info_t const& info)
{
    const int k = info.kind;
    if (k >= 1 && k <= 8) return std::make_unique<gui_xon_slide>(k_kind_direction[k], k <= 4);
    if (k >= 9 && k <= 12) return std::make_unique<gui_xon_push>(k_kind_direction[k]);
    if (k == 13 || k == 14)
        return std::make_unique<gui_xon_semantic_zoom>(
            k == 13 ? gui_xon_semantic_zoom::zoom_in : gui_xon_semantic_zoom::zoom_out, info.zoom_rect);
    return nullptr;
}

// Offsets are worked in float and each coordinate truncated toward zero.
void shift(int const* bounds, float dx, float dy, int* out)
{
    out[0] = int(float(bounds[0]) + dx);
    out[1] = int(float(bounds[1]) + dy);
    out[2] = int(float(bounds[2]) + dx);
    out[3] = int(float(bounds[3]) + dy);
}

float limit_between(float v, float a, float b)
{
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

void run_callbacks(gui_xon_pair outgoing, gui_xon_callback cb, const gui_xon_pending& pending)
{
    if (cb) cb(outgoing);
    for (const auto& [pair, pending_cb] : pending) pending_cb(pair.get());
}

} // namespace

xon_info_t gui_safe_xon_info(xon_info_t const& info)
{
    xon_info_t out = info;
    // A kind it has no strategy for, or a time that is not a positive number,
    // changes the child at once (the callbacks still run).
    out.duration = gui_held_seconds(out.duration);
    if (out.kind < 0 || out.kind >= k_kind_count || out.duration == 0) {
        out.kind = 0;
        out.duration = 0;
    }
    for (float& z : out.zoom_rect) z = gui_held_coordinate(z);
    return out;
}

xon_info_t create_xon_antonym(xon_info_t const& info)
{
    xon_info_t out = info;
    if (info.kind >= 0 && info.kind < k_kind_count) out.kind = k_reverse_kind[info.kind];
    return out;
}

// ---------------------------------------------------------------------------
// strategies

void gui_xon_slide::calc_child_location(int index, float t, gui_widget*, int const* b, int* out)
{
    std::copy(b, b + 4, out);
    if (index != 0) return;
    const float w = float(b[2] - b[0]), h = float(b[3] - b[1]);
    if (m_direction == 0 || m_direction == 1) {
        const float g = m_direction == 0 ? 1.0f : -1.0f;
        shift(b, m_incoming_in_front ? (1 - t) * w * g : -(t * w * g), 0, out);
    } else if (m_direction == 2 || m_direction == 3) {
        const float g = m_direction == 2 ? 1.0f : -1.0f;
        shift(b, 0, m_incoming_in_front ? -((1 - t) * h * g) : t * h * g, out);
    }
}

void gui_xon_push::calc_child_location(int index, float t, gui_widget*, int const* b, int* out)
{
    const float w = float(b[2] - b[0]), h = float(b[3] - b[1]);
    if (m_direction == 0 || m_direction == 1) {
        const float g = m_direction == 0 ? -1.0f : 1.0f;
        shift(b, index == 1 ? t * w * g : -((1 - t) * w * g), 0, out);
    } else {
        const float g = m_direction == 3 ? -1.0f : 1.0f;
        shift(b, 0, index == 1 ? t * h * g : -((1 - t) * h * g), out);
    }
}

gui_xon_semantic_zoom::gui_xon_semantic_zoom(direction_t direction, float const* rect) : m_direction(direction)
{
    std::copy(rect, rect + 4, m_zoom_rect);
}

void gui_xon_semantic_zoom::calc_child_location(int index, float ratio, gui_widget*, int const* b, int* out)
{
    std::copy(b, b + 4, out);
    // out of the clipped area for the frame before it is taken out
    if (ratio >= 1 && index == get_outgoing_idx()) shift(b, float(b[2] - b[0]), 0, out);
}

int gui_xon_semantic_zoom::want_composite_child(float ratio, int index)
{
    const float s = progress(ratio);
    if (s >= 1) return index == 1 ? 0 : 1;
    if (s > 0 || std::isnan(s)) return 2;
    return index == 0 ? 0 : 1;
}

gui_xon_semantic_zoom::quad gui_xon_semantic_zoom::composite_quad(float ratio, int const* a, int index,
                                                                  float const* uv, int const* bb) const
{
    const float s = progress(ratio);
    const float* z = m_zoom_rect;
    const float A[4] = {float(a[0]), float(a[1]), float(a[2]), float(a[3])};
    const float B[4] = {float(bb[0]), float(bb[1]), float(bb[2]), float(bb[3])};
    float R[4];
    for (int k = 0; k < 4; ++k) R[k] = limit_between(z[k] + (B[k] - z[k]) * s, z[k], B[k]);

    // A mapped axis by axis through the map that takes Z onto R (lo, hi: 0, 2 for x; 1, 3 for y)
    float M[4];
    for (int lo = 0; lo < 2; ++lo) {
        const int hi = lo + 2;
        if (z[lo] == z[hi]) {
            M[lo] = M[hi] = (R[lo] + R[hi]) / 2;
        } else {
            const float f = (R[hi] - R[lo]) / (z[hi] - z[lo]);
            M[lo] = R[lo] + (A[lo] - z[lo]) * f;
            M[hi] = R[lo] + (A[hi] - z[lo]) * f;
        }
    }
    // the part of the texture that lands on A
    float W[4];
    for (int lo = 0; lo < 2; ++lo) {
        const int hi = lo + 2;
        if (M[lo] == M[hi]) {
            W[lo] = W[hi] = (uv[lo] + uv[hi]) / 2;
        } else {
            const float k = (uv[hi] - uv[lo]) / (M[hi] - M[lo]);
            W[lo] = limit_between(uv[lo] + (A[lo] - M[lo]) * k, uv[lo], uv[hi]);
            W[hi] = limit_between(uv[lo] + (A[hi] - M[lo]) * k, uv[lo], uv[hi]);
        }
    }
    quad q{};
    q.alpha = index == 0 ? s : 1 - s;
    if (index == 1) {   // seen magnified about the zoom rectangle, cropped to the container
        std::copy(B, B + 4, q.rect);
        std::copy(W, W + 4, q.uv);
    } else {            // the whole child shrunk into R
        std::copy(R, R + 4, q.rect);
        std::copy(uv, uv + 4, q.uv);
    }
    return q;
}

void gui_xon_semantic_zoom::do_composite_child(float ratio, int const* bounds, int index, gui_widget*,
                                               OGL_framebuffer* fbo, float const* uv, int const* child_bounds)
{
    const quad q = composite_quad(ratio, bounds, index, uv, child_bounds);
    OGL_setstate_HALDENBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    tman.bind_ref(fbo->tex_ref, 0);
    OGL_Color4f(1, 1, 1, q.alpha);
    OGL_glBegin(GL_QUADS);
    if (glExt.framebuffer_srgb) glExt.glEnable(GL_FRAMEBUFFER_SRGB);
    const float* r = q.rect;
    const float* t = q.uv;
    OGL_TexCoord2f(t[0], t[1]);
    OGL_Vertex2f(r[0], r[1]);
    OGL_TexCoord2f(t[0], t[3]);
    OGL_Vertex2f(r[0], r[3]);
    OGL_TexCoord2f(t[2], t[3]);
    OGL_Vertex2f(r[2], r[3]);
    OGL_TexCoord2f(t[2], t[1]);
    OGL_Vertex2f(r[2], r[1]);
    OGL_glEnd();
    if (glExt.framebuffer_srgb) glExt.glDisable(GL_FRAMEBUFFER_SRGB);
}

// ---------------------------------------------------------------------------
// the deferred end

gui_xon_watched_pair::gui_xon_watched_pair(gui_xon_pair p) : widget(p.first), controller(p.second)
{
}

gui_xon_pair gui_xon_watched_pair::get() const
{
    return {widget.get(), controller.get()};
}

finalize_xon::finalize_xon(gui_xon_pair outgoing, gui_xon_callback cb, gui_xon_pending const& pending,
                           gui_transition_container* from)
    : m_outgoing(outgoing), m_cb(cb), m_pending(pending), m_from(from)
{
}

void finalize_xon::do_deferred_work()
{
    // the container clears the command link as the child leaves
    if (gui_transition_container* box = m_from.get()) box->end_departure(m_outgoing.get().first);
    if (m_cb) m_cb(m_outgoing.get());
    for (const auto& [pair, pending_cb] : m_pending) pending_cb(pair.get());
}

// ---------------------------------------------------------------------------
// the container

gui_transition_container::gui_transition_container(int id, gui_widget* parent)
    : gui_widget(id, parent, gui_flag_clip | gui_flag_flush_text | gui_flag_composite)
{
}

gui_transition_container::~gui_transition_container() = default;

gui_widget_controller* gui_transition_container::controller_of(gui_widget* w)
{
    return m_controllers[w];   // a widget never given gets null, and keeps it
}

void gui_transition_container::clear_transition()
{
    m_strategy.reset();
    m_outgoing = nullptr;
    m_incoming = nullptr;
    m_completion_cb = nullptr;
    m_pending.clear();
    m_outgoing_idx = -1;
    m_start_time = -1;
    m_end_time = -1;
}

void gui_transition_container::init_contents(gui_xon_pair p)
{
    m_controllers[p.first] = p.second;
    p.first->set_parent_front(this);
    if (p.second) p.second->try_take_focus();
}

void gui_transition_container::queue_xon(gui_xon_pair p, xon_info_t const& asked, gui_xon_callback cb)
{
    m_queue.push_back({p, gui_safe_xon_info(asked), cb, p.first, p.second});
    if (!m_locked) apply_xon_queue();
}

gui_widget* gui_transition_container::current_child() const
{
    for (int i = 0; i < count_children(); ++i)
        if (gui_widget* c = get_nth_child(i); c != m_departing) return c;
    return nullptr;
}

void gui_transition_container::finish_playing_now()
{
    if (!m_strategy) return;
    gui_widget* out = m_outgoing;
    gui_widget_controller* ctl = controller_of(out);
    const gui_xon_callback cb = m_completion_cb;
    const gui_xon_pending pending = std::move(m_pending);
    m_controllers.erase(out);
    clear_transition();   // first: its leaving must not end the transition a second time
    out->set_parent(nullptr);
    if (ctl) ctl->set_command_parent(nullptr);
    run_callbacks({out, ctl}, cb, pending);
}

void gui_transition_container::take_departing_out()
{
    if (m_departing) m_departing->set_parent(nullptr);   // child_removed forgets it
}

void gui_transition_container::end_departure(gui_widget* w)
{
    if (w && w == m_departing) w->set_parent(nullptr);
}

void gui_transition_container::settle_xons()
{
    if (!m_queue.empty()) apply_xon_queue();
    finish_playing_now();
    take_departing_out();
}

void gui_transition_container::child_removed(gui_widget* w)
{
    if (w == m_departing) m_departing = nullptr;
    // a command link to a host it has left would outlive the host
    if (gui_widget_controller* c = w->get_owning_controller(); c && c->get_command_parent() == this)
        c->set_command_parent(nullptr);
    if (m_strategy && (w == m_outgoing || w == m_incoming)) {
        // over as if its time were up; the outgoing child's callbacks at the end of the frame
        gui_widget* out = m_outgoing;
        new finalize_xon({out, controller_of(out)}, m_completion_cb, m_pending, this);
        m_controllers.erase(out);
        clear_transition();
        if (out != w) m_departing = out;
    }
    m_controllers.erase(w);
}

void gui_transition_container::child_added(gui_widget* w)
{
    if (m_controllers.count(w)) return;
    gui_widget_controller* c = w->get_owning_controller();
    m_controllers[w] = (c && c->get_root_widget() == w) ? c : nullptr;
}

void gui_transition_container::unlock_xon()
{
    apply_xon_queue();
    m_locked = false;
}

void gui_transition_container::apply_xon_queue()
{
    if (m_queue.empty()) return;

    // a transition still playing ends now, its child out and its callbacks run;
    // so does a child that ended and awaits its deferred end. Either may be the
    // incoming child's own old place: its command link, cleared as it left, is restored.
    gui_widget_controller* incoming = m_queue.back().controller_alive.get();
    gui_commander* incoming_link = incoming ? incoming->get_command_parent() : nullptr;
    finish_playing_now();
    take_departing_out();
    if (m_queue.empty()) return;   // a callback just run applied it
    if (incoming && m_queue.back().controller_alive.get() == incoming) incoming->set_command_parent(incoming_link);

    // a skipped request's child is the one its successor replaces
    std::vector<transition_req> queue = std::move(m_queue);
    m_queue.clear();
    for (transition_req& q : queue) q.child = {q.widget_alive.get(), q.controller_alive.get()};
    for (std::size_t i = 0; i + 1 < queue.size(); ++i)
        if (queue[i + 1].cb) m_pending.emplace_back(gui_xon_watched_pair(queue[i].child), queue[i + 1].cb);

    // the last request whose widget still exists is the one shown
    auto shown = std::find_if(queue.rbegin(), queue.rend(), [](const transition_req& q) { return q.child.first; });
    gui_widget* current = current_child();
    gui_widget_controller* current_ctl = current ? controller_of(current) : nullptr;
    const transition_req last = shown != queue.rend() ? *shown : transition_req{{current, current_ctl}, {}, nullptr, {}, {}};
    if (current == last.child.first) {
        // the requests cancel out (a pop and a push back between lock and
        // unlock, or none left alive): nothing changes, the callbacks still run once
        new finalize_xon({current, current_ctl}, queue.front().cb, m_pending, this);
        m_pending.clear();
        if (current) m_controllers[current] = last.child.second;
    } else if (last.info.kind == 0 || !current) {   // with nothing to animate away, at once
        gui_widget_controller* ctl = current ? controller_of(current) : nullptr;
        m_controllers.erase(current);
        if (current) current->set_parent(nullptr);
        new finalize_xon({current, ctl}, queue.front().cb, m_pending, this);   // the deferred queue owns it
        m_pending.clear();
        m_controllers[last.child.first] = last.child.second;
        last.child.first->set_parent(this);
    } else {
        m_strategy = strategy_for(last.info);
        m_completion_cb = queue.front().cb;
        m_outgoing_idx = m_strategy->get_outgoing_idx();
        m_start_time = xtim.real_time;
        m_end_time = xtim.real_time + last.info.duration;
        m_controllers[last.child.first] = last.child.second;
        m_outgoing = current;
        m_incoming = last.child.first;
        if (m_outgoing_idx == 1) last.child.first->set_parent_front(this);
        else last.child.first->set_parent(this);
    }
    if (last.child.second) move_my_focus_to(last.child.second);
    else if (last.child.first) move_my_focus_to(last.child.first);
}

gui_xon_pair gui_transition_container::get_child()
{
    gui_widget* w = m_strategy ? m_incoming : current_child();
    if (!w) return {nullptr, nullptr};
    return {w, controller_of(w)};
}

float gui_transition_container::get_xon_ratio()
{
    if (!(m_end_time > m_start_time)) return 1.0f;   // too short for the clock to tell: over
    return std::clamp((xtim.real_time - m_start_time) / (m_end_time - m_start_time), 0.0f, 1.0f);
}

int gui_transition_container::want_composite_child(int index, gui_widget*, int const*)
{
    return m_strategy ? m_strategy->want_composite_child(get_xon_ratio(), index) : 1;
}

void gui_transition_container::pre_composite_child(OGL_draw_context*, int index, gui_widget* child,
                                                   int const* child_bounds)
{
    if (!m_strategy) return;
    int b[4];
    get_bounds(b);
    m_strategy->pre_composite_child(get_xon_ratio(), b, index, child, child_bounds);
}

void gui_transition_container::do_composite_child(int index, gui_widget* child, OGL_framebuffer* fbo,
                                                  float const* uv, int const* child_bounds)
{
    if (!m_strategy) return;
    int b[4];
    get_bounds(b);
    m_strategy->do_composite_child(get_xon_ratio(), b, index, child, fbo, uv, child_bounds);
}

void gui_transition_container::post_composite_child(OGL_draw_context*, int index, gui_widget* child,
                                                    int const* child_bounds)
{
    if (!m_strategy) return;
    int b[4];
    get_bounds(b);
    m_strategy->post_composite_child(get_xon_ratio(), b, index, child, child_bounds);
}

void gui_transition_container::repack()
{
    int b[4];
    get_bounds(b);
    if (!m_strategy) {
        if (gui_widget* c = current_child()) c->set_bounds(b);
        return;
    }
    // a time too short for the clock to tell is over at once, never held half-way
    float ratio = 1.0f;
    bool runs = false;
    if (m_end_time > m_start_time) {
        const float raw = (xtim.real_time - m_start_time) / (m_end_time - m_start_time);
        runs = raw < 1;
        ratio = std::clamp(raw, 0.0f, 1.0f);
    }
    for (int i = 0; i < count_children(); ++i) {
        gui_widget* c = get_nth_child(i);
        int out[4];
        m_strategy->calc_child_location(i, ratio, c, b, out);
        c->set_bounds(out);
    }
    if (runs) {
        inval_repack(gui_repack_self | gui_repack_min_width | gui_repack_min_height);   // again next frame
        return;
    }
    // over: the outgoing child stays, at its final place, until the end of the frame
    gui_widget* out = m_outgoing;
    new finalize_xon({out, controller_of(out)}, m_completion_cb, m_pending, this);   // the deferred queue owns it
    m_controllers.erase(out);
    clear_transition();
    m_departing = out;
}

void gui_transition_container::get_all_click_eligible_widgets_recursive(float x, float y, int a, int b,
                                                                        std::vector<gui_widget*>& out)
{
    int r[4];
    get_bounds(r);
    const int xi = int(x), yi = int(y);
    if (get_opacity() <= 0 || xi < r[0] || xi > r[2] || yi < r[1] || yi > r[3]) return;
    for (int i = 0; i < count_children(); ++i) {
        if (m_strategy && get_nth_child(i) == m_outgoing) continue;
        get_nth_child(i)->get_all_click_eligible_widgets_recursive(x, y, a, b, out);
    }
    out.push_back(this);
}

int gui_transition_container::blend_minimum(int out_value, int in_value)
{
    const float v = float(out_value) + float(in_value - out_value) * get_xon_ratio();
    return int(limit_between(v, float(out_value), float(in_value)));
}

void gui_transition_container::minimum_width(int& out)
{
    out = 0;
    if (!m_strategy) {
        if (gui_widget* c = current_child()) c->get_minimum_width(out);
        return;
    }
    int mo = 0, mi = 0;
    m_outgoing->get_minimum_width(mo);
    m_incoming->get_minimum_width(mi);
    out = blend_minimum(mo, mi);
}

void gui_transition_container::minimum_height(int width, int& out)
{
    out = 0;
    if (!m_strategy) {
        if (gui_widget* c = current_child()) c->get_minimum_height(width, out);
        return;
    }
    int mo = 0, mi = 0;
    m_outgoing->get_minimum_height(width, mo);
    m_incoming->get_minimum_height(width, mi);
    out = blend_minimum(mo, mi);
}

bool gui_transition_container::child_stays(const gui_widget* child) const
{
    return (m_strategy ? m_incoming : current_child()) == child;   // as get_child() names it
}
