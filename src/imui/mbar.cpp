/*
 * Builds menus as rectangles in one table and then draws and hit-tests those stored rectangles.
 * mbar_nuke_menus(1) has to make the table first, since the building methods return early without
 * it. Menus then go in by ascending index with their items in order, because a bar title starts
 * where the one before it ended, a row hangs from the row above, and a submenu copies the row of a
 * parent item that must already exist. The single index open_menu ties the rest together: presses
 * change it, and drawing and picking follow it.
 */
#include "mbar.h"

#include "BTN_focus.h"
#include "BTN_frames.h"
#include "OGL_2d.h"
#include "OGL_text.h"
#include "UTL_app_info.h"
#include "UTL_log.h"
#include "UTL_string.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "WIN_app.h"
#include "mnw.h"
#include "wins.h"
#include "xmap.h"
#include "xtim.h"
#include "UTL_utf.h"

#include <algorithm>
#include <cstdlib>

mbar_class mbar;

namespace {

// The rectangle around a menu's items (empty slots left out).
struct item_bounds {
    // While this is false the rectangle is all zeros and stands for no area, so callers test it
    // first.
    bool any = false;
    int left = 0, bottom = 0, right = 0, top = 0;
};

item_bounds bounds_of(const std::vector<mbar_class::item_struct>& items)
{
    item_bounds b;
    for (const mbar_class::item_struct& it : items) {
        if (it.text.empty()) continue;
        // The first item with text seeds the box; taking the minimum against the initial 0 would
        // pin left and bottom to 0.
        b.left = b.any ? std::min<int>(b.left, it.left) : it.left;
        b.bottom = b.any ? std::min<int>(b.bottom, it.bottom) : it.bottom;
        b.right = b.any ? std::max<int>(b.right, it.right) : it.right;
        b.top = b.any ? std::max<int>(b.top, it.top) : it.top;
        b.any = true;
    }
    return b;
}

constexpr int k_bar_strip = 18;

template <class R>
bool holds(const R& r, float x, float y)
{
    // All four edges count as inside, so two stacked rows share an edge; a loop that stops at its
    // first hit gives that edge to the upper row.
    return x >= r.left && x <= r.right && y >= r.bottom && y <= r.top;
}

bool pickable(const std::string& text)
{
    return !text.empty() && text[0] != '-' && text[0] != '=';
}

int row_height(const std::string& text)
{
    // An empty text still takes 12 units, so an empty slot leaves a gap in the stack; only a
    // separator shrinks to 2.
    return !text.empty() && text[0] == '-' ? 2 : 12;
}

// Clears the press of both buttons so that code testing these flags afterwards does not act on a
// press a menu has used.
void consume_press()
{
    mnw.mouse_down_now[0] = 0;
    mnw.mouse_down_now[1] = 0;
}

// Why a submenu code cannot be used, or null. The parent must be a menu
// other than the popup and already hold the item the submenu hangs from.
const char* bad_code(const mbar_class& m, int code)
{
    // Has to come before the division: -5 / 300 is 0 and -5 % 300 is -5, which would pass both
    // upper-limit tests below and then index items with -5.
    if (code < 0) return "a negative code";
    const int parent = code / mbar_item_count, item = code % mbar_item_count;
    if (parent >= mbar_popup || parent >= int(m.menus.size())) return "a parent beyond the menu table";
    if (item >= int(m.menus[size_t(parent)].items.size())) return "an item its parent does not have";
    return nullptr;
}

} // namespace

std::string mbar_cut_utf8(const std::string& text, size_t max)
{
    if (text.size() <= max) return text;
    // text[n] is the first byte to be dropped. While it is a continuation byte the cut would split
    // a character, so n moves back to the lead byte: with max 40 and a three-byte character at
    // bytes 39 to 41, n ends at 39.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// ---------------------------------------------------------------------------
// queries

bool mbar_class::showing_any_menus() const
{
    return open_menu != -1 || mnw.mouse_y > float(wins.window_h - k_bar_strip);
}

bool mbar_class::is_mbar_visible() const
{
    return open_menu != -1 && open_menu != mbar_popup;
}

int mbar_class::mbar_height_pixels() const
{
    return is_mbar_visible() ? k_bar_strip : 0;
}

void mbar_class::mbar_get_check_cmnd(int, int, int&, std::string&) const
{
}

int mbar_class::mbar_get_enabled_cmnd(int, int) const
{
    return 1;
}

bool mbar_class::mbar_check_point(int x, int y) const
{
    // Also covers a closed menu, as -1 is not a valid index.
    if (!menu_valid(open_menu)) return false;
    const item_bounds b = bounds_of(menus[size_t(open_menu)].items);
    return b.any && x >= b.left && x <= b.right && y >= b.bottom && y <= b.top;
}

bool mbar_class::mbar_in_any_menu() const
{
    if (open_menu == -1) return false;
    for (int k = 0; k < mbar_popup && k < int(menus.size()); ++k) {
        const menu_struct& m = menus[size_t(k)];
        // unused slots all sit at (0, 0): only titled menus are in the bar
        if (k == open_menu || m.parent != -1 || m.title.empty()) continue;
        if (holds(m, mnw.mouse_x, mnw.mouse_y)) return true;
    }
    return false;
}

// Besides the bar titles, this matches the rows of the open menu that carry a submenu, because a
// submenu's title rectangle is its parent item's row. Where rectangles overlap, the lowest index
// wins.
int mbar_class::title_hit() const
{
    for (int k = 0; k < mbar_popup && k < int(menus.size()); ++k) {
        const menu_struct& m = menus[size_t(k)];
        if (m.title.empty() || (m.parent != -1 && m.parent != open_menu)) continue;
        if (holds(m, mnw.mouse_x, mnw.mouse_y)) return k;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// pointer and drawing

void mbar_class::mbar_select_an_item_click()
{
    // Titles are tested only when cur_id is 0; otherwise a press can just pick an item or close
    // what is open.
    if (wins.cur_id != 0) {
        if (!mbar_select_an_item()) open_menu = -1;
        return;
    }
    // Titles come before items, so a press on a row with a submenu opens the submenu and does not
    // send that row's cmd.
    const int k = title_hit();
    if (k < 0) {
        // A press that picks nothing, on a separator as much as outside the menu, closes the menu
        // and is left unconsumed.
        if (!mbar_select_an_item()) open_menu = -1;
        return;
    }
    mnw.press_x = mnw.mouse_x;
    mnw.press_y = mnw.mouse_y;
    mnw.mouse_down_time[0] = xtim.real_time.load(std::memory_order_relaxed);
    // A press on the open menu's own title closes it. Since only one index is kept, opening a
    // submenu replaces its parent's list.
    open_menu = k == open_menu ? -1 : k;
    consume_press();
}

bool mbar_class::mbar_select_an_item()
{
    if (!menu_valid(open_menu)) return false;
    const std::vector<item_struct>& items = menus[size_t(open_menu)].items;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!pickable(items[i].text) || !holds(items[i], mnw.mouse_x, mnw.mouse_y)) continue;
        // A popup pick is only recorded here, as a row index with its owner's key; clearing
        // popup_owner marks the popup as no longer held.
        if (open_menu == mbar_popup) {
            picked_item = int(i);
            picked_owner = popup_owner;
            popup_owner = 0;
        } else {
            // The reference into menus is not used after this call, which matters if the handler
            // rebuilds the table. open_menu is cleared only afterwards, so a menu opened inside
            // the handler does not stay open.
            APP_handlemenu(items[i].cmd);
        }
        open_menu = -1;
        consume_press();
        return true;
    }
    return false;
}

int mbar_class::mbar_select_an_item_release()
{
    if (wins.cur_id != 0) return mbar_select_an_item();
    const int k = title_hit();
    if (k < 0) return mbar_select_an_item();
    // A release on another title opens nothing; its index is just returned.
    if (k == open_menu) open_menu = -1;
    return k;
}

void mbar_class::mbar_draw_menu_bar()
{
    if (!is_mbar_visible()) return;
    const float w = float(wins.window_w), h = float(wins.window_h);
    // The strip is 18 high, so h - 9 is its middle, as w / 2 is across.
    BTN_frame1(1, w / 2, h - 9, w, 69, 1.0f);
    for (const menu_struct& m : menus)
        if (!m.title.empty() && m.parent == -1)
            OGL_string(47, float(m.left + 10), float(m.bottom + 5), m.title, 9999, charset_std, just_left, 1.0f);
}

// Draws back to front: frame, highlights, column rules, then rows and submenu marks, so the text
// lies over the highlight.
void mbar_class::mbar_draw_menus()
{
    if (!menu_valid(open_menu)) return;
    const menu_struct& m = menus[size_t(open_menu)];
    const bool popup = open_menu == mbar_popup;
    const float px = mnw.mouse_x, py = mnw.mouse_y;

    const item_bounds b = bounds_of(m.items);
    int left = b.left, bottom = b.bottom, right = b.right, top = b.top;
    // The test below leaves out the top unit of each row, so on the edge shared by two rows only
    // the upper one lights up, the same row a pick would take.
    const item_struct* hovered = nullptr;
    for (const item_struct& it : m.items)
        if (!it.text.empty() && pickable(it.text) && px >= it.left && px <= it.right && py >= it.bottom &&
            py <= it.top - 1)
            hovered = &it;
    // Pads the frame by 2 above and below; with no items the box stays at zero size.
    if (b.any) {
        bottom -= 2;
        top += 2;
    }

    BTN_frame2(20, float(left), float(bottom), float(right - left), float(top - bottom), "", 1.0f);
    // A submenu's rectangle is a row of its parent and the popup has no title, so only a bar menu
    // gets its title lit.
    if (m.parent == -1 && !popup)
        OGL_fillrect(45, 0.25f, m.left, m.bottom, float(m.right - m.left), float(m.top - m.bottom));
    if (hovered)
        OGL_fillrect(45, 0.25f, hovered->left, hovered->bottom, float(hovered->right - hovered->left),
                     float(hovered->top - hovered->bottom));

    // A row whose left edge differs from the row before it begins a new column and gets a two-tone
    // rule on its left; the comparison with i - 1 is why the loop starts at 1.
    for (size_t i = 1; i < m.items.size(); ++i) {
        const item_struct& it = m.items[i];
        if (it.text.empty() || it.left == m.items[i - 1].left) continue;
        OGL_line(44, 1.0f, float(it.left - 1), float(bottom - 1), float(it.left - 1), float(top));
        OGL_line(46, 1.0f, float(it.left), float(bottom - 1), float(it.left), float(top));
    }
    for (const item_struct& it : m.items) {
        if (it.text.empty()) continue;
        if (it.text[0] == '-') {
            // The two lines, at bottom + 1 and bottom, fill the separator's 2-unit height.
            OGL_line(44, 1.0f, it.left, float(it.bottom + 1), float(it.right - 1), float(it.bottom + 1));
            OGL_line(46, 1.0f, it.left, it.bottom, float(it.right - 1), it.bottom);
        } else {
            OGL_string(47, float(it.left + (popup ? 3 : 18)), float(it.bottom + 2), it.text, 9999, charset_std,
                       just_left, 1.0f);
        }
    }
    // sub.bottom is the bottom of the parent's row, so adding 6 centres the mark on a 12-unit row.
    for (const menu_struct& sub : menus)
        if (sub.parent == open_menu) BTN_util_element(float(right - 8), float(sub.bottom + 6), 167, 187, 9, 9, 69);
}

int mbar_class::mbar_init_popup()
{
    // Before the table is made there is no popup slot to index.
    if (menus.size() >= size_t(mbar_menu_count)) {
        menu_struct& p = menus[mbar_popup];
        p.left = p.bottom = p.right = p.top = -1;
    }
    return int(menus.size());
}

void mbar_class::mbar_shift_menu_bar(float dy)
{
    // Stored positions are absolute, so every rectangle has to move, submenus and popup included.
    // Each sum is cut to a whole number, so the fraction of dy is lost on each call.
    for (menu_struct& m : menus) {
        m.bottom = int16_t(float(m.bottom) + dy);
        m.top = int16_t(float(m.top) + dy);
        for (item_struct& it : m.items) {
            it.bottom = int16_t(float(it.bottom) + dy);
            it.top = int16_t(float(it.top) + dy);
        }
    }
}

// ---------------------------------------------------------------------------
// building menus

void mbar_class::mbar_nuke_menus(int mode)
{
    // Replacing the table leaves open_menu and bar_x as they were; bar_x starts again when menu 0
    // is created.
    if (mode != 1) return;
    menus.assign(size_t(mbar_menu_count), menu_struct{});
}

void mbar_class::mbar_nuke_menu(int index)
{
    // The slot is emptied, not erased, because submenu codes and parent fields refer to menus by
    // index.
    if (menu_valid(index)) menus[size_t(index)] = menu_struct{};
}

// Sets the title, parent and rectangle only; items already in the slot stay. Code 0 means the bar,
// so item 0 of menu 0 cannot carry a submenu.
void mbar_class::mbar_create_menu(int index, int code, const std::string& title)
{
    if (index < 0 || index > mbar_popup) {
        ZAZOVO_ALERT("Menu index out of range in create_menu!", "", "", title, ZAZOVO_alert_assert);
        return;
    }
    if (!menu_valid(index)) return;   // the table is made at start-up
    if (code != 0) {
        if (const char* why = bad_code(*this, code)) {
            halden_log_write(halden_log_error, "MNU", "Menu %d \"%s\" not made: code %d names %s.", index,
                             title.c_str(), code, why);
            return;
        }
    }
    menu_struct& m = menus[size_t(index)];
    m.title = mbar_cut_utf8(title, mbar_title_bytes);
    const float w = OGL_measure_string(m.title);
    if (code == 0) {
        if (index == 0) bar_x = 0;
        m.parent = m.parent_item = -1;
        m.left = bar_x;
        // The title is drawn 10 in from the left, which leaves 20 after it: with bar_x 0 and a
        // 50-wide title, right is 80 and the next menu starts there.
        m.right = int16_t(float(bar_x) + w + 30);
        m.bottom = int16_t(wins.window_h - k_bar_strip);
        m.top = int16_t(wins.window_h);
        // the menu after "Plugins" takes its place in the bar
        if (m.title != "Plugins") bar_x = m.right;
        return;
    }
    // Code 607 splits into parent 2 and item 7. bad_code has already shown that this item exists,
    // so the lookup below stays in range.
    m.parent = code / mbar_item_count;
    m.parent_item = code % mbar_item_count;
    const item_struct& from = menus[size_t(m.parent)].items[size_t(m.parent_item)];
    // This is a copy, and rows added to the parent later can widen the parent without changing it,
    // so the parent's items should all be in place first.
    m.left = from.left;
    m.bottom = from.bottom;
    m.right = from.right;
    m.top = from.top;
}

namespace {

// Negative indexes are ignored; indexes beyond the table are a caller's error.
bool item_index_ok(int menu, int item)
{
    if (menu < 0 || item < 0) return false;
    if (menu > mbar_popup) {
        ZAZOVO_ALERT("Menu index out of range in append_menu!", "", "", "", ZAZOVO_alert_assert);
        return false;
    }
    if (item >= mbar_item_count) {
        ZAZOVO_ALERT("Item index out of range in append_menu!", "", "", "", ZAZOVO_alert_assert);
        return false;
    }
    return true;
}

} // namespace

// Writes the item in place if it exists, else grows the menu. Rows must be added in ascending
// order, since each takes its top from the bottom of the row before.
void mbar_class::mbar_append_menu_item(int menu, int item, int cmd, const std::string& text)
{
    if (!item_index_ok(menu, item)) return;
    if (!menu_valid(menu)) return;
    menu_struct& m = menus[size_t(menu)];
    if (int(m.items.size()) < item + 1) m.items.resize(size_t(item + 1));
    item_struct& it = m.items[size_t(item)];
    it.text = text;
    it.cmd = cmd;
    const int h = row_height(text);
    if (item == 0) {
        // In a bar menu the first row starts 2 below the title: with the title's bottom at 700, a
        // 12-high row spans 698 to 686. In a submenu it is the parent's row moved down by 2,
        // whatever its own text.
        it.top = int16_t(m.parent == -1 ? m.bottom - 2 : m.top - 2);
        it.bottom = int16_t(m.parent == -1 ? m.bottom - h - 2 : m.bottom - 2);
    } else {
        it.top = m.items[size_t(item - 1)].bottom;
        it.bottom = int16_t(it.top - h);
    }
    // The widest text so far plus 40 sets the width of rows 0 to item, so a long new text widens
    // the earlier rows too: texts of 60 and 90 give 130.
    float width = 40;
    for (int i = 0; i <= item; ++i) width = std::max(width, OGL_measure_string(m.items[size_t(i)].text) + 40);
    for (int i = 0; i <= item; ++i) {
        m.items[size_t(i)].left = m.left;
        m.items[size_t(i)].right = int16_t(float(m.left) + width);
    }
}

void mbar_class::mbar_rename_menu_item(int menu, int item, const std::string& text)
{
    if (!menu_valid(menu) || item < 0 || item >= int(menus[size_t(menu)].items.size())) return;
    // Going through the append lays the row out again and keeps its cmd.
    mbar_append_menu_item(menu, item, menus[size_t(menu)].items[size_t(item)].cmd, text);
}

void mbar_class::mbar_remove_menu_item(int menu, int item)
{
    if (!item_index_ok(menu, item)) return;
    if (!menu_valid(menu) || item >= int(menus[size_t(menu)].items.size())) return;
    std::vector<item_struct>& items = menus[size_t(menu)].items;
    // The height has to be read before the erase. With rows at 698-686, 686-674 and 674-662,
    // removing the middle one gives 12, and the last row moves up to 686-674.
    const int d = items[size_t(item)].top - items[size_t(item)].bottom;
    items.erase(items.begin() + item);
    for (size_t i = size_t(item); i < items.size(); ++i) {
        items[i].top = int16_t(items[i].top + d);
        items[i].bottom = int16_t(items[i].bottom + d);
    }
    // A submenu's rectangle is a copy of its parent's row, so those hung from lower rows must move
    // by the same amount for title_hit to find them.
    for (menu_struct& sub : menus) {
        if (sub.parent != menu || sub.parent_item <= item) continue;
        sub.top = int16_t(sub.top + d);
        sub.bottom = int16_t(sub.bottom + d);
    }
}

// Stacks the rows down from the control first, then shifts the whole stack so that row a lands
// there. popup_owner is not set here.
void mbar_class::mbar_fill_popup(float x, float y, float width, const std::vector<std::string>& rows, int* selection,
                                 int* scroll)
{
    if (menus.size() < size_t(mbar_menu_count)) return;
    open_menu = mbar_popup;
    menu_struct& p = menus[mbar_popup];
    p.parent = -1;
    const int n = int(rows.size());
    const int a = *selection + *scroll;
    p.left = int16_t(int(x - width / 2) - 2);
    p.right = int16_t(int(x + width / 2) + 4);
    // With y 300, five rows and a = 1, the frame runs from 264 to 324; the sum counts every row as
    // 12 high.
    p.bottom = int16_t(int(y - float((n - a) * 12 - 12)));
    p.top = int16_t(p.bottom + 12 * n);

    p.items.resize(size_t(n));
    int at = int(y - 3);
    for (int i = 0; i < n; ++i) {
        item_struct& it = p.items[size_t(i)];
        it.text = rows[size_t(i)];
        // A popup pick is reported by row index, so cmd has no use here.
        it.cmd = 0;
        it.top = int16_t(at);
        at -= row_height(it.text);
        it.bottom = int16_t(at);
        it.left = p.left;
        it.right = p.right;
    }
    // the selected row (offset by the scroll) sits at the control
    const int anchor = a >= 0 && a < n ? p.items[size_t(a)].bottom : 0;
    // In the same example row 1 is first laid out with its bottom at 273, so every row moves up by
    // 24 and that bottom lands on 297.
    const int move = int(y - 3) - anchor;
    int lowest = 0, highest = 0;
    for (int i = 0; i < n; ++i) {
        item_struct& it = p.items[size_t(i)];
        it.top = int16_t(it.top + move);
        it.bottom = int16_t(it.bottom + move);
        lowest = i ? std::min<int>(lowest, it.bottom) : it.bottom;
        highest = i ? std::max<int>(highest, it.top) : it.top;
    }
    if (n == 0) return;
    // Raising the scroll anchors a later row, which lifts the list on the next call: a lowest edge
    // of -5 becomes 7 with 12-high rows. A list that breaks both limits gets both steps, and they
    // cancel.
    if (lowest < 0) ++*scroll;
    if (float(highest) > wins.panel_h - k_bar_strip) --*scroll;
}

// ---------------------------------------------------------------------------
// menu files

void mbar_class::mbar_read_menus(const std::string& folder, const std::string& name)
{
    const std::string path = folder + "menus/" + UTL_lang_get_folder(system_info->language) + name;
    xmap_class file(path);
    // A file that did not open is never parsed, and both failures end in the same alert.
    if (!file.begin || !mbar_parse_menus(file.begin, size_t(file.end - file.begin), path))
        ZAZOVO_ALERT(UTL_translate_string("Cannot open file!"), path,
                     UTL_translate_string("Trash this copy and re-install Halden."), "", ZAZOVO_alert_stop);
}

// After the header each menu is one menu line, its item lines and a line starting with "-". Its
// index is its place in the file, and a rejected menu still uses one up, so later codes keep their
// meaning.
bool mbar_class::mbar_parse_menus(const char* bytes, size_t size, const std::string& name)
{
    xmap_class s;
    s.open_memory(bytes, size, name);
    static const int versions[] = {1, 0};
    if (!s.check_file(file_header_text, versions, nullptr, nullptr)) return false;

    const char* p = s.cursor;
    const char* const end = s.end;
    const char* line_start = p;
    // Skips leading blanks and empty lines, so a returned line has at least one character and
    // line[0] is valid. The view points into the buffer and is not copied.
    auto next_line = [&](std::string_view& line) {
        for (;;) {
            while (p != end && xmap_class::is_blank(*p)) ++p;
            if (p == end) return false;
            if (!xmap_class::is_eoln(*p)) break;
            ++p;
        }
        line_start = p;
        while (p != end && !xmap_class::is_eoln(*p)) ++p;
        line = std::string_view(line_start, size_t(p - line_start));
        return true;
    };
    auto complain = [&](const char* what) {
        // Counting newlines from bytes works only because the cursor points into that same buffer.
        const int line_no = int(std::count(bytes, line_start, '\n')) + 1;
        halden_log_write(halden_log_error, "MNU", "%s:%d: %s; the line is skipped.", name.c_str(), line_no, what);
    };

    std::string_view line;
    for (int index = 0; next_line(line); ++index) {
        // menu line: code, blanks, title
        const size_t space = line.find(' ');
        const std::string word(line.substr(0, space));
        // strtol needs a terminated string, hence the copy in word. A word that is no number gives
        // 0, which makes a bar menu.
        const long code = std::strtol(word.c_str(), nullptr, 10);
        std::string title;
        if (space != std::string_view::npos) {
            size_t t = space;
            while (t < line.size() && line[t] == ' ') ++t;
            title.assign(line.substr(t));
        }
        bool usable = true;
        if (index > mbar_popup) {
            complain("more than 1520 menus");
            usable = false;
        } else if (code != 0) {
            // The range is tested while code is still a long, so a huge number cannot turn into a
            // valid code when narrowed to int.
            const char* why = code < 0 || code > long(mbar_menu_count) * mbar_item_count ? "a code out of range"
                                                                                         : bad_code(*this, int(code));
            if (why) {
                complain(why);
                usable = false;
            }
        }
        if (usable) {
            // Bad UTF-8 is only logged; the menu is still made.
            if (!utf8_is_valid(title)) halden_log_line() << "ERROR: menu string " << title << " has invalid UTF8 characters.\n";
            mbar_create_menu(index, int(code), title);
        }

        // item lines up to the closing "-"
        for (int item = 0; next_line(line); ++item) {
            if (line[0] == '-') break;
            // The items of a rejected menu are still read up to the "-", or the first of them
            // would be taken for the next menu line.
            if (!usable) continue;
            if (item >= mbar_item_count) {
                complain("more than 300 items in a menu");
                continue;
            }
            size_t k = 0;
            // Unsigned, so an overlong number wraps instead of overflowing a signed int. "17 Open"
            // gives cmd 17 and text "Open"; "0 -" gives a separator, which needs the number in
            // front because a bare "-" ends the menu.
            unsigned cmd = 0;
            for (; k < line.size() && line[k] >= '0' && line[k] <= '9'; ++k) cmd = cmd * 10u + unsigned(line[k] - '0');
            while (k < line.size() && is_space(line[k])) ++k;
            mbar_append_menu_item(index, item, int(cmd), std::string(line.substr(k)));
        }
    }
    return true;
}
