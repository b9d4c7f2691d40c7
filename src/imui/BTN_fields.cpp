/*
 * Draws the editable fields and applies their keys in the same call. Each call registers its field
 * through enter_ring, which names the key queue of its kind, then drain hands over the keys queued
 * under the field's id, and the result is written back to the caller. Text fields share one text
 * engine, btn_fields.ogle, which serve_field points at the field being worked on. The numeric
 * calls all end in BTN_flt_range, which works in float; the int and double forms convert on the
 * way in and out. Ids come from positions, so a field that moves counts as a new one.
 */
#include "BTN_fields.h"

#include "BTN_focus.h"
#include "BTN_frames.h"
#include "BTN_label.h"
#include "OGLE_callbacks.h"
#include "OGL_2d.h"
#include "OGL_state.h"
#include "OGL_text.h"
#include "OGL_utf8.h"
#include "UTL_utf.h"
#include "WIN_x11_events.h"
#include "help.h"
#include "keys.h"
#include "mbar.h"
#include "mnw.h"
#include "mouse_cursor.h"
#include "tman_refs.h"
#include "wins.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// [SECTION] key queues and shared helpers
// [SECTION] text fields
// [SECTION] digit fields
// [SECTION] character cells and angles

BTN_fields_state btn_fields;

namespace {

// ---------------------------------------------------------------------------
// [SECTION] key queues and shared helpers

constexpr int k_text_mask = 0x3f4;    // deletion, navigation, letters, digits, signs, printable, clipboard
constexpr int k_digit_mask = 0xd0;    // navigation, digits, signs
constexpr int k_chars_mask = 0x1f0;   // navigation, letters, digits, signs, printable

// take asks for the focus, and the result tells whether the field has it. Fields of one kind share
// one queue and are told apart by id_slot.
int enter_ring(BTN_field_keys& q, int64_t id, int mask, int take)
{
    return BTN_register_focus(id, q.char_slot, q.vkey_slot, q.flag_slot, q.id_slot, &q.ctr_slot,
                              BTN_field_key_slots, mask, take);
}

// Hands every key-down queued under id to handle(ch, vkey, flags), in
// order, and removes the id's entries; releases go without effect. The
// entries of other fields close up behind, so a field that stopped being
// drawn holds slots only for what it had pending, never the whole queue.
template <class F>
void drain(BTN_field_keys& q, int64_t id, F handle)
{
    // The counter is read once and overwritten at the end, so handle must not add to the queue.
    // Because kept never passes i, closing up cannot overwrite an entry still to be read: draining
    // A from A B A B leaves B B and a counter of 2.
    const int n = std::clamp(q.ctr_slot, 0, BTN_field_key_slots);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (q.id_slot[i] == id) {
            if (!(q.flag_slot[i] & 16) && (q.char_slot[i] || q.vkey_slot[i]))
                handle(q.char_slot[i], q.vkey_slot[i], q.flag_slot[i]);
            continue;
        }
        if (q.id_slot[i] == 0) continue;
        q.char_slot[kept] = q.char_slot[i];
        q.vkey_slot[kept] = q.vkey_slot[i];
        q.flag_slot[kept] = q.flag_slot[i];
        q.id_slot[kept] = q.id_slot[i];
        ++kept;
    }
    q.ctr_slot = kept;
}

// Positions are cut to whole units, so (12.7, 40.2) gives 12 * 8192 + 40 = 98344, and two fields
// of one kind need positions that still differ after that cut.
int64_t field_id(float x, float y) { return int64_t(int(x)) * 8192 + int(y); }

bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }

bool no_menu_open() { return mbar.open_menu == -1; }

bool pressed() { return mnw.mouse_down_now[0] != 0; }

struct label_parts {
    std::string text, second, tip;
    explicit label_parts(const std::string& label) { BTN_expand_label(label, &text, &second, &tip); }
};

// Left, bottom, right and top of a quad with its sheet rectangle, in the
// corner order of the toolkit's sheet quads; sheet units are 1/1024.
void sheet_quad(float l, float b, float r, float t, float s0, float t0, float s1, float t1)
{
    constexpr float k = 1.0f / 1024;
    OGL_2dquad(tman_ref_interface, 69, 1, l, b, s0 * k, t0 * k, l, t, s0 * k, t1 * k, r, t, s1 * k, t1 * k, r, b, s1 * k, t0 * k,
               1, ogl_al_mode(1));
}

// The down and up arrow of cell i of a row of cells from x.
void cell_arrows(float x, float y, int i)
{
    const float l = x + 10.0f * float(i) - 1, r = l + 14;
    sheet_quad(l, y - 19, r, y - 1, 166, 356, 194, 392);
    sheet_quad(l, y + 9, r, y + 27, 166, 394, 194, 430);
}

void hot_cell_mark(float x, float y, int hot)
{
    OGL_fillrect(74, 1, x + 10.0f * float(hot) + 2, y - 2, 9, 11);
}

// The longest head of text of at most limit bytes that ends on a character boundary.
size_t utf8_cut(const std::string& text, size_t limit)
{
    // The byte tested is the first one to be dropped: if it continues a character, that
    // character's start must go too. For an "a" followed by a two-byte character and a limit of 2,
    // text[2] is a continuation byte, so the cut is 1.
    if (text.size() <= limit) return text.size();
    while (limit > 0 && OGL_utf8::is_continuation(static_cast<unsigned char>(text[limit]))) --limit;
    return limit;
}

// ---------------------------------------------------------------------------
// [SECTION] text fields

// The engine's own keys among the control characters: home, end, backspace,
// the four arrows and delete. Other control characters would land in the
// text as invisible bytes.
bool engine_key(unsigned ch)
{
    return ch == 1 || ch == 4 || ch == 8 || (ch >= 28 && ch <= 31) || ch == 127;
}

// A character that lands in the text as it is, typed or pasted.
bool is_field_text(uint32_t c)
{
    return c >= 32 && c != 127 && utf_is_scalar_value(c);
}

// What of a pasted text typing could have put there: a field holds one line,
// and a pasted line end would split the one-line files fields are saved to.
std::string typable_part(const std::string& pasted)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(pasted.data());
    const auto* const end = p + pasted.size();
    while (p < end) {
        size_t length = 1;
        const uint32_t c = utf8_decode_char(p, end, &length);
        if (is_field_text(c)) utf8_append_char(c, out); // a bad form as U+FFFD
        p += length;
    }
    return out;
}

// text must be the string the engine is serving, since the offsets are the engine's and count
// bytes in it.
std::string selected_text(const std::string& text)
{
    int start = 0, end = 0;
    OGLE_GetSelection(btn_fields.ogle.get(), &start, &end);
    return text.substr(size_t(start), size_t(end - start));
}

void text_key(std::string& text, int ch, int vkey, int flags)
{
    OGLE_Rec* const ogle = btn_fields.ogle.get();
    if (flags & 4) {
        int start = 0, end = 0;
        OGLE_GetSelection(ogle, &start, &end);
        switch (vkey) {
        case 88:   // cut
            // With nothing selected the clipboard keeps what it had, and the backspace below
            // cannot eat a character.
            if (start == end) return;
            WIN_clipboard_put_text(selected_text(text));
            OGLE_Key(ogle, 8, 0);
            return;
        case 67:   // copy
            WIN_clipboard_put_text(selected_text(text));
            return;
        case 86: {   // paste
            std::string got;
            WIN_clipboard_get_text(c_str_into_str, &got);
            const std::string pasted = typable_part(got);
            // A clipboard with nothing typable in it leaves the selection as it was instead of
            // deleting it.
            if (!pasted.empty()) OGLE_ReplaceText(ogle, start, end, pasted.data(), pasted.data() + pasted.size());
            return;
        }
        default: break;
        }
    }
    // The platform gives Home, End and the page keys the low bits of their
    // key symbol as character ('P', 'W', 'U', 'V'): their codes decide.
    unsigned c = unsigned(ch);
    switch (vkey) {
    case 36: c = 1; break;
    case 35: c = 4; break;
    case 46: c = 127; break;
    case 33:
    case 34: return;
    default: break;
    }
    if (!engine_key(c) && !is_field_text(c)) return;
    std::string bytes;
    utf8_append_char(c, bytes);
    OGLE_Key_MBCS(ogle, int(bytes.size()), bytes.data(), flags & 1);
}

// Points the callbacks at this field.
void serve_field(float x, float y, float width, std::string* text)
{
    ogle_callbacks.OGLE_x = int(x);
    ogle_callbacks.OGLE_y = int(y - 1);
    ogle_callbacks.OGLE_entry_dx = int(width);
    // The caller's string itself is edited, so it must outlive the engine's use of it; the buffer
    // form below clears the pointer for that reason.
    ogle_callbacks.OGLE_input = text;
}

} // namespace

int BTN_enterstring(float x, float y, std::string* text, int max_length, const std::string& label, float width,
                    int auto_focus)
{
    const int64_t id = field_id(x, y);
    const float mx = mnw.mouse_x, my = mnw.mouse_y;
    const bool press_inside = no_menu_open() && pressed() && within(mx, x, x + width) && within(my, y, y + 8);
    const int take = press_inside || (auto_focus && BTN_no_focus_yet());
    const bool focused = enter_ring(btn_fields.text_keys, id, k_text_mask, take);
    if (!btn_fields.ogle) btn_fields.ogle.reset(OGLE_Create(OGLE_cbs, nullptr));
    OGLE_Rec* const ogle = btn_fields.ogle.get();

    // Cleared for this call, so the value returned at the end tells of edits made here and not of
    // those in a field drawn earlier.
    ogle_callbacks.OGLE_edit = 0;
    if (focused) {
        serve_field(x, y, width, text);
        // The engine last worked on another field: its scroll offset and row layout belong to that
        // text and are set up anew. Focus that came without a click selects the whole text, so
        // typing replaces it; a click places the caret itself further down.
        if (id != btn_fields.focused_field_id) {
            ogle_callbacks.OGLE_dx = ogle_callbacks.OGLE_dy = 0;
            if (!press_inside) OGLE_SetSelection(ogle, 0, int(text->size()));
            OGLE_Repaginate(ogle);
        }
        btn_fields.focused_field_id = id;
        int start = 0, end = 0;
        OGLE_GetSelection(ogle, &start, &end);
        OGLE_SetSelection(ogle, start, end);   // the caller may have shortened the text
        if (pressed())
            OGLE_Click(ogle, mx, my, keys_class::has_shift_key());
        else if (mnw.mouse_held[0])
            OGLE_Drag(ogle, mx, my);
    }

    // Keys queued before the focus moved on (Tab) still belong to this
    // field; they are served while the engine holds this field's selection,
    // else dropped, never typed into another field's text.
    const bool serving = focused || id == btn_fields.focused_field_id;
    if (serving && !focused) serve_field(x, y, width, text);
    drain(btn_fields.text_keys, id, [&](int ch, int vkey, int flags) {
        if (serving) text_key(*text, ch, vkey, flags);
    });

    const label_parts parts(label);
    BTN_frame1(9, x + width / 2 - 2, y + 3, width + 10, 69, 1);
    BTN_util_draw_label(x - 12, y, 0, parts.text, 0, 1);
    BTN_util_draw_label(x + width + 6, y, 2, parts.second, 0, 1);
    {
        OGL_nest_scissors clip(x - 1 + wins.panel_x, y - 3 + wins.panel_y, width + 1, 11);
        if (focused)
            OGLE_Draw(ogle, 1);
        else
            OGL_string(54, x, y - 1, *text, 9999, 0, 0, 1);
    }
    if (within(mx, x, x + width) && within(my, y - 5, y + 15)) help.pending_tip = parts.tip;

    // The limit counts bytes and applies only after an edit, so an overlong text from the caller
    // stands until then; a negative max_length sets no limit. With a limit of 5, four letters and
    // a two-byte character are cut to the four letters.
    if (ogle_callbacks.OGLE_edit && max_length >= 0 && text->size() > size_t(max_length)) {
        text->resize(utf8_cut(*text, size_t(max_length)));
        if (serving) {
            // The engine's rows and selection still refer to the longer text and must be brought
            // within the shortened one.
            OGLE_Repaginate(ogle);
            int start = 0, end = 0;
            OGLE_GetSelection(ogle, &start, &end);
            OGLE_SetSelection(ogle, start, end);
        }
    }
    return ogle_callbacks.OGLE_edit;
}

int BTN_enterstring(float x, float y, char* buffer, int size, const std::string& label, float width,
                    int auto_focus)
{
    std::string text;
    if (buffer && size > 0) text.assign(buffer, strnlen(buffer, size_t(size)));
    const int result = BTN_enterstring(x, y, &text, size - 1, label, width, auto_focus);
    if (ogle_callbacks.OGLE_input == &text) ogle_callbacks.OGLE_input = nullptr;   // the copy dies here
    if (buffer && size > 0) {
        // Cut again because the other form shortens only after an edit: a buffer filled to its
        // last byte would leave no room for the terminator.
        const size_t n = utf8_cut(text, size_t(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return result;
}

// ---------------------------------------------------------------------------
// [SECTION] digit fields

namespace {

int64_t power_of_ten(int exponent)   // 1 for an exponent of 0 or less
{
    int64_t p = 1;
    for (int i = 0; i < exponent; ++i) p *= 10;
    return p;
}

// digits counts all cells from the left, decimals included: with 5 digits and 2 decimals, cell 0
// steps by 100 and cell 4 by 0.01.
double step_of_cell(int digits, int decimals, int cell)
{
    return double(power_of_ten(digits - 1 - cell)) / double(power_of_ten(decimals));
}

// The largest value the cells show: (10^n - 1) / 10^d.
double largest_shown(int digits, int decimals)
{
    if (digits == 0) return 0.9 * 0.1 / double(power_of_ten(decimals));
    if (digits < 0 || digits > 10) return 0;
    return double(power_of_ten(digits) - 1) / double(power_of_ten(decimals));
}

// Truncation that saturates: a float beyond int has no int value.
int float_to_int(float v)
{
    // Both tests are written negated so that a NaN is caught by the first and comes out as 0.
    // float(INT_MAX) rounds up to 2147483648, so a float below it fits an int.
    if (!(v > float(INT_MIN))) return v != v ? 0 : INT_MIN;
    if (!(v < float(INT_MAX))) return INT_MAX;
    return int(v);
}

// The cells end at 75 * (column + 1) whatever their count, so columns line up on the right: column
// 1 with 4 digits starts at 110 and ends at 150.
float grid_x(int column, int digits) { return float(75 * column + 75 - 10 * digits); }
float grid_y(int row) { return float(56 * row); }

} // namespace

// Keys are applied first, then a press on the arrows, then the limits, and only then is the value
// drawn, so the cells show what the caller gets back. The value is limited and rounded in each
// call, with or without input.
int BTN_flt_range(float x, float y, float* value, int digits, int decimals, float min, float max,
                  const std::string& label)
{
    const label_parts parts(label);
    const int n = digits;
    const float row_right = x + 10.0f * float(n);
    const float mx = mnw.mouse_x, my = mnw.mouse_y;
    const bool over_row = within(mx, x, row_right) && within(my, y - 2, y + 8);
    bool take = false;
    if (over_row) {
        help.pending_tip = parts.tip;
        if (no_menu_open() && pressed()) {
            take = true;
            // Taking off 2 keeps a press on the right edge in the last cell: with 5 cells, x + 50
            // gives 48 / 10, which is cut to 4.
            btn_fields.hot_digit = int((mx - 2 - x) / 10);
        }
    }
    const bool focused = enter_ring(btn_fields.digit_keys, field_id(x, y), k_digit_mask, take);
    // hot_digit is shared by all digit fields, so an index left by a longer field is brought
    // within this one.
    if (focused) btn_fields.hot_digit = std::clamp(btn_fields.hot_digit, 0, std::max(n - 1, 0));

    float v = *value;
    bool changed = false;
    const double scale = double(power_of_ten(decimals));
    // changed is also set by moving the mark sideways, so a return of 1 does not prove that the
    // value differs.
    drain(btn_fields.digit_keys, field_id(x, y), [&](int ch, int vkey, int) {
        if (n < 1) return;
        const int hot = std::clamp(btn_fields.hot_digit, 0, n - 1);
        switch (vkey) {
        case 37: btn_fields.hot_digit = hot == 0 ? n - 1 : hot - 1; changed = true; break;
        case 39: btn_fields.hot_digit = hot == n - 1 ? 0 : hot + 1; changed = true; break;
        case 38: v = float(v + step_of_cell(n, decimals, hot)); changed = true; break;
        case 40: v = float(v - step_of_cell(n, decimals, hot)); changed = true; break;
        default: break;
        }
        if (ch >= '0' && ch <= '9') {
            // The value is turned into a whole number of last-cell units; rounding makes up for
            // floats such as 12.34 that lie slightly off. Typing 7 in cell 1 of 12.34 with 4
            // digits and 2 decimals: whole is 1234, p is 100, had is 2, and (1234 + 5 * 100) / 100
            // gives 17.34.
            const int64_t whole = int64_t(std::round(double(std::fabs(v)) * scale));
            const int64_t p = power_of_ten(n - 1 - hot);
            const int64_t had = (whole / p) % 10;
            const double now = double(whole + (ch - '0' - had) * p) / scale;
            v = float(v < 0 ? -now : now);
            btn_fields.hot_digit = hot == n - 1 ? 0 : hot + 1;
            changed = true;
        } else if (ch == '+') {
            if (min < 0) v = std::fabs(v);
            changed = true;
        } else if (ch == '-') {
            if (max >= 0) v = -std::fabs(v);
            changed = true;
        }
    });

    // The band from y - 18 to y + 24 also covers the row itself, where a press picks a cell and
    // must not step the value.
    if (no_menu_open() && !over_row && within(mx, x, row_right) && within(my, y - 18, y + 24)) {
        const bool up = my > y + 3;
        mnw.cursor_type = up ? mc_butn_up : mc_butn_dn;
        if (pressed()) {
            for (int i = 0; i < std::min(n, 10); ++i) {
                if (!within(mx, x + 10.0f * float(i), x + 10.0f * float(i) + 10)) continue;
                const double step = step_of_cell(n, decimals, i);
                v = float(up ? v + step : v - step);
            }
            changed = true;
        }
    }

    if (!(v >= min)) v = min;   // a NaN takes the minimum too
    if (v > max) v = max;
    // The caller's limits may be wider than the cells: a maximum of 2000 with 3 digits and no
    // decimals still stops at 999.
    const double bound = largest_shown(n, decimals);
    v = float(std::clamp(double(v), -bound, bound));
    // Rounded to the shown decimals, so that the stored value is the displayed one: 2.26 with 1
    // decimal becomes 2.3.
    v = float(std::round(double(v) * scale) / scale);
    if (v == 0) v = 0;   // no "-0" in the cells
    *value = v;

    BTN_frame1(9, x + 5.0f * float(n) - 1, y + 3, 10.0f * float(n) + 15, 69, 1);
    for (int i = 0; i < n; ++i) cell_arrows(x, y, i);
    BTN_util_draw_label(x - 12, y, 0, parts.text, 0, 1);
    BTN_util_draw_label(row_right + 12, y, 2, parts.second, 0, 1);
    if (focused) hot_cell_mark(x, y, btn_fields.hot_digit);
    OGL_number(54, x + 4, y - 1, v, n, decimals, charset_bold_10, str_format_type(0), just_left);
    return changed;
}

int BTN_flt_rangeij(int i, int j, float* value, int digits, int decimals, float min, float max,
                    const std::string& label)
{
    return BTN_flt_range(grid_x(i, digits), grid_y(j), value, digits, decimals, min, max, label);
}

int BTN_int_range(float x, float y, int* value, int digits, int min, int max, const std::string& label)
{
    float v = float(*value);
    const int changed = BTN_flt_range(x, y, &v, digits, 0, float(min), float(max), label);
    *value = float_to_int(v);
    return changed;
}

int BTN_dob_range(float x, float y, double* value, int digits, int decimals, double min, double max,
                  const std::string& label)
{
    float v = float(*value);
    const int changed = BTN_flt_range(x, y, &v, digits, decimals, float(min), float(max), label);
    // Written back only after input, so that merely drawing the field does not reduce a double to
    // float precision or to the shown decimals.
    if (changed) *value = v;
    return changed;
}

int BTN_flt(float x, float y, float* value, int digits, int decimals, int negative, const std::string& label)
{
    // digit counts outside 1 to 10 are bounded as their nearest
    const float bound = float(largest_shown(std::clamp(digits, 1, 10), decimals));
    return BTN_flt_range(x, y, value, digits, decimals, negative ? -bound : 0, bound, label);
}

int BTN_fltij(int i, int j, float* value, int digits, int decimals, int negative, const std::string& label)
{
    return BTN_flt(grid_x(i, digits), grid_y(j), value, digits, decimals, negative, label);
}

void BTN_weight(float x, float y, float* value, int digits, int decimals, const std::string& label)
{
    BTN_flt(x, y, value, digits, decimals, 0, label);
}

int BTN_dob(float x, float y, double* value, int digits, int decimals, int negative, const std::string& label)
{
    float v = float(*value);
    const int changed = BTN_flt(x, y, &v, digits, decimals, negative, label);
    *value = v;
    return changed;
}

int BTN_int(float x, float y, int* value, int digits, int negative, const std::string& label)
{
    float v = float(*value);
    // Ten cells can show 9999999999, beyond an int, so the conversion back saturates at the ends
    // of the int range.
    const int changed = BTN_flt(x, y, &v, std::clamp(digits, 1, 10), 0, negative, label);
    *value = float_to_int(v);
    return changed;
}

int BTN_xyz(float x, float y, float* value, float min, float max, const std::string& label, int digits,
            int decimals, char axis)
{
    if (axis == '-') return BTN_flt_range(x, y, value, digits, decimals, min, max, label);
    const label_parts parts(label);
    const char* start = axis == 'x'   ? "This is how far to the side of the reference point the "
                        : axis == 'y' ? "This is how far above the reference point the "
                        : axis == 'z' ? "This is how far behind the reference point the "
                                      : "";
    // The label is put together again in its own markup, which BTN_flt_range splits once more: for
    // axis 'y' and the tip "wing" the new tip begins "This is how far above the reference point
    // the wing is." The string lives in btn_focus, shared by all calls, so it holds the last one
    // built.
    btn_focus.global_c_str_ram = parts.text + "|" + parts.second + " { " + start + parts.tip +
                       " is. The reference point may be any point on the aircraft, but you have to use the SAME "
                       "reference point for ALL the data you enter on the aircraft. The nose of the aircraft is "
                       "a typical reference point.";
    return BTN_flt_range(x, y, value, digits, decimals, min, max, btn_focus.global_c_str_ram);
}

int BTN_xyz(float x, float y, float* value, int negative, const std::string& label, int digits, int decimals,
            char axis)
{
    const float bound = float(largest_shown(digits, decimals));
    return BTN_xyz(x, y, value, negative ? -bound : 0, bound, label, digits, decimals, axis);
}

// ---------------------------------------------------------------------------
// [SECTION] character cells and angles

namespace {

constexpr char k_alphabet[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-";
constexpr int k_alphabet_size = 38;
static_assert(sizeof(k_alphabet) == k_alphabet_size + 1);

// Position in the alphabet; anything not in it counts as '0'.
int alphabet_position(char c)
{
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // strchr also finds the terminator, so a null character must be kept out or it would give
    // position 38, outside the alphabet.
    const char* at = c ? std::strchr(k_alphabet, c) : nullptr;
    return at ? int(at - k_alphabet) : 1;
}

char alphabet_step(char c, int by)
{
    // Adding the size first keeps the sum from going below zero: stepping back from ' ' gives (0 -
    // 1 + 38) % 38 = 37, which is '-', and stepping on from '-' comes back to ' '.
    return k_alphabet[(alphabet_position(c) + by + k_alphabet_size) % k_alphabet_size];
}

bool cell_character(int ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
           ch == ' ';
}

} // namespace

// Edits the characters in place. No terminator is written and none is needed, as reading stops at
// count; buffer must hold at least count characters.
void BTN_chars(float x, float y, char* buffer, int count, const std::string& label)
{
    const label_parts parts(label);
    const int64_t id = field_id(x, y);
    const float row_right = x + 10.0f * float(count);
    const float mx = mnw.mouse_x, my = mnw.mouse_y;
    const bool press_on_row = no_menu_open() && pressed() && within(mx, x, row_right) && within(my, y - 2, y + 8);
    if (press_on_row) btn_fields.chars_hot_digit = int((mx - x) / 10);
    const bool focused = enter_ring(btn_fields.chars_keys, id, k_chars_mask, press_on_row);
    // A press on the right edge gives count itself, one cell too far, and the index is shared by
    // all character rows; both are put right here.
    if (focused) btn_fields.chars_hot_digit = std::clamp(btn_fields.chars_hot_digit, 0, std::max(count - 1, 0));

    drain(btn_fields.chars_keys, id, [&](int ch, int vkey, int) {
        if (count < 1) return;
        const int hot = std::clamp(btn_fields.chars_hot_digit, 0, count - 1);
        switch (vkey) {
        case 37: btn_fields.chars_hot_digit = hot == 0 ? count - 1 : hot - 1; break;
        case 39: btn_fields.chars_hot_digit = hot == count - 1 ? 0 : hot + 1; break;
        case 38: buffer[hot] = alphabet_step(buffer[hot], -1); break;
        case 40: buffer[hot] = alphabet_step(buffer[hot], +1); break;
        default: break;
        }
        if (cell_character(ch)) {
            buffer[hot] = (ch >= 'a' && ch <= 'z') ? char(ch - 'a' + 'A') : char(ch);
            btn_fields.chars_hot_digit = hot == count - 1 ? 0 : hot + 1;
        }
    });

    BTN_util_draw_label(x - 6, y, 0, parts.text, 0, 1);
    BTN_frame1(9, x + 5.0f * float(count) + 1, y + 3, 10.0f * float(count) + 11, 69, 1);
    for (int i = 0; i < count; ++i) cell_arrows(x, y, i);
    if (focused) hot_cell_mark(x, y, btn_fields.chars_hot_digit);
    OGL_string(54, x + 3, y - 1, std::string(buffer, strnlen(buffer, size_t(std::max(count, 0)))), 9999,
               charset_bold_10, just_left, 1);

    for (int i = 0; i < count; ++i) {
        if (!within(mx, x + 10.0f * float(i), x + 10.0f * float(i) + 10)) continue;
        if (within(my, y - 2, y + 8)) help.pending_tip = parts.tip;
        // The arrows are handled after drawing, so a stepped character appears with the next call.
        // The row itself is left out, since a press there has only picked the cell.
        if (within(my, y - 18, y + 24) && pressed() && !press_on_row) {
            const bool up = my > y + 3;
            mnw.cursor_type = up ? mc_butn_up : mc_butn_dn;
            buffer[i] = alphabet_step(buffer[i], up ? -1 : +1);
        }
    }
}

namespace {

// Whole degrees and minutes; with no whole degree the minutes carry the sign.
struct angle_parts {
    float degrees, minutes, minutes_min;
    // The conversion to int cuts towards zero, so -12.5 splits into -12 degrees and 30 minutes.
    // For -0.5 the degrees are 0 and cannot carry the sign, so the minutes are -30 and may go down
    // to -60.
    explicit angle_parts(float a)
        : degrees(float(int(a))),
          minutes(degrees == 0 ? a * 60 : std::fabs(a - degrees) * 60),
          minutes_min(degrees == 0 ? -60.0f : 0.0f)
    {
    }
    float angle() const
    {
        // Minutes count away from zero: -12 and 30 give -12.5, while 0 and -30 give -0.5.
        if (degrees == 0) return minutes / 60;
        return degrees < 0 ? degrees - minutes / 60 : degrees + minutes / 60;
    }
};

} // namespace

// Draws longitude, then latitude, each as degrees and minutes, and moves the caller's *y down by
// 100 in all. Both angles are put together again in each call, so 12 degrees with the minutes at
// 60 come back as 13 and are split as 13 and 0 next time.
int enter_lat_lon(float* x, float* y, float* longitude, float* latitude)
{
    angle_parts lon(*longitude), lat(*latitude);
    int changed = 0;
    *y -= 50;
    // The |= evaluates its right side whatever changed holds, so all four fields are drawn and
    // served even after one has changed.
    changed |= BTN_flt(*x, *y, &lon.degrees, 3, 0, 1, "lon:");
    changed |= BTN_flt_range(*x + 50, *y, &lon.minutes, 5, 3, lon.minutes_min, 60, "");
    *y -= 50;
    changed |= BTN_flt(*x + 10, *y, &lat.degrees, 2, 0, 1, "lat:");
    changed |= BTN_flt_range(*x + 50, *y, &lat.minutes, 5, 3, lat.minutes_min, 60, "");
    *longitude = lon.angle();
    *latitude = lat.angle();
    return changed;
}
