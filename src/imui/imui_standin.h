// imui_standin: the least of the immediate-mode interface that the frame and
// the screen switcher call before that interface is built: a focus ring that
// holds nothing and a menu bar with no menus, whose open-menu index the
// screen switcher can still close. The interface's own focus ring and menu
// bar replace this file.
#pragma once

void BTN_begin_focus_ring();
void BTN_unfocus_any();

class mbar_class {
public:
    int open_menu = -1;           // -1: no menu open
    int drop_down_open = 0;       // the drop-down list that is open; cleared after a menu click
    int popup_result = 0;

    bool mbar_in_any_menu() const { return open_menu != -1; }
    void mbar_select_an_item_click() {}
    void mbar_draw_menu_bar() {}
    void mbar_draw_menus() {}
    void mbar_init_popup() { popup_result = 0; }
    void mbar_shift_menu_bar(float) {}   // moves every menu by dy (window resized)
};
extern mbar_class mbar;
