/*
 * Two scrollbars that show a provider's range, page and value for one axis. In the full one,
 * get_splits turns those numbers into four cut points along the bar, and clicks, drags, the cursor
 * and drawing all work from them, so what is hit matches what is seen. Input writes a new value to
 * the provider and keeps only the pressed part and the last pointer position; the thumb follows
 * when the splits are next computed. The simple one only measures and draws.
 */
#include "gui_scrollbar.h"

#include "gui_theme.h"

#include <algorithm>

namespace {

// Below 0 gives 0, otherwise at most the range.
float clamp_to_range(float v, float range)
{
    if (v < 0) return 0;
    return std::min(v, range);
}

// A thumb end past either end of the track takes that end's position.
int thumb_end(float at, float a, float b)
{
    if (at < a) return int(a);
    if (at > b) return int(b);
    return int(at);
}

} // namespace

// ---------------------------------------------------------------------------
// gui_scrollbar

gui_scrollbar::gui_scrollbar(int vertical, gui_scrollbar_provider* provider, int axis, gui_widget* parent,
                             gui_theme* theme)
    : gui_widget(-1, parent, 0), provider(provider), theme(theme), axis(axis), vertical(vertical)
{
    // The sizes are read from the theme's art once, here, so the theme must not be null. Button
    // art is a grid of 2 by 2 cells, hence half its length for one button. The track art's length
    // is the shortest thumb, and a third of it is the step in which the thumb grows.
    if (vertical) {
        const std::string bar = theme->get_scrollbar_v();
        thickness = float(gui_resource_x(bar));
        button_len = float(gui_resource_y(theme->get_scroll_btn_v())) / 2.0f;
        thumb_min = gui_resource_y(bar);
    } else {
        const std::string bar = theme->get_scrollbar_h();
        thickness = float(gui_resource_y(bar));
        button_len = float(gui_resource_x(theme->get_scroll_btn_h())) / 2.0f;
        thumb_min = gui_resource_x(bar);
    }
    thumb_step = thumb_min / 3;
}

// The splits run from low to high: end of the low button, start of the thumb, end of the thumb,
// start of the high button. On false only the first and last are set, so callers must not read the
// middle two.
bool gui_scrollbar::get_splits(int* splits)
{
    int b[4];
    get_bounds(b);
    const float lo = float(vertical ? b[1] : b[0]);
    const float hi = float(vertical ? b[3] : b[2]);
    const float a = lo + button_len, z = hi - button_len;
    splits[0] = int(a);
    splits[3] = int(z);
    // the provider's numbers are outside ones: held before any conversion
    const float range = std::max(0.0f, gui_held_coordinate(provider->get_range(axis)));
    if (range == 0) return false;

    const float page = std::max(0.0f, gui_held_coordinate(provider->get_page(axis)));
    const float value = float(UTL_held(provider->get_value(axis), 0, range, 0));
    const float total = range + page;
    int t1, t2;
    if (total == 0) {
        t1 = t2 = int((a + z) / 2);
    } else {
        // Track 20 to 180, range 280, page 120, value 140: the scale is 0.4 and the ends fall at
        // 76 and 124, a raw length of 48. With thumb_min 30 and thumb_step 10, that becomes 40.
        const float scale = (z - a) / total;
        t1 = thumb_end(a + value * scale, a, z);
        t2 = thumb_end(a + (value + page) * scale, a, z);
    }
    const int n = std::max(t2 - t1, thumb_min);
    // art shorter than 3 points has no step: the thumb is then unstepped
    const int len = thumb_step > 0 ? thumb_min + thumb_step * ((n - thumb_min) / thumb_step) : n;
    // a track shorter than the thumb leaves avail below 0: the thumb then
    // reaches past the track's ends rather than being clipped
    const int avail = (splits[3] - splits[0]) - len;
    // Placed by value over range, not at t1, because the length was changed above. This makes the
    // thumb touch the low end at value 0 and the high end at the full range. In the example avail
    // is 120, so the thumb starts at 20 + 60 = 80.
    splits[1] = int(float(splits[0]) + value / range * float(avail));
    splits[2] = splits[1] + len;
    return true;
}

bool gui_scrollbar::get_thumb_bounds_and_splits(int* thumb, int* splits)
{
    // On false the thumb rectangle is left unset.
    if (!get_splits(splits)) return false;
    get_bounds(thumb);
    if (vertical) {
        thumb[1] = splits[1];
        thumb[3] = splits[2];
    } else {
        thumb[0] = splits[1];
        thumb[2] = splits[2];
    }
    return true;
}

gui_event_result gui_scrollbar::click_down(float x, float y, int, int)
{
    const float p = vertical ? y : x;
    int s[4];
    if (!get_splits(s)) return gui_ate_it;   // nothing to scroll: taken, and nothing changes
    // The part is the number of splits the pointer has passed: 0 low button, 1 track before the
    // thumb, 2 thumb, 3 track after it, 4 high button. A point exactly on a split belongs to the
    // lower part.
    click_part = 0;
    if (p > float(s[0])) click_part = 1;
    if (p > float(s[1])) click_part = 2;
    if (p > float(s[2])) click_part = 3;
    if (p > float(s[3])) click_part = 4;
    drag_last = p;

    // End buttons move a tenth of a page, the track a whole page: with a page of 120, 12 or 120.
    const float step = float(double(provider->get_page(axis)) / 10.0);
    const float page = provider->get_page(axis);
    float delta = 0;
    switch (click_part) {
    case 0: delta = -step; break;
    case 1: delta = -page; break;
    case 3: delta = page; break;
    case 4: delta = step; break;
    default: return gui_ate_it;   // the thumb: a drag starts
    }
    provider->set_value(axis, clamp_to_range(provider->get_value(axis) + delta, provider->get_range(axis)));
    return gui_ate_it;
}

gui_event_result gui_scrollbar::click_drag(float x, float y, int)
{
    // Only a press that began on the thumb drags; the other parts acted once, on the press.
    if (click_part != 2) return gui_ate_it;
    const float p = vertical ? y : x;
    const float delta = p - drag_last;
    // Updated before any early return, so each movement counts once. Since the value is clamped
    // but this is not, a pointer that overshot an end moves the thumb again as soon as it turns
    // back.
    drag_last = p;
    int s[4];
    if (!get_splits(s)) return gui_ate_it;
    const int avail = (s[3] - s[0]) - (s[2] - s[1]);
    // No room to travel: stopping here avoids dividing by zero and a drag that runs backwards.
    if (avail <= 0) return gui_ate_it;
    const float range = provider->get_range(axis);
    // The reverse of the placing in get_splits: avail points of travel cover the whole range. With
    // range 280 and avail 120, a move of 30 points adds 70.
    provider->set_value(axis, clamp_to_range(provider->get_value(axis) + range * delta / float(avail), range));
    return gui_ate_it;
}

gui_event_result gui_scrollbar::cursor_adjust(float x, float y, mouse_cursor_type* cursor)
{
    if (!is_hovered()) return gui_pass_it_up;
    int thumb[4], s[4];
    if (!get_thumb_bounds_and_splits(thumb, s)) {
        *cursor = mc_default;
    } else {
        const int px = int(x), py = int(y);
        // Beside the thumb the cursor stays as it was, yet the question still counts as answered.
        if (px >= thumb[0] && px <= thumb[2] && py >= thumb[1] && py <= thumb[3]) *cursor = mc_handle;
    }
    return gui_ate_it;
}

void gui_scrollbar::minimum_width(int& out)
{
    out = vertical ? int(thickness) : 40;
}

void gui_scrollbar::minimum_height(int, int& out)
{
    out = vertical ? 40 : int(thickness);
}

void gui_scrollbar::draw(OGL_draw_context* ctx, const int* bounds, const int*)
{
    int s[4];
    // With no range the buttons and track vanish too, though the widget keeps its minimum size.
    if (!get_splits(s)) return;
    const int l = bounds[0], b = bounds[1], r = bounds[2], t = bounds[3];
    // Picks the second cell for the end button that click_part names. In the vertical art this is
    // the column and the end is the row; in the horizontal art they swap.
    const int low = click_part == 0 ? 1 : 0, high = click_part == 4 ? 1 : 0;
    if (vertical) {
        const std::string btn = theme->get_scroll_btn_v();
        gui_plot_resource(ctx, btn, l, b, r, s[0], low, 0, 2, 2, pos_center, pos_center, false);
        gui_plot_resource(ctx, theme->get_scrollbar_v(), l, s[0], r, s[3], 0, 0, 1, 1, pos_center, pos_caps, false);
        gui_plot_resource(ctx, btn, l, s[3], r, t, high, 1, 2, 2, pos_center, pos_center, false);
        gui_vertical_tile(ctx, theme->get_scrollbar_thumb_v(), l, s[1], r, s[2], 0, 0, 1, 1);
    } else {
        const std::string btn = theme->get_scroll_btn_h();
        gui_plot_resource(ctx, btn, l, b, s[0], t, 0, low, 2, 2, pos_center, pos_center, false);
        gui_plot_resource(ctx, theme->get_scrollbar_h(), s[0], b, s[3], t, 0, 0, 1, 1, pos_caps, pos_center, false);
        gui_plot_resource(ctx, btn, s[3], b, r, t, 1, high, 2, 2, pos_center, pos_center, false);
        gui_horizontal_tile(ctx, theme->get_scrollbar_thumb_h(), s[1], b, s[2], t, 0, 0, 1, 1);
    }
}

// ---------------------------------------------------------------------------
// gui_simple_scrollbar

gui_simple_scrollbar::gui_simple_scrollbar(bool vertical, gui_scrollbar_provider* provider, int axis,
                                           gui_widget* parent, gui_theme* theme)
    : gui_widget(-1, parent, 0), provider(provider), theme(theme), vertical(vertical), axis(axis)
{
}

void gui_simple_scrollbar::minimum_width(int& out)
{
    if (!vertical) {
        out = 40;
        return;
    }
    const std::string bar = theme->get_scrollbar_v();
    // A theme may have no track art; the thumb's art then gives the thickness.
    out = gui_resource_x(bar.empty() ? theme->get_scrollbar_thumb_v() : bar);
}

void gui_simple_scrollbar::minimum_height(int, int& out)
{
    if (vertical) {
        out = 40;
        return;
    }
    const std::string bar = theme->get_scrollbar_h();
    out = gui_resource_y(bar.empty() ? theme->get_scrollbar_thumb_h() : bar);
}

void gui_simple_scrollbar::draw(OGL_draw_context* ctx, const int* bounds, const int*)
{
    const float range = provider->get_range(axis);
    if (range == 0) return;
    const float page = provider->get_page(axis);
    const float value = provider->get_value(axis);
    const float lo = float(vertical ? bounds[1] : bounds[0]);
    const float hi = float(vertical ? bounds[3] : bounds[2]);
    const float total = range + page;
    // With a total of 0 there is no scale, so the thumb collapses to a point in the middle.
    float start = (lo + hi) / 2, end = start;
    if (total != 0) {
        // On 0 to 200 with range 300, page 100 and value 150, the thumb covers 75 to 125. It has
        // no shortest length and no steps, unlike the full scrollbar's. Clamping keeps a value
        // outside the range from drawing past the bounds, and needs lo to be no greater than hi.
        start = std::clamp(lo + value * (hi - lo) / total, lo, hi);
        end = std::clamp(lo + (value + page) * (hi - lo) / total, lo, hi);
    }
    const int l = bounds[0], b = bounds[1], r = bounds[2], t = bounds[3];
    const std::string bar_v = theme->get_scrollbar_v(), bar_h = theme->get_scrollbar_h();
    if (vertical && !bar_v.empty())
        gui_plot_resource(ctx, bar_v, l, b, r, t, 0, 0, 1, 1, pos_center, pos_caps, false, 69, 0.7f);
    else if (!bar_h.empty())
        gui_plot_resource(ctx, bar_h, l, b, r, t, 0, 0, 1, 1, pos_caps, pos_center, false, 69, 0.7f);
    if (vertical)
        gui_plot_resource(ctx, theme->get_scrollbar_thumb_v(), l, int(start), r, int(end), 0, 0, 1, 1, pos_center,
                          pos_caps, false);
    else
        gui_plot_resource(ctx, theme->get_scrollbar_thumb_h(), int(start), b, int(end), t, 0, 0, 1, 1, pos_caps,
                          pos_center, false);
}
