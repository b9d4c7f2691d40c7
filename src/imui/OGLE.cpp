/*
 * Runs a multi-line text editor over text that the host owns: clicks, drags and keys become a
 * selection and replacements, and layout and drawing go out through the host's callbacks.
 * Positions are byte offsets, and line_starts maps them to wrapped lines for hit tests, vertical
 * moves, scrolling and drawing. Edits therefore go in a fixed order: change the text, set the
 * caret, repaginate, then reveal the caret. A host that changes its text or wrap width by itself
 * must repaginate too. The class face forwards to the plain functions, and its trampolines lead
 * the callbacks back to the object.
 */
#include "OGLE.h"

#include <algorithm>
#include <cmath>

// [SECTION] text, bounds and lines
// [SECTION] selection and positions
// [SECTION] layout
// [SECTION] the plain face
// [SECTION] the class face

namespace {

// ---------------------------------------------------------------------------
// [SECTION] text, bounds and lines

struct text_span {
    const char* begin;
    const char* end;
    int length() const { return int(end - begin); }
};

// Fetches the text afresh from the host. The pointers are the host's and may go stale when it
// replaces text, so don't keep a span across an edit. A null or reversed range becomes an empty
// span with usable pointers, so length() is never negative.
text_span get_text(OGLE_Rec* rec)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    rec->GetText(rec, &begin, &end);
    if (!begin || end < begin) return {"", ""};
    return {begin, end};
}

struct bounds {
    float left, bottom, right, top;
};

bounds visible_bounds(OGLE_Rec* rec)
{
    float b[4] = {0, 0, 0, 0};
    rec->GetVisibleBounds(rec, b);
    return {b[0], b[1], b[2], b[3]};
}

bounds logical_bounds(OGLE_Rec* rec)
{
    float b[4] = {0, 0, 0, 0};
    rec->GetLogicalBounds(rec, b);
    return {b[0], b[1], b[2], b[3]};
}

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Whole lines in a distance; a host with no line height has every point on line 0.
int lines_in(double distance, float line_height, bool round_up)
{
    // Written as a negation so that a NaN height also ends here.
    if (!(line_height > 0)) return 0;
    double q = distance / line_height;
    q = round_up ? std::ceil(q) : std::floor(q);
    // The limits come before the conversion because turning an out-of-range double into an int is
    // undefined; NaN takes this branch too. Ordinary cases: 25 over a height of 10 gives 2 rounded
    // down and 3 rounded up, and -5 rounded down gives -1, which means above the first line.
    if (!(q > -1e9)) return -1000000000;
    if (q > 1e9) return 1000000000;
    return int(q);
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

// The line table may be empty before the first repagination, or stale when the
// host changed the text without repaginating; these never leave the text.
int line_count(const OGLE_Rec* rec) { return std::max(1, int(rec->line_starts.size())); }

int line_start(const OGLE_Rec* rec, int line, int length)
{
    int s = line < int(rec->line_starts.size()) ? rec->line_starts[size_t(line)] : 0;
    return clamp_int(s, 0, length);
}

// A line ends where the next one starts, so its range includes a closing CR or LF. The last line
// takes the rest of the text. With a stale table the clamp keeps the end from falling before the
// start.
int line_end(const OGLE_Rec* rec, int line, int length)
{
    if (line + 1 >= line_count(rec)) return length;
    return clamp_int(rec->line_starts[size_t(line) + 1], line_start(rec, line, length), length);
}

// The first entry >= pos; none: the last line; equal: that line; else the one before.
int line_of(const OGLE_Rec* rec, int pos)
{
    const auto& starts = rec->line_starts;
    if (starts.empty()) return 0;
    auto it = std::lower_bound(starts.begin(), starts.end(), pos);
    if (it == starts.end()) return int(starts.size()) - 1;
    int line = int(it - starts.begin());
    if (*it == pos) return line;
    return std::max(0, line - 1);
}

// from is clamped first and to against it, so the host is never handed a reversed range.
float measure(OGLE_Rec* rec, const text_span& text, int from, int to)
{
    from = clamp_int(from, 0, text.length());
    to = clamp_int(to, from, text.length());
    return rec->MeasureString(rec, text.begin + from, text.begin + to);
}

// The start of the character after p, always past p and never past end, so a
// confused host cannot stall the layout or send it outside the text.
const char* next_char(OGLE_Rec* rec, const char* p, const char* end)
{
    const char* q = rec->MBCS_Next(rec, p);
    if (q <= p) q = p + 1;
    return std::min(q, end);
}

// The position on a line that a horizontal distance from its left reaches.
// A line's closing CR or LF is left out: the place after it is the next
// line's start, which a click or vertical move on this line must not reach.
int fit_in_line(OGLE_Rec* rec, const text_span& text, int line, float width)
{
    const int s = line_start(rec, line, text.length());
    int e = line_end(rec, line, text.length());
    if (e > s && is_line_break(text.begin[e - 1])) --e;
    // For "abc" and a LF, e has dropped from 4 to 3, so a point far to the right yields 3. The
    // host's count is clamped as well, so a wrong answer can't leave the line.
    const int fit = rec->FitStringFwd(rec, text.begin + s, text.begin + e, width);
    return s + clamp_int(fit, 0, e - s);
}

// ---------------------------------------------------------------------------
// [SECTION] selection and positions

void OGLE_NormalizeSelectionInternal(OGLE_Rec* rec)
{
    // Swapping the ends also flips caret_at_end, so the caret stays on the same place in the text.
    // An active end dragged from 8 to 3 gives 8..3, which becomes 3..8 with the caret at the
    // start; the next drag then moves the start and 8 stays the anchor. The flip needs
    // caret_at_end to be 0 or 1.
    if (rec->sel_end < rec->sel_start) {
        std::swap(rec->sel_start, rec->sel_end);
        rec->caret_at_end = 1 - rec->caret_at_end;
    }
    const int length = get_text(rec).length();
    rec->sel_start = clamp_int(rec->sel_start, 0, length);
    rec->sel_end = clamp_int(rec->sel_end, 0, length);
}

int OGLE_CoordToCharPos(OGLE_Rec* rec, float x, float y)
{
    const bounds logical = logical_bounds(rec);
    const text_span text = get_text(rec);
    // A point left or right of the text counts as the line's edge.
    x = std::max(logical.left, std::min(x, logical.right));
    const int line = lines_in(double(logical.top) - y, rec->GetLineHeight(rec), false);
    if (line < 0) return 0;
    if (line >= line_count(rec)) return text.length();
    return fit_in_line(rec, text, line, x - logical.left);
}

int OGLE_CharPosVerticalAdjust(OGLE_Rec* rec, int pos, int delta)
{
    const text_span text = get_text(rec);
    pos = clamp_int(pos, 0, text.length());
    const int line = line_of(rec, pos);
    // A negative column_x means that no column is remembered. The first vertical move measures it
    // and later ones reuse it, so the caret comes back to its old column after crossing a short
    // line.
    if (rec->column_x < 0) rec->column_x = measure(rec, text, line_start(rec, line, text.length()), pos);
    const int target = line + delta;
    if (target < 0) return 0;
    if (target >= line_count(rec)) return text.length();
    return fit_in_line(rec, text, target, rec->column_x);
}

// The end that carries the caret and moves under drags and extended keys; the other one is the
// anchor. It returns a reference so that callers can assign to it.
int& active_end(OGLE_Rec* rec) { return rec->caret_at_end ? rec->sel_end : rec->sel_start; }

// Collapses the selection without clamping and without touching caret_at_end; callers see to both
// where needed.
void set_caret(OGLE_Rec* rec, int pos)
{
    rec->sel_start = pos;
    rec->sel_end = pos;
}

// Calls the host's replacement with the range kept inside the text.
void replace_bytes(OGLE_Rec* rec, int start, int end, const char* begin, const char* end_bytes)
{
    const int length = get_text(rec).length();
    start = clamp_int(start, 0, length);
    end = clamp_int(end, start, length);
    rec->ReplaceText(rec, start, end, begin, end_bytes);
}

// ---------------------------------------------------------------------------
// [SECTION] layout

// Bytes in the line that starts at start: it ends after a CR or LF, before a
// word that would overflow the wrap width (keeping the white space before
// that word), or at the end of the text.
int line_length(OGLE_Rec* rec, const text_span& text, int start, float wrap_width)
{
    if (start >= text.length()) return 0;
    const char* const line = text.begin + start;
    const char* p = line;
    float width = 0;
    // One pass takes a run of white space and the word after it, and width adds up over the
    // passes.
    for (;;) {
        const char* run = p;
        while (p < text.end && is_space(*p) && !is_line_break(*p)) p = next_char(rec, p, text.end);
        // White space that ends the text stays on this line without being measured, so it can't
        // cause a wrap.
        if (p >= text.end) return int(text.end - line);
        // The bytes before the word, white space included: this is where the line breaks if the
        // word doesn't fit. With characters 10 wide and a wrap width of 50, "abc defg" reaches 80
        // at the second word, so the line is "abc " with 4 bytes.
        const int n = int(p - line);
        const float run_width = rec->MeasureString(rec, run, p);
        if (is_line_break(*p)) return n + 1;

        const char* word_end = rec->WordBreak(rec, p, text.end);
        // A word end that makes no progress is pushed on by one character; otherwise the loop
        // would not end.
        if (word_end <= p) word_end = next_char(rec, p, text.end);
        word_end = std::min(word_end, text.end);
        width += run_width + rec->MeasureString(rec, p, word_end);
        // A word that fills the width exactly still fits. Seven characters of 10 at width 50
        // become two lines of one character each and a last line with the other five.
        if (width > wrap_width) {
            // An over-wide word alone on its line gives up one character at a
            // time; a whole character, so a line never starts inside one.
            if (n == 0) return int(next_char(rec, line, text.end) - line);
            return n;
        }
        p = word_end;
        if (p >= text.end) return int(p - line);
    }
}

void OGLE_RepaginateInternal(OGLE_Rec* rec)
{
    const bounds logical = logical_bounds(rec);
    const text_span text = get_text(rec);
    const float line_height = rec->GetLineHeight(rec);
    auto& starts = rec->line_starts;
    if (starts.empty()) starts.push_back(0);
    starts[0] = 0;

    int start = 0;
    for (size_t k = 0;; ++k) {
        // line_length returns at least 1 before the end of the text, so start advances on each
        // pass and the loop ends.
        const int next = start + line_length(rec, text, start, logical.right - logical.left);
        // The line that reaches the end is the last, and leftover entries of a longer old layout
        // are cut off. A closing line break opens no further entry: "ab" and a LF make one line.
        if (next >= text.length()) {
            starts.resize(k + 1);
            break;
        }
        if (k + 1 < starts.size()) starts[k + 1] = next;
        else starts.push_back(next);
        start = next;
    }
    // Three lines of height 12 report 36. The host may move its logical bounds in response, so
    // code that runs afterwards must read them again.
    rec->SetLogicalHeight(rec, float(starts.size()) * line_height);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the plain face

OGLE_Rec* OGLE_Create(const OGLE_Callbacks& callbacks, void* ref)
{
    auto rec = std::make_unique<OGLE_Rec>();
    // Assigns just the callback part of the record; selection and line table keep their initial
    // values. The engine calls through these pointers without a null test, so the host must supply
    // the ones in use.
    static_cast<OGLE_Callbacks&>(*rec) = callbacks;
    rec->ref = ref;
    return rec.release();   // the host frees it with OGLE_Destroy
}

void OGLE_Destroy(OGLE_Rec* rec)
{
    // Takes ownership back and deletes at the end of the scope. Null is accepted.
    std::unique_ptr<OGLE_Rec> owned(rec);
}

void* OGLE_GetRef(OGLE_Rec* rec) { return rec->ref; }

void OGLE_GetSelection(OGLE_Rec* rec, int* start, int* end)
{
    if (start) *start = rec->sel_start;
    if (end) *end = rec->sel_end;
}

// Takes the ends in either order and clamps them to the text, but doesn't scroll to the result.
void OGLE_SetSelection(OGLE_Rec* rec, int start, int end)
{
    rec->sel_start = start;
    rec->sel_end = end;
    OGLE_NormalizeSelectionInternal(rec);
}

void OGLE_Click(OGLE_Rec* rec, float x, float y, int extend)
{
    rec->column_x = -1;
    const int pos = OGLE_CoordToCharPos(rec, x, y);
    // A plain click sets the anchor for a later drag. An extended click moves one end: with 4..9
    // selected, position 2 gives 2..9 and position 6 gives 4..6, since whatever isn't before the
    // start moves the end.
    if (!extend) {
        set_caret(rec, pos);
        rec->caret_at_end = 1;
    } else if (pos < rec->sel_start) {
        rec->sel_start = pos;
        rec->caret_at_end = 0;
    } else {
        rec->sel_end = pos;
        rec->caret_at_end = 1;
    }
    OGLE_NormalizeSelectionInternal(rec);
    OGLE_RevealSelection(rec);
}

void OGLE_Drag(OGLE_Rec* rec, float x, float y)
{
    rec->column_x = -1;
    // Just the active end follows the pointer. When it crosses the anchor, normalizing swaps the
    // ends and the next call carries on with the right one.
    active_end(rec) = OGLE_CoordToCharPos(rec, x, y);
    OGLE_NormalizeSelectionInternal(rec);
    OGLE_RevealSelection(rec);
}

void OGLE_Key(OGLE_Rec* rec, char key, int extend)
{
    const unsigned char k = static_cast<unsigned char>(key);
    // Codes 30 and 31 are the vertical moves and keep the remembered column; another key drops it.
    if (k != 30 && k != 31) rec->column_x = -1;
    const bool empty = rec->sel_start == rec->sel_end;
    const int caret = rec->sel_start;

    // Arrows: with extend only the active end steps; an empty selection
    // steps as a whole; a non-empty one collapses to one end.
    auto arrow = [&](auto step, bool collapse_to_end) {
        // With 3..7 selected and the caret at the end, code 28 with extend steps 7 back by a
        // character, while without extend it collapses to 3 and takes no further step.
        if (extend) {
            int& end = active_end(rec);
            end = step(end);
        } else if (empty) {
            set_caret(rec, step(caret));
        } else {
            set_caret(rec, collapse_to_end ? rec->sel_end : rec->sel_start);
        }
        OGLE_NormalizeSelectionInternal(rec);
        OGLE_RevealSelection(rec);
    };
    // Moves to an absolute position; with extend the anchor stays, so the selection reaches from
    // it to the start or end of the text.
    auto jump = [&](int pos) {
        if (extend) active_end(rec) = pos;
        else set_caret(rec, pos);
        OGLE_NormalizeSelectionInternal(rec);
        OGLE_RevealSelection(rec);
    };
    // Ends an edit. The lines must be rebuilt before the reveal, which looks the caret up in the
    // line table and reads the logical bounds.
    auto after_edit = [&](int caret_pos) {
        set_caret(rec, caret_pos);
        rec->caret_at_end = 1;
        OGLE_RepaginateInternal(rec);
        OGLE_RevealSelection(rec);
    };

    switch (k) {
    case 28: arrow([&](int p) { return rec->MBCS_PrevPos(rec, p); }, false); return;
    case 29: arrow([&](int p) { return rec->MBCS_NextPos(rec, p); }, true); return;
    case 30: arrow([&](int p) { return OGLE_CharPosVerticalAdjust(rec, p, -1); }, false); return;
    case 31: arrow([&](int p) { return OGLE_CharPosVerticalAdjust(rec, p, +1); }, true); return;
    case 1: jump(0); return;
    case 4: jump(get_text(rec).length()); return;
    case 8:
    case 127: {
        // Both delete keys remove a selection as it stands, with no extra character. The null pair
        // means replace with nothing.
        if (!empty) {
            replace_bytes(rec, rec->sel_start, rec->sel_end, nullptr, nullptr);
            after_edit(rec->sel_start);
            return;
        }
        const int length = get_text(rec).length();
        // Nothing to delete at the start of the text for 8 or at its end for 127, so text and
        // lines stay untouched.
        if ((k == 8 && caret <= 0) || (k == 127 && caret >= length)) {
            rec->caret_at_end = 1;
            return;
        }
        if (k == 8) {
            // The host says where the previous character starts, so a character of several bytes
            // goes as a whole. The clamp keeps a wrong answer from reaching past the caret.
            const int from = clamp_int(rec->MBCS_PrevPos(rec, caret), 0, caret);
            replace_bytes(rec, from, caret, nullptr, nullptr);
            after_edit(from);
        } else {
            const int to = clamp_int(rec->MBCS_NextPos(rec, caret), caret, length);
            replace_bytes(rec, caret, to, nullptr, nullptr);
            after_edit(caret);
        }
        return;
    }
    default:
        // Other codes go in as a single byte in place of the selection, or at the caret if there
        // is none. Characters of several bytes must come through OGLE_Key_MBCS, which inserts them
        // in one piece.
        replace_bytes(rec, rec->sel_start, rec->sel_end, &key, &key + 1);
        after_edit(caret + 1);
        return;
    }
}

void OGLE_Key_MBCS(OGLE_Rec* rec, int length, const char* bytes, int extend)
{
    // A single byte takes the normal path so that control codes still move and delete.
    if (length == 1) {
        OGLE_Key(rec, bytes[0], extend);
        return;
    }
    if (length < 0) return;
    rec->column_x = -1;
    const int start = rec->sel_start;
    // Length 0 passes null and so deletes the selection; a negative length has already returned.
    replace_bytes(rec, rec->sel_start, rec->sel_end, length ? bytes : nullptr, length ? bytes + length : nullptr);
    rec->caret_at_end = 1;
    set_caret(rec, start + length);
    OGLE_RepaginateInternal(rec);
    OGLE_RevealSelection(rec);
}

// Edits on behalf of the program and carries the selection along, in contrast to the key paths,
// which put the caret after the edit. The range goes to the host unclamped, so it must be ordered
// and inside the text. It doesn't scroll.
void OGLE_ReplaceText(OGLE_Rec* rec, int start, int end, const char* begin, const char* end_bytes)
{
    const int inserted = (begin && end_bytes > begin) ? int(end_bytes - begin) : 0;
    // The change in length: one byte in place of 2..5 gives 1 - 3 = -2.
    const int delta = inserted - (end - start);
    if (rec->sel_start < start && rec->sel_start < end) {
        // The start is before the range; an end that reaches into or past it
        // stays on the same text, never beyond the new text's end.
        if (rec->sel_end >= end) rec->sel_end += delta;
        else if (rec->sel_end > start) rec->sel_end = std::min(rec->sel_end, start + inserted);
    } else if (start <= rec->sel_start && rec->sel_start < end) {
        rec->sel_end += delta;
        // The selected text may be gone altogether. Deleting 2..6 with 4..5 selected moves the end
        // to 1, before the start, so the selection collapses to max(4 - 4, 2) = 2.
        if (rec->sel_end < rec->sel_start) set_caret(rec, std::max(rec->sel_start + delta, start));
    } else {
        // The selection starts at or after the range and shifts as a whole: with a change of -2,
        // 8..10 becomes 6..8. An insertion right at the caret lands here too, so 3 bytes put in at
        // caret 5 leave it at 8.
        rec->sel_start += delta;
        rec->sel_end += delta;
    }
    rec->ReplaceText(rec, start, end, begin, end_bytes);
    OGLE_RepaginateInternal(rec);
}

void OGLE_RevealSelection(OGLE_Rec* rec)
{
    const text_span text = get_text(rec);
    const bounds logical = logical_bounds(rec);
    const bounds visible = visible_bounds(rec);
    const float line_height = rec->GetLineHeight(rec);

    // Clamped because the host may have shortened the text since the selection was set.
    const int caret = clamp_int(rec->caret_at_end ? rec->sel_end : rec->sel_start, 0, text.length());
    const int line = line_of(rec, caret);
    const float x = logical.left + measure(rec, text, line_start(rec, line, text.length()), caret);
    const float line_bottom = logical.top - float(line + 1) * line_height;
    const float line_top = logical.top - float(line) * line_height;

    // Scroll offsets are measured from the left and bottom of the logical bounds, not from the
    // first line.
    const float now[2] = {visible.left - logical.left, visible.bottom - logical.bottom};
    float want[2] = {now[0], now[1]};
    // Scrolls by the least that brings the caret to the nearer edge. With logical left 0 and
    // 0..100 visible, a caret at 130 asks for 30. Vertically, a line at 160..180 below a view of
    // 200..300 over logical bottom 0 asks for 160.
    if (x < visible.left) want[0] = x - logical.left;
    else if (x > visible.right) want[0] = x - logical.left - (visible.right - visible.left);
    // the caret's whole line band comes into view, whichever end is active
    if (line_bottom < visible.bottom) want[1] = line_bottom - logical.bottom;
    else if (line_top > visible.top) want[1] = line_top - logical.bottom - (visible.top - visible.bottom);
    // The host isn't called when the caret is in view already.
    if (want[0] != now[0] || want[1] != now[1]) rec->ScrollTo(rec, want);
}

void OGLE_Repaginate(OGLE_Rec* rec) { OGLE_RepaginateInternal(rec); }

void OGLE_Draw(OGLE_Rec* rec, int draw_caret)
{
    const bounds visible = visible_bounds(rec);
    const bounds logical = logical_bounds(rec);
    const float h = rec->GetLineHeight(rec);
    const text_span text = get_text(rec);
    const int length = text.length();
    const float top = logical.top;

    const int count = line_count(rec);
    const int first = std::max(0, lines_in(double(top) - visible.top, h, false));
    const int last = std::min(count, lines_in(double(top) - visible.bottom, h, true));
    // Covers the full height of one line between two x values; the rectangle goes out as left,
    // bottom, right, top.
    auto band = [&](int line, float left, float right) {
        float r[4] = {left, top - float(line + 1) * h, right, top - float(line) * h};
        rec->DrawSelection(rec, r);
    };

    const int sel_start = rec->sel_start;
    const int sel_end = rec->sel_end;
    // The selection goes first so that the text is drawn over it.
    if (sel_start != sel_end) {
        for (int i = first; i < last; ++i) {
            const int s = line_start(rec, i, length);
            const int e = line_end(rec, i, length);
            // The selection starts at or beyond this line's end, so a later line may still hold
            // it.
            if (sel_start >= e) continue;
            if (s < sel_start) {
                const float right = sel_end < e ? logical.left + measure(rec, text, s, sel_end) : logical.right;
                band(i, logical.left + measure(rec, text, s, sel_start), right);
            } else if (e < sel_end) {
                band(i, logical.left, logical.right);
            } else {
                // This line starts at or after the selection's end, so later lines have nothing to
                // mark either.
                if (sel_end <= s) break;
                band(i, logical.left, logical.left + measure(rec, text, s, sel_end));
            }
        }
    }

    for (int i = first; i < last; ++i) {
        const int s = line_start(rec, i, length);
        const int e = line_end(rec, i, length);
        // y is the bottom of the line. The range includes a closing CR or LF, which the host's
        // drawing must expect.
        rec->DrawString(rec, text.begin + s, text.begin + e, logical.left, top - float(i + 1) * h);
    }

    if (draw_caret && sel_start == sel_end) {
        for (int i = first; i < last; ++i) {
            const int s = line_start(rec, i, length);
            const int e = line_end(rec, i, length);
            if (sel_start < s) break;
            // a caret at a line start belongs to the line that starts there
            if (sel_start < e || (sel_start == e && i == count - 1)) {
                const float x = logical.left + measure(rec, text, s, sel_start);
                // The caret is a selection band of zero width, so the host's DrawSelection must
                // give it something visible.
                band(i, x, x);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// [SECTION] the class face

namespace {

// Valid because the constructor stores the OGLE object itself as ref in a record that uses these
// trampolines.
OGLE& host(OGLE_Rec* rec) { return *static_cast<OGLE*>(rec->ref); }

// Filled by position, so the order must match the fields of OGLE_Callbacks. Several neighbours
// share a signature, and swapping them would still compile.
constexpr OGLE_Callbacks k_trampolines = {
    OGLE::GetVisibleBoundsCB, OGLE::GetLogicalBoundsCB, OGLE::SetLogicalHeightCB, OGLE::ScrollToCB,
    OGLE::GetTextCB,          OGLE::ReplaceTextCB,      OGLE::GetLineHeightCB,    OGLE::MeasureStringCB,
    OGLE::FitStringFwdCB,     OGLE::FitStringRevCB,     OGLE::DrawStringCB,       OGLE::DrawSelectionCB,
    OGLE::WordBreakCB,        OGLE::MBCS_NextCB,        OGLE::MBCS_NextPosCB,     OGLE::MBCS_PrevPosCB,
};

} // namespace

// The record keeps the address of this object, so the object must stay where it is. OGLE_Create
// stores the pointers and makes no callback, which matters because a deriving class isn't
// constructed yet at this point.
OGLE::OGLE() : rec(OGLE_Create(k_trampolines, this)) {}
OGLE::~OGLE() = default;

void OGLE::Draw(int draw_caret) { OGLE_Draw(rec.get(), draw_caret); }
void OGLE::Click(float x, float y, int extend) { OGLE_Click(rec.get(), x, y, extend); }
void OGLE::Drag(float x, float y) { OGLE_Drag(rec.get(), x, y); }
void OGLE::Key(char key, int extend) { OGLE_Key(rec.get(), key, extend); }
void OGLE::Key_MBCS(int length, const char* bytes, int extend) { OGLE_Key_MBCS(rec.get(), length, bytes, extend); }
// Ends up in this object's own ReplaceText by way of the callback. A ReplaceText that called this
// method would recurse without end.
void OGLE::DoReplaceText(int start, int end, const char* begin, const char* end_bytes)
{
    OGLE_ReplaceText(rec.get(), start, end, begin, end_bytes);
}
void OGLE::SetSelection(int start, int end) { OGLE_SetSelection(rec.get(), start, end); }
void OGLE::GetSelection(int* start, int* end) { OGLE_GetSelection(rec.get(), start, end); }
void OGLE::RevealSelection() { OGLE_RevealSelection(rec.get()); }
void OGLE::Repaginate() { OGLE_Repaginate(rec.get()); }

// The static functions from here on recover the object from the record and pass the arguments on
// unchanged; the checks on the answers are made by the engine above.
void OGLE::GetVisibleBoundsCB(OGLE_Rec* rec, float* bounds) { host(rec).GetVisibleBounds(bounds); }
void OGLE::GetLogicalBoundsCB(OGLE_Rec* rec, float* bounds) { host(rec).GetLogicalBounds(bounds); }
void OGLE::SetLogicalHeightCB(OGLE_Rec* rec, float height) { host(rec).SetLogicalHeight(height); }
void OGLE::ScrollToCB(OGLE_Rec* rec, float* offset) { host(rec).ScrollTo(offset); }
void OGLE::GetTextCB(OGLE_Rec* rec, const char** begin, const char** end) { host(rec).GetText(begin, end); }
void OGLE::ReplaceTextCB(OGLE_Rec* rec, int start, int end, const char* begin, const char* end_bytes)
{
    host(rec).ReplaceText(start, end, begin, end_bytes);
}
float OGLE::GetLineHeightCB(OGLE_Rec* rec) { return host(rec).GetLineHeight(); }
float OGLE::MeasureStringCB(OGLE_Rec* rec, const char* begin, const char* end)
{
    return host(rec).MeasureString(begin, end);
}
int OGLE::FitStringFwdCB(OGLE_Rec* rec, const char* begin, const char* end, float width)
{
    return host(rec).FitStringFwd(begin, end, width);
}
int OGLE::FitStringRevCB(OGLE_Rec* rec, const char* begin, const char* end, float width)
{
    return host(rec).FitStringRev(begin, end, width);
}
void OGLE::DrawStringCB(OGLE_Rec* rec, const char* begin, const char* end, float x, float y)
{
    host(rec).DrawString(begin, end, x, y);
}
void OGLE::DrawSelectionCB(OGLE_Rec* rec, float* bounds) { host(rec).DrawSelection(bounds); }
const char* OGLE::WordBreakCB(OGLE_Rec* rec, const char* begin, const char* end)
{
    return host(rec).WordBreak(begin, end);
}
// Layout walks the text by pointer through this one, while caret steps and deletions use the two
// below, which take and return byte offsets. All three must agree on where characters begin.
const char* OGLE::MBCS_NextCB(OGLE_Rec* rec, const char* p) { return host(rec).MBCS_Next(p); }
int OGLE::MBCS_NextPosCB(OGLE_Rec* rec, int pos) { return host(rec).MBCS_NextPos(pos); }
int OGLE::MBCS_PrevPosCB(OGLE_Rec* rec, int pos) { return host(rec).MBCS_PrevPos(pos); }
