// wins: the screen switcher. One screen owns the window at a time: 0 is the
// installer's own frame, -1 the full 1024 x 768 interface that start-up
// leaves, and 991 to 1007 are modal pseudo-windows drawn in the middle of
// the window by whoever opened them. start_win switches screens: it resets
// focus, menus and the held mouse state, gives a pseudo-window its title and
// panel size and centres the panel. The record also carries the window's
// pixel size and the interface placement, the common reference of every
// conversion between window pixels and interface units.
// Main thread only.
#pragma once

constexpr int wins_first_pseudo = 991;
constexpr int wins_last_pseudo = 1007;
constexpr int wins_alert_id = 994;

class wins_class {
public:
    // Afterwards cur_id is id, the panel is placed, win_title of mnw holds the
    // translated title, no menu is open and no button is held.
    void start_win(int id);

    static bool is_pseudo_window(int id) { return id >= wins_first_pseudo && id <= wins_last_pseudo; }

    int last_started_id = 0;   // id given to the latest start_win
    int cur_id = 0;            // current screen
    int pointer_screen = 0;    // screen under the pointer (window input)
    float panel_x = 0, panel_y = 0;   // panel origin (lower-left), interface units
    float panel_w = 0, panel_h = 0;
    int window_w = 0, window_h = 0;   // pixels (window manager)
    // The part of the window on the screen, in pixels from the window's
    // lower-left corner, written by the window manager: layouts and panels
    // are placed in it. A size of 0: the whole window.
    int visible_left = 0, visible_bottom = 0, visible_w = 0, visible_h = 0;
    // interface placement, written by the viewport code
    float half_window_w = 0, interface_half_h = 0, offset_x = 0, offset_y = 0;
    float bounds_left = 0, bounds_bottom = 0, bounds_right = 0, bounds_top = 0;
    float scale_2 = 0, interface_scale = 0;   // both 1 once the viewport ran
    float desktop_scale = 1.0f;
};

extern wins_class wins;
