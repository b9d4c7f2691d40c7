/*
 * Lays out child widgets and reports the minimum sizes they need. Each repack reads the widget's
 * own bounds and hands rectangles to its children, while the minimum methods ask the children and
 * pass the result up. The squisher also depends on a control value that collapses its child, the
 * flexi container frames its children in a panel hung from its top edge, and the window overlay
 * centres one child sized by percentages. Rectangles are {left, bottom, right, top}.
 */
#include "gui_containers.h"

#include <algorithm>
#include <cmath>

#include "BTN_buttons.h"
#include "OGL_draw_context.h"

void gui_container::repack()
{
    int b[4], out[4];
    get_bounds(b);
    for (int i = 0, n = count_children(); i < n; ++i) {
        compute_child_area(b, i, out);
        get_nth_child(i)->set_bounds(out);
    }
}

// Children share one rectangle and lie on top of each other, which is why the minimum sizes below
// take the largest child and not the sum.
void gui_layering_widget::repack()
{
    int b[4];
    get_bounds(b);
    for (int i = 0, n = count_children(); i < n; ++i) get_nth_child(i)->set_bounds(b);
}

void gui_layering_widget::minimum_width(int& out)
{
    out = 0;
    for (int i = 0, n = count_children(); i < n; ++i) {
        int w;
        get_nth_child(i)->get_minimum_width(w);
        out = std::max(out, w);
    }
}

void gui_layering_widget::minimum_height(int width, int& out)
{
    out = 0;
    for (int i = 0, n = count_children(); i < n; ++i) {
        int h;
        // Each child is asked at the full width, since repack gives it that width.
        get_nth_child(i)->get_minimum_height(width, h);
        out = std::max(out, h);
    }
}

gui_squisher::gui_squisher(int id, gui_widget* parent, gui_controls_provider* provider)
    : gui_widget(id, parent, 0), provider(provider)
{
    // Subscribes under its own id, the same id that value() reads.
    if (provider) provider->control_subscribe(id, this, 0, 0);
}

float gui_squisher::value()
{
    // Without a provider the value is 0, so the child stays collapsed and takes no room.
    return provider ? provider->get_control_value(getID()) : 0.0f;
}

// Any value but exactly 0 (NaN included) keeps the child's size in the layout.
bool gui_squisher::shows_minimum()
{
    return !(value() == 0.0f);
}

void gui_squisher::minimum_width(int& out)
{
    out = 0;
    // Meant for a single child: the measures take the last one and repack the first, which are
    // then the same widget.
    gui_widget* c = get_last_child();
    if (c && shows_minimum()) c->get_minimum_width(out);
}

void gui_squisher::minimum_height(int width, int& out)
{
    out = 0;
    gui_widget* c = get_last_child();
    if (c && shows_minimum()) c->get_minimum_height(width, out);
}

void gui_squisher::repack()
{
    gui_widget* c = get_nth_child(0);
    if (!c) return;
    int b[4];
    get_bounds(b);
    // Truncated toward zero; NaN, which has no whole value, shows the child
    // as it does in the measures.
    const float v = value();
    // A value of 0.5 truncates to 0 and collapses the child, although the measures still reserve
    // its room; 1 and -1 show it.
    if (std::isnan(v) || std::trunc(v) != 0.0f) {
        c->set_bounds(b);
        return;
    }
    // A collapsed child must not keep the keys.
    if (c->is_in_focus_chain()) give_up_focus();
    // Collapsed to a point at the lower left corner; the child stays in the tree and gets its
    // bounds back when the value changes.
    c->set_bounds(b[0], b[1], b[0], b[1]);
}

void gui_squisher::ReceiveMessage(long, long)
{
    // The value affects both the child's bounds and the sizes reported upward, so all three are
    // marked stale.
    inval_repack(gui_repack_self | gui_repack_min_width | gui_repack_min_height);
}

void gui_flexi_container::minimum_width(int& out)
{
    int widest = 0;
    for (int i = 0, n = count_children(); i < n; ++i) {
        int w;
        get_nth_child(i)->get_minimum_width(w);
        widest = std::max(widest, w);
    }
    // Room for the border of 15 on the left and on the right that compute_child_area takes off.
    out = 30 + widest;
}

// Ignores the offered width and measures each child at its own minimum width, so the panel's
// height does not change as the container widens.
void gui_flexi_container::minimum_height(int, int& out)
{
    int tallest = 0;
    for (int i = 0, n = count_children(); i < n; ++i) {
        gui_widget* c = get_nth_child(i);
        int w, h;
        c->get_minimum_width(w);
        c->get_minimum_height(w, h);
        tallest = std::max(tallest, h);
    }
    out = 30 + tallest;
}

// Shared by draw and compute_child_area, so the painted panel and the children's area stay in
// step.
int gui_flexi_container::panel_height()
{
    int mw, mh;
    get_minimum_width(mw);
    get_minimum_height(mw, mh);
    return mh;
}

void gui_flexi_container::compute_child_area(const int* b, int, int* out)
{
    const int mh = panel_height();
    out[0] = b[0] + 15;
    // Measured down from the top edge. Bounds {0, 0, 200, 300} with a panel height of 100 give
    // {15, 215, 185, 285}, 70 high, which is the tallest child's need. Every child gets this same
    // area.
    out[1] = b[3] - mh + 15;
    out[2] = b[2] - 15;
    out[3] = b[3] - 15;
}

void gui_flexi_container::draw(OGL_draw_context* ctx, const int* bounds, const int*)
{
    const int mh = panel_height();
    // The panel is drawn by BTN_subwin and not through ctx, so ctx is released around the call and
    // must be taken up again before returning.
    ctx->stop_using_ctx();
    BTN_subwin(0, 18, float(bounds[0]), float(bounds[3] - mh), float(bounds[2] - bounds[0]), float(mh), "",
               nullptr, nullptr);
    ctx->start_using_ctx();
}

static int round_half_away(float v)
{
    // The cast truncates toward zero, so the half must be added away from zero: 2.5 becomes 3 and
    // -2.5 becomes -3.
    return v < 0 ? int(v - 0.5f) : int(v + 0.5f);
}

int calculate_size(int total, float percent, int max, int min)
{
    const int r = round_half_away(percent / 100.0f * float(total));
    // The minimum is applied last and wins: 50 percent of 1000 with max 400 and min 450 gives 500,
    // then 400, then 450.
    return std::max(std::min(r, max), min);
}

gui_window_overlay::gui_window_overlay(gui_widget* parent, float width_percent, float height_percent, int min_width,
                                       int min_height, int max_width, int max_height, const std::string& label)
    : gui_widget(-1, parent, 0), width_percent(width_percent), height_percent(height_percent),
      max_width(max_width), max_height(max_height), min_width(min_width), min_height(min_height), label(label)
{
}

void gui_window_overlay::repack()
{
    gui_widget* c = get_nth_child(0);
    if (!c) return;
    int b[4];
    get_bounds(b);
    const int W = b[2] - b[0], H = b[3] - b[1];
    const int cw = calculate_size(W, width_percent, max_width, min_width);
    const int ch = calculate_size(H, height_percent, max_height, min_height);
    // From the overlay's own corner, so an overlay anywhere centres its child
    // within itself (at the root the corner is the origin anyway).
    const int x = b[0] + round_half_away(float(W - cw) * 0.5f);
    // The offset is half the spare room: a child 400 high in 1000 starts 300 up. When the minimum
    // exceeds the overlay the offset is negative, so 400 in 300 starts at -50 and sticks out
    // equally on both sides.
    const int y = b[1] + round_half_away(float(H - ch) * 0.5f);
    c->set_bounds(x, y, x + cw, y + ch);
}

void gui_window_overlay::minimum_width(int& out)
{
    // Reports the child's own need; the percentages and limits apply only in repack. Without a
    // child it is 0.
    out = 0;
    if (gui_widget* c = get_nth_child(0)) c->get_minimum_width(out);
}

void gui_window_overlay::minimum_height(int width, int& out)
{
    out = 0;
    if (gui_widget* c = get_nth_child(0)) c->get_minimum_height(width, out);
}
