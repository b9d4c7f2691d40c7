/*
 * Draws the toolkit's lists and applies the mouse, wheel and key input to them in the same call.
 * The searchable list claims focus, takes its queued keys, then the wheel and the click, and
 * clamps before it draws rows, so input shows in the frame that handles it. The scrolling region
 * splits this over start, which resolves edges and sets the clip, and next, which steps through
 * the rows. The drop-downs hand their open list to the menu bar and recognise their own pick by a
 * key made from their position.
 */
#include "BTN_lists.h"

#include "BTN_buttons.h"
#include "BTN_fields.h"
#include "BTN_focus.h"
#include "BTN_frames.h"
#include "BTN_label.h"
#include "BTN_scroll.h"
#include "OGL_2d.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_state.h"
#include "OGL_text.h"
#include "UTL_app_info.h"
#include "UTL_utf.h"
#include "ZAZOVO_alert.h"
#include "help.h"
#include "mbar.h"
#include "mnw.h"
#include "tman_refs.h"
#include "wins.h"
#include "xtim.h"

#include <algorithm>
#include <cctype>
#include <cmath>

BTN_lists_state btn_lists;

namespace {

constexpr int k_list_key_mask = 0x1f0;   // navigation, letters, digits, signs, printable
constexpr int k_key_up_flag = 0x10;
constexpr int k_vk_up = 38;
constexpr int k_vk_down = 40;

int clamp_int(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

bool in_box(float px, float py, float left, float bottom, float right, float top)
{
    return px >= left && px <= right && py >= bottom && py <= top;
}

// Ignores case byte by byte; the casts keep UTF-8 bytes above 127 within the range tolower
// accepts. An empty prefix matches every name.
bool starts_with_nocase(const std::string& name, const std::string& prefix)
{
    if (prefix.size() > name.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower((unsigned char)name[i]) != std::tolower((unsigned char)prefix[i])) return false;
    return true;
}

std::string code_point_utf8(int ch)
{
    std::string out;
    utf8_append_char(uint32_t(ch), out);
    return out;
}

// Keeps row inside the 2 * half + 1 rows drawn around *scroll.
void scroll_to_show(int row, int half, int* scroll)
{
    // With half 10 and scroll 5, rows -5 to 15 are in view; row 20 moves scroll to 10, which puts
    // it on the bottom line.
    if (row > *scroll + half) *scroll = row - half;
    if (row < *scroll - half) *scroll = row + half;
}

// Each character extends the prefix and the search restarts at first, so "b" then "e" within a
// second finds the first row starting with "be". Without a match the selection stays, and the
// character remains in the prefix until the pause clears it.
void type_ahead(int ch, int first, int last, BTN_row_text_cb name_cb, void* name_context, int half, int* scroll,
                int* selection)
{
    BTN_list_search_state& st = btn_lists.BTN_list_search;
    const float now = xtim.real_time.load(std::memory_order_relaxed);
    if (now - st.last_type_ahead > 1.0f) st.type_ahead.clear();
    st.type_ahead += code_point_utf8(ch);
    st.last_type_ahead = now;
    for (int row = first; row <= last; ++row) {
        if (!starts_with_nocase(name_cb(row, name_context), st.type_ahead)) continue;
        *selection = row;
        scroll_to_show(row, half, scroll);
        return;
    }
}

// Handles and erases the entries queued for this list, in queue order.
void drain_keys(std::int64_t id, int first, int last, BTN_row_text_cb name_cb, void* name_context, int half,
                int* scroll, int* selection)
{
    BTN_list_search_state& st = btn_lists.BTN_list_search;
    bool any_id = false;
    // The count is capped so that a counter beyond the arrays cannot index past them.
    const int used = std::min(st.ctr_slot, BTN_list_key_slots);
    for (int i = 0; i < used; ++i) {
        // Noted before the entry is erased, so the counter returns to 0 only on a pass that finds
        // no id at all. Entries waiting for another list therefore keep their place.
        if (st.id_slot[i] != 0) any_id = true;
        if (st.id_slot[i] != id || (st.char_slot[i] == 0 && st.vkey_slot[i] == 0)) continue;
        const int ch = st.char_slot[i], vkey = st.vkey_slot[i], flags = st.flag_slot[i];
        st.id_slot[i] = 0;
        st.char_slot[i] = st.vkey_slot[i] = st.flag_slot[i] = 0;
        // Key releases are erased too, but must not act, or each stroke would count twice.
        if (flags & k_key_up_flag) continue;
        if (vkey == k_vk_down) {
            // The selection may step past the last row here; the caller clamps it, and the scroll,
            // before drawing.
            ++*selection;
            if (*selection > *scroll + half) *scroll = *selection - half;
        } else if (vkey == k_vk_up) {
            --*selection;
            if (*selection < *scroll - half) *scroll = *selection + half;
        } else if (vkey >= 33 && vkey <= 40) {
            // the other paging keys are accepted so they do not reach the key bindings
        } else if (ch >= 32 && ch != 127) {
            type_ahead(ch, first, last, name_cb, name_context, half, scroll, selection);
        }
    }
    if (!any_id) st.ctr_slot = 0;
}

// s ranges of the row icons on the interface sheet, in 1/1024 of it; t runs 164 to 188.
struct icon_art {
    int kind;
    float s0, s1;
};
constexpr icon_art k_icons[] = {{1, 68, 92},   {3, 96, 120},  {4, 124, 148}, {5, 180, 204},
                                {6, 292, 316}, {8, 208, 232}, {9, 236, 260}, {11, 264, 288}};

// Draws a 12 by 12 icon at the left of the row, centred on line_y. A kind that is not in the table
// draws nothing, so a callback can return such a kind for a row without an icon.
void draw_icon(int kind, float x, float line_y)
{
    for (const icon_art& a : k_icons) {
        if (a.kind != kind) continue;
        const float s0 = a.s0 / 1024.0f, s1 = a.s1 / 1024.0f, t0 = 164.0f / 1024.0f, t1 = 188.0f / 1024.0f;
        OGL_2dquad(tman_ref_interface, 69, 1.0f, x + 4, line_y - 6, s0, t0, x + 4, line_y + 6, s0, t1, x + 16, line_y + 6, s1, t1,
                   x + 16, line_y - 6, s1, t0, 1, ogl_al_blend);
        return;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] searchable list

std::int64_t BTN_list_id(float x, float y)
{
    // (100, 300) gives 100 * 8192 + 300 = 819500. Ids stay distinct while y is within 0 to 8191;
    // two lists at the same rounded position would share focus and keys. The cast comes before the
    // product so it is done in 64 bits.
    return std::int64_t(std::lround(x)) * 8192 + std::int64_t(std::lround(y));
}

std::string BTN_name_from_vector(int row, void* context)
{
    return (*static_cast<std::vector<std::string>*>(context))[size_t(row)];
}

int BTN_type_from_vector(int row, void* context)
{
    return (*static_cast<std::vector<int>*>(context))[size_t(row)];
}

int BTN_list_and_search(int slider_id, float x, float y, float width, float height, int* scroll, int* selection,
                        int first, int last, std::string* field_text, const std::string& field_label,
                        BTN_row_text_cb name_cb, void* name_context, BTN_row_text_cb second_cb,
                        void* second_context, BTN_row_kind_cb icon_cb, void* icon_context, int* focused)
{
    const std::int64_t id = BTN_list_id(x, y);
    x = float(std::lround(x));
    y = float(std::lround(y));
    if (width <= 0) width = 290;
    // half is the number of rows on each side of the middle one, at 10 units a row: a height of
    // 300 gives 14, so 29 rows take 290 units.
    int half = 10;
    if (height <= 0)
        height = 220;
    else
        half = int(height / 20) - 1;
    const float bottom = y - height / 2, top = y + height / 2;
    const bool pointer_in = in_box(mnw.mouse_x, mnw.mouse_y, x, bottom, x + width, top);
    const bool pressed_in = mnw.mouse_down_now[0] && pointer_in;

    BTN_list_search_state& st = btn_lists.BTN_list_search;
    // A press claims the focus only while no menu is open.
    const int take = pressed_in && mbar.open_menu == -1;
    *focused = BTN_register_focus(id, st.char_slot, st.vkey_slot, st.flag_slot, st.id_slot, &st.ctr_slot,
                                  BTN_list_key_slots, k_list_key_mask, take)
                   ? 1
                   : 0;
    if (*focused && id != st.current_list_id) {
        st.type_ahead.clear();
        st.current_list_id = id;
    }
    // Runs before the empty-list return, so keys queued for a list without rows are used up as
    // well.
    drain_keys(id, first, last, name_cb, name_context, half, scroll, selection);

    if (field_text) BTN_enterstring(x + 35, y - 131, field_text, 36, field_label, 252, 1);
    // Has to come before the clamps, which need first <= last, and before the row callbacks, which
    // would have no valid row.
    if (first > last) return 0;

    BTN_frame2(19, x, bottom, width, height, "", 1.0f);
    // only when some row lies beyond the lines drawn around the first one
    if (last - first > half) BTN_vert_slider(slider_id, x + width + 16, bottom, top, first, last, scroll);
    if (pointer_in) {
        *scroll -= mnw.wheel_clicks;
        // Zeroed so that a control drawn later in the frame does not scroll by the same clicks.
        mnw.wheel_clicks = 0;
    }
    *scroll = clamp_int(*scroll, first, last);

    int result = 0;
    // Inverts the row layout below: with y 200, scroll 12 and the mouse at 173, -2.7 rounds to -3
    // and picks row 15, drawn around 170. A click below the last row ends on the last row through
    // the clamp.
    if (pressed_in) {
        *selection = *scroll - int(std::lround((mnw.mouse_y - y) / 10.0f));
        result = mnw.mouse_double_click[0] ? 1 : 0;
    }
    *selection = clamp_int(*selection, first, last);

    // *scroll is the row on the middle line, not the top one, so lines above first or below last
    // stay blank.
    for (int i = -half; i <= half; ++i) {
        const int row = *scroll + i;
        if (row < first || row > last) continue;
        const float line_y = y - 10.0f * float(i);
        OGL_string(54, x + 20, line_y - 4, name_cb(row, name_context), 9999, charset_std, just_left, 1.0f);
        if (second_cb)
            OGL_string(54, x + 242, line_y - 4, second_cb(row, second_context), 9999, charset_std, just_left, 1.0f);
        if (icon_cb) draw_icon(icon_cb(row, icon_context), x, line_y);
        if (row == *selection) OGL_fillrect(93, 0.25f, x + 18, line_y - 5, width - 22, 10);
    }
    if (*focused) OGL_framerect(54, 1.0f, x, bottom, width, height, 0);
    return result;
}

// ---------------------------------------------------------------------------
// [SECTION] scrolling region

BTN_scrolling_list::BTN_scrolling_list(int content_w, int row_h, int l, int b, int r, int t)
    : content_width(content_w), row_height(row_h), left_given(l), bottom_given(b), right_given(r), top_given(t)
{
}

BTN_scrolling_list::~BTN_scrolling_list() = default;

int BTN_scrolling_list::start(int count)
{
    // Resolved again on every start, so the region follows a resized window: -20 in a panel 400
    // wide becomes 380.
    left = left_given < 0 ? int(float(left_given) + wins.panel_w) : left_given;
    right = right_given < 0 ? int(float(right_given) + wins.panel_w) : right_given;
    bottom = bottom_given < 0 ? int(float(bottom_given) + wins.panel_h) : bottom_given;
    top = top_given < 0 ? int(float(top_given) + wins.panel_h) : top_given;

    row_count = count;
    v_offset -= mnw.wheel_clicks;
    mnw.wheel_clicks = 0;

    const int view_w = right - left, view_h = top - bottom;
    const int h_max = content_width ? std::max(0, content_width - view_w) : 0;
    // Offsets are in interface units, not rows: 50 rows of 12 in a view 300 high give 600 - 300 =
    // 300. Content shorter than the view gives 0, which forces the offset back to the top.
    const int v_max = std::max(0, row_count * row_height - view_h);
    h_offset = clamp_int(h_offset, 0, h_max);
    v_offset = clamp_int(v_offset, 0, v_max);

    // the bar counts from the bottom; the offset from the top row
    int bar = v_max - v_offset;
    BTN_vert_scrollbar(float(right + 17), float(bottom), float(top), v_max, view_h, &bar);
    // With v_max 300, an offset of 40 goes in as bar 260; if the bar comes back as 200, the offset
    // becomes 100.
    v_offset = v_max - bar;
    if (content_width) BTN_horz_scrollbar(float(bottom - 17), float(left), float(right), h_max, view_w, &h_offset);

    BTN_frame2(19, float(left), float(bottom), float(view_w), float(view_h), "", 1.0f);

    // A loop left early still holds its old clip. Assigning alone would construct the new one
    // before destroying the old, and the two would then end out of nesting order.
    scissors.reset();
    scissors = std::make_unique<OGL_nest_scissors>();
    // Set after the scroll bars are drawn, since they lie outside this rectangle and would be cut
    // away.
    OGL_scissors_win(float(left), float(bottom), float(view_w), float(view_h));

    OGL_setstate_HALDENBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    OGL_Color4f(0.0f, 0.5f, 0.5f, 0.05f);
    // These vertices get the panel's origin added by hand, whereas the frame call above takes
    // window coordinates.
    const int ox = int(wins.panel_x), oy = int(wins.panel_y);
    for (int k = 0; k < row_count; k += 2) {
        const int row_t = top + v_offset - k * row_height;
        OGL_glBegin(GL_QUADS);
        OGL_Vertex2i(left + ox, row_t - row_height + oy);
        OGL_Vertex2i(left + ox, row_t + oy);
        OGL_Vertex2i(right + ox, row_t + oy);
        OGL_Vertex2i(right + ox, row_t - row_height + oy);
        OGL_glEnd();
    }

    row_index = -1;
    // One row too high on purpose, because next steps down before it returns: with top 400, height
    // 20 and no offset, 420 becomes 400 for row 0.
    row_top = top + v_offset + row_height;
    x_origin = left - h_offset;
    return x_origin;
}

// Hands out every row, including those scrolled out of view, which only the clip hides.
int BTN_scrolling_list::next()
{
    row_top -= row_height;
    ++row_index;
    if (row_index < row_count) return 1;
    scissors.reset();
    return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] drop-down lists

int BTN_textlist(float x, float y, int* selection, const std::string& items_text, const std::string& label,
                 char separator)
{
    std::string text, second, tip;
    BTN_expand_label(label, &text, &second, &tip);

    if (items_text.find('|') != std::string::npos) {
        ZAZOVO_ALERT("Found | char in text string!", items_text, label, "", ZAZOVO_alert_assert);
        return 0;
    }
    // Starting with one item keeps the clamp and the indexing valid even for an empty text. A
    // trailing separator adds an empty last item.
    std::vector<std::string> items(1);
    for (char c : items_text) {
        if (c == separator)
            items.emplace_back();
        else
            items.back() += c;
    }
    *selection = clamp_int(*selection, 0, int(items.size()) - 1);

    int o = 20;
    for (const std::string& item : items) o = std::max(o, int(OGL_measure_string(item)));
    // w, narrowed for some languages, sizes the frame and places the labels; the unscaled o still
    // sizes the click area and the popup.
    float w = float(o);
    switch (system_info->language) {
    case 2:   // German
    case 3:   // Russian
        w = std::max(20.0f, float(o) * 0.9f);
        break;
    case 1:   // French
    case 4:   // Italian
    case 5:   // Spanish
        w = std::max(20.0f, float(o) * 0.95f);
        break;
    default:
        break;
    }

    BTN_frame1(10, x + 10, y + 5, w + 28, 69, 1.0f);
    // the frame spans x - w/2 - 4 to x + w/2 + 24: both label parts keep 6 clear of it
    BTN_util_draw_label(x - w / 2 - 10, y, 0, text, 0, 1.0f);
    BTN_util_draw_label(x + w / 2 + 30, y, 2, second, 0, 1.0f);

    // Identifies this drop-down from frame to frame, so its position must not change while its
    // popup is open or a pick is pending.
    const int key = int(y * 1024 + x);
    const float half_o = float(o) / 2;
    const bool over = in_box(mnw.mouse_x, mnw.mouse_y, x + 10 - half_o - 15, y - 2, x + 10 + half_o + 15, y + 8);
    if (mnw.mouse_down_now[0] && mbar.popup_owner != key && over) {
        mbar.popup_owner = key;
        btn_lists.BTN_textlist_scroll = 0;
        // The press is used up here, so controls drawn later in the frame do not react to it.
        mnw.mouse_down_now[0] = 0;
        // the release of this click must not pick from the popup it opened
        mnw.press_x = mnw.mouse_x;
        mnw.press_y = mnw.mouse_y;
        mnw.mouse_down_time[0] = xtim.real_time.load(std::memory_order_relaxed);
    }

    int result = 0;
    // Handled before the text is drawn, so the closed drop-down shows the new item at once.
    // Clearing the owner makes the pick count for one frame only.
    if (mbar.picked_owner == key) {
        *selection = clamp_int(mbar.picked_item, 0, int(items.size()) - 1);
        mbar.picked_owner = 0;
        result = 1;
    }

    if (mbar.popup_owner == key) {
        mbar.mbar_fill_popup(x, y, float(o), items, selection, &btn_lists.BTN_textlist_scroll);
    } else {
        OGL_string(47, x, y, items[size_t(*selection)], 9999, charset_std, just_center, 1.0f);
        if (over) help.pending_tip = tip;
    }
    return result;
}

int BTN_textlist_any(float x, float y, int* value, const textlist_item_t* items, const std::string& label)
{
    int index = 0;
    int count = 0;
    std::string joined;
    if (!items[0].text.empty()) {
        for (; !items[count].text.empty(); ++count) {
            if (count) joined += '\n';
            joined += items[count].text;
            // Separators are never matched but do take up an index, which keeps table and popup
            // positions equal. When several entries share the value, the last one shows. A text
            // containing a newline would split into two items and shift the positions after it.
            if (items[count].text != "-" && items[count].value == *value) index = count;
        }
    }
    const int result = BTN_textlist(x, y, &index, joined, label, '\n');
    *value = items[index].value;
    return result;
}
