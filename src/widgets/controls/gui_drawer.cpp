/*
 * Slides the content along one axis by a single spring coordinate and derives layout, hit areas
 * and the stored value from it. A tap or a provider message gives the spring a target, a drag sets
 * its position directly, and a release gives it a velocity and a target. While no drag runs, draw
 * steps the spring and requests a repack; repack puts the content's trailing edge at the new
 * coordinate, and get_handle_pos reads the strip off the content's bounds. Positions are absolute
 * coordinates with y pointing up, so they depend on the current bounds.
 */
#include "gui_drawer.h"

#include "gui_event_dispatcher.h"
#include "gui_theme.h"
#include "xtim.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float k_min_fling = 20.0f;   // points per second in the direction of motion

} // namespace

gui_drawer::gui_drawer(int id, gui_controls_provider* provider, gui_widget* parent, gui_drawer_pos_t pos,
                       const std::string& handle_res)
    : gui_widget(id, parent, gui_flag_clip),
      drawer_pos(pos),
      handle_res(handle_res),
      spring("drawer", 1, 0),
      drag(0, this),
      provider(provider)
{
    if (provider) provider->control_subscribe(id, this, 0, 0);
    drag.set_delegate(this);
    drag.directions = horizontal() ? 1 : 2;
    // One cell of the art: 80 points high gives a vertical drawer a strip of 80 / 4 = 20.
    handle_size = horizontal() ? gui_resource_x(handle_res) / 2 : gui_resource_y(handle_res) / 4;
}

// Stops one handle thickness short of the far edge, so the strip, which lies beyond the content's
// trailing edge, stays inside the clipped bounds. For bounds 0 to 300 and a handle of 20,
// drawer_left is open at 280 and drawer_right at 20.
float gui_drawer::get_open_pos_bx() const
{
    int b[4];
    get_bounds(b);
    switch (drawer_pos) {
    case drawer_top: return float(b[1] + handle_size);
    case drawer_bottom: return float(b[3] - handle_size);
    case drawer_left: return float(b[2] - handle_size);
    case drawer_right: return float(b[0] + handle_size);
    }
    return 0;
}

float gui_drawer::get_closed_pos_bx() const
{
    int b[4];
    get_bounds(b);
    switch (drawer_pos) {
    case drawer_top: return float(b[3]);
    case drawer_bottom: return float(b[1]);
    case drawer_left: return float(b[0]);
    case drawer_right: return float(b[2]);
    }
    return 0;
}

float gui_drawer::get_grid() const
{
    int b[4];
    get_bounds(b);
    return float(horizontal() ? b[2] - b[0] : b[3] - b[1]);
}

// The strip follows the content's last layout, not the spring, so it lags behind a spring step
// until the next repack.
void gui_drawer::get_handle_pos(int* rect) const
{
    int b[4], c[4] = {0, 0, 0, 0};
    get_bounds(b);
    if (gui_widget* content = get_last_child()) content->get_bounds(c);
    const int h = handle_size;
    int r[4];
    switch (drawer_pos) {
    case drawer_top: r[0] = b[0], r[1] = c[1] - h, r[2] = b[2], r[3] = c[1]; break;
    case drawer_bottom: r[0] = b[0], r[1] = c[3], r[2] = b[2], r[3] = c[3] + h; break;
    case drawer_left: r[0] = c[2], r[1] = b[1], r[2] = c[2] + h, r[3] = b[3]; break;
    case drawer_right: r[0] = c[0] - h, r[1] = b[1], r[2] = c[0], r[3] = b[3]; break;
    }
    std::copy(r, r + 4, rect);
}

float gui_drawer::get_open_rat() const
{
    const float open = get_open_pos_bx(), closed = get_closed_pos_bx();
    // Without any travel, as when the handle fills the axis, half way is reported instead of
    // dividing by zero.
    if (open == closed) return 0.5f;
    // Both differences change sign together for a drawer that opens toward lower coordinates:
    // closed 300, open 20 and the spring at 160 give -140 / -280 = 0.5.
    return std::clamp((spring.get_value_now() - closed) / (open - closed), 0.0f, 1.0f);
}

void gui_drawer::write_value(float v)
{
    if (provider) provider->set_control_value(getID(), v);
}

void gui_drawer::ReceiveMessage(long, long)
{
    if (!provider) return;
    spring.animate_to_value(provider->get_control_value(getID()) == 0 ? get_closed_pos_bx() : get_open_pos_bx());
}

void gui_drawer::minimum_width(int& out)
{
    out = 0;
    gui_widget* content = get_last_child();
    if (!content) return;
    content->get_minimum_width(out);
    out = std::max(out, gui_resource_x(handle_res) / 2);
}

void gui_drawer::minimum_height(int width, int& out)
{
    out = 0;
    gui_widget* content = get_last_child();
    if (!content) return;
    content->get_minimum_height(width, out);
    out = std::max(out, gui_resource_y(handle_res) / 2);
}

void gui_drawer::repack()
{
    gui_widget* content = get_last_child();
    if (!content) return;
    int b[4];
    get_bounds(b);
    const int W = b[2] - b[0], H = b[3] - b[1];
    int cw = 0, ch = 0;
    content->get_minimum_width(cw);
    // The height is measured at the content's own minimum width, before either side is cut to the
    // bounds.
    content->get_minimum_height(cw, ch);
    if (horizontal()) {
        ch = std::min(H, ch);
        // The sliding axis gives up the handle's thickness: bounds 300 wide with a handle of 20
        // leave the content at most 280.
        cw = std::min(W - handle_size, cw);
    } else {
        cw = std::min(W, cw);
        ch = std::min(H - handle_size, ch);
    }
    const int p = int(spring.get_value_now());
    int r[4];
    if (horizontal()) {
        r[1] = b[1] + (H - ch) / 2;   // centred across the axis
        r[3] = r[1] + ch;
    } else {
        r[0] = b[0] + (W - cw) / 2;
        r[2] = r[0] + cw;
    }
    switch (drawer_pos) {
    case drawer_top: r[1] = p, r[3] = p + ch; break;
    case drawer_bottom: r[3] = p, r[1] = p - ch; break;
    case drawer_left: r[2] = p, r[0] = p - cw; break;
    case drawer_right: r[0] = p, r[2] = p + cw; break;
    }
    content->set_bounds(r);
}

void gui_drawer::do_physics_per_frame()
{
    // Comparing the ratio before and after the step writes the value at a crossing and not on each
    // frame: 0.45 to 0.52 writes 1, 0.52 to 0.60 writes nothing.
    const float r0 = get_open_rat();
    const float a = get_open_pos_bx(), c = get_closed_pos_bx();
    if (!spring.do_physics_per_frame(std::min(a, c), std::max(a, c), xtim.frame_dt)) return;
    inval_repack(gui_repack_self);
    const float r1 = get_open_rat();
    if (r0 < 0.5f && r1 >= 0.5f) write_value(1);
    if (r0 >= 0.5f && r1 < 0.5f) write_value(0);
}

void gui_drawer::slide_by(int delta)
{
    // Stopping the spring here keeps earlier motion from carrying on under the finger. Unlike the
    // frame step, a drag writes the value on each call, crossing or not.
    spring.jump_to_value_and_stop(spring.get_value_now() + float(delta));
    inval_repack(gui_repack_self);
    write_value(get_open_rat() > 0.5f ? 1 : 0);
}

void gui_drawer::on_gesture_event(int, gesture_event_t ev, gesture_metadata_t const& md)
{
    switch (ev) {
    case ge_began: dragging = true; break;
    case ge_changed: slide_by(int(horizontal() ? md.drag_rel_dx : md.drag_rel_dy)); break;
    case ge_ended: {
        dragging = false;
        float v = horizontal() ? md.drag_rel_vx : md.drag_rel_vy;
        // A slow release is raised to the minimum in its own direction, and zero counts as
        // positive: 5 becomes 20 and -5 becomes -20. The spring then gets twice that.
        v = v >= 0 ? std::max(v, k_min_fling) : std::min(v, -k_min_fling);
        // Rest on the closed position plus a whole number of travel lengths:
        // counted from 0 instead, a drawer away from the origin would come to
        // rest part open, where its handle takes no tap.
        spring.set_velocity(2 * v, 0);
        // The grid is the full width or height, one handle more than the real travel. For
        // drawer_left with closed 0, grid 300 and open 280, a predicted rest of 200 rounds to one
        // length, so the target is 300; do_physics_per_frame hands the spring the closed and open
        // positions as its limits.
        const float grid = get_grid(), closed = get_closed_pos_bx();
        if (grid > 0)
            spring.animate_to_value(closed + std::round((spring.get_predicted_resting_value() - closed) / grid) * grid);
        break;
    }
    default: break;
    }
}

bool gui_drawer::delegate_says_gesture_should_receive_finger(gui_gesture_recognizer const*,
                                                             click_event_info_t const& e) const
{
    int h[4];
    get_handle_pos(h);
    if (horizontal()) return e.x >= float(h[0]) && e.x <= float(h[2]);
    return e.y >= float(h[1]) && e.y <= float(h[3]);
}

void gui_drawer::get_all_click_eligible_widgets_recursive(float x, float y, int button, int clicks,
                                                           std::vector<gui_widget*>& out)
{
    int b[4];
    get_bounds(b);
    const int ix = int(x), iy = int(y);
    if (get_opacity() <= 0 || ix < b[0] || ix > b[2] || iy < b[1] || iy > b[3]) return;
    if (get_open_rat() > 0.95f)
        if (gui_widget* content = get_last_child())
            content->get_all_click_eligible_widgets_recursive(x, y, button, clicks, out);
    out.push_back(this);
}

void gui_drawer::draw(OGL_draw_context* ctx, int const* bounds, int const*)
{
    // During a drag slide_by sets the position; a step here would move it as well.
    if (!dragging) do_physics_per_frame();
    int h[4];
    get_handle_pos(h);
    const int p = int(spring.get_value_now());
    if (horizontal()) {
        // The cell follows the half of the bounds the edge is in, not openness: a closed
        // drawer_left and an open drawer_right both sit at the low end and show column 0.
        const int k = p >= bounds[0] + (bounds[2] - bounds[0]) / 2 ? 1 : 0;
        gui_plot_resource(ctx, handle_res, h[0], h[1], h[2], h[3], k, 1, 2, 2, pos_center, pos_center, false);
    } else {
        const int k = p >= bounds[1] + (bounds[3] - bounds[1]) / 2 ? 1 : 0;
        gui_plot_resource(ctx, handle_res, h[0], h[1], h[2], h[3], 0, k, 1, 4, pos_center, pos_center, false);
    }
}

gui_event_result gui_drawer::click_down(float x, float y, int button, int)
{
    const float r = get_open_rat();
    // A tap counts near either end of the travel; part open, the press is passed up. So is a
    // second press while one is held, which keeps handle_button naming the first.
    if (handle_pressed || (r >= 0.1f && r <= 0.9f)) return gui_pass_it_up;
    int h[4];
    get_handle_pos(h);
    if (x < float(h[0]) || x > float(h[2]) || y < float(h[1]) || y > float(h[3])) return gui_pass_it_up;
    handle_button = button;
    handle_pressed = true;
    return gui_ate_it;
}

void gui_drawer::click_up(float x, float y, int button)
{
    if (!handle_pressed || button != handle_button) return;
    int h[4];
    get_handle_pos(h);
    // The release must land on the strip too, otherwise the press is just forgotten. No value is
    // written here: do_physics_per_frame does that once the spring passes half way.
    if (x >= float(h[0]) && x <= float(h[2]) && y >= float(h[1]) && y <= float(h[3]))
        spring.animate_to_value(get_open_rat() >= 0.5f ? get_closed_pos_bx() : get_open_pos_bx());
    handle_pressed = false;
}

void gui_drawer::click_cancel(int button)
{
    if (button == handle_button) handle_pressed = false;
}
