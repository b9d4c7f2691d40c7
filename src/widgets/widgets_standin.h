// widgets_standin: the least of the widget toolkit that the window's input
// and the cursor loader need before the toolkit is built. No widget tree
// exists, so the event dispatcher takes no event: every answer sends the
// event on to the platform's own handling. The toolkit replaces this file.
#pragma once

#include <string>

// A pointer event for the dispatcher.
struct click_event_info_t {
    float x = 0, y = 0;   // interface coordinates
    int button = 0;       // pointer slot, 0 or 1
    int commit = 1;
    double time = 0;      // seconds, the clock's real time
};

enum mouse_cursor_type {
    mc_default, mc_plugin, mc_hidden, mc_rot1, mc_rot1_lft, mc_rot1_rgt, mc_rot2, mc_rot2_lft,
    mc_rot2_rgt, mc_rot3, mc_rot3_lft, mc_rot3_rgt, mc_up_dn, mc_dn, mc_up, mc_lft_rgt, mc_lft,
    mc_rgt, mc_button, mc_handle, mc_butn_up, mc_butn_dn, mc_four_arrows, mc_splitter_h,
    mc_splitter_v,
};

// "mc_default" for a value outside the enumeration.
std::string mouse_cursor_to_string(mouse_cursor_type type);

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
};
