// gui_event_dispatcher: routes the window's pointer events into the widget
// tree of the top controller. Per pointer button (0 and 1) it keeps the
// widget that took the press (the mouse focus, which gets the drags and the
// release), the multi-click memory, the widgets that were under the press,
// and a drag and drop (a payload and the widget under the pointer that may
// take it). It also draws the top tree, then the popup and the drag images.
// The platform calls every entry point for every pointer event; the pointer
// entries answer taken (a widget, a recogniser or a drag has it) or passed
// (the platform handles it), the cursor and tip queries 0 when a widget
// answered. While no controller is on the controller stack every entry point
// passes at once and touches nothing (event_mouse_cancel alone works
// without one).
// Widgets are asked with the point test "left and bottom inclusive, right
// and top exclusive" against their bounds cut by their ancestors' (hover,
// wheel, help tip, drop); the click list uses the tree's own walk.
// Main thread only.
// Gesture recognisers of the widgets under a press are its candidates: they
// are offered the press and what follows, and one that becomes active takes
// the press from the widgets.
// [SECTION] the dispatcher
// [SECTION] safe iteration
#pragma once

#include "gui_click_event.h"
#include "mouse_cursor.h"

#include <algorithm>
#include <string>
#include <vector>

class gui_drag_data;
class gui_gesture_recognizer;
class gui_widget;

// ---------------------------------------------------------------------------
// [SECTION] the dispatcher

// Where the dispatcher finds the tree it routes into. The stack of root
// controllers stands above the dispatcher and installs its top with the
// program; the default has no top, so every entry point answers at once.
struct gui_dispatch_screen {
    // True when a controller is on top; the coordinates stay as they are.
    bool (*translate_click)(float* x, float* y) = nullptr;
    gui_widget* (*top_widget)() = nullptr;   // the top's root widget, or null
};

// What the dispatcher remembers of one pointer button.
struct gui_dispatch_button {
    gui_widget* mouse_focus = nullptr;   // set by a press, cleared by the release or a cancel
    float recent_x = 0, recent_y = 0;    // last press or drag: the drag image is drawn there
    float orig_x = 0, orig_y = 0;        // last press, or the point of a hand-over
    float down_time = 0;                 // clock time of the last press that reached the tree
    gui_drag_data* drag_focus = nullptr; // owned until the drag ends
    gui_widget* drop_focus = nullptr;    // the widget under the pointer during a drag
    int drop_accept = 0;                 // its last answer to drag_enter or drag_within
    std::vector<gui_widget*> click_eligible_widgets;   // deepest first, front-most branch first
    std::vector<gui_gesture_recognizer*> click_eligible_gestures;   // the press's candidates, in gathering order
};

// What a pointer entry answers the platform window. A press on the open
// menu or in the main screen's menu strip is passed: the menu bar's is the
// platform's to handle, once, after the widgets passed it.
enum class gui_dispatch_result : int { taken = 0, passed = 1 };

class gui_event_dispatcher {
public:
    // Entry points for the platform window.
    static gui_dispatch_result event_mouse_down(const click_event_info_t& e, int clicks);
    static gui_dispatch_result event_mouse_drag(const click_event_info_t& e);
    static gui_dispatch_result event_mouse_up(const click_event_info_t& e);
    static gui_dispatch_result event_mouse_cancel(const click_event_info_t& e);   // abandons the button's press
    static void event_mouse_move(float x, float y);
    static gui_dispatch_result event_mouse_wheel(float x, float y, int wheel);
    static int event_cursor_adjust(float x, float y, mouse_cursor_type* cursor);   // unchanged unless 0
    static int event_help_tip(float x, float y, std::string* text);                // unchanged unless 0

    // Called from a click_down; the dispatcher owns the payload from then on.
    // A drag still in progress on that button ends first, as a cancel.
    static void gui_do_drag(gui_drag_data* payload, int button);
    // The tree, then (overlays) the popup and each button's drag image.
    // second takes no part in drawing.
    static void draw_loop(gui_widget* root, int const* bounds, int const* second, bool overlays);

    // The widget and its subtree leave every member above: a dying widget is
    // not called; a detaching one hears click_cancel for a press it held.
    static void widget_is_dying(gui_widget* w);
    static void widget_is_detaching(gui_widget* w);
    // A payload deleted while it travels: its drag ends as a cancel, the
    // target hearing drag_leave, and the payload itself is not called again.
    static void payload_is_dying(gui_drag_data* d);
    // A recogniser's destructor began: it leaves every button's candidates.
    static void recognizer_is_dying(gui_gesture_recognizer const* r);

    // Gesture arbitration, asked by the recognisers.
    static void cancel_mouse_events_by_gesture(gui_gesture_recognizer const* r);   // takes r's presses from the widgets
    static void gesture_doesnt_want_click(gui_gesture_recognizer const* r, click_event_info_t const& e);
    static void get_buttons_for_gesture(gui_gesture_recognizer const* r, std::vector<int>& out);
    // r's widget and those in front of it under the press may veto.
    static bool gesture_can_begin_in_hierarchy(gui_gesture_recognizer const* r);
    // No other active candidate of r's buttons, unless a delegate tolerates it.
    static bool gesture_is_first_or_can_run_simultaneously(gui_gesture_recognizer const* r);

    static void set_screen(gui_dispatch_screen const& screen);   // null members: the default
    // The widgets and the recognisers stand below the dispatcher: it hears of
    // their deaths and arbitrates their gestures through their hooks, which
    // this installs (gui_toolkit_init does, at start-up).
    static void install_hooks();
    static const gui_dispatch_button& button_state(int button);   // 0 or 1
    // Program-start state; a payload still held is destroyed (test fixtures).
    static void reset();

private:
    static gui_widget* determine_mouse_focus(float x, float y, int button, int clicks);
    static void set_mouse_focus(int button, gui_widget* w);
    static void hand_over(int button, gui_widget* from, float x, float y);
    static gui_widget* get_drop_recursive(gui_widget* w, float x, float y, int const* clip);
    static void try_hover_recursive(gui_widget* w, int const* clip, float x, float y);
    static gui_widget* try_scroll_recursive(gui_widget* w, float x, float y, int wheel, int const* clip);
    static gui_widget* try_help_tip(gui_widget* w, float x, float y, std::string* text, int const* clip);
    static void unsubscribe_widget_from_events_recursive(gui_widget* w, bool detaching);
    static void end_drag(int button);
    enum class offer { down, drag, up, cancel };
    // true when a recogniser became active
    static bool offer_to_gestures(offer kind, click_event_info_t const& e);
    static void gather_gestures(click_event_info_t const& e);

    static gui_dispatch_button s_buttons[2];
};

// ---------------------------------------------------------------------------
// [SECTION] safe iteration
// Walks a snapshot of a container, skipping what has left the live one since:
// the element in hand may remove itself or others; additions are not visited.
template <class C>
class safe_sequence {
public:
    explicit safe_sequence(C const& live) : m_snapshot(live), m_live(live) {}
    bool at_end() const { return m_cursor >= m_snapshot.size(); }
    typename C::value_type const& current() const { return m_snapshot[m_cursor]; }
    void advance()
    {
        ++m_cursor;
        while (!at_end() && std::find(m_live.begin(), m_live.end(), m_snapshot[m_cursor]) == m_live.end()) ++m_cursor;
    }

private:
    C m_snapshot;
    C const& m_live;
    size_t m_cursor = 0;
};
