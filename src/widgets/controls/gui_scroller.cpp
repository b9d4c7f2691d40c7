/*
 * Places content larger than its pane by two offsets and sets that pane out beside two scroll
 * bars. The wheel, the bars and direct calls change the offsets and ask for a repack; the layout
 * then measures the content, clamps the offsets and positions it. Ranges come from the bounds of
 * the last layout, so they lag behind a change of content or zoom until the next one. The vertical
 * offset counts down from the content's top while a bar's value counts up, and get_value and
 * set_value convert between them.
 */
#include "gui_scroller.h"

#include <algorithm>

namespace {

// Below 0 gives 0, otherwise at most the range: a range of 0 holds it at 0; NaN is 0.
float clamp_offset(float v, float range)
{
    // std::max returns its first argument when the comparison fails, so with 0 first a NaN range
    // counts as 0, as a negative one does.
    return float(UTL_held(v, 0, std::max(0.0f, range), 0));
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the scroller

gui_scroller::gui_scroller(const std::string& bkgnd_res, bkgnd_mode_t bkgnd_mode, int scroll_h, int scroll_v,
                           int zoomable, gui_widget* parent)
    : gui_container(parent, gui_flag_take_drag | gui_flag_clip | gui_flag_focus_subspace),
      zoomable(zoomable),
      scroll_h(scroll_h),
      scroll_v(scroll_v),
      bkgnd_res(bkgnd_res),
      bkgnd_mode(bkgnd_mode),
      owner(parent)
{
}

// For a scroller built by gui_scroll_controller the owner is the controller, so an id given to the
// content area names the whole pane.
void gui_scroller::setID(int id)
{
    if (owner)
        owner->setID(id);
    else
        gui_widget::setID(id);
}

// The art is plotted into the scroller's own bounds without the offsets, so the background stands
// still while the content slides over it.
void gui_scroller::draw(OGL_draw_context* ctx, const int* bounds, const int*)
{
    gui_plot_bkgnd(ctx, bkgnd_res, bkgnd_mode, bounds[0], bounds[1], bounds[2], bounds[3], get_opacity());
}

void gui_scroller::minimum_width(int& out)
{
    out = 0;
    if (gui_widget* c = get_nth_child(0)) c->get_minimum_width(out);
}

void gui_scroller::minimum_height(int, int& out)
{
    out = 0;
    gui_widget* c = get_nth_child(0);
    if (!c) return;
    int w;
    c->get_minimum_width(w);
    c->get_minimum_height(w, out);
}

// The width is settled first because the height is measured at the width the content will get.
// With y growing upward, an offset of 0 must line up the tops: in a pane from 0 to 100 with
// content 250 high the range is 150, so the bottom lands at -150 and the top at 100. The index
// must name an existing child.
void gui_scroller::compute_child_area(const int* bounds, int index, int* out)
{
    gui_widget* c = get_nth_child(index);
    const int w = bounds[2] - bounds[0], h = bounds[3] - bounds[1];
    int cw;
    c->get_minimum_width(cw);
    cw = scroll_h ? std::max(cw, w) : w;
    int ch;
    c->get_minimum_height(cw, ch);
    int range_y = 0;
    if (scroll_v) {
        ch = std::max(ch, h);
        range_y = ch - h;
    } else {
        ch = h;
    }
    // Clamping here, against sizes measured just now, is what lets set_value and the zoom leave
    // the offsets unclamped. An axis that does not scroll has a range of 0, which puts its offset
    // back to 0.
    scroll_y = clamp_offset(scroll_y, float(range_y));
    scroll_x = clamp_offset(scroll_x, float(std::max(0, cw - w)));
    // The far edges are added to the truncated near ones, so the size stays exactly cw by ch at a
    // fractional offset.
    out[0] = int(float(bounds[0]) - scroll_x);
    out[2] = out[0] + cw;
    out[1] = int(float(bounds[1]) - (float(range_y) - scroll_y));
    out[3] = out[1] + ch;
}

float gui_scroller::get_page(int axis)
{
    int b[4];
    get_bounds(b);
    return float(axis == 0 ? b[2] - b[0] : b[3] - b[1]);
}

float gui_scroller::get_range(int axis)
{
    if (!(axis == 0 ? scroll_h : scroll_v)) return 0;
    gui_widget* c = get_nth_child(0);
    if (!c) return 0;
    int own[4], content[4];
    get_bounds(own);
    c->get_bounds(content);
    const int d = axis == 0 ? (content[2] - content[0]) - (own[2] - own[0])
                            : (content[3] - content[1]) - (own[3] - own[1]);
    return float(std::max(0, d));
}

float gui_scroller::get_value(int axis)
{
    float& offset = axis == 0 ? scroll_x : scroll_y;
    const float clamped = clamp_offset(offset, get_range(axis));
    // The repack is requested only on a real change: the bars read the value on each draw, and an
    // unconditional request would have each draw ask for another layout.
    if (clamped != offset) {
        offset = clamped;
        inval_repack(gui_repack_self);
    }
    // With a range of 150, an offset of 0 (the content's top) reads as 150 and an offset of 150
    // reads as 0.
    return axis == 0 ? scroll_x : get_range(1) - scroll_y;
}

void gui_scroller::set_value(int axis, float value)
{
    value = gui_held_coordinate(value);
    if (axis == 0)
        scroll_x = value;
    else
        scroll_y = get_range(1) - value;
    inval_repack(gui_repack_self);
}

void gui_scroller::clamp_offsets()
{
    scroll_x = clamp_offset(scroll_x, get_range(0));
    scroll_y = clamp_offset(scroll_y, get_range(1));
}

void gui_scroller::scroll_to(float x, float y)
{
    scroll_x = gui_held_coordinate(x);
    scroll_y = gui_held_coordinate(y);
    clamp_offsets();
    inval_repack(gui_repack_self);
}

void gui_scroller::scroll_by(float dx, float dy)
{
    scroll_x += gui_held_coordinate(dx);
    scroll_y -= gui_held_coordinate(dy);
    clamp_offsets();
    inval_repack(gui_repack_self);
}

void gui_scroller::reveal_rect(const int* rect)
{
    int b[4];
    get_bounds(b);
    // The margin is half the rectangle's size. For a pane from 0 to 100 and a rectangle from 90 to
    // 110 it is 10, so dy is 110 - 90 = 20 and the rectangle ends up at 70 to 90. When it is too
    // large for both margins, the right and top tests win because they come later.
    const int hw = (rect[2] - rect[0]) / 2, hh = (rect[3] - rect[1]) / 2;
    int dx = 0, dy = 0;
    if (b[0] + hw > rect[0]) dx = rect[0] - (b[0] + hw);
    if (b[2] - hw < rect[2]) dx = rect[2] - (b[2] - hw);
    if (b[1] + hh > rect[1]) dy = rect[1] - (b[1] + hh);
    if (b[3] - hh < rect[3]) dy = rect[3] - (b[3] - hh);
    if (dx == 0 && dy == 0) return;
    scroll_by(float(dx), float(dy));
}

gui_event_result gui_scroller::zoom_by(float x, float y, int steps)
{
    if (!zoomable) return gui_pass_it_up;
    return scroll_wheel(x, y, steps);
}

gui_event_result gui_scroller::scroll_wheel(float x, float y, int clicks)
{
    if (zoomable) {
        int b[4];
        get_bounds(b);
        // These are distances from the pane's left and top, where the offsets count from, so
        // offset plus distance is a place in the content. That place is scaled and the distance
        // taken off again: offset 100, distance 50 and level 4 to 6 (factor 2) give 150 * 2 - 50 =
        // 250.
        const float px = x - float(b[0]), py = float(b[3]) - y;
        const int level = std::clamp(zoom_level + clicks, 0, 10);
        const float f = k_zoom[level] / k_zoom[zoom_level];
        // Not clamped here, because get_range still describes the content at the old zoom and
        // would pull the view off the pointer.
        scroll_x = (scroll_x + px) * f - px;
        scroll_y = (scroll_y + py) * f - py;
        zoom_level = level;
    } else {
        scroll_y = clamp_offset(scroll_y - 10.0f * float(clicks), get_range(1));
    }
    inval_repack(gui_repack_self);
    return gui_ate_it;
}

// ---------------------------------------------------------------------------
// [SECTION] the scroll controller

gui_scroll_controller::gui_scroll_controller(int scroll_h, int scroll_v, int zoomable, const std::string& bkgnd_res,
                                             gui_widget* parent, gui_theme* theme)
    : gui_container(parent, 0), theme(theme), scroll_h(scroll_h), scroll_v(scroll_v)
{
    content_area = new gui_scroller(bkgnd_res, bkgnd_both_caps, scroll_h || !scroll_v, scroll_v || !scroll_h,
                                    zoomable, this);   // the tree owns it, as the bars below
    // Both bars are built whatever the flags say, since the layout asks children 1 and 2 for their
    // sizes; the build order gives them those indices.
    new gui_scrollbar(0, content_area, 0, this, theme);
    new gui_scrollbar(1, content_area, 1, this, theme);
}

void gui_scroll_controller::draw(OGL_draw_context* ctx, const int* bounds, const int*)
{
    if (!(scroll_h && scroll_v)) return;
    gui_plot_resource(ctx, theme->scrollbar_corner, bounds[0], bounds[1], bounds[2], bounds[3], 0, 0, 1, 1, pos_end,
                      pos_start, false);
}

bool gui_scroll_controller::needs_horizontal_scroll(const int* bounds) const
{
    int w;
    content_area->get_minimum_width(w);
    return w > bounds[2] - bounds[0];
}

bool gui_scroll_controller::needs_vertical_scroll(const int* bounds) const
{
    int h;
    content_area->get_minimum_height(bounds[2] - bounds[0], h);
    return h > bounds[3] - bounds[1];
}

void gui_scroll_controller::minimum_width(int& out)
{
    content_area->get_minimum_width(out);
    // Room for the bar is added whenever its flag is set, even if the content later fits, so a bar
    // that appears takes no space the content asked for.
    if (scroll_v) {
        int vb;
        get_nth_child(2)->get_minimum_width(vb);
        out += vb;
    }
}

void gui_scroll_controller::minimum_height(int, int& out)
{
    int w;
    content_area->get_minimum_width(w);
    content_area->get_minimum_height(w, out);
    if (scroll_h) {
        gui_widget* bar = get_nth_child(1);
        int bw, hb;
        bar->get_minimum_width(bw);
        bar->get_minimum_height(bw, hb);
        out += hb;
    }
}

void gui_scroll_controller::compute_child_area(const int* bounds, int index, int* out)
{
    std::copy(bounds, bounds + 4, out);
    gui_widget* hbar = get_nth_child(1);
    int bw, hb, vb;
    hbar->get_minimum_width(bw);
    hbar->get_minimum_height(bw, hb);
    get_nth_child(2)->get_minimum_width(vb);
    // A bar that is not needed gets thickness 0, which leaves its strip to the content. In a pane
    // of 200 by 100 with a bottom bar 12 high and a right bar 10 wide, the content gets 0 to 190
    // across and 12 to 100 up.
    if (!(scroll_h && needs_horizontal_scroll(bounds))) hb = 0;
    if (!(scroll_v && needs_vertical_scroll(bounds))) vb = 0;
    switch (index) {
    case 0:
        out[1] += hb;
        out[2] -= vb;
        break;
    case 1:
        out[2] -= vb;
        out[3] = out[1] + hb;
        break;
    case 2:
        out[1] += hb;
        out[0] = out[2] - vb;
        break;
    default: break;
    }
}
