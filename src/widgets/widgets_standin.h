// widgets_standin: the least of the widget toolkit that the window's input
// and the cursor loader need before the toolkit is built. No widget tree
// exists, so the event dispatcher takes no event: every answer sends the
// event on to the platform's own handling. The toolkit replaces this file.
#pragma once

#include "mouse_cursor.h"

#include <string>

class gui_widget;

// A pointer event for the dispatcher.
struct click_event_info_t {
    float x = 0, y = 0;   // interface coordinates
    int button = 0;       // pointer slot, 0 or 1
    int commit = 1;
    double time = 0;      // seconds, the clock's real time
};

// Tests: the widget under the pointer offers this tip (empty: none) and
// claims this cursor type (negative: none) until told otherwise.
void gui_standin_offer(const std::string& tip, int cursor_type);

// Non-zero answers: no widget took the event.
class gui_event_dispatcher {
public:
    static int event_mouse_down(const click_event_info_t& info, int commit);
    static int event_mouse_up(const click_event_info_t& info);
    static void event_mouse_move(float x, float y);
    static void event_mouse_drag(const click_event_info_t& info);
    static int event_mouse_wheel(float x, float y, int clicks);
    static void event_help_tip(float x, float y, std::string& text);   // text left alone
    static void event_cursor_adjust(float x, float y, mouse_cursor_type* type);   // left alone
    // A widget is being destroyed: nothing holds widgets yet, so nothing to drop.
    static void widget_is_dying(gui_widget* w);
};
