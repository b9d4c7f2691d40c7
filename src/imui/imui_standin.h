// imui_standin: the least of the immediate-mode interface that the frame and
// the screen switcher call before that interface is built: a focus ring that
// holds nothing (so it takes no key), a menu bar with no menus, whose
// open-menu index the screen switcher can still close, and close boxes that
// draw nothing. The interface's own focus ring and menu bar replace this file.
#pragma once

void BTN_begin_focus_ring();
void BTN_unfocus_any();
// 1 when the focused control took the key event; nothing has the focus here.
int BTN_dispatch_to_focus(int character, int virtual_key, int flags);
void BTN_zap_boxes(int closing);   // the close boxes of the current screen

class mbar_class {
public:
    int open_menu = -1;           // -1: no menu open
    int drop_down_open = 0;       // the drop-down list that is open; cleared after a menu click
    int popup_result = 0;
    int releases_handled = 0;     // releases that asked for the item under the pointer (tests)

    bool mbar_in_any_menu() const { return open_menu != -1; }
    void mbar_select_an_item_click() {}
    void mbar_select_an_item_release() { ++releases_handled; }
    void mbar_draw_menu_bar() {}
    void mbar_draw_menus() {}
    void mbar_init_popup() { popup_result = 0; }
    void mbar_shift_menu_bar(float) {}   // moves every menu by dy (window resized)
};
extern mbar_class mbar;
