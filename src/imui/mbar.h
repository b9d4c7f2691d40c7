// mbar: the toolkit's menus: a bar across the top of the window whose menus
// drop down, submenus hanging from items, and the one popup that controls
// open at a place of their own. Everything lives in one table of 1520 menus;
// the last (1519) is the popup. A bar or submenu pick goes to the
// application's APP_handlemenu; a popup pick is handed back to the control
// that opened it (popup_owner, then picked_owner and picked_item).
// Coordinates are interface units, y up, as the pointer of mnw; W and H are
// the window's size, P the current panel's height (wins).
// Main thread only.
// [SECTION] the table
// [SECTION] queries
// [SECTION] pointer and drawing
// [SECTION] building menus
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the table
constexpr int mbar_menu_count = 1520;
constexpr int mbar_popup = 1519;
constexpr int mbar_item_count = 300;   // items of a menu; a submenu's code is parent * 300 + item
constexpr int mbar_title_bytes = 40;

class mbar_class {
public:
    struct item_struct {
        std::string text;   // empty: no item; "-..." a separator; "=..." shown, never picked
        int cmd = 0;        // passed to APP_handlemenu
        int16_t left = 0, bottom = 0, right = 0, top = 0;   // the item's row
    };
    struct menu_struct {
        std::string title;   // at most 40 bytes; empty for an unused slot
        int parent = -1;     // -1: in the bar (and the popup); else the menu it hangs from
        int parent_item = -1;
        // the title in the bar, the parent item's row for a submenu, the popup's frame
        int16_t left = 0, bottom = 0, right = 0, top = 0;
        std::vector<item_struct> items;
    };

    std::vector<menu_struct> menus;   // 1520 after start-up
    int open_menu = -1;               // -1 none; 1519 the popup
    int popup_owner = 0;              // key of the control whose popup is open; 0 none
    int picked_owner = 0;             // key of the control whose pick waits to be collected
    int picked_item = 0;
    int16_t bar_x = 0;                // the bar's next free position; the first bar menu starts it again

    void reset() { *this = mbar_class{}; }   // as at start-up, before the table is made

    // -----------------------------------------------------------------------
    // [SECTION] queries
    bool showing_any_menus() const;   // a menu is open or the pointer is in the bar strip
    bool is_mbar_visible() const;     // a bar menu or submenu is open
    int mbar_height_pixels() const;   // 18 while the bar shows, else 0
    int menu_get_unused_id() const { return -1; }
    void mbar_get_check_cmnd(int menu, int item, int& check, std::string& shortcut) const;   // fills nothing
    int mbar_get_enabled_cmnd(int menu, int item) const;   // always 1
    // With a menu open: whether (x, y) lies in the span of its items with text.
    bool mbar_check_point(int x, int y) const;
    // A menu is open and the pointer is on the title of another bar menu.
    bool mbar_in_any_menu() const;

    // -----------------------------------------------------------------------
    // [SECTION] pointer and drawing (the platform layer's frame step)
    void mbar_select_an_item_click();
    int mbar_select_an_item_release();   // the bar menu hit, or whether an item was picked
    bool mbar_select_an_item();          // picks the item under the pointer in the open menu
    void mbar_draw_menu_bar();
    void mbar_draw_menus();
    int mbar_init_popup();               // on a window switch; the slot count
    void mbar_shift_menu_bar(float dy);  // the window's height changed by dy

    // -----------------------------------------------------------------------
    // [SECTION] building menus
    void mbar_nuke_menus(int mode);   // 1: 1520 empty menus; any other mode: nothing
    void mbar_nuke_menu(int index);
    void mbar_create_menu(int index, int code, const std::string& title);   // code 0: a bar menu
    void mbar_append_menu_item(int menu, int item, int cmd, const std::string& text);
    void mbar_rename_menu_item(int menu, int item, const std::string& text);
    void mbar_remove_menu_item(int menu, int item);
    // Opens the popup for this frame, rows stacked so that row selection +
    // scroll sits at (x, y); *scroll walks the popup into the panel one row
    // a frame.
    void mbar_fill_popup(float x, float y, float width, const std::vector<std::string>& rows, int* selection,
                         int* scroll);
    // Reads folder + "menus/" + the language's folder + name; a file that
    // cannot be read stops the program in order. A line with a bad code is
    // logged and skipped.
    void mbar_read_menus(const std::string& folder, const std::string& name);
    // The same over bytes already in memory; name is for messages. False when
    // the header is not a menu file's.
    bool mbar_parse_menus(const char* bytes, size_t size, const std::string& name);

private:
    int title_hit() const;   // the menu whose title holds the pointer, -1 none
    bool menu_valid(int menu) const { return menu >= 0 && menu < int(menus.size()); }
};

extern mbar_class mbar;

// A title or item text cut to at most max bytes, never inside a UTF-8 character.
std::string mbar_cut_utf8(const std::string& text, size_t max);
