/*
 * Walks a widget tree to draw it, lay it out and find what lies under a point. Drawing carries
 * three things down: opacity multiplied along the path, a visible rectangle narrowed to each
 * widget's bounds, and a scissor narrowed only by widgets that clip. Children are drawn from the
 * last index to the first, so the pointer walks start at index 0 to meet the front-most first.
 * Callbacks run while drawing may delete widgets, so that walk holds watched pointers and tests
 * them before going on.
 */
#include "gui_widget_tree.h"

#include "gui_decorator.h"
#include "gui_fbo_cache.h"
#include "gui_widget.h"

#include "OGL_context.h"
#include "OGL_draw_context.h"
#include "OGL_framebuffer.h"
#include "OGL_state.h"
#include "OGL_transform.h"
#include "mnw.h"
#include "wins.h"

#include <algorithm>

namespace {

// Disjoint rectangles intersect to an inverted one, not to zeros: {0,0,10,10} with {20,0,30,10}
// gives {20,0,10,10}, caught here because right <= left.
bool is_empty(int const* r)
{
    return r[2] <= r[0] || r[3] <= r[1];
}

// All four edges count as inside, and the point is truncated first: with a right edge of 10, x =
// 10.7 becomes 10 and still hits.
bool contains(int const* box, float x, float y)
{
    const int ix = int(x), iy = int(y);
    return ix >= box[0] && ix <= box[2] && iy >= box[1] && iy <= box[3];
}

// Turns corners into origin and size; an inverted rectangle, left by a clip that missed, becomes
// size zero instead of a negative one.
void set_ctx_scissor(OGL_draw_context* ctx, int const* s)
{
    ctx->set_scissors_mv(float(s[0]), float(s[1]), float(std::max(0, s[2] - s[0])), float(std::max(0, s[3] - s[1])));
}

// Falls back to 1 for a zero or negative scale, since gui_get_screen_bounds divides by it.
float pixel_scale()
{
    return wins.interface_scale > 0 ? wins.interface_scale : 1.0f;
}

// The child drawn into a borrowed framebuffer with a projection of its own
// bounds, then handed to the parent to put where it wants.
void composite_child(OGL_draw_context* ctx, gui_widget* parent, int index, gui_widget* child, float alpha,
                     int const* visible, int const* scissor)
{
    int b[4];
    child->get_bounds(b);
    ctx->stop_using_ctx();
    const float p = pixel_scale();
    // Bounds 100 units wide at a scale of 1.5 need 150 pixels; a fraction is dropped.
    const int pw = int(float(b[2] - b[0]) * p), ph = int(float(b[3] - b[1]) * p);
    OGL_framebuffer* fbo = gui_borrow_fbo(pw, ph, gui_fbo_composite);
    if (!fbo) {   // all eight are out: the child misses this frame
        ctx->start_using_ctx();
        return;
    }
    fbo->set_render_size(pw, ph, 1);
    OGL_push_blend_func();
    OGL_set_blend_func(ogl_blend_alpha);
    OGL_context* gl = OGL_current_ctx();
    int viewport[4];
    // Kept so that the parent's viewport can be put back once the framebuffer's own has replaced
    // it.
    std::copy(gl->cur_viewport, gl->cur_viewport + 4, viewport);

    fbo->begin_render(fbo_begin_token{}, false, 0);
    OGL_set_cached_cap(gl->depth_test_enabled, true, GL_DEPTH_TEST);
    OGL_set_depth_write(true);
    OGL_scissors_end();
    OGL_clear_color_and_depth(0, 0, 0, 0);
    OGL_Viewport(0, 0, pw, ph);
    glProjPushMatrix();
    // With the child's bounds as the projection, its tree draws at its usual coordinates yet fills
    // the framebuffer from edge to edge.
    glProjOrthof(float(b[0]), float(b[2]), float(b[1]), float(b[3]), -1, 1);
    OGL_MatrixMode(GL_MODELVIEW);

    ctx->start_using_ctx();
    set_ctx_scissor(ctx, scissor);
    gui_watched<gui_widget> kept_parent(parent), kept_child(child);   // a draw may delete either
    gui_draw_loop_recursive(ctx, child, alpha, visible, scissor);
    ctx->stop_using_ctx();

    glProjPopMatrix();
    fbo->end_render();
    OGL_pop_blend_func();
    OGL_Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    OGL_scissors_mv(float(scissor[0]), float(scissor[1]), float(std::max(0, scissor[2] - scissor[0])),
                    float(std::max(0, scissor[3] - scissor[1])));
    const float uv[4] = {0, 0, 1, 1};
    // Nothing is composited if either widget died while drawing, but the framebuffer is still
    // returned below.
    if (kept_parent && kept_child) parent->do_composite_child(index, child, fbo, uv, b);
    gui_return_fbo(fbo);
    ctx->start_using_ctx();
}

void draw_children(OGL_draw_context* ctx, gui_widget* w, float alpha, int const* visible, int const* scissor)
{
    const gui_widget_flags flags = w->get_flags();
    // A child's draw may delete its siblings or w itself (a draw that rebuilds
    // a tree): the list is read again for each child, and the walk ends with w.
    gui_watched<gui_widget> self(w);
    // index 0 is the front-most: drawn last
    for (int i = w->count_children() - 1; i >= 0; --i) {
        if (!self) return;
        if (i >= w->count_children()) {
            // The list shrank past i, so the walk resumes at its new end: with i = 4 and two
            // children left, i becomes 2 and the loop's decrement makes it 1.
            i = w->count_children();
            continue;
        }
        gui_widget* c = w->get_nth_child(i);
        gui_watched<gui_widget> kid(c);
        int answer = 1;
        int cb[4];
        if (flags & gui_flag_composite) {
            c->get_bounds(cb);
            answer = w->want_composite_child(i, c, cb);
        }
        switch (answer) {
        case 1:
            gui_draw_loop_recursive(ctx, c, alpha, visible, scissor);
            break;
        case 2:
            composite_child(ctx, w, i, c, alpha, visible, scissor);
            continue;   // no text flush after a composited child
        case 3:
            w->pre_composite_child(ctx, i, c, cb);
            // The parent's hook just before may have deleted the child, hence the test.
            if (kid) gui_draw_loop_recursive(ctx, c, alpha, visible, scissor);
            if (self && kid) w->post_composite_child(ctx, i, c, cb);
            break;
        default:
            continue;
        }
        if (self && (flags & gui_flag_flush_text)) ctx->flush_layers_if_needed();
    }
}

// One repack pass over w and the dirty branches below it.
void repack_pass(gui_widget* w)
{
    if (w->reval_repack(gui_repack_self)) w->repack();
    if (!(w->get_repack_bits() & gui_repack_below)) return;
    for (int i = 0; i < w->count_children(); ++i) repack_pass(w->get_nth_child(i));
    // a repack may dirty a child already visited: its branch waits for the next pass
    for (int i = 0; i < w->count_children(); ++i)
        if (w->get_nth_child(i)->get_repack_bits() & (gui_repack_self | gui_repack_below)) return;
    // Reached only when no child has either bit left; until then w keeps its own, so the next pass
    // comes down this branch again.
    w->reval_repack(gui_repack_below);
}

} // namespace

// An empty visible part skips the whole subtree, so a child wholly outside its parent is not drawn
// even when the parent does not clip.
void gui_draw_loop_recursive(OGL_draw_context* ctx, gui_widget* w, float alpha, int const* visible,
                             int const* scissor)
{
    if (w->get_own_opacity() <= 0) return;
    int b[4], v[4];
    w->get_bounds(b);
    gui_intersect_rect(visible, b, v);
    if (!is_empty(v)) {
        int s[4] = {scissor[0], scissor[1], scissor[2], scissor[3]};
        // Without the flag, a child that partly overlaps w may draw past w's edges.
        if (w->get_flags() & gui_flag_clip) gui_intersect_rect(scissor, b, s);
        set_ctx_scissor(ctx, s);
        // A widget at 0.5 inside a parent at 0.5 gets 0.25.
        const float a = alpha * w->get_own_opacity();
        for (int i = 0; i < w->count_decorators(); ++i) w->get_nth_decorator(i)->draw_before(ctx, a, v);
        gui_watched<gui_widget> self(w);   // its draw or a child's may delete it
        w->draw(ctx, b, v);
        if (self) draw_children(ctx, w, a, v, s);
        for (int i = 0; self && i < w->count_decorators(); ++i) w->get_nth_decorator(i)->draw_after(ctx, a, v);
    }
    // The next sibling relies on the caller's scissor. This uses nothing of w, which may be gone
    // by now.
    set_ctx_scissor(ctx, scissor);
}

// Null bounds keep the root's present ones and only repack what is dirty.
void gui_repack_recursive(gui_widget* w, int const* bounds)
{
    if (bounds) w->set_bounds(bounds);
    repack_pass(w);
}

// Each element depends only on the same element of a and b, so out may be either of them. The
// result can be inverted; callers test for that.
void gui_intersect_rect(int const* a, int const* b, int* out)
{
    out[0] = std::max(a[0], b[0]);
    out[1] = std::max(a[1], b[1]);
    out[2] = std::min(a[2], b[2]);
    out[3] = std::min(a[3], b[3]);
}

// Window pixels to interface units: 1920 pixels at a scale of 1.5 give 1280.
void gui_get_screen_bounds(int* out)
{
    const float p = pixel_scale();
    out[0] = 0;
    out[1] = 0;
    out[2] = int(float(wins.window_w) / p);
    out[3] = int(float(wins.window_h) / p);
}

bool gui_is_mouse_in_box(int const* box)
{
    return contains(box, mnw.mouse_x, mnw.mouse_y);
}

// ---------------------------------------------------------------------------
// the widget's own walks

bool gui_widget::get_visible_bounds(int* out) const
{
    // One transparent ancestor hides everything below it, and out is then left unwritten.
    // Ancestors' bounds narrow the result whether or not they clip.
    if (m_opacity <= 0) return false;
    if (!m_parent) {
        get_bounds(out);
    } else {
        int pv[4];
        if (!m_parent->get_visible_bounds(pv)) return false;
        gui_intersect_rect(pv, m_bounds, out);
    }
    return !is_empty(out);
}

// Purely geometric: a widget covered by another in front of it still counts as hovered.
bool gui_widget::is_hovered()
{
    if (m_opacity <= 0) return false;
    int box[4];
    get_bounds(box);
    if (m_parent) {
        int pv[4];
        if (!m_parent->get_visible_bounds(pv)) return false;
        gui_intersect_rect(pv, m_bounds, box);
    }
    return gui_is_mouse_in_box(box);
}

// Children are asked before their parent, and the first widget to answer gui_ate_it ends the walk.
// A point outside a widget rules out its whole subtree.
gui_widget* gui_widget::try_cursor_recursive(float x, float y, mouse_cursor_type* cursor)
{
    if (m_opacity <= 0 || !contains(m_bounds, x, y)) return nullptr;
    for (auto& c : m_children)
        if (gui_widget* hit = c->try_cursor_recursive(x, y, cursor)) return hit;
    return cursor_adjust(x, y, cursor) == gui_ate_it ? this : nullptr;
}

// Appends without clearing out, children before their parent, so the front-most candidates come
// first and the root last.
void gui_widget::get_all_click_eligible_widgets_recursive(float x, float y, int a, int b,
                                                          std::vector<gui_widget*>& out)
{
    if (m_opacity <= 0 || !contains(m_bounds, x, y)) return;
    for (auto& c : m_children) c->get_all_click_eligible_widgets_recursive(x, y, a, b, out);
    out.push_back(this);
}
