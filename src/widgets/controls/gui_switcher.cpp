/*
 * Keeps a fractional page position, scroll_pos, and places the child pages by it next to one
 * another. The provider's value names the page to rest on; repack moves the position towards it a
 * step per frame, or leaves it to the pointer while page_drag is set. A release or a controller
 * press only writes a new value, and the repacks that follow do the visible turn.
 */
#include "gui_switcher.h"

#include "xtim.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float k_glide_rate = 7.0f;      // per second
constexpr float k_snap = 0.001f;          // pages
constexpr float k_overdrag = 0.2f;        // pages a drag may pass the first or last
constexpr float k_fast_step = 4.0f;       // points: a last step above this is a flick
constexpr float k_flick_distance = 60.0f; // points a flick must have travelled

} // namespace

gui_switcher::gui_switcher(int id, gui_controls_provider* provider, gui_widget* parent, bool swipable, bool navigate)
    : gui_widget(id, parent, swipable ? gui_flag_take_drag | gui_flag_clip : 0),
      provider(provider),
      swipable(swipable),
      navigate(navigate)
{
    if (provider) provider->control_subscribe(id, this, 0, 0);
}

float gui_switcher::value()
{
    return provider ? provider->get_control_value(getID()) : 0.0f;
}

int gui_switcher::width() const
{
    int b[4];
    get_bounds(b);
    return b[2] - b[0];
}

// When no child matches, the count returned makes repack head for the empty place after the last
// page and leave the focus alone.
int gui_switcher::get_current_child()
{
    const int v = UTL_whole_int(value());
    const int n = count_children();
    for (int i = 0; i < n; ++i)
        if (get_nth_child(i)->getID() == v) return i;
    return n;
}

void gui_switcher::repack()
{
    int b[4];
    get_bounds(b);
    const int w = b[2] - b[0];
    const int c = get_current_child();
    if (!swipable) {
        scroll_pos = float(c);
    } else if (!page_drag) {
        // Compared before the step, so the snapping frame still asks for one more repack; that one
        // finds the two equal and asks for none.
        if (scroll_pos != float(c)) inval_repack(gui_repack_self);   // the glide goes on next frame
        if (std::abs(scroll_pos - float(c)) < k_snap) {
            scroll_pos = float(c);
        } else {
            // At 60 frames a second k is about 0.117, so each frame covers that share of what is
            // left.
            const float k = k_glide_rate * xtim.frame_dt;
            scroll_pos = (1.0f - k) * scroll_pos + k * float(c);
        }
    }
    for (int i = 0; i < count_children(); ++i) {
        const int s = int(std::round((float(i) - scroll_pos) * float(w)));
        get_nth_child(i)->set_bounds(b[0] + s, b[1], b[0] + s + w, b[3]);
    }
    if (c < count_children()) {
        gui_widget* page = get_nth_child(c);
        if (get_focused_child() != page) move_my_focus_to(page);
    }
}

void gui_switcher::minimum_width(int& out)
{
    out = 0;
    for (int i = 0; i < count_children(); ++i) {
        int m = 0;
        get_nth_child(i)->get_minimum_width(m);
        out = std::max(out, m);
    }
}

void gui_switcher::minimum_height(int width, int& out)
{
    out = 0;
    for (int i = 0; i < count_children(); ++i) {
        int m = 0;
        get_nth_child(i)->get_minimum_height(width, m);
        out = std::max(out, m);
    }
}

gui_event_result gui_switcher::click_down(float x, float, int button, int)
{
    if (!swipable || button != 0) return gui_pass_it_up;
    page_drag = 1;
    last_x = x;
    last_dx = 0;
    return gui_ate_it;
}

gui_event_result gui_switcher::click_drag(float x, float, int)
{
    last_dx = x - last_x;
    const int w = width();
    if (w > 0) {
        const float p = scroll_pos - last_dx / float(w);
        // A step that would pass the limit is dropped whole, not cut to fit.
        if (p >= -k_overdrag && p <= float(count_children() - 1) + k_overdrag) scroll_pos = p;
    }
    last_x = x;
    inval_repack(gui_repack_self);
    return gui_ate_it;
}

void gui_switcher::click_up(float, float, int)
{
    const int n = count_children();
    if (n > 0 && provider) {
        const int c = get_current_child();
        const float d = scroll_pos - float(c);
        const int w = width();
        // A flick lowers the distance needed: at a width of 300, 60 points are 0.2 pages against
        // the usual 0.5. Dragged 75 points, or 0.25 pages, the page turns if the last step was 6
        // points and glides back if it was 2.
        const float f = std::abs(last_dx) > k_fast_step ? k_flick_distance / float(w) : 0.5f;
        if (d < -f && c > 0)
            provider->set_control_value(getID(), float(get_nth_child(c - 1)->getID()));
        else if (d > f && c < n - 1)
            provider->set_control_value(getID(), float(get_nth_child(c + 1)->getID()));
    }
    page_drag = 0;
    inval_repack(gui_repack_self);
}

void gui_switcher::click_cancel(int)
{
    page_drag = 0;
    inval_repack(gui_repack_self);
}

bool gui_switcher::handle_controller_input(controller_button button, int flags)
{
    if (!navigate || !provider || (button != cb_left && button != cb_right) || (flags & cb_flag_released)) return false;
    const int n = count_children();
    const float v = value();
    // Steps the value as a number, without looking up ids, so it relies on the children being
    // numbered from 0 in order.
    float next = button == cb_left ? v - 1 : v + 1;
    if (next < 0) next = 0;
    else if (next > float(n - 1)) next = float(n - 1);
    if (next == v) return false;   // at the end: focus navigation may use it
    provider->set_control_value(getID(), next);
    return true;
}
