// Text ranges: the layout rules (measure, fit, wrap, line counts,
// justification, pixel snapping) on a font whose glyphs have made-up fixed
// advances, drawn on the recording GL table; then one pass with the real
// embedded face.
#include "draw_fixture.h"

#include "fake_font.h"
#include "texture_table_guard.h"

#include "OGL_font.h"
#include "OGL_quad_stream.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace halden_test;

namespace {

// One drawn glyph: its code and the first corner of its quad. Positions are compared exactly,
// without a tolerance, which works because the expected pens and baselines are whole or half units
// that a float holds exactly.
struct placed {
    unsigned code;
    float x, y;
    bool operator==(const placed& o) const { return code == o.code && x == o.x && y == o.y; }
};

// Lets a failed EXPECT_EQ print the glyph list readably. The cast keeps only the low byte, so
// 0xFFFD prints as the byte 0xFD; the comparison itself still uses the full code.
std::ostream& operator<<(std::ostream& out, const placed& p)
{
    return out << "'" << char(p.code) << "' at " << p.x << "," << p.y;
}

// The glyphs every draw of the recording drew, in order; spaces left out.
std::vector<placed> drawn_glyphs(const gl_recorder& gl)
{
    std::vector<placed> out;
    for (const gl_draw& d : gl.draws()) {
        const std::vector<gl_vertex> v = emitted(d);
        // Four vertices make a quad, and only the first is read for the position. The q + 3 bound
        // leaves out an incomplete quad at the end.
        for (size_t q = 0; q + 3 < v.size(); q += 4) {
            // The first texture coordinate carries the character code divided by 0x10000.
            // Multiplying back and adding a half rounds to the nearest integer, so a tiny float
            // error cannot turn 'W' into 'V'.
            const auto code = unsigned(v[q].texcoord0[0] * 0x10000 + 0.5f);
            if (code != ' ') out.push_back({code, v[q].position[0], v[q].position[1]});
        }
    }
    return out;
}

const unsigned char* u(const char* s)
{
    return reinterpret_cast<const unsigned char*>(s);
}

class TextRanges : public DrawTest {
protected:
    // The fonts' shared GL objects are forgotten before the base fixture's teardown. The texture
    // table guard is a member, so it outlives both steps and goes with the fixture object.
    void TearDown() override
    {
        OGL_font::forget_gl_objects();
        DrawTest::TearDown();
    }
    texture_table_guard table;
};

} // namespace

TEST_F(TextRanges, DrawingLaysOutLinesAsTheRulesSay)
{
    struct draw_case {
        const char* what;
        std::string text;
        float x, y, wrap, fixed;
        just_t just;
        // Expected glyphs in drawing order, spaces omitted, with the panel origin already added.
        std::vector<placed> glyphs;
        // The y that draw_range returns. With wrapping it is the baseline below the last line, so
        // two lines from 100 give 100 - 2 x 12 = 76; without wrapping it is the snapped starting
        // baseline.
        float result;
        float scale = 1, origin_x = 0, origin_y = 0;
    };
    // The expected numbers follow from the advances W 40, m 30, i 11, A and B 10, space 5 and a
    // line height of 12, with H wider than 100. For "W W" that makes 40 + 5 + 40 = 85; centred at
    // 100 it starts at 57.5, snapped to 57, and right-justified at 15. With a fixed advance of 10,
    // "A\tx B" puts B after four steps, at 40, although the tab and the x draw nothing.
    const draw_case cases[] = {
        {"two words fit, the third wraps; spaces at the wrap dropped",
         "W W   W", 0, 100, 100, 0, just_left, {{'W', 0, 100}, {'W', 45, 100}, {'W', 0, 88}}, 76},
        {"each wrapped line is centred on its own width (85, then 40)",
         "W W W", 100, 100, 100, 0, just_center, {{'W', 57, 100}, {'W', 102, 100}, {'W', 80, 88}}, 76},
        {"right justification ends each line at x",
         "W W W", 100, 100, 100, 0, just_right, {{'W', 15, 100}, {'W', 60, 100}, {'W', 60, 88}}, 76},
        {"a word wider than the wrap breaks at the overflowing character",
         "mmmmm", 0, 100, 100, 0, just_left,
         {{'m', 0, 100}, {'m', 30, 100}, {'m', 60, 100}, {'m', 0, 88}, {'m', 30, 88}}, 76},
        {"a character wider than the wrap gets its own line, justified as 0 wide",
         "HA", 50, 100, 100, 0, just_center, {{'H', 50, 100}, {'A', 45, 88}}, 76},
        {"CR LF ends two lines", "A\r\nB", 0, 100, 100, 0, just_left, {{'A', 0, 100}, {'B', 0, 76}}, 64},
        {"a forced empty line takes the next LF as its end",
         "A\n\n\nB", 0, 100, 100, 0, just_left, {{'A', 0, 100}, {'B', 0, 76}}, 64},
        {"centred 11 wide at 50 starts at 44", "i", 50, 100, 9999, 0, just_center, {{'i', 44, 100}}, 100},
        {"other justification values are left", "i", 50, 100, 9999, 0, 7, {{'i', 50, 100}}, 100},
        {"a fixed advance spaces tabs and missing glyphs too",
         "A\tx B", 0, 100, 9999, 10, just_left, {{'A', 0, 100}, {'B', 40, 100}}, 100},
        {"no wrapping: one baseline, y snapped down", "W W", 0, 100.6f, 9999, 0, just_left,
         {{'W', 0, 100}, {'W', 45, 100}}, 100},
        {"a wrap of 0 is no wrapping either", "W W W", 0, 100, 0, 0, just_left,
         {{'W', 0, 100}, {'W', 45, 100}, {'W', 90, 100}}, 100},
        {"without wrapping LF-separated lines start at x on one baseline", "A\nBB", 20, 100, 9999, 0, just_right,
         {{'A', 10, 100}, {'B', 0, 100}, {'B', 10, 100}}, 100},
        {"leading spaces are drawn", "  A", 0, 100, 9999, 0, just_left, {{'A', 10, 100}}, 100},
        {"the panel origin is added and taken off the result", "A", 3, 50, 100, 0, just_left, {{'A', 13, 70}},
         38, 1, 10, 20},
        {"pen and baseline snap down to device pixels (scale 2)", "AA", 0.3f, 10.7f, 9999, 0, just_left,
         {{'A', 0, 10.5f}, {'A', 5, 10.5f}}, 10.5f, 2},
        {"a multi-byte character and a form cut short by the end", "\xC3\xA9" "A\xE2", 0, 100, 9999, 0, just_left,
         {{0xE9, 0, 100}, {'A', 7, 100}, {0xFFFD, 17, 100}}, 100},
    };
    for (const draw_case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_font f(c.scale);
        wins.panel_x = c.origin_x;
        wins.panel_y = c.origin_y;
        // Drops what earlier cases recorded, so the glyph list below belongs to this case alone.
        rc.gl.clear();
        // The end is passed explicitly from the string's size, so the form cut short by the end of
        // the range is really bounded by that end and not by a NUL.
        const float y = f.draw_range(74, c.x, c.y, u(c.text.c_str()), u(c.text.c_str()) + c.text.size(), c.fixed,
                                     c.wrap, c.just, 1);
        EXPECT_EQ(c.result, y);
        EXPECT_EQ(c.glyphs, drawn_glyphs(rc.gl));
        EXPECT_EQ(nullptr, OGL_font::s_data()->cur) << "the stream is closed again";
    }
}

TEST_F(TextRanges, EmptyRangeMakesNoGlCallAndANullEndStopsAtNul)
{
    fake_font f;
    // The B behind the embedded NUL shows where a null end stops: it must not be drawn.
    const char* text = "A\0B";
    rc.gl.clear();
    // An empty range hands y back as it came, 33.3, not even snapped to a pixel. The next call is
    // empty too, because its start already points at the NUL.
    EXPECT_EQ(33.3f, f.draw_range(74, 0, 33.3f, u(text), u(text), 0, 100, just_left, 1));
    EXPECT_EQ(33.3f, f.draw_range(74, 0, 33.3f, u(text) + 1, nullptr, 0, 100, just_left, 1));
    EXPECT_TRUE(rc.gl.calls().empty());
    // With something to draw the baseline does snap, 33.3 to 33, and one line of 12 below that
    // gives 21.
    EXPECT_EQ(21.0f, f.draw_range(74, 0, 33.3f, u(text), nullptr, 0, 100, just_left, 1));
    EXPECT_EQ((std::vector<placed>{{'A', 0, 33}}), drawn_glyphs(rc.gl));
}

TEST_F(TextRanges, InsideABracketTheBracketsSetUpIsUsedAndLeftOpen)
{
    fake_font f;
    f.begin_multi_draw_range(74, 1, 0);
    // Clears the calls made by the bracket's own opening, so the glUseProgram count below covers
    // just the two draws inside it.
    rc.gl.clear();
    // Colour and alpha differ from the bracket's on purpose: a draw that set up its own state
    // would have reason to do so here.
    f.draw_range(12, 0, 0, u("AB"), u("AB") + 2, 0, 9999, just_left, 0.5f);
    f.draw_range(12, 0, 20, u("A"), u("A") + 1, 0, 9999, just_left, 0.5f);
    EXPECT_NE(nullptr, OGL_font::s_data()->cur);
    EXPECT_EQ(0, rc.gl.count("glUseProgram")) << "no second set-up";
    f.end_multi_draw_range();
    // The glyphs are read after the bracket is closed, when both ranges have gone out as a single
    // draw.
    EXPECT_EQ((std::vector<placed>{{'A', 0, 0}, {'B', 10, 0}, {'A', 0, 20}}), drawn_glyphs(rc.gl));
    EXPECT_EQ(1u, rc.gl.draws().size()) << "one batch";
}

TEST_F(TextRanges, MeasuringFittingAndCountingLines)
{
    fake_font f;
    // Measures up to strlen, so these strings must not hold a NUL. The result is the width of the
    // widest line: "WW\nA" gives max(80, 10) = 80.
    const auto m = [&](const char* s) { return f.measure_range(u(s), u(s) + std::strlen(s)); };
    EXPECT_EQ(80.0f, m("WW\nA"));
    EXPECT_EQ(40.0f, m("A\nW\n"));
    EXPECT_EQ(23.0f, m("A\rA")) << "a CR measures as its glyph";
    EXPECT_EQ(5.0f, m("qq")) << "whole pixels";
    EXPECT_EQ(0.0f, m(""));
    EXPECT_EQ(16.0f, m("\xC3\xA9\xE2")) << "a cut-short form is one replacement";
    EXPECT_EQ(55.0f, f.measure_string("W A"));
    EXPECT_EQ(0.0f, f.measure_string(""));
    fake_font twice(2);
    // At scale 2 the same two glyphs come to 5 whole pixels, and 5 / 2 = 2.5 units. Truncating
    // after the conversion to units would give 2 instead.
    EXPECT_EQ(2.5f, twice.measure_range(u("qq"), u("qq") + 2)) << "truncated in pixels, then to units";

    const std::string hw = "hello world";
    const unsigned char* b = u(hw.c_str());
    const unsigned char* e = b + hw.size();
    // At 48 the r at index 8 is the first character that no longer fits. Breaking at words goes
    // back to index 6, just behind the space, while breaking at characters stays at 8.
    EXPECT_EQ(6, f.fit_forward(b, e, 48, true) - b) << "the w";
    EXPECT_EQ(8, f.fit_forward(b, e, 48, false) - b) << "the r";
    EXPECT_EQ(e, f.fit_forward(b, e, 66, true));
    EXPECT_EQ(6, f.fit_forward(b, e, 32, true) - b) << "an overflowing space is kept in the head";
    // When not even the first character fits the start comes back, so a caller that loops over the
    // text has to advance by itself.
    EXPECT_EQ(0, f.fit_forward(b, e, 5, true) - b);
    EXPECT_EQ(b, f.fit_forward(b, b, 100, true));

    const unsigned char* a = u("ABA");
    // The result is the start of the longest tail that fits: of three characters 10 wide, a width
    // of 20 keeps the last two, from index 1.
    EXPECT_EQ(1, f.fit_reverse(a, a + 3, 20) - a);
    EXPECT_EQ(3, f.fit_reverse(a, a + 3, 0) - a) << "not even the last: end";
    EXPECT_EQ(0, f.fit_reverse(a, a + 3, 30) - a);
    const unsigned char* ea = u("A\xC3\xA9");
    // The two-byte character is 7 wide and just fits. The result is its lead byte at index 1,
    // never the continuation byte at 2.
    EXPECT_EQ(1, f.fit_reverse(ea, ea + 3, 7) - ea) << "whole characters";

    // The two counts differ in what ends a line: get_line_count counts line ends and wraps,
    // count_wrapped_lines only the breaks that the width forces. "A\nB" is therefore 2 and 1.
    struct lines_case {
        const char* text;
        float width;
        int count, wrapped;
    };
    // A trailing LF ends its line without opening another, so "A\n" counts 1, while CR and LF each
    // end one, so "A\r\nB" counts 3. At width 50 each W stands alone, which makes 2 + 3 = 5 lines.
    const lines_case lines[] = {
        {"A\n\nB", 100, 3, 1},  {"\n", 100, 1, 1},        {"A\n", 100, 1, 1},   {"A\nB", 100, 2, 1},
        {"W W W", 100, 2, 2},   {"W W W", 1000, 1, 1},    {"mmmmm", 100, 2, 2}, {"HA", 100, 2, 2},
        {"A\r\nB", 100, 3, 1},  {"W W\nW W W", 50, 5, 5},
    };
    for (const lines_case& c : lines) {
        SCOPED_TRACE(c.text);
        const unsigned char* s = u(c.text);
        const unsigned char* end = s + std::strlen(c.text);
        EXPECT_EQ(c.count, f.get_line_count(s, end, c.width));
        EXPECT_EQ(c.wrapped, f.count_wrapped_lines(s, end, c.width));
    }
    // An empty range still counts as one line, but a null start or end gives 0. Unlike in
    // draw_range, a null end does not mean "up to the NUL" here.
    EXPECT_EQ(1, f.count_wrapped_lines(a, a, 100));
    EXPECT_EQ(1, f.get_line_count(a, a, 100));
    EXPECT_EQ(0, f.count_wrapped_lines(nullptr, a, 100));
    EXPECT_EQ(0, f.get_line_count(a, nullptr, 100));
}

TEST_F(TextRanges, RealFaceDrawsItsGlyphsAtTheirOffsets)
{
    OGL_font f(2);
    f.clear(fake_font_face, 10.5f, 1);
    const std::string text = "Will init plugins.";
    const auto* b = u(text.c_str());
    const float w = f.measure_string(text);
    EXPECT_GT(w, 50);
    EXPECT_LT(w, 150);
    // The measured width, given back as the limit, must hold the whole text, which ties measuring
    // and fitting to the same advances.
    EXPECT_EQ(f.fit_forward(b, b + text.size(), w, false), b + text.size());
    rc.gl.clear();
    // A wrap of 500 is wide enough for one line, yet it still counts as wrapping, so the result
    // lies one line height below 20.
    EXPECT_EQ(20 - f.get_line_height(), f.draw_range(74, 10, 20, b, b + text.size(), 0, 500, just_left, 1));
    ASSERT_EQ(1u, rc.gl.draws().size());
    const std::vector<gl_vertex> v = emitted(rc.gl.draws()[0]);
    ASSERT_EQ(4 * text.size(), v.size()) << "a quad a character, the spaces' empty ones too";
    const OGL_char_info& big_w = f.chars.at('W');
    // The first quad belongs to the W. Pen and baseline are whole already, so its first corner is
    // the start point plus the glyph's own offsets.
    EXPECT_EQ(10 + big_w.off_x, v[0].position[0]);
    EXPECT_EQ(20 + big_w.off_y, v[0].position[1]);
    EXPECT_EQ(f.tex->gl_name.load(), rc.gl.draws()[0].textures_2d[0]);
}
