/*
 * Holds the one popup focus pointer and takes a host's press through its popup tree.
 * handle_click_down collects the popup widgets under the pointer, offers the press to them in turn
 * and remembers the taker, which then gets the drags and the release. Widgets are kept as watches
 * between these calls, because they can die in the middle of a press.
 */
#include "gui_popup.h"

#include "gui_widget_tree.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// [SECTION] the popup focus

namespace {
gui_widget* popup_focus = nullptr;
} // namespace

void gui_take_popup_focus(gui_widget* w)
{
    // The old holder is called while popup_focus still names it, so gui_get_popup_focus gives the
    // old holder during that call.
    if (popup_focus && popup_focus != w) popup_focus->lose_popup_focus();
    popup_focus = w;
}

void gui_lose_popup_focus(gui_widget*)
{
    gui_widget* holder = popup_focus;
    if (!holder) return;
    holder->lose_popup_focus();
    // Cleared after the callback, so a focus taken inside lose_popup_focus does not last.
    popup_focus = nullptr;
}

gui_widget* gui_get_popup_focus()
{
    return popup_focus;
}

void gui_popup_focus_is_dying(gui_widget* w)
{
    if (popup_focus == w) popup_focus = nullptr;
}

void gui_popup_focus_reset()
{
    popup_focus = nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] the popup host

gui_popup_host::gui_popup_host(int id, gui_widget* parent, gui_widget_flags flags) : gui_widget(id, parent, flags)
{
}

gui_popup_host::~gui_popup_host() = default;

void gui_popup_host::set_popup_widget(gui_widget* w)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the tree and keep a
    // dangling pointer.
    if (w == m_popup.get()) return;
    // the press's widgets belong to the tree that goes
    m_click_target = {};
    m_candidates.clear();
    m_popup.reset(w);
}

void gui_popup_host::begin_popup()
{
    m_open = true;
    gui_take_popup_focus(this);
}

void gui_popup_host::end_popup()
{
    m_click_target = {};
    m_cancelled = false;
    m_open = false;
    gui_lose_popup_focus(this);
}

// Unlike end_popup this keeps m_cancelled and m_click_target, so a cancelling press stays
// swallowed until its release.
void gui_popup_host::end_popup_internal()
{
    m_open = false;
    gui_lose_popup_focus(this);
}

bool gui_popup_host::handle_click_down(float x, float y, int button, int clicks)
{
    if (!m_open) return false;
    std::vector<gui_widget*> under;
    if (m_popup) m_popup->get_all_click_eligible_widgets_recursive(x, y, button, clicks, under);
    m_candidates.assign(under.begin(), under.end());
    // An item may end the popup, replace its tree or delete this host from
    // its click_down: the watches say what is still there.
    gui_watched<gui_widget> self(this);
    // The loop walks a copy because an item may call set_popup_widget, which clears m_candidates.
    const std::vector<gui_watched<gui_widget>> asked = m_candidates;
    for (const gui_watched<gui_widget>& c : asked) {
        if (!c) continue;
        if (c->click_down(x, y, button, clicks) == gui_ate_it) {
            if (self) m_click_target = c;
            return true;   // also when the item closed the popup
        }
        if (!self) return true;
    }
    // An item may close the popup without taking the press; that is not a cancel, so m_open is
    // tested again here.
    if (m_open && !m_click_target) {
        m_cancelled = true;
        end_popup_internal();
        popup_was_cancelled();
        return true;
    }
    return m_click_target.get() != nullptr;
}

bool gui_popup_host::handle_click_drag(float x, float y, int button)
{
    if (gui_widget* t = m_click_target.get()) {
        t->click_drag(x, y, button);
        return true;
    }
    return m_open || m_cancelled;
}

bool gui_popup_host::handle_click_up(float x, float y, int button)
{
    if (!m_open && !m_cancelled && !m_click_target) return false;
    gui_widget* t = m_click_target.get();
    m_cancelled = false;
    m_click_target = {};
    m_candidates.clear();
    if (t) t->click_up(x, y, button);   // last: a choice may delete this host
    return true;
}

void gui_popup_host::draw_popup(OGL_draw_context* ctx)
{
    if (!m_popup) return;
    int w = 0, h = 0;
    m_popup->get_minimum_width(w);
    m_popup->get_minimum_height(w, h);
    int left = 0, top = 0, min_width = 0;
    get_preferred_popup_coords(left, top, min_width);
    const int width = std::max(w, min_width);
    // The box hangs down from its preferred top. On a screen 800 wide, left 700 and width 200 give
    // 700 to 900, which slides to 600 to 800.
    int r[4] = {left, top - h, left + width, top};

    int s[4];
    gui_get_screen_bounds(s);
    if (r[0] < s[0]) {
        r[2] += s[0] - r[0];
        r[0] = s[0];
    } else if (r[2] > s[2]) {
        r[0] -= r[2] - s[2];
        r[2] = s[2];
    }
    // Forty units stay free at the bottom and the top. With the screen starting at 0, a popup from
    // -50 to 100 moves up to 40 to 190.
    const int low = s[1] + 40, high = s[3] - 40;
    if (r[1] < low) {
        r[3] += low - r[1];
        r[1] = low;
    } else if (r[3] > high) {
        r[1] -= r[3] - high;
        r[3] = high;
    }
    // taller than the room: cut
    r[1] = std::max(r[1], low);
    r[3] = std::min(r[3], high);

    gui_repack_recursive(m_popup.get(), r);
    gui_draw_loop_recursive(ctx, m_popup.get(), 1.0f, r, r);
}

gui_event_result gui_popup_host::cursor_adjust(float x, float y, mouse_cursor_type* cursor)
{
    for (const gui_watched<gui_widget>& c : m_candidates)
        if (c && c->cursor_adjust(x, y, cursor) == gui_ate_it) return gui_ate_it;
    *cursor = mc_default;
    return gui_ate_it;
}
