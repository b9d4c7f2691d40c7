// pnl_table: presses and what they do to a cell (disclose, select, drag,
// activate), the in-place editor's life (start, commit), its keys and Tab
// navigation, the engine's callbacks over edit_text, and number text.
// A press decides its path from four of the cell's flags:
//   can_select  selected  can_edit  can_drag   path
//       0         any       any        1       drag
//       0         any       any        0       activate
//       1          0        any       any      select
//       1          1         1         1       drag
//       1          1         1         0       activate
//       1          1         0         1       drag
//       1          1         0         0       select
// A drag with a multi-click, or on the cell being edited, activates instead.
// [SECTION] presses
// [SECTION] the editor
// [SECTION] keys
// [SECTION] the engine's callbacks
// [SECTION] number text
#include "pnl_table.h"

#include "gui_event_dispatcher.h"
#include "gui_theme.h"

#include "BTN_focus.h"
#include "OGL_2d.h"
#include "OGL_text.h"
#include "OGL_utf8.h"
#include "UTL_utf.h"
#include "WIN_app.h"
#include "colr.h"
#include "keys.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// These kinds are edited in place as text. activate starts the editor for them and tab_to_next
// stops only on them, so a new text kind must be added here to get both.
bool is_text_kind(int kind)
{
    return kind == cell_text || kind == cell_int || kind == cell_float || kind == cell_completion;
}

// A range test, so it relies on the order of the enum: the kinds from cell_check_box to cell_link
// must stay contiguous.
bool is_toggle(int kind)
{
    return kind >= cell_check_box && kind <= cell_link;
}

const unsigned char* bytes(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}

bool white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Engine keys by virtual key: delete, backspace, home, end.
int engine_key_for(int vkey)
{
    // 0 means the engine has no command for the key, and handle_key then treats the press as a
    // typed character.
    switch (vkey) {
    case 46: return 127;
    case 8: return 8;
    case 36: return 1;
    case 35: return 4;
    default: return 0;
    }
}

constexpr int k_vkey_enter = 187;
constexpr int k_vkey_numpad_enter = 188;

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] presses
gui_event_result pnl_table::click_down(float x, float y, int pointer, int clicks)
{
    if (!content) return gui_pass_it_up;
    if (popup_open && popup_click(x, y)) return gui_ate_it;
    // Cleared on a press that reaches the cells; activate sets it again only when the press lands
    // in the cell being edited, which is what lets click_drag reach the engine.
    editor_dragging = 0;
    int row = 0, column = 0;
    float r[4];
    if (!get_hovered_cell(x, y, row, column, r)) return gui_pass_it_up;
    pnl_cell_content cell;
    content->get_nth_cell(column, row, cell);
    const float x0 = content_start(cell, r[0]);

    // The content is outside code: any of its calls may delete this table.
    gui_watched<gui_widget> self(this);
    if (cell.has_disclosure && x < x0) {
        if (cell.can_disclose) {
            // The running edit is committed first, because disclosing may renumber the rows.
            // kill_edit returns false once the table is deleted, so content is read only while the
            // table lives.
            if (kill_edit(1) && content) content->disclose_cell(column, row);
        }
        return gui_ate_it;
    }

    enum { path_select, path_drag, path_activate } path;
    if (!cell.can_select) path = cell.can_drag ? path_drag : path_activate;
    else if (!cell.selected) path = path_select;
    else if (cell.can_drag) path = path_drag;
    else path = cell.can_edit ? path_activate : path_select;

    if (path == path_select) {
        if (clicks <= 1) content->select_cell(column, row);
        else content->double_click_cell(column, row);
        // select_cell or double_click_cell may have deleted the table, so the flag is written only
        // after asking self.
        if (self) pressed = 1;
        return gui_ate_it;
    }
    if (path == path_drag && clicks <= 1 && !(editing && edit_col == column && edit_row == row)) {
        drag_col = column;
        drag_row = row;
        drag_x = x;
        drag_y = y;
        // The cell's rectangle relative to the press point, so that draw can add any pointer
        // position. With content starting at 100 and a press at 120 the left offset is -20; at
        // pointer 200 the outline starts at 180.
        drag_rect[0] = x0 - x;
        drag_rect[1] = r[1] - y;
        drag_rect[2] = r[2] - x;
        drag_rect[3] = r[3] - y;
        float cell_bounds[4] = {x0, r[1], r[2], r[3]};
        // A true result means the content runs the drag itself. Otherwise the dispatcher starts
        // one with this table as its data, which drag_enter later recognises by address.
        if (!content->external_drag(column, row, x, y, cell_bounds, pointer) && self)
            gui_event_dispatcher::gui_do_drag(this, pointer);
        return gui_pass_it_up;
    }
    activate(column, row, cell, r, x0, x, y);
    if (self) pressed = 1;
    return gui_ate_it;
}

void pnl_table::activate(int column, int row, pnl_cell_content& cell, const float* r, float x0, float x, float y)
{
    if (!cell.can_edit) return;
    if (is_text_kind(cell.kind)) {
        // A press in the cell already being edited moves the caret and does not restart the edit,
        // which would select the whole text again.
        if (editing && edit_col == column && edit_row == row) {
            editor_dragging = 1;
            Click(x, y, keys_class::has_shift_key());
            take_focus();
            return;
        }
        // start_edit overwrites edit_text, so the old cell must be stored first. False means that
        // storing it deleted the table, and nothing here may be touched any more.
        if (editing && !commit_changes(1)) return;
        if (content) start_edit(column, row, cell, x0 - 9, r[1] + 10);
    } else if (cell.kind == cell_list) {
        open_choice_list(column, row, cell, r, x0);
    } else if (cell.kind == cell_button) {
        // A button has no value to change: writing the cell back as it was read is how the content
        // learns of the press.
        if (x >= x0) content->set_nth_cell(column, row, cell);
    } else if (is_toggle(cell.kind)) {
        // Only the local copy flips; the content sees it if the press lies in a square at x0 as
        // wide as the row is high. With x0 at 40 and a row of 17, that is 40 up to but not
        // including 57.
        cell.int_value = cell.int_value ? 0 : 1;
        if (x0 <= x && x < x0 + (r[3] - r[1])) content->set_nth_cell(column, row, cell);
    }
}

gui_event_result pnl_table::click_drag(float x, float y, int)
{
    if (editor_dragging && editing) Drag(x, y);
    return gui_ate_it;
}

void pnl_table::click_up(float, float, int)
{
    pressed = 0;
}

// ---------------------------------------------------------------------------
// [SECTION] the editor
void pnl_table::start_edit(int column, int row, const pnl_cell_content& cell, float x, float y)
{
    // The text and the cell's position must be set before Repaginate, since the engine reads both
    // through GetText and the bounds callbacks.
    edit_text = format_content(cell);
    edit_col = column;   // the engine's bounds are the cell's from here on
    edit_row = row;
    // The counts and the original text let commit_changes find out whether this position still
    // holds the same cell.
    edit_cols = content->get_num_columns();
    edit_rows = content->get_num_rows();
    edit_original = edit_text;
    Repaginate();
    // Everything starts selected, so the first typed character replaces the old value.
    SetSelection(0, int(edit_text.size()));
    edit_scroll = 0;
    // 10 units for each indent level, plus half the disclosure picture's width. Indent 2 with a
    // picture 32 wide gives 20 + 16 = 36.
    edit_indent = float(cell.indent) * 10;
    if (cell.has_disclosure) edit_indent += float(gui_resource_x("disclose.png")) / 2;
    take_focus();
    editing = 1;
    RevealSelection();
    // Called for the other kinds too, with no callbacks, so that a completion list left from an
    // earlier edit closes.
    if (cell.kind == cell_completion) change_filter_to(cell.filter_cb, cell.complete_cb, cell.filter_ref, x, y);
    else change_filter_to(nullptr, nullptr, nullptr, x, y);
}

// Ends the edit, storing the text only if apply is set. The result says whether the table still
// exists, not whether anything was stored: a dropped edit also returns true.
bool pnl_table::commit_changes(int apply)
{
    if (!editing) return true;
    editing = 0;   // first: the content's set_nth_cell may lead back here
    gui_watched<gui_widget> self(this);
    // a cell whose rows changed while it was edited (one came or went, and the
    // numbering from the bottom moved it) gets nothing
    pnl_cell_content cell;
    // With 5 rows at the start of the edit and 6 now, the text is dropped, as edit_row may name
    // another row.
    bool same = apply && content && content->get_num_columns() == edit_cols && content->get_num_rows() == edit_rows &&
                edit_col < edit_cols && edit_row < edit_rows;
    if (same) {
        content->get_nth_cell(edit_col, edit_row, cell);
        // Equal counts can still hide one row added and another removed, so the cell's present
        // text must also match the text the edit began with.
        same = self && format_content(cell) == edit_original;
    }
    if (same) {
        if (cell.can_edit) {
            switch (cell.kind) {
            case cell_text:
            case cell_completion: cell.text = edit_text; break;
            case cell_int: cell.int_value = pnl_parse_int(edit_text); break;
            case cell_float: cell.float_value = pnl_parse_float(edit_text); break;
            default: break;
            }
        }
        content->set_nth_cell(edit_col, edit_row, cell);
    }
    // From here on the members may be gone; callers must stop at false without touching the table.
    if (!self) return false;
    change_filter_to(nullptr, nullptr, nullptr, 0, 0);
    return true;
}

bool pnl_table::kill_edit(int apply)
{
    if (!commit_changes(apply)) return false;
    // commit_changes returns early when no edit is running, so the filter is also dropped here.
    // With none set this has no effect.
    change_filter_to(nullptr, nullptr, nullptr, 0, 0);
    return true;
}

// Opens the next editable text cell, going right and then down, or the reverse when backward. Rows
// are numbered from the bottom, so down is --row: with 3 columns and 4 rows, forward from column
// 2, row 0 wraps to column 0, row 3.
void pnl_table::tab_to_next(bool backward)
{
    if (!content) return;
    const int c = content->get_num_columns(), r = content->get_num_rows();
    if (c <= 0 || r <= 0) return;
    int b[4];
    get_bounds(b);
    // commit_changes leaves edit_col and edit_row alone, so the search can start from the cell
    // just finished.
    int col = edit_col, row = edit_row;
    const int start_col = col, start_row = row;
    // the starting cell is tried last, so a lone editable cell opens again
    do {
        if (!backward) {
            if (++col >= c) {
                col = 0;
                if (--row < 0) row = r - 1;
            }
        } else {
            if (--col < 0) {
                col = c - 1;
                if (++row >= r) row = 0;
            }
        }
        pnl_cell_content cell;
        content->get_nth_cell(col, row, cell);
        if (cell.can_edit && is_text_kind(cell.kind)) {
            // The same list anchor as in activate: 9 left of the column and 10 above the row's
            // bottom.
            start_edit(col, row, cell, float(b[0]) + get_column_left(col) - 9, float(b[1]) + float(row) * row_height + 10);
            return;
        }
    } while (col != start_col || row != start_row);
}

// ---------------------------------------------------------------------------
// [SECTION] keys
void pnl_table::handle_key(int ch, int vkey, int flags)
{
    if ((ch == 0 && vkey == 0) || (flags & 16)) return;
    if (!editing) return;   // keys queued behind the one that ended the edit
    const int shift = flags & 1;
    if (ch == 13) {
        commit_changes(1);
        return;
    }
    if (ch == 27) {
        commit_changes(0);
        return;
    }
    if (ch == 9) {
        // With a completion list, Tab extends the text and keeps the edit open; without one it
        // commits and moves to the next cell.
        if (filter_cb && complete_cb) {
            const size_t n = edit_text.size();
            if (complete_cb(edit_text, filter_ref)) {
                change_filter_to(filter_cb, complete_cb, filter_ref, popup_rect[0], popup_rect[3]);
                if (edit_text.size() > n) {
                    // The callback changed edit_text behind the engine's back, so the layout is
                    // rebuilt and the selection moves by the growth: "ab" completed to "abcd"
                    // takes a caret at 2 to 4.
                    const int d = int(edit_text.size() - n);
                    Repaginate();
                    int s = 0, e = 0;
                    GetSelection(&s, &e);
                    SetSelection(s + d, e + d);
                    RevealSelection();
                }
            }
            return;
        }
        // The commit may delete the table, and tab_to_next would then run on a dead object.
        if (commit_changes(1)) tab_to_next(shift != 0);
        return;
    }
    int s = 0, e = 0;
    GetSelection(&s, &e);
    // 88, 67 and 86 are the letter codes of X, C and V: cut, copy and paste.
    if (flags & 4) {
        if (vkey == 88 && s != e) {
            BTN_text_to_clipboard(edit_text.substr(size_t(s), size_t(e - s)));
            // Backspace on a selection removes it, which completes the cut after the copy.
            Key(8, 0);
            return;
        }
        if (vkey == 67) {
            BTN_text_to_clipboard(edit_text.substr(size_t(s), size_t(e - s)));
            return;
        }
        if (vkey == 86) {
            std::string pasted;
            if (BTN_text_from_clipboard(pasted)) {
                // The text is replaced without going through Key, so the engine's layout and caret
                // must be brought up to date by hand. Positions are bytes: 4 bytes pasted at 3
                // leave the caret at 7.
                ReplaceText(s, e, pasted.data(), pasted.data() + pasted.size());
                // the caret after what came in, nothing selected
                Repaginate();
                const int at = s + int(pasted.size());
                SetSelection(at, at);
                RevealSelection();
            }
            return;
        }
    }
    if (vkey == k_vkey_enter || vkey == k_vkey_numpad_enter) {
        commit_changes(1);
        return;
    }
    if (const int key = engine_key_for(vkey)) {
        Key(char(key), shift);
    } else {
        const auto c = unsigned(ch);
        // Keys without a character give 0, and surrogates or values above 0x10FFFF have no UTF-8
        // form; both are dropped before they reach the text.
        if (c == 0 || !utf_is_scalar_value(c)) return;
        std::string bytes;
        utf8_append_char(c, bytes);
        // One character may be several bytes and must go in as a unit: U+00E9 arrives as 2 bytes.
        Key_MBCS(int(bytes.size()), bytes.data(), shift);
    }
    // The text may have changed, so the list is filtered again, keeping its present left and top
    // edges.
    if (filter_cb) change_filter_to(filter_cb, complete_cb, filter_ref, popup_rect[0], popup_rect[3]);
}

// ---------------------------------------------------------------------------
// [SECTION] the engine's callbacks
void pnl_table::GetVisibleBounds(float* out)
{
    get_cell_bounds(edit_row, edit_col, out);
    out[0] += edit_indent + 3;
    out[2] -= 4;
    out[3] -= 3;
}

void pnl_table::GetLogicalBounds(float* out)
{
    GetVisibleBounds(out);
    // Scrolling moves the text's origin left while the visible bounds stay: with a left edge of
    // 103 and a scroll of 50 the text starts at 53.
    out[0] -= edit_scroll;
    out[2] = out[0] + 10000;   // one line: never wraps
}

// The pointers lead straight into edit_text and go stale when it changes, so they must be fetched
// again after an edit.
void pnl_table::GetText(const char** begin, const char** end)
{
    *begin = edit_text.data();
    *end = edit_text.data() + edit_text.size();
}

void pnl_table::ReplaceText(int start, int end, const char* begin, const char* end_bytes)
{
    const int length = int(edit_text.size());
    // Out-of-range positions are pulled in, and end never falls before start: 8 and 3 on a 5-byte
    // text both become 5, an insertion at the end. Null text only deletes.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    edit_text.replace(size_t(start), size_t(end - start), begin && end_bytes ? std::string(begin, end_bytes) : "");
}

float pnl_table::MeasureString(const char* begin, const char* end)
{
    return OGL_measure_range(bytes(begin), bytes(end));
}

int pnl_table::FitStringFwd(const char* begin, const char* end, float width)
{
    return int(OGL_fit_forward(bytes(begin), bytes(end), width) - bytes(begin));
}

int pnl_table::FitStringRev(const char* begin, const char* end, float width)
{
    // Counts from the end: the number of bytes in the tail that fits, where FitStringFwd counts
    // those at the front.
    return int(bytes(end) - OGL_fit_reverse(bytes(begin), bytes(end), width));
}

void pnl_table::DrawString(const char* begin, const char* end, float x, float y)
{
    OGL_string(54, x, y + 3, std::string(begin, end), 9999, charset_std, just_left, 1);
}

void pnl_table::DrawSelection(float* r)
{
    // A rectangle without width is the caret and is drawn as a line.
    if (r[0] != r[2]) OGL_fillrect(8, 1, r[0], r[1], r[2] - r[0], r[3] - r[1]);
    else {
        OGL_line(54, colr.pulse, r[0], r[1], r[2], r[3]);
        WIN_note_activity();   // the caret pulses
    }
}

// Returns the end of the next word, skipping white space before it: from the start of " foo bar"
// it stops after "foo", at 4.
const char* pnl_table::WordBreak(const char* p, const char* end)
{
    while (p < end && white(*p)) ++p;
    while (p < end && !white(*p)) ++p;
    return p;
}

// From inside a character it first backs up to the lead byte, then steps over the whole character.
// In "aé", 3 bytes long, both 1 and 2 lead to 3; at the end it stays put.
const char* pnl_table::MBCS_Next(const char* p)
{
    const char* begin = edit_text.data();
    const char* end = begin + edit_text.size();
    while (p > begin && p < end && OGL_utf8::is_continuation(bytes(p)[0])) --p;
    if (p < end) ++p;
    while (p < end && OGL_utf8::is_continuation(bytes(p)[0])) ++p;
    return p;
}

int pnl_table::MBCS_NextPos(int pos)
{
    // Past the last character the result goes beyond the text instead of stopping at its length.
    if (pos >= int(edit_text.size())) return pos + 1;
    return int(MBCS_Next(edit_text.data() + std::max(pos, 0)) - edit_text.data());
}

// Start of the character before pos, or -1 when there is none. In the 3-byte "aé", 3 gives 1; 2,
// inside the é, first backs up to 1 and then gives 0.
int pnl_table::MBCS_PrevPos(int pos)
{
    if (pos <= 0) return -1;
    const auto* t = bytes(edit_text.data());
    int p = std::min(pos, int(edit_text.size()));
    while (p > 0 && p < int(edit_text.size()) && OGL_utf8::is_continuation(t[p])) --p;
    if (p > 0) --p;
    while (p > 0 && OGL_utf8::is_continuation(t[p])) --p;
    return p;
}

// ---------------------------------------------------------------------------
// [SECTION] number text
namespace {

// The longest leading decimal number of text as its own string: white
// space skipped, a sign kept; empty when no digit starts it.
std::string leading_number(const std::string& text, bool fraction)
{
    size_t i = 0;
    while (i < text.size() && white(text[i])) ++i;
    const size_t from = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (fraction && i < text.size() && text[i] == '.') {
        size_t j = i + 1, more = 0;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j, ++more;
        // Digits on one side of the point are enough: "5." and ".5" are numbers, "." alone is not.
        if (digits || more) {
            i = j;
            digits += more;
        }
    }
    if (!digits) return {};
    if (fraction && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t exp_from = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        // The exponent counts only if it has a digit: "2e+3" is taken whole, "2e" and "2e+" stop
        // after the 2.
        if (j > exp_from) i = j;
    }
    return text.substr(from, i - from);
}

} // namespace

// Text after the number is ignored, so "12.7" gives 12. No number gives 0, and 99999999999 is held
// at 2147483647.
int pnl_parse_int(const std::string& text)
{
    const std::string n = leading_number(text, false);
    if (n.empty()) return 0;
    const long long v = std::strtoll(n.c_str(), nullptr, 10);   // clamps to its own range on overflow
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

float pnl_parse_float(const std::string& text)
{
    const std::string n = leading_number(text, true);
    if (n.empty()) return 0;
    const double v = std::strtod(n.c_str(), nullptr);
    if (std::isnan(v)) return 0;
    // Clamped while still a double, since converting a value outside float's range is undefined.
    // "1e999" is infinite as a double and becomes FLT_MAX.
    return float(std::clamp(v, double(-FLT_MAX), double(FLT_MAX)));
}
