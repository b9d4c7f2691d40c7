// The entry fields frame by frame on the recording GL table: the focus ring
// rebuilt each frame, presses through the frame's input record and keys
// through the ring's dispatcher between frames, as the platform delivers
// them. Widths come from the text calls' own measure.
#include "../draw/draw_fixture.h"

#include "drawn_text.h"
#include "sheet_fixture.h"
#include "test_clipboard.h"
#include "toolkit_state.h"

#include "BTN_fields.h"
#include "BTN_focus.h"
#include "OGL_font_table.h"
#include "OGL_text.h"
#include "help.h"
#include "mbar.h"
#include "mnw.h"
#include "gui_event_dispatcher.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

constexpr int k_down = 8, k_up = 16, k_control = 4;

class Fields : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        sheets = std::make_unique<sheets_guard>();
        saved_mnw = mnw;
        // the main screen, whatever screen an earlier test left up
        wins.cur_id = 0;
        wins.panel_x = wins.panel_y = 0;
        mnw.mouse_x = mnw.mouse_y = -1000;
        mnw.mouse_down_now[0] = mnw.mouse_held[0] = 0;
        reset_toolkit();
    }
    void TearDown() override
    {
        reset_toolkit();
        mnw = saved_mnw;
        sheets.reset();
        DrawTest::TearDown();
    }

    // One frame: the ring emptied, the controls drawn, the press over.
    template <class F>
    void frame(F draw)
    {
        BTN_begin_focus_ring();
        rc.gl.clear();
        help.pending_tip.clear();
        draw();
        mnw.mouse_down_now[0] = 0;
        mnw.mouse_held[0] = 0;
    }
    // A press of the main button for the next frame; as the clock does, it
    // clears the focus first.
    void press_at(float x, float y)
    {
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.mouse_down_now[0] = 1;
        mnw.mouse_held[0] = 1;
        BTN_unfocus_any();
    }
    // A key down and up through the ring; 1 when the down was taken.
    static int key(int ch, int vkey, int modifiers = 0)
    {
        const int taken = BTN_dispatch_to_focus(ch, vkey, modifiers | k_down);
        BTN_dispatch_to_focus(ch, vkey, modifiers | k_up);
        return taken;
    }
    static void type(const std::u32string& s)
    {
        for (char32_t c : s) key(int(c), (c >= 'a' && c <= 'z') ? int(c - 'a' + 'A') : 0);
    }

    unsigned sheet_name() const { return sheets->interface_name; }
    bool has_span(std::array<float, 2> want) const
    {
        const auto spans = sheet_spans();
        return std::find(spans.begin(), spans.end(), want) != spans.end();
    }
    // Left and right end of what was drawn from the interface sheet in one draw.
    std::vector<std::array<float, 2>> sheet_spans() const
    {
        std::vector<std::array<float, 2>> out;
        for (const auto& draw : sheet_draws(rc.gl, sheet_name(), 512, 512)) {
            std::array<float, 2> span{1e9f, -1e9f};
            for (const sheet_quad& q : draw) span = {std::min(span[0], q.left), std::max(span[1], q.right)};
            out.push_back(span);
        }
        return out;
    }
    std::vector<drawn_line> drawn(gui_font_type font) const
    {
        return drawn_text(rc.gl, *font_from_enum(font), wins.panel_x, wins.panel_y);
    }
    // What a row of n ten-unit cells from x on line y shows, sign and point included.
    std::string cells(float x, float y, int n) const
    {
        std::vector<drawn_line> in_row;
        for (const drawn_line& l : drawn(font_bold))
            if (l.y == y - 1 && l.x >= x - 6 && l.x < x + 10.0f * float(n)) in_row.push_back(l);
        std::sort(in_row.begin(), in_row.end(), [](const drawn_line& a, const drawn_line& b) { return a.x < b.x; });
        std::string out;
        for (const drawn_line& l : in_row) out += l.text;
        return out;
    }
    const gl_draw* draw_from(std::array<float, 2> corner) const
    {
        for (const gl_draw& d : rc.gl.draws())
            if (!d.vertices.empty() && xy(d)[0] == corner) return &d;
        return nullptr;
    }

    std::unique_ptr<sheets_guard> sheets;
    struct mnw saved_mnw;
};

// ---------------------------------------------------------------------------
// text fields

class TextField : public Fields {
protected:
    static constexpr float x = 100, y = 200, width = 120;
    int draw(int auto_focus = 0, int max_length = 50)
    {
        int result = 0;
        frame([&] { result = BTN_enterstring(x, y, &text, max_length, "Name|side{tip", width, auto_focus); });
        return result;
    }
    std::array<int, 2> selection() const
    {
        int s = 0, e = 0;
        OGLE_GetSelection(btn_fields.ogle.get(), &s, &e);
        return {s, e};
    }
    // Puts the caret at the end of the text with a click.
    void click_at_end()
    {
        press_at(x + width - 1, y + 3);
        draw();
    }

    std::string text;
};

TEST_F(TextField, AutoFocusSelectsEverythingWhileAClickPlacesTheCaret)
{
    text = "hello";
    EXPECT_EQ(0, draw(1));
    EXPECT_EQ((std::array<int, 2>{0, 5}), selection());
    type(U"x");
    EXPECT_EQ(1, draw(1));
    EXPECT_EQ("x", text);

    // a press into another auto-focusing field on its first frame places the caret
    std::string other = "hello";
    press_at(x + OGL_measure_string("he") + 0.5f, y + 43);
    frame([&] { BTN_enterstring(x, y + 40, &other, 50, "", width, 1); });
    EXPECT_EQ((std::array<int, 2>{2, 2}), selection());
    type(U"y");
    frame([&] { BTN_enterstring(x, y + 40, &other, 50, "", width, 1); });
    EXPECT_EQ("heyllo", other);
}

TEST_F(TextField, AutoFocusWaitsWhileAnotherControlOrTheWindowHoldsTheKeyboard)
{
    std::string other;
    const auto both = [&] {
        frame([&] {
            BTN_enterstring(x, y + 40, &other, 50, "", width, 0);
            BTN_enterstring(x, y, &text, 50, "", width, 1);
        });
    };
    press_at(x + 1, y + 43);
    both();
    type(U"a");
    both();
    EXPECT_EQ("a", other);
    EXPECT_EQ("", text);

    BTN_unfocus_any();
    frame([&] {
        BTN_window_has_focus();
        BTN_enterstring(x, y, &text, 50, "", width, 1);
    });
    EXPECT_EQ(0, key('b', 66));
    draw(0);
    EXPECT_EQ("", text);
}

TEST_F(TextField, TheMaximumLengthKeepsWholeCharacters)
{
    struct row {
        const char* name;
        const char* start;
        int max;
        std::u32string typed;
        const char* want;
    };
    const row rows[] = {
        {"at the limit", "abcde", 5, U"f", "abcde"},
        {"an accent past the limit", "abcd", 5, U"\u00e9", "abcd"},
        {"an accent that fits", "abcd", 6, U"\u00e9", "abcd\xc3\xa9"},
        {"a three-byte character", "abcd", 6, U"\u20ac", "abcd"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        text = r.start;
        BTN_unfocus_any();
        press_at(x + width - 1, y + 3);
        draw(0, r.max);
        type(r.typed);
        EXPECT_EQ(1, draw(0, r.max)) << "the edit is reported";
        EXPECT_EQ(r.want, text);
    }
}

TEST_F(TextField, TheBufferFormHoldsOneCharacterLessThanItsSize)
{
    char buffer[8] = "abc";
    const auto draw_buffer = [&] {
        int r = 0;
        frame([&] { r = BTN_enterstring(x, y, buffer, int(sizeof buffer), "", width, 1); });
        return r;
    };
    draw_buffer();
    key(0, 35);   // End
    draw_buffer();
    type(U"defghijk");
    EXPECT_EQ(1, draw_buffer());
    EXPECT_STREQ("abcdefg", buffer);

    std::strcpy(buffer, "abcdef");
    BTN_unfocus_any();
    draw_buffer();
    key(0, 35);
    type(U"\u00e9");
    draw_buffer();
    EXPECT_STREQ("abcdef", buffer) << "no half character at the end";
}

TEST_F(TextField, ClipboardKeysChangeNothingWithAnEmptyClipboard)
{
    text = "hello";
    draw(1);   // all selected
    EXPECT_EQ(1, key(22, 86, k_control));
    EXPECT_EQ(0, draw(1));
    EXPECT_EQ("hello", text);
    key(3, 67, k_control);   // copy
    EXPECT_EQ(0, draw(1));
    key(24, 88, k_control);   // cut: the selection goes
    EXPECT_EQ(1, draw(1));
    EXPECT_EQ("", text);
    key(24, 88, k_control);   // cut of nothing: no control byte lands in the text
    EXPECT_EQ(0, draw(1));
    EXPECT_EQ("", text);
}

// A paste puts in what typing could: a field holds one line.
TEST_F(TextField, APasteTakesWhatTypingWouldTake)
{
    struct row {
        const char* name;
        std::string pasted;
        const char* want;
    };
    const row rows[] = {
        {"plain text", "proxy:3128", "proxy:3128"},
        {"a line feed", "evil\n_get_beta 5", "evil_get_beta 5"},
        {"CR LF and tab", "a\r\nb\tc\r\n", "abc"},
        {"engine keys and delete", std::string("x\x01\x08\x1c\x7fy"), "xy"},
        {"accents stay", "Z\xc3\xbcrich", "Z\xc3\xbcrich"},
        {"only a line end", "\n", "hello"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        halden_test::test_clipboard clip;
        clip.text = r.pasted;
        text = "hello";
        reset_toolkit();
        draw(1); // all selected
        key(22, 86, k_control);
        draw(1);
        EXPECT_EQ(r.want, text);
    }
}

TEST_F(TextField, EditingKeysAndCharactersWithoutUtf8Form)
{
    text = "abc";
    click_at_end();
    key(8, 8);   // Backspace
    key('P', 36);   // Home, with the character the platform gives it
    type(U"x");
    key(0x110000, 0);   // beyond Unicode: ignored
    key(127, 46);   // Delete
    key('U', 33);   // Page Up: nothing on one line
    draw();
    EXPECT_EQ("xb", text);
    key(0x110000, 0);
    EXPECT_EQ(0, draw());
    key('W', 35);   // End
    type(U"Z\u00fcrich");
    draw();
    EXPECT_EQ("xbZ\xc3\xbcrich", text);
}

TEST_F(TextField, KeysTypedBeforeATabStayWithTheirField)
{
    std::string second;
    const auto both = [&] {
        frame([&] {
            BTN_enterstring(x, y, &text, 50, "", width, 1);
            BTN_enterstring(x, y - 40, &second, 50, "", width, 0);
        });
    };
    both();
    type(U"ab");
    EXPECT_EQ(1, key(9, 9));   // Tab: the second field
    type(U"c");
    both();
    EXPECT_EQ("ab", text);
    EXPECT_EQ("c", second);
    key(9, 9, 1);   // Shift-Tab: back, with everything selected
    type(U"d");
    both();
    EXPECT_EQ("d", text);
}

TEST_F(TextField, KeysLeftForAFieldNoLongerDrawnDoNotBlockTheQueue)
{
    std::string second;
    frame([&] { BTN_enterstring(x, y, &text, 50, "", width, 1); });
    type(U"a");   // for the first field, which the next screen no longer shows
    press_at(x + 1, y - 37);
    const auto second_only = [&] { frame([&] { BTN_enterstring(x, y - 40, &second, 255, "", width, 0); }); };
    second_only();
    for (int i = 0; i < 100; ++i) {
        type(U"x");
        second_only();
    }
    EXPECT_EQ(std::string(100, 'x'), second);
}

TEST_F(TextField, DrawsItsFrameLabelsAndTipAndClipsItsText)
{
    text = "hello";
    mnw.mouse_x = x + 10;
    mnw.mouse_y = y + 12;
    draw(0);
    // the frame: style 9, 4 units wider than asked, centred under the field
    EXPECT_TRUE(has_span({91, 225})) << testing::PrintToString(sheet_spans());
    // the label ends 12 units left of the field, the side note starts 14 right of it
    const std::vector<drawn_line> labelled{{"Name", 58, 199, {}}, {"side", 226, 199, {}}, {"hello", 100, 199, {}}};
    EXPECT_EQ(labelled, drawn(font_std));
    EXPECT_EQ("tip", help.pending_tip);

    // focused, the engine draws: the selection of everything, in the field's clip
    wins.panel_x = 10;
    wins.panel_y = 20;
    draw(1);
    const gl_draw* sel = draw_from({110, 217});
    ASSERT_TRUE(sel);
    EXPECT_TRUE(sel->scissor);
    EXPECT_EQ(labelled, drawn(font_std));
    EXPECT_FALSE(rc.ctx.ctx.scissor_enabled) << "the clip ends with the field";
}

// ---------------------------------------------------------------------------
// digit fields

class DigitField : public Fields {
protected:
    static constexpr float x = 300, y = 100;
    int draw(float min = -50, float max = 50)
    {
        int r = 0;
        frame([&] { r = BTN_flt_range(x, y, &value, 3, 1, min, max, "Speed|knots{How fast"); });
        return r;
    }
    // A press on cell i of the row gives the field the focus with i hot.
    void focus_cell(int i, float min = -50, float max = 50)
    {
        press_at(x + 10.0f * float(i) + 5, y + 3);
        draw(min, max);
    }
    float value = 0;
};

TEST_F(DigitField, KeysStepTypeAndMoveAlongTheCells)
{
    value = 12.3f;
    focus_cell(0);
    key(30, 38);   // up on the first cell
    EXPECT_EQ(1, draw());
    EXPECT_FLOAT_EQ(22.3f, value);
    key(31, 40);   // down
    draw();
    EXPECT_FLOAT_EQ(12.3f, value);

    focus_cell(1);
    key('7', 55);
    EXPECT_EQ(1, draw());
    EXPECT_FLOAT_EQ(17.3f, value);
    EXPECT_EQ(2, btn_fields.hot_digit);
    key('5', 53);   // the decimal, then round to the first cell
    draw();
    EXPECT_FLOAT_EQ(17.5f, value);
    EXPECT_EQ(0, btn_fields.hot_digit);
    key(28, 37);   // left from the first cell: the last
    draw();
    EXPECT_EQ(2, btn_fields.hot_digit);

    value = -12.3f;
    focus_cell(2);
    key('9', 57);   // the sign stays
    draw();
    EXPECT_FLOAT_EQ(-12.9f, value);
    key('+', 107);
    draw();
    EXPECT_FLOAT_EQ(12.9f, value);
}

TEST_F(DigitField, ValuesAreClampedAndRoundedEveryFrame)
{
    struct row {
        const char* name;
        float start, min, max, want;
    };
    const row rows[] = {
        {"above the maximum", 123.4f, -50, 50, 50},
        {"rounded to the decimals", 0.25f, -50, 50, 0.3f},
        {"halves away from zero", -0.25f, -50, 50, -0.3f},
        {"beyond what the cells show", 1000, -5000, 5000, 99.9f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        value = r.start;
        EXPECT_EQ(0, draw(r.min, r.max));
        EXPECT_FLOAT_EQ(r.want, value);
    }
    value = 0.25f;
    draw();
    EXPECT_EQ("00.3", cells(x, y, 3));
}

TEST_F(DigitField, MinusOnAFieldWithoutNegativesIsClampedBackToTheMinimum)
{
    value = 5;
    focus_cell(0, 0, 10);
    key('-', 109);
    EXPECT_EQ(1, draw(0, 10));
    EXPECT_EQ(0, value);
}

TEST_F(DigitField, ArrowsAboveAndBelowStepTheCellUnderThePointer)
{
    value = 12.3f;
    mnw.mouse_x = x + 15;
    mnw.mouse_y = y + 15;
    EXPECT_EQ(0, draw());
    EXPECT_EQ(int(mc_butn_up), mnw.cursor_type);
    EXPECT_FLOAT_EQ(12.3f, value) << "hovering changes nothing";
    press_at(x + 15, y + 15);
    EXPECT_EQ(1, draw());
    EXPECT_FLOAT_EQ(13.3f, value);
    press_at(x + 25, y - 10);
    EXPECT_EQ(1, draw());
    EXPECT_FLOAT_EQ(13.2f, value);
    EXPECT_EQ(int(mc_butn_dn), mnw.cursor_type);
}

TEST_F(DigitField, DrawsFrameArrowsLabelsHotCellAndTip)
{
    value = 1;
    focus_cell(1);
    EXPECT_EQ("How fast", help.pending_tip);
    EXPECT_TRUE(has_span({289, 339})) << testing::PrintToString(sheet_spans());
    // the label ends 33 units left of the field's centre, the unit starts 21 right of it
    const std::vector<drawn_line> lines = drawn(font_std);
    for (const drawn_line& label : {drawn_line{"Speed", 255, 99, {}}, drawn_line{"knots", 342, 99, {}}})
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), label)) << testing::PrintToString(lines);
    // two arrows a cell from the interface sheet, and the hot cell's mark
    typedef std::vector<std::array<float, 2>> pts;
    const auto drawn = [&](const pts& corners) -> const gl_draw* {
        for (const gl_draw& d : rc.gl.draws())
            if (xy(d) == corners) return &d;
        return nullptr;
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const float l = x + 10.0f * float(i) - 1, r = l + 14;
        const gl_draw* low = drawn(pts{{l, 81}, {l, 99}, {r, 99}, {r, 81}});
        const gl_draw* high = drawn(pts{{l, 109}, {l, 127}, {r, 127}, {r, 109}});
        ASSERT_TRUE(low && high);
        EXPECT_EQ(sheet_name(), low->textures_2d[0]);
        const std::vector<float> st = emitted(*low)[0].texcoord0;
        EXPECT_FLOAT_EQ(166.0f / 1024, st[0]);
        EXPECT_FLOAT_EQ(356.0f / 1024, st[1]);
        EXPECT_FLOAT_EQ(394.0f / 1024, emitted(*high)[0].texcoord0[1]);
    }
    EXPECT_TRUE(drawn(pts{{312, 98}, {312, 109}, {321, 109}, {321, 98}})) << "the mark on cell 1";
}

TEST_F(DigitField, FamilyMembersAdaptTypesAndRanges)
{
    int whole = 1234;
    frame([&] { BTN_int_range(x, y, &whole, 4, 32, 1920, ""); });
    EXPECT_EQ(1234, whole);
    whole = 5000;
    frame([&] { BTN_int_range(x, y, &whole, 4, 32, 1920, ""); });
    EXPECT_EQ(1920, whole);
    whole = -7;
    frame([&] { BTN_int(x, y, &whole, 2, 0, ""); });
    EXPECT_EQ(0, whole) << "no negatives";
    whole = 2000000000;
    frame([&] { BTN_int(x, y, &whole, 10, 1, ""); });
    EXPECT_EQ(2000000000, whole) << "ten digits hold it";

    double d = 3.14159;
    frame([&] { BTN_dob_range(x, y, &d, 3, 2, 0, 10, ""); });
    EXPECT_EQ(3.14159, d) << "kept while unchanged";
    frame([&] { BTN_dob(x, y, &d, 3, 2, 0, ""); });
    EXPECT_FLOAT_EQ(3.14f, float(d));

    float f = -5;
    frame([&] { BTN_weight(x, y, &f, 2, 0, ""); });
    EXPECT_EQ(0, f);
    f = 123;
    frame([&] { BTN_fltij(1, 2, &f, 2, 0, 1, ""); });
    EXPECT_EQ(99, f);
    EXPECT_TRUE(has_span({119, 159})) << "column 1 row 2 of the grid";

    f = 1;
    frame([&] { BTN_xyz(x, y, &f, 1, "Arm|ft{wing's tip", 3, 1, 'y'); });
    mnw.mouse_x = x + 1;
    mnw.mouse_y = y + 1;
    frame([&] { BTN_xyz(x, y, &f, 1, "Arm|ft{wing's tip", 3, 1, 'y'); });
    EXPECT_EQ(0u, help.pending_tip.rfind("This is how far above the reference point the wing's tip is. ", 0))
        << help.pending_tip;
}

// ---------------------------------------------------------------------------
// character cells and angles

class CharCells : public Fields {
protected:
    static constexpr float x = 50, y = 300;
    void draw()
    {
        frame([&] { BTN_chars(x, y, buffer, 3, "Code{tip"); });
    }
    char buffer[4] = "A-*";
};

TEST_F(CharCells, UpAndDownStepThroughTheAlphabet)
{
    press_at(x + 5, y + 3);
    draw();
    key(30, 38);
    draw();
    EXPECT_EQ('9', buffer[0]);
    key(31, 40);
    key(31, 40);
    draw();
    EXPECT_EQ('B', buffer[0]);
    key(29, 39);   // to the '-'
    key(31, 40);
    draw();
    EXPECT_EQ(' ', buffer[1]);
    key(29, 39);   // to the '*', which counts as '0'
    key(31, 40);
    draw();
    EXPECT_EQ('1', buffer[2]);
    key(30, 38);
    key(30, 38);
    draw();
    EXPECT_EQ(' ', buffer[2]);
    key(30, 38);   // before the blank: the '-' at the far end
    draw();
    EXPECT_EQ('-', buffer[2]);
}

TEST_F(CharCells, TypedCellCharactersAreUpperCasedAndMoveOn)
{
    press_at(x + 15, y + 3);
    draw();
    type(U"q*z7");   // '*' is ignored and stays put
    draw();
    EXPECT_STREQ("7QZ", buffer);

    press_at(x + 25, y - 10);   // below the third cell: one step on
    draw();
    EXPECT_STREQ("7Q-", buffer);
    draw();
    EXPECT_EQ("7Q-", cells(x, y, 3));
}

TEST_F(Fields, LatitudeAndLongitudeSplitIntoDegreesAndMinutes)
{
    float lx = 100, ly = 400, lon = -0.5f, lat = 45.25f;
    int changed = 1;
    frame([&] { changed = enter_lat_lon(&lx, &ly, &lon, &lat); });
    EXPECT_EQ(0, changed);
    EXPECT_EQ(300, ly);
    EXPECT_EQ(-0.5f, lon);
    EXPECT_EQ(45.25f, lat);
    EXPECT_EQ("000", cells(100, 350, 3));
    EXPECT_EQ("-30.000", cells(150, 350, 5));
    EXPECT_EQ("45", cells(110, 300, 2));
    EXPECT_EQ("15.000", cells(150, 300, 5));

    lon = -10.5f;
    frame([&] { enter_lat_lon(&lx, &ly, &lon, &lat); });
    EXPECT_EQ(-10.5f, lon);
}

} // namespace
