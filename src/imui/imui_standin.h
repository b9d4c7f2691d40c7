// imui_standin: the least of the immediate-mode interface that the platform
// calls before that interface is built: a focus ring that holds nothing (so
// it takes no key), a menu bar with no menus, whose open-menu index the
// screen switcher can still close, close boxes that draw nothing, and the
// panels, buttons, radio buttons and progress bars of the alert and the
// loading screen, which draw nothing and note each call (standin_calls.h).
// A button is clicked only when a test says so (BTN_standin_click).
// The interface's own modules replace this file.
// Main thread only.
#pragma once

#include <string>

void BTN_begin_focus_ring();
void BTN_unfocus_any();
// 1 when the focused control took the key event; nothing has the focus here.
int BTN_dispatch_to_focus(int character, int virtual_key, int flags);
void BTN_zap_boxes(int closing);   // the close boxes of the current screen

// The panel background with its title (look non-zero: with a close box).
void BTN_fillwin(int look, int inner_style);
// A sub-window panel; negative placement values take the defaults. The
// right and top edges (either may be null) receive the panel's inner edges,
// here the whole panel's.
void BTN_subwin(float top_reserve, int style, float left, float bottom, float width, float height,
                const std::string& caption, float* right, float* top);
// The toolkit's layout globals that BTN_subwin callers pass for the edges.
extern float wx1, wy1;
// A push button centred at (x, y); 1 in the frame it was clicked.
int BTN_action(float x, float y, float width, int on_state, int look, const std::string& label,
               const std::string& side_note);
// A radio button, on while *value is own; choosing it sets *value. 1 when chosen.
int BTN_is_int(float x, float y, int* value, int own, const std::string& label);
// A bar of the interface sheet (style 5: progress track, 6: its fill).
void BTN_frame1(int style, float x, float y, float width, int colour, float alpha);
// A framed panel of a style (17: the help tip's box).
void BTN_frame2(int style, const std::string& caption, float x, float y, float width, float height, float alpha);

// Tests: the next BTN_action or BTN_is_int drawn with this label is clicked.
void BTN_standin_click(const std::string& label);

class mbar_class {
public:
    int open_menu = -1;           // -1: no menu open
    int drop_down_open = 0;       // the drop-down list that is open; cleared after a menu click
    int popup_result = 0;
    int releases_handled = 0;     // releases that asked for the item under the pointer (tests)

    bool mbar_in_any_menu() const { return open_menu != -1; }
    // A menu is open (there is no bar to hover over without menus).
    bool showing_any_menus() const { return open_menu != -1; }
    void mbar_select_an_item_click() {}
    void mbar_select_an_item_release() { ++releases_handled; }
    void mbar_draw_menu_bar() {}
    void mbar_draw_menus() {}
    void mbar_init_popup() { popup_result = 0; }
    void mbar_shift_menu_bar(float) {}   // moves every menu by dy (window resized)
    void mbar_nuke_menus(int all);       // empties the menu table
};
extern mbar_class mbar;
