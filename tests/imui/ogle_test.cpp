// The text-editing engine against a host of fixed-width characters: every
// character 10 units wide (a line feed 0, like the interface font's measure),
// lines 10 high, the logical rectangle's top at 100 and its left at 0.
#include "OGLE.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Runs the editing engine against an in-memory host whose measures are simple enough to work out
// every expected position by hand. The host owns the text and the two rectangles, and it logs
// scrolls, drawn lines and drawn selections; the engine's record holds the selection, the line
// starts and the remembered column. A test sets the text, lays it out, places a selection, sends a
// key, click or replacement, and then compares record and host. The layout must follow the text
// and the wrap width, since positions on screen come from the line starts. The last test goes
// through the class members instead of the plain functions.
constexpr float k_char = 10;
constexpr float k_line = 10;
constexpr float k_top = 100;

// A byte after the first in a UTF-8 character has the top bits 10: 0xA9 & 0xC0 is 0x80, while the
// leading 0xC3 gives 0xC0.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Characters are UTF-8; the stepping follows the interface's text field.
class fixed_width_host : public OGLE {
public:
    std::string text;
    // Both rectangles are left, bottom, right, top.
    std::array<float, 4> logical{0, 0, 1000, k_top};   // right - left is the wrap width
    std::array<float, 4> visible{0, 0, 1000, k_top};
    // No layout gives a negative height, so -1 means that the engine has not reported one yet.
    float logical_height = -1;
    int replacements = 0;
    std::vector<std::array<float, 2>> scrolls;
    struct drawn_line { std::string bytes; float x, y; };
    std::vector<drawn_line> lines_drawn;
    std::vector<std::array<float, 4>> selections_drawn;

    // Moves only the logical right edge: 5 characters put it at 50 when the left is 0. The engine
    // sees the new width at its next layout.
    void wrap_at(int chars) { logical[2] = logical[0] + chars * k_char; }

    void GetVisibleBounds(float* b) override { std::copy(visible.begin(), visible.end(), b); }
    void GetLogicalBounds(float* b) override { std::copy(logical.begin(), logical.end(), b); }
    void SetLogicalHeight(float h) override { logical_height = h; }
    // The offset counts from the logical rectangle's left and bottom, and the view keeps its size.
    // With a logical bottom of 60 and a view 20 high, an offset of 10 shows 70..90.
    void ScrollTo(float* offset) override
    {
        scrolls.push_back({offset[0], offset[1]});
        const float w = visible[2] - visible[0], h = visible[3] - visible[1];
        visible = {logical[0] + offset[0], logical[1] + offset[1], logical[0] + offset[0] + w,
                   logical[1] + offset[1] + h};
    }
    void GetText(const char** b, const char** e) override
    {
        *b = text.data();
        *e = text.data() + text.size();
    }
    // Positions are byte offsets with 0 <= start <= end. A null b means a plain deletion, and must
    // be caught here because a string can't be built from null pointers.
    void ReplaceText(int start, int end, const char* b, const char* e) override
    {
        ++replacements;
        text.replace(size_t(start), size_t(end - start), b ? std::string(b, e) : std::string());
    }
    float GetLineHeight() override { return k_line; }
    // Counts a character at its leading byte, so "a" and a two-byte letter measure 20 together.
    // The line feed's zero width keeps a caret after "abc\n" at x 30.
    float MeasureString(const char* b, const char* e) override
    {
        float w = 0;
        for (; b < e; ++b)
            if (!continuation(*b) && *b != '\n') w += k_char;
        return w;
    }
    // Returns bytes, not characters, and never splits a character. A width reached exactly still
    // fits: "ab cd" in 50 gives 5, and in 49 gives 4.
    int FitStringFwd(const char* b, const char* e, float width) override
    {
        float used = 0;
        const char* p = b;
        while (p < e) {
            const char* next = p + 1;
            while (next < e && continuation(*next)) ++next;
            used += MeasureString(p, next);
            if (used > width) break;
            p = next;
        }
        return int(p - b);
    }
    // Measures the whole tail again at each step back and returns the bytes that fit, counted from
    // the end: "abcdef" in 50 gives 5.
    int FitStringRev(const char* b, const char* e, float width) override
    {
        const char* p = e;
        while (p > b) {
            const char* prev = p - 1;
            while (prev > b && continuation(*prev)) --prev;
            if (MeasureString(prev, e) > width) break;
            p = prev;
        }
        return int(e - p);
    }
    void DrawString(const char* b, const char* e, float x, float y) override { lines_drawn.push_back({std::string(b, e), x, y}); }
    void DrawSelection(float* r) override { selections_drawn.push_back({r[0], r[1], r[2], r[3]}); }
    const char* WordBreak(const char* b, const char* e) override
    {
        while (b < e && space(*b)) ++b;
        if (b == e) return e;
        // The first increment passes the word's first byte, already known not to be blank, so a
        // range that isn't empty always moves forward. In "  ab cd" the answer is offset 4.
        for (++b; b < e; ++b)
            if (space(*b)) return b;
        return e;
    }
    // Backs up to the leading byte first, so a start inside a character works too: in "a",
    // two-byte letter, "b", both 1 and 2 lead to 3. The string's closing null is no continuation
    // byte and stops the last loop.
    const char* MBCS_Next(const char* p) override
    {
        while (p > text.data() && continuation(*p)) --p;
        ++p;
        while (continuation(*p)) ++p;
        return p;
    }
    int MBCS_NextPos(int pos) override
    {
        // At the end the answer lies one past the text instead of being clamped. Keeping the caret
        // in range is left to the engine, as the row "right at the end stays" checks.
        if (pos >= int(text.size())) return pos + 1;
        return int(MBCS_Next(text.data() + pos) - text.data());
    }
    int MBCS_PrevPos(int pos) override
    {
        // Position 0 has nothing before it, and the steps below would leave the buffer. From 3 in
        // "a", two-byte letter, "b" they go to 2 and then back to the leading byte at 1.
        if (pos == 0) return -1;
        const char* p = text.data() + pos;
        while (p > text.data() && continuation(*p)) --p;
        --p;
        while (p > text.data() && continuation(*p)) --p;
        return int(p - text.data());
    }
};

// Equal start and end make a caret. caret_at_end names the end that a shifted key moves: 1 for the
// end, 0 for the start.
struct selection {
    int start, end, caret_at_end;
    bool operator==(const selection&) const = default;
};

// GoogleTest prints a failed comparison through this operator, which it finds because it shares
// the type's namespace.
std::ostream& operator<<(std::ostream& os, const selection& s)
{
    return os << "[" << s.start << ", " << s.end << ") caret_at_end " << s.caret_at_end;
}

// The entries are matched by position, so they must keep the order of the members of
// OGLE_Callbacks. The two bounds getters have the same signature, and swapping them would still
// compile.
const OGLE_Callbacks k_table = {
    OGLE::GetVisibleBoundsCB, OGLE::GetLogicalBoundsCB, OGLE::SetLogicalHeightCB, OGLE::ScrollToCB,
    OGLE::GetTextCB,          OGLE::ReplaceTextCB,      OGLE::GetLineHeightCB,    OGLE::MeasureStringCB,
    OGLE::FitStringFwdCB,     OGLE::FitStringRevCB,     OGLE::DrawStringCB,       OGLE::DrawSelectionCB,
    OGLE::WordBreakCB,        OGLE::MBCS_NextCB,        OGLE::MBCS_NextPosCB,     OGLE::MBCS_PrevPosCB,
};

// The plain face over the host's callbacks, so that tests can set and read
// the record's fields.
class TextEngine : public ::testing::Test {
protected:
    fixed_width_host host;
    // host is declared first because the record is given its address, and the destructor frees the
    // record while host still exists. The cast passes the pointer that OGLE_GetRef has to return.
    OGLE_Rec* rec = OGLE_Create(k_table, static_cast<OGLE*>(&host));

    ~TextEngine() override { OGLE_Destroy(rec); }

    // Text and width are set before the layout, which reads both. The text goes in directly, so
    // the replacement count does not change.
    void set_text(const std::string& text, int wrap_chars = 100)
    {
        host.text = text;
        host.wrap_at(wrap_chars);
        OGLE_Repaginate(rec);
    }
    // Unlike OGLE_SetSelection this neither orders nor clamps, and it can make the end active. The
    // caller has to pass a range that lies within the text.
    void place(selection s)
    {
        rec->sel_start = s.start;
        rec->sel_end = s.end;
        rec->caret_at_end = s.caret_at_end;
    }
    selection sel() const { return {rec->sel_start, rec->sel_end, rec->caret_at_end}; }
    std::vector<int> starts() const { return {rec->line_starts.begin(), rec->line_starts.end()}; }
};

TEST_F(TextEngine, NewRecordStartsEmptyAtZero)
{
    EXPECT_EQ(static_cast<OGLE*>(&host), OGLE_GetRef(rec));
    EXPECT_EQ((selection{0, 0, 1}), sel());
    EXPECT_EQ(-1.0f, rec->column_x);
    EXPECT_TRUE(rec->line_starts.empty());
    int start = 7;
    OGLE_GetSelection(rec, &start, nullptr);
    // Either result pointer may be null, and so may both.
    OGLE_GetSelection(rec, nullptr, nullptr);
    EXPECT_EQ(0, start);
    OGLE_Destroy(nullptr);
}

TEST_F(TextEngine, LaysOutLinesAtBreaksAndWrapWidth)
{
    struct row { const char* name; std::string text; int wrap_chars; std::vector<int> starts; };
    // At 5 characters "ab cd" fills 50 exactly, the blank after it hangs over the edge, and the
    // next line starts at 6. At 3, "abcdefgh" has no blank to break at, so lines of one byte
    // follow until "fgh", from 5 on, fits.
    const row rows[] = {
        {"empty text is one line", "", 100, {0}},
        {"final line feed gets no line of its own", "abc\n", 100, {0}},
        {"text after a line feed", "ab\ncd", 100, {0, 3}},
        {"carriage return and line feed end two lines", "a\r\nb", 100, {0, 2, 3}},
        {"a lone pair", "\r\n", 100, {0, 1}},
        {"soft break keeps the space on the earlier line", "ab cd ef", 5, {0, 6}},
        {"exactly the wrap width fits", "ab cd", 5, {0}},
        {"over-wide word gives one-byte lines until the rest fits", "abcdefgh", 3, {0, 1, 2, 3, 4, 5}},
        {"leading blanks stay before an over-wide word", "  abcdef", 3, {0, 2, 3, 4, 5}},
        {"over-wide word of two-byte characters breaks between them", "\xC3\xA9\xC3\xA9\xC3\xA9", 1, {0, 2, 4}},
        {"trailing blanks stay on the line", "ab   ", 2, {0}},
        {"a tab is white space", "a\tb", 2, {0, 2}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // a long text first, so the table must be overwritten and cut
        set_text("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl");
        set_text(r.text, r.wrap_chars);
        EXPECT_EQ(r.starts, starts());
        // Empty text still counts as one line and reports a height of 10.
        EXPECT_EQ(float(r.starts.size()) * k_line, host.logical_height);
    }
}

TEST_F(TextEngine, MovementKeys)
{
    // "abc\ndef\nghi" has lines at 0, 4 and 8; "a\xC3\xA9" "b" a two-byte character at 1
    struct row { const char* name; std::string text; selection before; char key; int extend; selection after; };
    const std::string three = "abc\ndef\nghi";
    const std::string accent = "a\xC3\xA9" "b";
    // Unshifted arrows on a range only collapse it: up from 5..9 stops at 5 and does not go on to
    // the line above. When shift-home takes the active end 6 to 0, the fixed start 5 becomes the
    // new end and the start turns active.
    const row rows[] = {
        {"left at 0 stays", three, {0, 0, 1}, 28, 0, {0, 0, 1}},
        {"right at the end stays", three, {11, 11, 1}, 29, 0, {11, 11, 1}},
        {"left collapses to the start", three, {1, 3, 1}, 28, 0, {1, 1, 1}},
        {"right collapses to the end", three, {1, 3, 0}, 29, 0, {3, 3, 0}},
        {"left over a two-byte character", accent, {3, 3, 1}, 28, 0, {1, 1, 1}},
        {"right over a two-byte character", accent, {1, 1, 1}, 29, 0, {3, 3, 1}},
        {"shift-right moves the active end", three, {1, 2, 1}, 29, 1, {1, 3, 1}},
        {"shift-right moves an active start", three, {1, 3, 0}, 29, 1, {2, 3, 0}},
        {"up on the first line goes to 0", three, {2, 2, 1}, 30, 0, {0, 0, 1}},
        {"down on the last line goes to the end", three, {9, 9, 1}, 31, 0, {11, 11, 1}},
        {"down keeps the column", three, {2, 2, 1}, 31, 0, {6, 6, 1}},
        {"up collapses to the start", three, {5, 9, 1}, 30, 0, {5, 5, 1}},
        {"down collapses to the end", three, {1, 5, 0}, 31, 0, {5, 5, 0}},
        {"shift-down moves the active end", three, {1, 2, 1}, 31, 1, {1, 6, 1}},
        {"home", three, {5, 9, 1}, 1, 0, {0, 0, 1}},
        {"end", three, {1, 2, 0}, 4, 0, {11, 11, 0}},
        {"shift-home crosses the start", three, {5, 6, 1}, 1, 1, {0, 5, 0}},
        {"shift-end from an active start crosses the end", three, {5, 6, 0}, 4, 1, {6, 11, 1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        set_text(r.text);
        place(r.before);
        // The rows share one record, so a column remembered by an up or down row would otherwise
        // steer the next one.
        rec->column_x = -1;
        OGLE_Key(rec, r.key, r.extend);
        EXPECT_EQ(r.after, sel());
        EXPECT_EQ(r.text, host.text);
        EXPECT_EQ(0, host.replacements);
    }
}

TEST_F(TextEngine, ShiftLeftAcrossTheStartSwapsTheActiveEnd)
{
    set_text("abcd");
    place({1, 2, 1});
    // The end first shrinks onto the start, 1..1, and only the next step crosses it: the start
    // becomes 0 and active. A further step at 0 changes nothing.
    OGLE_Key(rec, 28, 1);
    EXPECT_EQ((selection{1, 1, 1}), sel());
    OGLE_Key(rec, 28, 1);
    EXPECT_EQ((selection{0, 1, 0}), sel());
    OGLE_Key(rec, 28, 1);
    EXPECT_EQ((selection{0, 1, 0}), sel());
    OGLE_Key(rec, 29, 1);   // the start is active now
    EXPECT_EQ((selection{1, 1, 0}), sel());
}

TEST_F(TextEngine, UpAndDownKeepTheFirstColumnAcrossShorterLines)
{
    // lines "abcdef\n" at 0, "ab\n" at 7, "abcdef" at 10
    set_text("abcdef\nab\nabcdef");
    // Column 5 is x 50. The middle line can't reach it and holds the caret at 9, but the
    // remembered 50 brings it to 10 + 5 = 15 on the last line.
    place({5, 5, 1});
    OGLE_Key(rec, 31, 0);
    EXPECT_EQ(9, rec->sel_start) << "the short line's end, not past its line feed";
    EXPECT_EQ(50.0f, rec->column_x);
    OGLE_Key(rec, 31, 0);
    EXPECT_EQ(15, rec->sel_start);
    OGLE_Key(rec, 30, 0);
    EXPECT_EQ(9, rec->sel_start);
    OGLE_Key(rec, 30, 0);
    EXPECT_EQ(5, rec->sel_start);

    // any other key forgets the column
    OGLE_Key(rec, 31, 0);
    OGLE_Key(rec, 28, 0);
    EXPECT_EQ(8, rec->sel_start);
    EXPECT_EQ(-1.0f, rec->column_x);
    OGLE_Key(rec, 31, 0);
    // The column now comes from 8, one character into its line, so the result is 10 + 1. The old
    // column would have given 15.
    EXPECT_EQ(11, rec->sel_start);
}

TEST_F(TextEngine, EditingKeys)
{
    struct row { const char* name; std::string text; selection before; char key; std::string after_text; selection after; int replacements; };
    const std::string accent = "a\xC3\xA9" "b";
    // Typing over a selection must reach the host as one replacement, not as a deletion followed
    // by an insertion.
    const row rows[] = {
        {"backspace at 0 does nothing", "abc", {0, 0, 1}, 8, "abc", {0, 0, 1}, 0},
        {"delete at the end does nothing", "abc", {3, 3, 1}, 127, "abc", {3, 3, 1}, 0},
        {"backspace at 0 only makes the end active", "abc", {0, 0, 0}, 8, "abc", {0, 0, 1}, 0},
        {"backspace", "abc", {2, 2, 1}, 8, "ac", {1, 1, 1}, 1},
        {"delete", "abc", {1, 1, 1}, 127, "ac", {1, 1, 1}, 1},
        {"backspace over a two-byte character", accent, {3, 3, 1}, 8, "ab", {1, 1, 1}, 1},
        {"delete of a two-byte character", accent, {1, 1, 1}, 127, "ab", {1, 1, 1}, 1},
        {"backspace deletes the selection", "abcd", {1, 3, 0}, 8, "ad", {1, 1, 1}, 1},
        {"delete deletes the selection", "abcd", {1, 3, 1}, 127, "ad", {1, 1, 1}, 1},
        {"a byte replaces the selection", "abcd", {0, 4, 1}, 'x', "x", {1, 1, 1}, 1},
        {"a byte is inserted at the caret", "ac", {1, 1, 0}, 'b', "abc", {2, 2, 1}, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        set_text(r.text);
        // The count runs on across rows because they share the host.
        host.replacements = 0;
        place(r.before);
        OGLE_Key(rec, r.key, 0);
        EXPECT_EQ(r.after_text, host.text);
        EXPECT_EQ(r.after, sel());
        EXPECT_EQ(r.replacements, host.replacements);
    }
}

TEST_F(TextEngine, EditsLayOutTheTextAgain)
{
    set_text("abcd");
    place({2, 2, 1});
    OGLE_Key(rec, '\n', 0);
    EXPECT_EQ("ab\ncd", host.text);
    EXPECT_EQ((std::vector<int>{0, 3}), starts());
    EXPECT_EQ(2 * k_line, host.logical_height);
    OGLE_Key(rec, 8, 0);
    EXPECT_EQ((std::vector<int>{0}), starts());
}

TEST_F(TextEngine, TypedMultiByteCharacters)
{
    set_text("ab");
    place({1, 1, 1});
    OGLE_Key_MBCS(rec, 2, "\xC3\xA9", 0);
    EXPECT_EQ("a\xC3\xA9" "b", host.text);
    EXPECT_EQ((selection{3, 3, 1}), sel());

    // The text is four bytes long at this point, so 0..4 selects all of it.
    place({0, 4, 0});
    OGLE_Key_MBCS(rec, 4, "\xF0\x9F\x98\x80", 0);
    EXPECT_EQ("\xF0\x9F\x98\x80", host.text);
    EXPECT_EQ((selection{4, 4, 1}), sel());

    // a one-byte character is an ordinary key, editing keys included
    OGLE_Key_MBCS(rec, 1, "\x08", 0);
    EXPECT_EQ("", host.text);
    OGLE_Key_MBCS(rec, 1, "z", 0);
    EXPECT_EQ("z", host.text);
    EXPECT_EQ((selection{1, 1, 1}), sel());
}

TEST_F(TextEngine, ClicksFindTheCharacterUnderThePoint)
{
    // lines "abc\n" (band 90..100), "defgh\n" (80..90), "ij" (70..80)
    struct row { const char* name; float x, y; int pos; };
    // In a line the answer is the start plus the whole characters left of the point: x 25 on the
    // line at 4 gives 4 + 2 = 6. Right of "abc\n" it is 3, since 4 would already be the next line.
    const row rows[] = {
        {"above the first line", 15, 105, 0},
        {"below the last line", 15, 60, 12},
        {"left of the text", -20, 85, 4},
        {"inside a line", 25, 85, 6},
        {"right of a line that ends in a line feed", 500, 95, 3},
        {"right of the last line", 500, 75, 12},
    };
    set_text("abc\ndefgh\nij", 20);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Starts from a selection and a remembered column so that the click has to clear both.
        place({1, 2, 0});
        rec->column_x = 30;
        OGLE_Click(rec, r.x, r.y, 0);
        EXPECT_EQ((selection{r.pos, r.pos, 1}), sel());
        EXPECT_EQ(-1.0f, rec->column_x);
    }
}

TEST_F(TextEngine, ShiftClicksAndDragsMoveOneEnd)
{
    set_text("abc\ndefgh\nij", 20);
    OGLE_Click(rec, 25, 85, 0);    // 6
    OGLE_Click(rec, 15, 95, 1);    // 1, before the start
    EXPECT_EQ((selection{1, 6, 0}), sel());
    // A shifted click beyond the end moves the end and keeps the start at 1, although the start
    // was active. The drag below differs: it carries the active start across the end and leaves
    // 6..12.
    OGLE_Click(rec, 15, 75, 1);    // 11
    EXPECT_EQ((selection{1, 11, 1}), sel());

    OGLE_Click(rec, 25, 85, 0);
    OGLE_Drag(rec, 15, 95);
    EXPECT_EQ((selection{1, 6, 0}), sel());
    OGLE_Drag(rec, 500, 75);       // crosses back over the start
    EXPECT_EQ((selection{6, 12, 1}), sel());
}

TEST_F(TextEngine, SetSelectionOrdersAndClamps)
{
    set_text("abcdef");
    rec->column_x = 20;
    OGLE_SetSelection(rec, 4, 2);
    EXPECT_EQ((selection{2, 4, 0}), sel());
    OGLE_SetSelection(rec, -3, 99);
    EXPECT_EQ((selection{0, 6, 0}), sel());
    // Setting a selection neither forgets the column nor scrolls the view. It does make the start
    // active, as the 0 in both results shows.
    EXPECT_EQ(20.0f, rec->column_x);
    EXPECT_TRUE(host.scrolls.empty());
}

TEST_F(TextEngine, HostReplacementsMoveTheSelectionWithItsText)
{
    struct row { const char* name; selection before; int a, b; std::string bytes; selection after; };
    // Text behind the replaced range moves by the new length minus the old: deleting 1..3 takes
    // 6..8 to 4..6. An end inside a deleted range falls back to where the range began, so deleting
    // 3..8 turns 0..5 into 0..3.
    const row rows[] = {
        {"selection before the range stays", {0, 2, 1}, 3, 5, "xyz", {0, 2, 1}},
        {"selection after a deletion shifts back", {6, 8, 1}, 1, 3, "", {4, 6, 1}},
        {"selection after an insertion shifts on", {6, 8, 0}, 1, 1, "xyz", {9, 11, 0}},
        {"paste at the caret leaves it after the paste", {3, 3, 1}, 3, 3, "xy", {5, 5, 1}},
        {"paste over the selection", {1, 4, 1}, 1, 4, "xy", {1, 3, 1}},
        {"deletion around the selection", {3, 4, 1}, 2, 5, "", {2, 2, 1}},
        {"end past the range shifts with its text", {0, 10, 1}, 2, 4, "", {0, 8, 1}},
        {"end inside a deleted range stops at it", {0, 5, 1}, 3, 8, "", {0, 3, 1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        set_text("0123456789");
        host.scrolls.clear();
        place(r.before);
        OGLE_ReplaceText(rec, r.a, r.b, r.bytes.empty() ? nullptr : r.bytes.data(),
                         r.bytes.empty() ? nullptr : r.bytes.data() + r.bytes.size());
        EXPECT_EQ(std::string("0123456789").replace(size_t(r.a), size_t(r.b - r.a), r.bytes), host.text);
        EXPECT_EQ(r.after, sel());
        // An end beyond the shortened text would make later keys and drawing read past it.
        EXPECT_LE(rec->sel_end, int(host.text.size()));
        EXPECT_TRUE(host.scrolls.empty());
    }
}

TEST_F(TextEngine, ReplacementsLayOutTheTextAgain)
{
    set_text("abcdef");
    const std::string lf = "\n";
    OGLE_ReplaceText(rec, 3, 3, lf.data(), lf.data() + 1);
    // The engine lays the text out by itself here; the host never asks for it after the
    // replacement.
    EXPECT_EQ((std::vector<int>{0, 4}), starts());
}

TEST_F(TextEngine, NoScrollWhileTheCaretIsVisible)
{
    set_text("");
    // Ten characters put the caret at x 100, exactly on the right edge, which still counts as
    // visible.
    host.visible = {0, 0, 100, k_top};
    for (char c : std::string("abcdefghij")) OGLE_Key(rec, c, 0);
    OGLE_Key(rec, 28, 0);
    OGLE_Key(rec, 1, 0);
    OGLE_Click(rec, 35, 95, 0);
    EXPECT_TRUE(host.scrolls.empty());
}

TEST_F(TextEngine, TypingPastTheRightEdgeScrollsAndHomeScrollsBack)
{
    set_text("");
    host.visible = {0, 0, 50, k_top};   // five characters wide, the text wraps far later
    for (char c : std::string("abcdef")) OGLE_Key(rec, c, 0);
    ASSERT_EQ(1u, host.scrolls.size());
    EXPECT_EQ(10.0f, host.scrolls[0][0]);   // the caret at 60 is the right edge
    EXPECT_EQ(0.0f, host.scrolls[0][1]);
    OGLE_Key(rec, 1, 0);
    ASSERT_EQ(2u, host.scrolls.size());
    EXPECT_EQ(0.0f, host.scrolls[1][0]);
}

TEST_F(TextEngine, RevealBringsTheCaretLineIntoView)
{
    // four lines (bands 90..100 down to 60..70) in a view two lines high
    set_text("ab\ncd\nef\ngh");
    // Four lines of 10 below the top at 100 reach down to 60. The host only records the reported
    // height, so the test sets the bottom itself.
    host.logical[1] = 60;
    host.visible = {0, 60, 1000, 80};   // lines 2 and 3
    place({7, 7, 1});                   // line 2
    OGLE_Key(rec, 30, 0);               // to line 1, above the view
    ASSERT_EQ(1u, host.scrolls.size());
    EXPECT_EQ(10.0f, host.scrolls[0][1]);   // the view's top at line 1's top
    EXPECT_EQ(90.0f, host.visible[3]);

    OGLE_Key(rec, 31, 0);                   // line 2 is still in view
    EXPECT_EQ(1u, host.scrolls.size());
    OGLE_Key(rec, 31, 0);                   // line 3, below it
    ASSERT_EQ(2u, host.scrolls.size());
    EXPECT_EQ(0.0f, host.scrolls[1][1]);
}

TEST_F(TextEngine, DrawsTheCaretAtTheEndOfALineWithItsLineFeed)
{
    set_text("abc\n");
    ASSERT_EQ((std::vector<int>{0}), starts());
    OGLE_Key(rec, 4, 0);
    EXPECT_EQ(4, rec->sel_start);
    OGLE_Draw(rec, 1);
    ASSERT_EQ(1u, host.lines_drawn.size());
    EXPECT_EQ("abc\n", host.lines_drawn[0].bytes);
    ASSERT_EQ(1u, host.selections_drawn.size());
    EXPECT_EQ((std::array<float, 4>{30, 90, 30, 100}), host.selections_drawn[0]);
}

TEST_F(TextEngine, DrawsACaretAtALineStartOnTheLineThatStartsThere)
{
    set_text("ab cd", 3);
    ASSERT_EQ((std::vector<int>{0, 3}), starts());
    // Position 3 is both the end of "ab " and the start of "cd"; the later line wins. The caret is
    // a rectangle of no width.
    place({3, 3, 1});
    OGLE_Draw(rec, 1);
    ASSERT_EQ(1u, host.selections_drawn.size());
    EXPECT_EQ((std::array<float, 4>{0, 80, 0, 90}), host.selections_drawn[0]);

    host.selections_drawn.clear();
    OGLE_Draw(rec, 0);
    EXPECT_TRUE(host.selections_drawn.empty());
}

TEST_F(TextEngine, DrawsSelectionBandsAndVisibleLines)
{
    set_text("abc\ndefgh\nij", 20);   // logical right at 200
    place({1, 7, 1});
    OGLE_Draw(rec, 1);
    ASSERT_EQ(2u, host.selections_drawn.size()) << "no caret over a selection";
    // A selection that runs on into the next line is filled to the logical right edge, 200. On its
    // last line it stops at the text: 4 to 7 is three characters, x 30.
    EXPECT_EQ((std::array<float, 4>{10, 90, 200, 100}), host.selections_drawn[0]);
    EXPECT_EQ((std::array<float, 4>{0, 80, 30, 90}), host.selections_drawn[1]);
    ASSERT_EQ(3u, host.lines_drawn.size());
    const char* want[] = {"abc\n", "defgh\n", "ij"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(want[i], host.lines_drawn[size_t(i)].bytes);
        EXPECT_EQ(0.0f, host.lines_drawn[size_t(i)].x);
        EXPECT_EQ(k_top - float(i + 1) * k_line, host.lines_drawn[size_t(i)].y);
    }

    // only the line inside the view is drawn; a selection within one line
    host.lines_drawn.clear();
    host.selections_drawn.clear();
    // The view meets the lines above and below only at their edges, and touching does not count as
    // visible.
    host.visible = {0, 80, 200, 90};
    place({5, 7, 1});
    OGLE_Draw(rec, 1);
    ASSERT_EQ(1u, host.lines_drawn.size());
    EXPECT_EQ("defgh\n", host.lines_drawn[0].bytes);
    ASSERT_EQ(1u, host.selections_drawn.size());
    EXPECT_EQ((std::array<float, 4>{10, 80, 30, 90}), host.selections_drawn[0]);
}

TEST_F(TextEngine, AnUnpaginatedRecordIsOneLine)
{
    // No layout has run for this record, so its table of line starts is empty. Keys, clicks and
    // drawing must then treat the text as a single line starting at 0.
    OGLE_Rec* fresh = OGLE_Create(k_table, static_cast<OGLE*>(&host));
    host.text = "ab";
    OGLE_Key(fresh, 4, 0);
    OGLE_Key(fresh, 30, 0);
    OGLE_Click(fresh, 15, 95, 0);
    OGLE_Draw(fresh, 1);
    EXPECT_EQ(1, fresh->sel_start);
    EXPECT_EQ(1u, host.lines_drawn.size());
    OGLE_Destroy(fresh);
}

// The class face: a host that derives from the engine edits through its own members.
TEST(TextEngineClass, MembersWorkOnTheObjectsOwnRecord)
{
    // The object brings its own record, so nothing is created or destroyed here. The caret goes
    // from 1 to 2 with the typed b and to 4 with the two-byte letter.
    fixed_width_host host;
    host.text = "ac";
    host.Repaginate();
    host.SetSelection(1, 1);
    host.Key('b', 0);
    host.Key_MBCS(2, "\xC3\xA9", 0);
    int start = -1, end = -1;
    host.GetSelection(&start, &end);
    EXPECT_EQ("ab\xC3\xA9" "c", host.text);
    EXPECT_EQ(4, start);
    EXPECT_EQ(4, end);

    const std::string x = "x";
    host.DoReplaceText(0, 0, x.data(), x.data() + 1);
    host.GetSelection(&start, &end);
    // The byte inserted at 0 lies before the caret and pushes it from 4 to 5.
    EXPECT_EQ(5, start);
    host.Click(0, 95, 0);
    host.Drag(20, 95);
    host.GetSelection(&start, &end);
    EXPECT_EQ(0, start);
    EXPECT_EQ(2, end);
    host.Draw(1);
    EXPECT_EQ(1u, host.lines_drawn.size());
    host.RevealSelection();
    EXPECT_TRUE(host.scrolls.empty());
}

} // namespace
