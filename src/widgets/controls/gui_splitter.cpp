/*
 * Lays out two child panes along one axis with a bar between them, and keeps the bar's position in
 * the controls provider rather than in the widget. Presses, drags and double clicks write that
 * value; the next repack clamps it with sanitize and reads it back through get_split to place the
 * children. Drawing and hit testing read the same value, so the bar is caught where it is drawn.
 * Provider messages lead back to the same repack.
 */
#include "gui_splitter.h"

#include <algorithm>

namespace {

constexpr int k_grab_margin = 3;   // either side of the bar
constexpr gui_repack_bits k_relayout = gui_repack_self | gui_repack_min_width | gui_repack_min_height;
// A split is a distance in points from the start edge: held far inside int,
// so that sums with coordinates cannot overflow whatever the value says.
constexpr int k_split_range = 1 << 24;

} // namespace

gui_splitter_widget::gui_splitter_widget(int vertical, int pane1_id, int pane2_id, int split_id, gui_widget* parent,
                                         gui_theme* theme, gui_controls_provider* provider)
    : gui_widget(split_id, parent, 0),
      theme(theme),
      vertical(vertical),
      pane1_id(pane1_id),
      pane2_id(pane2_id),
      split_id(split_id),
      bar_size(vertical ? gui_resource_y(gui_scale_res_path(theme->splitter_h, theme->get_scale()))
                        : gui_resource_x(gui_scale_res_path(theme->splitter_v, theme->get_scale()))),
      provider(provider)
{
    if (!provider) return;   // no data source: every value reads 0
    // A pane id of 0 means the pane is shown whenever its child exists, so there is no value to
    // follow.
    if (pane1_id) provider->control_subscribe(pane1_id, this, 0, 0);
    if (pane2_id) provider->control_subscribe(pane2_id, this, 0, 0);
    provider->control_subscribe(split_id, this, 0, 0);
}

void gui_splitter_widget::set_limits(int p1_min, int p1_max, int p2_min, int p2_max)
{
    pane1_min = p1_min;
    pane1_max = p1_max;
    pane2_min = p2_min;
    pane2_max = p2_max;
}

int gui_splitter_widget::get_split()
{
    if (!provider) return 0;
    return std::clamp(UTL_whole_int(provider->get_control_value(split_id)), -k_split_range, k_split_range);
}

void gui_splitter_widget::store_split(float v)
{
    if (provider) provider->set_control_value(split_id, v);
}

// A missing child is never shown, whatever its control value says, so callers may use a shown
// child without a null check.
bool gui_splitter_widget::shown(int pane_id, int child)
{
    return get_nth_child(child) && (pane_id == 0 || (provider && provider->get_control_value(pane_id) != 0.0f));
}

bool gui_splitter_widget::has_c1()
{
    return shown(pane1_id, 0);
}

bool gui_splitter_widget::has_c2()
{
    return shown(pane2_id, 1);
}

int gui_splitter_widget::start() const
{
    int b[4];
    get_bounds(b);
    return vertical ? b[1] : b[0];
}

// Pane 2 gets room minus the split, so its maximum bounds the split from below and its minimum
// from above. With 200 points, a bar of 8, pane1_min 50 and pane2_min 60, room is 192 and the
// split may run from 50 to 132: 150 becomes 132. When the area is too small for both bounds, the
// outer max keeps the lower one.
void gui_splitter_widget::sanitize(bool no_repack)
{
    int b[4];
    get_bounds(b);
    const int room = (vertical ? b[3] - b[1] : b[2] - b[0]) - bar_size;
    const int split = get_split();
    const int lo = std::max(room - pane2_max, pane1_min);
    int fixed = split;
    if (split < lo)
        fixed = lo;
    else
        fixed = std::min(split, std::max(lo, std::min(pane1_max, room - pane2_min)));
    if (fixed == split) return;
    store_split(float(fixed));
    if (!no_repack) inval_repack(gui_repack_self);
}

// Swaps the raw values without clamping; the repack it asks for does that. From a split of 120
// with 0 remembered, the first swap stores 0, which sanitize raises to a pane1_min of 50; the
// second brings back 120 and remembers 50.
void gui_splitter_widget::swap_split()
{
    if (!provider) return;
    const float old = provider->get_control_value(split_id);
    provider->set_control_value(split_id, alt_split);
    alt_split = old;
    inval_repack(gui_repack_self);
}

void gui_splitter_widget::ReceiveMessage(long, long)
{
    inval_repack(k_relayout);
}

void gui_splitter_widget::repack()
{
    sanitize(true);
    int b[4];
    get_bounds(b);
    const int l = b[0], bo = b[1], r = b[2], t = b[3];
    gui_widget* c0 = get_nth_child(0);
    gui_widget* c1 = get_nth_child(1);
    const bool one = has_c1(), two = has_c2();
    if (one && two) {
        const int s = get_split();
        if (vertical) {
            c0->set_bounds(l, bo, r, bo + s);
            c1->set_bounds(l, bo + s + bar_size, r, t);
        } else {
            c0->set_bounds(l, bo, l + s, t);
            c1->set_bounds(l + s + bar_size, bo, r, t);
        }
    } else if (one) {
        // The hidden pane is collapsed to no thickness at its own edge. Child 1 may not exist
        // here, while in the branch below a shown child 1 implies a child 0.
        c0->set_bounds(b);
        if (c1) vertical ? c1->set_bounds(l, t, r, t) : c1->set_bounds(r, bo, r, t);
    } else if (two) {
        c1->set_bounds(b);
        vertical ? c0->set_bounds(l, bo, r, bo) : c0->set_bounds(l, bo, l, t);
    }
}

void gui_splitter_widget::minimum_width(int& out)
{
    const bool one = has_c1(), two = has_c2();
    int w0 = 0, w1 = 0;
    if (one) get_nth_child(0)->get_minimum_width(w0);
    if (two) get_nth_child(1)->get_minimum_width(w1);
    out = vertical ? std::max(w0, w1) : w0 + w1 + (one && two ? bar_size : 0);
}

void gui_splitter_widget::minimum_height(int width, int& out)
{
    const bool one = has_c1(), two = has_c2();
    int h0 = 0, h1 = 0;
    if (vertical) {
        if (one) get_nth_child(0)->get_minimum_height(width, h0);
        if (two) get_nth_child(1)->get_minimum_height(width, h1);
        out = h0 + h1 + (one && two ? bar_size : 0);
        return;
    }
    // Height can depend on width, so each pane is measured at its share: with 300 points, a split
    // of 100 and a bar of 8, pane 2 gets 192.
    const int s = get_split();
    if (one) get_nth_child(0)->get_minimum_height(two ? s : width, h0);
    if (two) get_nth_child(1)->get_minimum_height(one ? width - s - bar_size : width, h1);
    out = std::max(h0, h1);
}

bool gui_splitter_widget::in_grab_zone(float p)
{
    const int at = start() + get_split();
    return p >= float(at - k_grab_margin) && p <= float(at + bar_size + k_grab_margin);
}

bool gui_splitter_widget::owns_point(float x, float y)
{
    int b[4];
    get_bounds(b);
    const int ix = int(x), iy = int(y);
    if (ix < b[0] || ix >= b[2] || iy < b[1] || iy >= b[3]) return false;
    // During a drag the whole area counts as the bar, so a pointer running ahead of it keeps the
    // cursor.
    return has_c1() && has_c2() && (dragging || in_grab_zone(along(x, y)));
}

// The panes never see presses on the bar.
void gui_splitter_widget::get_all_click_eligible_widgets_recursive(float x, float y, int button, int clicks,
                                                                   std::vector<gui_widget*>& out)
{
    if (get_own_opacity() > 0 && owns_point(x, y)) {
        out.push_back(this);
        return;
    }
    gui_widget::get_all_click_eligible_widgets_recursive(x, y, button, clicks, out);
}

gui_widget* gui_splitter_widget::try_cursor_recursive(float x, float y, mouse_cursor_type* cursor)
{
    if (get_own_opacity() > 0 && owns_point(x, y)) {
        *cursor = vertical ? mc_splitter_h : mc_splitter_v;
        return this;
    }
    return gui_widget::try_cursor_recursive(x, y, cursor);
}

gui_event_result gui_splitter_widget::click_down(float x, float y, int, int clicks)
{
    if (!has_c1() || !has_c2()) return gui_pass_it_up;
    const float p = along(x, y);
    // Keeps the bar from jumping to the pointer. With start 100 and split 50, a press at 152 gives
    // an offset of 2, and a drag to 172 stores 172 - 2 - 100 = 70.
    grab_offset = p - float(start() + get_split());
    dragging = 1;
    if (!in_grab_zone(p)) {
        dragging = 0;
        return gui_pass_it_up;
    }
    if (clicks >= 2) {
        // click_up runs click_drag once more; with dragging still set, the release would overwrite
        // the swapped split.
        dragging = 0;
        swap_split();
    }
    return gui_ate_it;
}

gui_event_result gui_splitter_widget::click_drag(float x, float y, int)
{
    if (dragging) {
        store_split(along(x, y) - grab_offset - float(start()));
        sanitize(false);
        inval_repack(gui_repack_self);
    }
    return gui_ate_it;
}

void gui_splitter_widget::click_up(float x, float y, int button)
{
    click_drag(x, y, button);
    dragging = 0;
}

void gui_splitter_widget::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    if (!has_c1() || !has_c2()) return;
    const int s = get_split();
    if (vertical)
        gui_plot_resource(ctx, gui_scale_res_path(theme->splitter_h, theme->get_scale()), b[0], b[1] + s, b[2],
                          b[1] + s, 0, 0, 1, 1, pos_caps, pos_start, false);
    else
        gui_plot_resource(ctx, gui_scale_res_path(theme->splitter_v, theme->get_scale()), b[0] + s, b[1], b[0] + s,
                          b[3], 0, 0, 1, 1, pos_start, pos_caps, false);
}
