#include "gui_event_dispatcher.h"

#include "gui_drag_data.h"
#include "gui_gesture_recognizer.h"
#include "gui_popup.h"
#include "gui_widget.h"
#include "gui_widget_owner.h"
#include "gui_widget_tree.h"

#include "BTN_focus.h"
#include "OGL_draw_context.h"
#include "WIN_x11_events.h"
#include "mbar.h"
#include "wins.h"
#include "xtim.h"

#include <algorithm>
#include <cmath>

gui_dispatch_button gui_event_dispatcher::s_buttons[2];

namespace {

gui_dispatch_screen screen;

bool translate_click(float* x, float* y)
{
    return screen.translate_click && screen.translate_click(x, y);
}

gui_widget* top_widget()
{
    return screen.top_widget ? screen.top_widget() : nullptr;
}

// The menu-bar strip at the top of the main screen belongs to the platform.
constexpr int k_menu_strip = 18;
// A press followed by more than this much movement may go to an ancestor.
constexpr float k_drag_out = 5.0f;

// The widget's bounds cut by clip, into out; false when the widget is see-through.
bool cut_bounds(gui_widget* w, int const* clip, int* out)
{
    if (w->get_own_opacity() <= 0) return false;
    int b[4];
    w->get_bounds(b);
    gui_intersect_rect(b, clip, out);
    return true;
}

// Left and bottom inclusive, right and top exclusive.
bool point_in(int const* c, float x, float y)
{
    return float(c[0]) <= x && x < float(c[2]) && float(c[1]) <= y && y < float(c[3]);
}

float now()
{
    return xtim.real_time.load(std::memory_order_relaxed);
}

// Any call into a widget or a recogniser may delete it or others (a command
// that rebuilds the screen, a target that drops its own tree, a tap that
// dismisses its widget): what is touched after such a call is held in the
// toolkit's one watch (gui_watch.h) across it.
using watched = gui_watched<gui_widget>;
using watched_gesture = gui_watched<gui_gesture_recognizer>;

} // namespace

// ---------------------------------------------------------------------------
// presses, drags, releases, cancellations

gui_dispatch_result gui_event_dispatcher::event_mouse_down(const click_event_info_t& e, int clicks)
{
    const int b = e.button;
    float x = e.x, y = e.y;
    if (mbar.mbar_check_point(int(x), int(y))) return gui_dispatch_result::passed;
    int screen[4];
    gui_get_screen_bounds(screen);
    if (y > float(screen[3] - k_menu_strip) && wins.cur_id == 0) return gui_dispatch_result::passed;
    if (b < 0 || b > 1) return gui_dispatch_result::passed;
    if (!translate_click(&x, &y)) return gui_dispatch_result::passed;

    gui_dispatch_button& s = s_buttons[b];
    BTN_unfocus_any();
    set_mouse_focus(b, nullptr);
    s.click_eligible_widgets.clear();
    s.click_eligible_gestures.clear();
    bool claimed = false;   // a recogniser became active at the press

    if (gui_widget* top = top_widget()) {
        const float t = now();
        if (std::abs(std::trunc(x - s.orig_x)) <= 2 && std::abs(std::trunc(y - s.orig_y)) <= 2 &&
            WIN_get_double_click_time() > t - s.down_time)
            ++clicks;   // once only: a third quick press counts 2 as well

        watched p(gui_get_popup_focus());
        if (p.get() && p.get()->click_down(x, y, b, clicks) == gui_ate_it) {
            set_mouse_focus(b, p.get());   // null when the popup's holder went in its own press
        } else if ((top = top_widget()) != nullptr) {
            top->get_all_click_eligible_widgets_recursive(x, y, b, clicks, s.click_eligible_widgets);
            click_event_info_t te = e;
            te.x = x;
            te.y = y;
            gather_gestures(te);
            claimed = offer_to_gestures(offer::down, te);
            if (!claimed) set_mouse_focus(b, determine_mouse_focus(x, y, b, clicks));
        }
        s.down_time = t;
        s.orig_x = s.recent_x = x;
        s.orig_y = s.recent_y = y;
    }

    if (s.drag_focus) {   // a click_down started a drag: the drag owns the press
        gui_gesture_utils::reset_resettable_gestures();
        set_mouse_focus(b, nullptr);
        s.click_eligible_widgets.clear();
        s.click_eligible_gestures.clear();
        return gui_dispatch_result::taken;
    }
    return s.mouse_focus || claimed ? gui_dispatch_result::taken : gui_dispatch_result::passed;
}

gui_widget* gui_event_dispatcher::determine_mouse_focus(float x, float y, int b, int clicks)
{
    const std::vector<gui_widget*>& list = s_buttons[b].click_eligible_widgets;
    // a click_down may delete widgets of the list, itself included: those gone are not asked, nor given the press
    for (safe_sequence<std::vector<gui_widget*>> it(list); !it.at_end(); it.advance()) {
        gui_widget* w = it.current();
        if (w->click_down(x, y, b, clicks) == gui_ate_it)
            return std::find(list.begin(), list.end(), w) != list.end() ? w : nullptr;
        if (s_buttons[b].drag_focus) return nullptr;
    }
    return nullptr;
}

void gui_event_dispatcher::set_mouse_focus(int b, gui_widget* w)
{
    watched next(w);   // the controller hearing of the old one may delete it
    if (gui_widget* old = s_buttons[b].mouse_focus)
        if (gui_widget_owner* c = old->get_owner()) c->control_mouse_up(old->getID());
    if (next.get())
        if (gui_widget_owner* c = next.get()->get_owner()) c->control_mouse_down(next.get()->getID());
    s_buttons[b].mouse_focus = next.get();
}

void gui_event_dispatcher::hand_over(int b, gui_widget* from, float x, float y)
{
    s_buttons[b].orig_x = x;
    s_buttons[b].orig_y = y;
    gui_widget* taker = nullptr;
    for (gui_widget* a = from ? from->get_parent() : nullptr; a; a = a->get_parent()) {
        if (!(a->get_flags() & gui_flag_take_drag)) continue;
        watched asked(a);
        const gui_event_result r = a->click_down(x, y, b, 1);
        if (!asked.get()) break;   // it went in its own press: nobody above takes it
        if (r != gui_pass_it_up) {
            taker = a;
            break;
        }
    }
    set_mouse_focus(b, taker);
}

gui_dispatch_result gui_event_dispatcher::event_mouse_drag(const click_event_info_t& e)
{
    const int b = e.button;
    float x = e.x, y = e.y;
    if (b < 0 || b > 1 || !translate_click(&x, &y)) return gui_dispatch_result::passed;
    gui_dispatch_button& s = s_buttons[b];
    s.recent_x = x;
    s.recent_y = y;
    gui_widget* top = top_widget();
    if (!top) return gui_dispatch_result::passed;
    gui_dispatch_result result = gui_dispatch_result::passed;

    // Each call below may delete the payload (the dispatcher hears it through
    // payload_is_dying) or any widget: both are read again after every call.
    if (gui_drag_data* d = s.drag_focus) {
        int tb[4];
        top->get_bounds(tb);
        watched t(get_drop_recursive(top, x, y, tb));
        if (t.get() == s.drop_focus) {
            if (t.get()) s.drop_accept = t.get()->drag_within(x, y, d);
        } else {
            gui_widget* old = s.drop_focus;
            s.drop_focus = nullptr;
            s.drop_accept = 0;
            if (old) old->drag_leave(d);
            if (t.get() && s.drag_focus == d) {
                s.drop_focus = t.get();
                const int accept = t.get()->drag_enter(x, y, d);
                if (s.drop_focus == t.get()) s.drop_accept = accept;
            }
        }
        result = gui_dispatch_result::taken;
    }

    click_event_info_t te = e;
    te.x = x;
    te.y = y;
    offer_to_gestures(offer::drag, te);

    top = top_widget();   // the calls above may have changed the screen
    if (gui_widget* w = s.mouse_focus) {
        result = gui_dispatch_result::taken;
        const bool moved_x = std::abs(x - s.orig_x) > k_drag_out;
        const bool moved_y = std::abs(y - s.orig_y) > k_drag_out;
        const gui_widget_flags f = w->get_flags();
        watched held(w);
        if (!top || !w->is_in_tree(top) || (moved_x && (f & gui_flag_drag_out_h)) ||
            (moved_y && (f & gui_flag_drag_out_v))) {
            w->click_cancel(b);
            hand_over(b, held.get(), x, y);
        } else if (w->click_drag(x, y, b) == gui_pass_it_up) {
            hand_over(b, held.get(), x, y);
        }
    }
    return result;
}

void gui_event_dispatcher::end_drag(int b)
{
    gui_dispatch_button& s = s_buttons[b];
    gui_drag_data* d = s.drag_focus;   // null when the payload went meanwhile
    s.drag_focus = nullptr;
    s.drop_focus = nullptr;
    s.drop_accept = 0;
    if (d) d->destroy();
}

gui_dispatch_result gui_event_dispatcher::event_mouse_up(const click_event_info_t& e)
{
    const int b = e.button;
    float x = e.x, y = e.y;
    if (b < 0 || b > 1 || !translate_click(&x, &y)) return gui_dispatch_result::passed;
    gui_dispatch_button& s = s_buttons[b];
    gui_widget* top = top_widget();
    gui_dispatch_result result = gui_dispatch_result::passed;

    if (gui_drag_data* d = s.drag_focus) {
        // The target is in the drop now: a payload it deletes is not led out again.
        watched t(s.drop_focus);
        const int accepted = s.drop_accept;
        s.drop_focus = nullptr;
        s.drop_accept = 0;
        if (!t.get()) {
            d->reject();
        } else if (accepted && top && t.get()->is_in_tree(top)) {
            t.get()->drag_drop(x, y, d);
            if (s.drag_focus == d) d->accept();   // whatever drag_drop answered
        } else {
            d->reject();
            if (t.get() && s.drag_focus == d) t.get()->drag_leave(d);
        }
        if (s.drag_focus == d) end_drag(b);
        result = gui_dispatch_result::taken;
    }

    click_event_info_t te = e;
    te.x = x;
    te.y = y;
    offer_to_gestures(offer::up, te);

    top = top_widget();
    if (gui_widget* w = s.mouse_focus) {
        if (top && w->is_in_tree(top)) w->click_up(x, y, b);
        else w->click_cancel(b);
        set_mouse_focus(b, nullptr);
        s.click_eligible_widgets.clear();
        result = gui_dispatch_result::taken;
    }
    gui_gesture_utils::reset_resettable_gestures();
    s.click_eligible_gestures.clear();
    return result;
}

gui_dispatch_result gui_event_dispatcher::event_mouse_cancel(const click_event_info_t& e)
{
    const int b = e.button;
    if (b < 0 || b > 1) return gui_dispatch_result::passed;
    gui_dispatch_button& s = s_buttons[b];
    gui_dispatch_result result = gui_dispatch_result::passed;
    if (gui_drag_data* d = s.drag_focus) {
        gui_widget* t = s.drop_focus;
        s.drop_focus = nullptr;
        s.drop_accept = 0;
        if (t) t->drag_leave(d);   // it may delete the payload: end_drag reads it again
        end_drag(b);               // neither accepted nor rejected
        result = gui_dispatch_result::taken;
    }
    offer_to_gestures(offer::cancel, e);
    if (gui_widget* w = s.mouse_focus) {
        w->click_cancel(b);
        set_mouse_focus(b, nullptr);
        s.click_eligible_widgets.clear();
        result = gui_dispatch_result::taken;
    }
    gui_gesture_utils::reset_resettable_gestures();
    s.click_eligible_gestures.clear();
    return result;
}

void gui_event_dispatcher::payload_is_dying(gui_drag_data* d)
{
    for (gui_dispatch_button& s : s_buttons) {
        if (!d || s.drag_focus != d) continue;
        gui_widget* t = s.drop_focus;
        s.drag_focus = nullptr;
        s.drop_focus = nullptr;
        s.drop_accept = 0;
        if (t) t->drag_leave(d);
    }
}

void gui_event_dispatcher::gui_do_drag(gui_drag_data* payload, int button)
{
    if (button < 0 || button > 1) {
        payload->destroy();   // no slot to carry it
        return;
    }
    gui_dispatch_button& s = s_buttons[button];
    if (s.drag_focus && s.drag_focus != payload) {   // the drag in progress ends as a cancel
        gui_widget* t = s.drop_focus;
        s.drop_focus = nullptr;
        s.drop_accept = 0;
        if (t) t->drag_leave(s.drag_focus);
        end_drag(button);
    }
    s.drag_focus = payload;
}

// ---------------------------------------------------------------------------
// the searches under the pointer

gui_widget* gui_event_dispatcher::get_drop_recursive(gui_widget* w, float x, float y, int const* clip)
{
    int c[4];
    if (!cut_bounds(w, clip, c) || !point_in(c, x, y)) return nullptr;
    for (int i = 0; i < w->count_children(); ++i)
        if (gui_widget* hit = get_drop_recursive(w->get_nth_child(i), x, y, c)) return hit;
    return w;
}

void gui_event_dispatcher::try_hover_recursive(gui_widget* w, int const* clip, float x, float y)
{
    int c[4];
    if (!cut_bounds(w, clip, c) || !point_in(c, x, y)) return;
    watched self(w);   // a child's hover may take this branch away
    for (int i = 0; self.get() && i < w->count_children(); ++i) try_hover_recursive(w->get_nth_child(i), c, x, y);
    if (self.get() && w != gui_get_popup_focus()) w->hover(x, y);
}

gui_widget* gui_event_dispatcher::try_scroll_recursive(gui_widget* w, float x, float y, int wheel, int const* clip)
{
    int c[4];
    if (!cut_bounds(w, clip, c) || !point_in(c, x, y)) return nullptr;
    watched self(w);   // a child's wheel may take this branch away
    for (int i = 0; self && i < w->count_children(); ++i)
        if (gui_widget* hit = try_scroll_recursive(w->get_nth_child(i), x, y, wheel, c)) return hit;
    if (!self) return nullptr;
    return w->scroll_wheel(x, y, wheel) == gui_ate_it ? w : nullptr;
}

gui_widget* gui_event_dispatcher::try_help_tip(gui_widget* w, float x, float y, std::string* text, int const* clip)
{
    int c[4];
    if (!cut_bounds(w, clip, c) || !point_in(c, x, y)) return nullptr;
    watched self(w);
    for (int i = 0; self && i < w->count_children(); ++i)
        if (gui_widget* hit = try_help_tip(w->get_nth_child(i), x, y, text, c)) return hit;
    if (!self) return nullptr;
    return w->get_help_tip(x, y, text) == gui_ate_it ? w : nullptr;
}

void gui_event_dispatcher::event_mouse_move(float x, float y)
{
    if (!translate_click(&x, &y)) return;
    if (gui_widget* p = gui_get_popup_focus()) p->hover(x, y);
    if (gui_widget* top = top_widget()) {
        int tb[4];
        top->get_bounds(tb);
        try_hover_recursive(top, tb, x, y);
    }
}

gui_dispatch_result gui_event_dispatcher::event_mouse_wheel(float x, float y, int wheel)
{
    if (!translate_click(&x, &y)) return gui_dispatch_result::passed;
    gui_widget* top = top_widget();
    if (!top) return gui_dispatch_result::passed;
    int tb[4];
    top->get_bounds(tb);
    return try_scroll_recursive(top, x, y, wheel, tb) ? gui_dispatch_result::taken : gui_dispatch_result::passed;
}

int gui_event_dispatcher::event_cursor_adjust(float x, float y, mouse_cursor_type* cursor)
{
    if (!translate_click(&x, &y)) return 1;
    const mouse_cursor_type passed = *cursor;
    gui_widget* p = gui_get_popup_focus();
    if (p && p->try_cursor_recursive(x, y, cursor)) return 0;
    gui_widget* top = top_widget();
    if (top && top->try_cursor_recursive(x, y, cursor)) return 0;
    *cursor = passed;   // a widget may have written it before declining
    return 1;
}

int gui_event_dispatcher::event_help_tip(float x, float y, std::string* text)
{
    if (!translate_click(&x, &y)) return 1;
    gui_widget* top = top_widget();
    if (!top) return 1;
    const std::string passed = *text;
    int tb[4];
    top->get_bounds(tb);
    if (try_help_tip(top, x, y, text, tb)) return 0;
    *text = passed;
    return 1;
}

// ---------------------------------------------------------------------------
// drawing

void gui_event_dispatcher::draw_loop(gui_widget* root, int const* bounds, int const*, bool overlays)
{
    OGL_draw_context& ctx = g_draw_context;
    ctx.start_using_ctx();
    if (root) {
        gui_draw_loop_recursive(&ctx, root, 1.0f, bounds, bounds);
        ctx.set_scissors_none();
    }
    if (overlays) {
        if (gui_widget* p = gui_get_popup_focus()) p->draw_popup(&ctx);
        for (const gui_dispatch_button& s : s_buttons)
            if (s.drag_focus) s.drag_focus->draw(&ctx, s.recent_x, s.recent_y, s.drop_accept);
    }
    ctx.set_scissors_none();
    ctx.stop_using_ctx();
}

// ---------------------------------------------------------------------------
// widgets that go

void gui_event_dispatcher::widget_is_dying(gui_widget* w)
{
    // Its recognisers that outlive it stop naming it; member ones left already.
    // (Its descendants do the same in their own destructors: one may be a
    // controller's root that the dying tree only lets go.)
    const std::vector<gui_gesture_recognizer*> outliving = w->get_gesture_recognizers();
    for (gui_gesture_recognizer* r : outliving) {
        recognizer_is_dying(r);
        r->widget = nullptr;
        w->remove_gesture_recognizer(r);   // both sides let go
    }
    unsubscribe_widget_from_events_recursive(w, false);
}

void gui_event_dispatcher::widget_is_detaching(gui_widget* w)
{
    unsubscribe_widget_from_events_recursive(w, true);
}

void gui_event_dispatcher::unsubscribe_widget_from_events_recursive(gui_widget* w, bool detaching)
{
    // A detaching widget is called (click_cancel, drag_leave, its recognisers'
    // cancels): any of those may delete it, its subtree going with it.
    // (A dying one's watch has ended already: it is not called, so nothing can.)
    watched self(w);
    const auto here = [&self, detaching] { return !detaching || self.get() != nullptr; };
    for (int b = 0; b < 2 && here(); ++b) {
        gui_dispatch_button& s = s_buttons[b];
        std::vector<gui_gesture_recognizer*>& g = s.click_eligible_gestures;
        if (!detaching) {
            // not called: the widget may be half destroyed (dead recognisers left g as they went)
            std::erase_if(g, [w](gui_gesture_recognizer* r) { return r->widget == w; });
        } else {
            click_event_info_t ce;
            ce.x = ce.y = -1;
            ce.button = b;
            ce.commit = 1;
            ce.time = now();
            for (safe_sequence<std::vector<gui_gesture_recognizer*>> it(g); !it.at_end() && here(); it.advance()) {
                watched_gesture r(it.current());
                if (r->widget != w) continue;
                if (r->wants_finger_event(false, ce)) r->inform_click_cancel(ce);
                if (r && r->is_resettable()) r->reset_internal();
                if (r) std::erase(g, r.get());
            }
        }
        if (here() && s.mouse_focus == w) {
            s.mouse_focus = nullptr;   // the controller hears nothing here
            if (detaching) w->click_cancel(b);
        }
        if (here() && s.drop_focus == w && s.drag_focus) {
            gui_drag_data* d = s.drag_focus;
            s.drop_focus = nullptr;
            s.drop_accept = 0;   // the drag goes on and finds a new target
            d->reject();
            // a widget of a dying subtree is not called: it may be half gone, or go under its parent's walk
            if (detaching && here() && s.drag_focus == d) w->drag_leave(d);
        }
        std::erase(s.click_eligible_widgets, w);
    }
    if (!here()) return;   // it went in its own cancel: its death cleared it and its subtree everywhere
    // a holder that never ended its popup must not be called once it is gone
    if (!detaching) gui_popup_focus_is_dying(w);
    for (int i = 0; here() && i < w->count_children(); ++i)
        unsubscribe_widget_from_events_recursive(w->get_nth_child(i), detaching);
}

void gui_event_dispatcher::recognizer_is_dying(gui_gesture_recognizer const* r)
{
    for (gui_dispatch_button& s : s_buttons) std::erase(s.click_eligible_gestures, r);
}

// ---------------------------------------------------------------------------
// gesture arbitration

void gui_event_dispatcher::gather_gestures(click_event_info_t const& e)
{
    gui_dispatch_button& s = s_buttons[e.button];
    for (gui_widget* w : s.click_eligible_widgets) {
        const std::vector<gui_gesture_recognizer*>& rs = w->get_gesture_recognizers();
        for (auto it = rs.rbegin(); it != rs.rend(); ++it) {   // the last added first
            gui_gesture_recognizer* r = *it;
            if (!r->delegate || r->delegate->delegate_says_gesture_should_receive_finger(r, e))
                s.click_eligible_gestures.push_back(r);
        }
    }
}

bool gui_event_dispatcher::offer_to_gestures(offer kind, click_event_info_t const& e)
{
    const std::vector<gui_gesture_recognizer*>& g = s_buttons[e.button].click_eligible_gestures;
    bool became_active = false;
    if (g.empty()) return false;
    for (safe_sequence<std::vector<gui_gesture_recognizer*>> it(g); !it.at_end(); it.advance()) {
        watched_gesture r(it.current());
        if (!r->wants_finger_event(kind == offer::down, e)) {
            gesture_doesnt_want_click(r.get(), e);
            continue;
        }
        const bool was_active = r->is_active();
        switch (kind) {
        case offer::down: r->inform_click_down(e); break;
        case offer::drag: r->inform_click_drag(e); break;
        case offer::up: r->inform_click_up(e); break;
        case offer::cancel: r->inform_click_cancel(e); break;
        }
        if (!r) continue;   // its target deleted its widget, and it went too
        if (r->is_active()) {
            if (kind == offer::down) became_active = true;
            if (!was_active) cancel_mouse_events_by_gesture(r.get());
        }
    }
    return became_active;
}

void gui_event_dispatcher::cancel_mouse_events_by_gesture(gui_gesture_recognizer const* r)
{
    for (int b = 0; b < 2; ++b) {
        gui_dispatch_button& s = s_buttons[b];
        if (std::ranges::find(s.click_eligible_gestures, r) == s.click_eligible_gestures.end()) continue;
        if (gui_widget* w = s.mouse_focus) {
            s.mouse_focus = nullptr;   // the controller hears nothing here
            w->click_cancel(b);
        }
    }
}

void gui_event_dispatcher::gesture_doesnt_want_click(gui_gesture_recognizer const* r, click_event_info_t const& e)
{
    std::erase(s_buttons[e.button].click_eligible_gestures, r);
}

void gui_event_dispatcher::get_buttons_for_gesture(gui_gesture_recognizer const* r, std::vector<int>& out)
{
    for (int b = 0; b < 2; ++b)
        if (std::ranges::find(s_buttons[b].click_eligible_gestures, r) != s_buttons[b].click_eligible_gestures.end()) out.push_back(b);
}

bool gui_event_dispatcher::gesture_can_begin_in_hierarchy(gui_gesture_recognizer const* r)
{
    std::vector<int> buttons;
    get_buttons_for_gesture(r, buttons);
    for (int b : buttons) {
        const std::vector<gui_widget*>& list = s_buttons[b].click_eligible_widgets;
        const auto last = std::find(list.rbegin(), list.rend(), r->widget);
        if (last == list.rend()) continue;
        // the list runs front to back: r's widget and everything before it
        for (auto it = last.base() - 1;; --it) {
            if (!(*it)->gesture_can_begin(r)) return false;
            if (it == list.begin()) break;
        }
    }
    return true;
}

bool gui_event_dispatcher::gesture_is_first_or_can_run_simultaneously(gui_gesture_recognizer const* r)
{
    std::vector<int> buttons;
    get_buttons_for_gesture(r, buttons);
    for (int b : buttons)
        for (gui_gesture_recognizer const* r2 : s_buttons[b].click_eligible_gestures) {
            if (r2 == r || !r2->is_active()) continue;
            const bool tolerated = (r->delegate && r->delegate->delegate_says_gesture_can_run_simultaneously(r, r2)) ||
                                   (r2->delegate && r2->delegate->delegate_says_gesture_can_run_simultaneously(r2, r));
            if (!tolerated) return false;
        }
    return true;
}

// ---------------------------------------------------------------------------
// state

const gui_dispatch_button& gui_event_dispatcher::button_state(int button)
{
    return s_buttons[button];
}

void gui_event_dispatcher::set_screen(gui_dispatch_screen const& s)
{
    screen = s;
}

void gui_event_dispatcher::install_hooks()
{
    gui_set_widget_death_listener(&gui_event_dispatcher::widget_is_dying);
    gui_set_gesture_arbiter({&gui_event_dispatcher::gesture_can_begin_in_hierarchy,
                             &gui_event_dispatcher::gesture_is_first_or_can_run_simultaneously,
                             &gui_event_dispatcher::recognizer_is_dying});
}

void gui_event_dispatcher::reset()
{
    for (gui_dispatch_button& s : s_buttons) {
        if (s.drag_focus) s.drag_focus->destroy();
        s = gui_dispatch_button{};
    }
}
