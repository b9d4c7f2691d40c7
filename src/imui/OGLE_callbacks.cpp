/*
 * Answers the editing engine's questions about text, geometry, measuring and drawing from one
 * shared global, ogle_callbacks, so that global has to describe the focused field before the
 * engine runs. The visible and logical rectangles start from the same field position and differ by
 * the scroll offsets, which ScrollTo stores and the next bounds query and draw subtract. Edits go
 * straight into the string the global points at, after which byte pointers fetched earlier may
 * dangle. The character steps share one forward step, so pointer and position walks agree.
 */
#include "OGLE_callbacks.h"

#include "OGL_2d.h"
#include "OGL_text.h"
#include "OGL_utf8.h"
#include "WIN_app.h"
#include "colr.h"

#include <algorithm>

OGLE_callbacks_state ogle_callbacks;

namespace {

constexpr float k_line_height = 11;
constexpr float k_wrap_room = 1024;   // wrap only what is far wider than the field

// Compares against ASCII white space only. Bytes of multi-byte UTF-8 characters are all 0x80 or
// above and never match, so a word is not cut inside a character.
bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

const unsigned char* bytes(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

// The edited text; an entry that set none edits nothing.
const char* text_begin()
{
    const std::string* text = ogle_callbacks.OGLE_input;
    return text ? text->data() : "";
}
const char* text_end()
{
    // With no string set, the end is taken from text_begin, which gives an empty range rather than
    // a null one.
    const std::string* text = ogle_callbacks.OGLE_input;
    return text ? text->data() + text->size() : text_begin();
}

} // namespace

void OGLE_GetVisibleBounds(OGLE_Rec*, float* b)
{
    const OGLE_callbacks_state& f = ogle_callbacks;
    b[0] = float(f.OGLE_x);
    b[1] = float(f.OGLE_y - 2);
    b[2] = float(f.OGLE_x + f.OGLE_entry_dx);
    b[3] = float(f.OGLE_y - 2) + k_line_height;
}

void OGLE_GetLogicalBounds(OGLE_Rec*, float* b)
{
    // Subtracting the offsets makes visible left minus logical left equal OGLE_dx. With OGLE_x
    // 100, width 200 and OGLE_dx 30, the visible span is 100 to 300 and the logical one 70 to
    // 1294, a wrap width of 1224.
    const OGLE_callbacks_state& f = ogle_callbacks;
    b[0] = float(f.OGLE_x) - f.OGLE_dx;
    b[1] = float(f.OGLE_y - 2) - f.OGLE_dy;
    b[2] = float(f.OGLE_x + f.OGLE_entry_dx) - f.OGLE_dx + k_wrap_room;
    b[3] = float(f.OGLE_y - 2) + k_line_height - f.OGLE_dy;
}

void OGLE_SetLogicalHeight(OGLE_Rec*, float)
{
}

void OGLE_ScrollTo(OGLE_Rec*, float* offset)
{
    ogle_callbacks.OGLE_dx = offset[0];
    ogle_callbacks.OGLE_dy = offset[1];
}

void OGLE_GetText(OGLE_Rec*, const char** begin, const char** end)
{
    *begin = text_begin();
    *end = text_end();
}

void OGLE_ReplaceTextFunc(OGLE_Rec*, int start, int end, const char* begin, const char* end_bytes)
{
    ogle_callbacks.OGLE_edit = 1;
    std::string* text = ogle_callbacks.OGLE_input;
    if (!text) return;
    // the engine keeps its ranges inside the text; a stale one must not throw
    const int length = int(text->size());
    // Start is clamped first because it is the lower limit for end, and std::clamp needs ordered
    // limits. With length 5, a range of 7 to 9 becomes 5 to 5, an append; 4 to 2 becomes 4 to 4,
    // an insertion.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    if (begin && end_bytes > begin)
        text->replace(size_t(start), size_t(end - start), begin, size_t(end_bytes - begin));
    else
        text->erase(size_t(start), size_t(end - start));
}

float OGLE_GetLineHeight(OGLE_Rec*)
{
    return k_line_height;
}

float OGLE_MeasureString(OGLE_Rec*, const char* begin, const char* end)
{
    return OGL_measure_range(bytes(begin), bytes(end));
}

int OGLE_FitStringFwd(OGLE_Rec*, const char* begin, const char* end, float width)
{
    return int(OGL_fit_forward(bytes(begin), bytes(end), width) - bytes(begin));
}

int OGLE_FitStringRev(OGLE_Rec*, const char* begin, const char* end, float width)
{
    // The fitting tail runs from the returned pointer to end, so the count is taken from end: with
    // 10 bytes and a pointer at byte 4 the answer is 6.
    return int(bytes(end) - OGL_fit_reverse(bytes(begin), bytes(end), width));
}

void OGLE_DrawString(OGLE_Rec*, const char* begin, const char* end, float, float)
{
    const OGLE_callbacks_state& f = ogle_callbacks;
    OGL_string(54, float(f.OGLE_x) - f.OGLE_dx, float(f.OGLE_y) - f.OGLE_dy, std::string(begin, end), 9999, 0, 0, 1);
}

void OGLE_DrawSelection(OGLE_Rec*, float* b)
{
    if (b[0] != b[2])
        OGL_fillrect(74, 1, b[0], b[1], b[2] - b[0], b[3] - b[1]);
    else {
        OGL_line(54, colr.pulse, b[0], b[1], b[2], b[3]);
        WIN_note_activity();   // the caret pulses
    }
}

const char* OGLE_WordBreak(OGLE_Rec*, const char* begin, const char* end)
{
    if (begin == end) return end;
    while (begin < end && white(*begin)) ++begin;
    // Leading white space is skipped first, so for "  ab cd" the answer is offset 4, the space
    // after "ab". A range of nothing but white space gives end.
    if (begin == end) return end;
    for (++begin; begin < end; ++begin)
        if (white(*begin)) return begin;
    return end;
}

const char* OGLE_MBCS_Next(OGLE_Rec*, const char* p)
{
    // The limits are those of the current string, so p must point into it and not into a copy.
    return reinterpret_cast<const char*>(OGL_utf8::next(bytes(p), bytes(text_begin()), bytes(text_end())));
}

int OGLE_MBCS_NextPos(OGLE_Rec* rec, int pos)
{
    const int length = int(text_end() - text_begin());
    // At the end the answer still grows, 5 to 6 for a length of 5, and the engine clamps it.
    if (pos >= length) return pos + 1;
    return int(OGLE_MBCS_Next(rec, text_begin() + std::max(pos, 0)) - text_begin());
}

int OGLE_MBCS_PrevPos(OGLE_Rec*, int pos)
{
    if (pos <= 0) return -1;
    const unsigned char* start = bytes(text_begin());
    const int length = int(text_end() - text_begin());
    // A position past the end is pulled back to the length, where the string's terminating zero
    // can be read and is no continuation byte.
    const unsigned char* p = start + std::min(pos, length);
    while (p > start && OGL_utf8::is_continuation(*p)) --p;   // the lead byte of the character at pos
    // For "aé" (three bytes), position 3 gives 1; position 2, inside the é, first backs up to 1
    // and then gives 0.
    return p > start ? int(OGL_utf8::prev(p, start) - start) : 0;
}

// Filled by position. Several slots share a signature, such as the two bounds or the two position
// steps, so swapping them would still compile.
const OGLE_Callbacks OGLE_cbs = {
    OGLE_GetVisibleBounds, OGLE_GetLogicalBounds, OGLE_SetLogicalHeight, OGLE_ScrollTo,
    OGLE_GetText,          OGLE_ReplaceTextFunc,  OGLE_GetLineHeight,    OGLE_MeasureString,
    OGLE_FitStringFwd,     OGLE_FitStringRev,     OGLE_DrawString,       OGLE_DrawSelection,
    OGLE_WordBreak,        OGLE_MBCS_Next,        OGLE_MBCS_NextPos,     OGLE_MBCS_PrevPos,
};
