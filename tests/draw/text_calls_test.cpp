// The font table, the text styles and the interface's text calls with the
// real embedded faces, drawn on the recording GL table and read back as
// text; a font file missing on disk in a child.
#include "display_fixture.h"
#include "draw_fixture.h"
#include "drawn_text.h"
#include "test_support.h"

#include "OGL_draw_context.h"
#include "OGL_draw_reset.h"
#include "OGL_font.h"
#include "OGL_font_table.h"
#include "OGL_text.h"
#include "TEX_obj.h"
#include "wins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace halden_test;

namespace {

class TextCalls : public DrawTest {
protected:
    // The font is dereferenced unchecked, so the type must have a row in the table. Glyphs are
    // matched against this one font, so a test has to name the font it expects.
    std::vector<drawn_line> text(gui_font_type type) const
    {
        return drawn_text(rc.gl, *font_from_enum(type), wins.panel_x, wins.panel_y);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// the font table

TEST(FontTable, EachRowIsMadeOnceWithItsFaceAndTheFallback)
{
    OGL_font* f = font_from_enum(0);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(f, font_from_enum(0));
    ASSERT_EQ(2u, f->faces.size()) << "the named face, then the Japanese fallback";
    EXPECT_STREQ("DejaVu Sans", f->faces[0]->face->family_name);
    EXPECT_STRNE("DejaVu Sans", f->faces[1]->face->family_name);
    EXPECT_EQ(10.5f, f->size);
    EXPECT_EQ(0, f->chars.at('A').error) << "printable ASCII rendered ahead";
    // require_char comes first because it makes the glyph on demand, and the at() on the next line
    // would throw if it had not been made.
    EXPECT_NE(0.0f, f->require_char(0x65E5)) << "Japanese from the fallback";
    EXPECT_EQ(f->faces[1]->face, f->chars.at(0x65E5).face);
    EXPECT_STREQ("DejaVu Sans", font_from_enum(1)->faces[0]->face->family_name);
    EXPECT_STREQ("Bold", font_from_enum(1)->faces[0]->face->style_name);
    // Numbers outside the table give null and do not stop the program, unlike a row whose file
    // cannot be opened.
    EXPECT_EQ(nullptr, font_from_enum(42));
    EXPECT_EQ(nullptr, font_from_enum(-1));
}

TEST(FontTable, TheInterfaceScaleIsReadOnceWhenARowIsMade)
{
    // a row no other test asks for, from the staged fonts
    const child_result r = run_in_child([] {
        // Font files are found relative to the working folder. If the change fails, nothing is
        // printed and the search for the scales below fails the test.
        if (chdir(HALDEN_BINARY_DIR) != 0) return;
        wins.interface_scale = 2;
        const float first = font_from_enum(34)->scale;
        // The row already exists by now, so the second request has to return it still at scale 2.
        wins.interface_scale = 1;
        std::printf("scale %g then %g\n", double(first), double(font_from_enum(34)->scale));
    });
    EXPECT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("scale 2 then 2")) << r.out;
}

// A reset forgets the rows: the next run (or test) makes them again under
// its own interface scale, not the one another test left behind.
TEST(FontTable, AResetMakesTheRowsAgainUnderTheScaleOfTheMoment)
{
    const float saved = wins.interface_scale;
    // Another test may have made this row already, and it would keep that scale without this
    // reset.
    OGL_font_table_reset();
    wins.interface_scale = 2;
    EXPECT_EQ(2.0f, font_from_enum(font_std)->scale);
    // The general reset has to drop the font rows too, or the next request would still report 2.
    OGL_reset_draw_state();
    wins.interface_scale = 1;
    EXPECT_EQ(1.0f, font_from_enum(font_std)->scale);
    EXPECT_EQ(nullptr, g_draw_context.vbo_range);
    // The row just made has scale 1; dropping it lets later tests make it again under the restored
    // scale.
    OGL_font_table_reset();
    wins.interface_scale = saved;
}

TEST(FontTable, AMissingFontFileStopsTheProgramOnFirstRequest)
{
    // the staged fonts with one hidden, as the working folder
    temp_dir dir;
    const std::filesystem::path staged = std::filesystem::path(HALDEN_BINARY_DIR) / "Resources/fonts";
    std::filesystem::create_directories(dir / "Resources/fonts");
    for (const auto& e : std::filesystem::directory_iterator(staged))
        if (e.path().filename() != "Candal.ttf")
            std::filesystem::create_symlink(e.path(), std::filesystem::path(dir / "Resources/fonts") / e.path().filename());
    // The failed load ends the process with status 1, so it has to happen in a child.
    const child_result r = run_in_child([&] {
        if (chdir(dir.path().c_str()) != 0) return;
        // Row 2 loading from the same folder shows that the folder is usable and the hidden file
        // alone causes the stop.
        std::printf("row 2 %s\n", font_from_enum(2) && font_from_enum(2)->faces[0]->face ? "loaded" : "failed");
        font_from_enum(30);
        std::printf("went on\n");
    });
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("row 2 loaded")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Error: unable to make font from file")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Resources/fonts/Candal.ttf")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("went on")) << r.out;
}

TEST(FontStyles, StylesAndTheirRecords)
{
    gui_font_style_info s;
    font_style_from_enum(34, &s);
    EXPECT_EQ(14, s.main_type);
    EXPECT_EQ(69, s.main_col);
    EXPECT_EQ(87, s.main_col2);
    EXPECT_EQ(1.0f, s.main_alpha);
    EXPECT_EQ(15, s.under_type);
    EXPECT_EQ(87, s.under_col);
    EXPECT_EQ(87, s.under_col2);
    EXPECT_EQ(0.0f, s.under_alpha);
    // Filling a record does not look up the font; get_main_font does that on first use.
    EXPECT_EQ(nullptr, s.main_font);

    font_style_from_enum(36, &s);
    EXPECT_EQ(4, s.main_type);
    EXPECT_EQ(93, s.main_col2);
    EXPECT_EQ(-1, s.under_type);
    // A number without a style still fills the record, with type -1 for no face and 69 as the
    // colour, so old contents of s do not linger.
    for (int other : {37, -1}) {
        font_style_from_enum(other, &s);
        EXPECT_EQ(-1, s.main_type) << other;
        EXPECT_EQ(69, s.main_col2) << other;
    }

    // With one colour given, the second takes the same value, and the underlay stays off through
    // type -1.
    const gui_font_style_info one(0, 52);
    EXPECT_EQ(0, one.main_type);
    EXPECT_EQ(52, one.main_col);
    EXPECT_EQ(52, one.main_col2);
    EXPECT_EQ(1.0f, one.main_alpha);
    EXPECT_EQ(-1, one.under_type);
    EXPECT_EQ(0.0f, one.under_alpha);
    const gui_font_style_info two(1, 52, 53);
    EXPECT_EQ(53, two.main_col2);
    const gui_font_style_info all(1, 52, 53, 0.5f, 0, 12, 13, 0.25f, 1, -1);
    EXPECT_EQ(0.5f, all.main_alpha);
    EXPECT_EQ(13, all.under_col2);
    EXPECT_EQ(-1.0f, all.under_dy);
    EXPECT_EQ(nullptr, all.under_font);

    gui_font_style_info plain(0, 52);
    EXPECT_EQ(font_from_enum(0), plain.get_main_font());
    // The getter stores what it found in the record. An underlay type of -1 has no font, so its
    // getter returns null however often it is called.
    EXPECT_EQ(font_from_enum(0), plain.main_font);
    EXPECT_EQ(nullptr, plain.get_underlay_font());
    EXPECT_EQ(nullptr, plain.get_underlay_font());
    EXPECT_EQ(nullptr, plain.under_font);
}

// ---------------------------------------------------------------------------
// the text calls

TEST_F(TextCalls, CharsetsChooseTheFontAndThePitch)
{
    struct charset_case {
        charset_t cs;
        gui_font_type font;
        float pitch;   // 0: the glyphs' own
    };
    // Charsets 2, 3 and 4 use the bold face at a fixed pitch of 6, 8 and 10, and 1 uses it with
    // its own widths. Unknown numbers such as 7 and -1 fall back to font 0.
    const charset_case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 1, 6}, {3, 1, 8}, {4, 1, 10}, {7, 0, 0}, {-1, 0, 0}};
    for (const charset_case& c : cases) {
        SCOPED_TRACE(c.cs);
        rc.gl.clear();
        // The width 9999 keeps the text on one line, so the y that comes back is that line's own,
        // rounded from 40.4 to 40.
        EXPECT_EQ(40.0f, OGL_string(52, 10, 40.4f, "1234", 9999, c.cs, just_left, 1));
        const std::vector<drawn_line> lines = text(c.font);
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ((drawn_line{"1234", 10, 40, {}}), lines[0]);
        EXPECT_EQ(font_from_enum(c.font)->tex->gl_name.load(), rc.gl.draws()[0].textures_2d[0]);
        float own = 10;
        for (size_t i = 0; i < 4; ++i) {
            // At pitch 6 the pens stand at 10, 16, 22 and 28. Otherwise each adds the glyph's
            // width divided by the font's scale, as the widths are held in scaled pixels.
            EXPECT_EQ(c.pitch ? 10 + c.pitch * float(i) : own, lines[0].pens[i]) << i;
            own += font_from_enum(c.font)->require_char('1' + unsigned(i)) / font_from_enum(c.font)->scale;
        }
    }
    rc.gl.clear();
    // An empty string returns before the rounding, so y comes back as 40.4.
    EXPECT_EQ(40.4f, OGL_string(52, 10, 40.4f, "", 9999, 0, just_left, 1));
    EXPECT_TRUE(rc.gl.draws().empty());
}

TEST_F(TextCalls, WrappedStringsReturnTheYBelowThem)
{
    OGL_font* f = font_from_enum(0);
    const float lh = f->get_line_height();
    const float w = OGL_measure_string("Will init");
    // One unit over the first two words leaves no room for the third. The second line starts at
    // 100 less a line height, rounded down, and the result is one more line height below that, not
    // rounded again.
    EXPECT_EQ(std::floor(100 - lh) - lh, OGL_string(52, 0, 100, "Will init plugins", w + 1, 0, just_left, 1));
    EXPECT_EQ((std::vector<drawn_line>{{"Will init", 0, 100, {}}, {"plugins", 0, std::floor(100 - lh), {}}}),
              text(0));
}

TEST_F(TextCalls, CellNumbersPutEveryFigureInItsTenUnitCell)
{
    // The first cell starts at 100 even though just_right is passed, and y 50.5 rounds to 51.
    // Figures follow every 10 units; the comma sits 5 past the cell at 110, the point 5 past the
    // one at 140, and the minus 9 before the first. Signs are drawn ahead of the figures.
    OGL_number(52, 100.4f, 50.5f, -1234.5f, 7, 2, charset_bold_10, str_format_type(0), just_right);
    std::vector<drawn_line> want = {{"-", 91, 51, {}}, {".", 145, 51, {}}, {",", 115, 51, {}}};
    const char* digits = "0123450";
    for (int i = 0; i < 7; ++i) want.push_back({std::string(1, digits[i]), 100 + 10 * float(i), 51, {}});
    EXPECT_EQ(want, text(1)) << "01,234.50";

    rc.gl.clear();
    // The value rounds to zero at two decimals, so the sign is dropped. Four figures with two
    // decimals put the point after the second cell, at 10 + 5 = 15.
    OGL_number(52, 0, 0, -0.0005f, 4, 2, charset_bold_10, str_format_type(0), just_left);
    want = {{".", 15, 0, {}}};
    for (int i = 0; i < 4; ++i) want.push_back({"0", 10 * float(i), 0, {}});
    EXPECT_EQ(want, text(1)) << "no minus, all zeros";

    rc.gl.clear();
    // The nearest float is 12345678848, so a last figure of 0 does not come from float rounding,
    // which would give 8.
    OGL_number(52, 0, 0, 12345678901.0f, 11, 0, charset_bold_10, str_format_type(0), just_left);
    const std::vector<drawn_line> big = text(1);
    ASSERT_EQ(14u, big.size()) << "three commas and eleven cells";
    EXPECT_EQ("0", big.back().text) << "past the int range a cell shows 0";

    rc.gl.clear();
    // Only pitch 10 was drawn in cells above; at pitch 8 the number is formatted first and drawn
    // as one string.
    OGL_number(52, 0, 0, 3.5f, 4, 1, charset_bold_8, str_format_type(0), just_left);
    const std::vector<drawn_line> text_form = text(1);
    ASSERT_EQ(1u, text_form.size());
    EXPECT_EQ(flt_to_str(3.5f, 4, 1, str_format_type(0)), text_form[0].text);
    EXPECT_EQ(8, text_form[0].pens[1] - text_form[0].pens[0]);
}

TEST_F(TextCalls, CharsGrayStringsAndMeasures)
{
    OGL_char(52, 5, 6, 256 + 'A');
    EXPECT_EQ((std::vector<drawn_line>{{"A", 5, 6, {}}}), text(1)) << "the low byte in the bold face";
    rc.gl.clear();
    // The low byte of 256 is 0, which draws nothing.
    OGL_char(52, 5, 6, 256);
    EXPECT_TRUE(rc.gl.draws().empty());

    // With no text the plate is just its margins: 2 to each side of x 100, from 1 below y 20 to 9
    // above it.
    OGL_gray_string(52, 100, 20, "");
    ASSERT_EQ(1u, rc.gl.draws().size()) << "the plate alone";
    float l = 1e9f, r = -1e9f, b = 1e9f, t = -1e9f;
    for (const auto& p : xy(rc.gl.draws()[0])) {
        l = std::min(l, p[0]);
        r = std::max(r, p[0]);
        b = std::min(b, p[1]);
        t = std::max(t, p[1]);
    }
    EXPECT_EQ(98, l);
    EXPECT_EQ(102, r);
    EXPECT_EQ(19, b);
    EXPECT_EQ(29, t);
    rc.gl.clear();
    OGL_gray_string(52, 100, 20, "Halden");
    const float half = OGL_measure_string("Halden") / 2;
    // The text is centred on x, and its start is rounded down to a whole pixel.
    EXPECT_EQ((std::vector<drawn_line>{{"Halden", std::floor(100 - half), 20, {}}}), text(0));

    OGL_font* f = OGL_get_font_obj();
    EXPECT_EQ(font_from_enum(0), f);
    const std::string s = "hello world\nhi";
    const auto* sb = reinterpret_cast<const unsigned char*>(s.data());
    EXPECT_EQ(f->measure_string(s), OGL_measure_string(s));
    EXPECT_EQ(f->measure_range(sb, sb + 5), OGL_measure_range(sb, sb + 5));
    // measures are whole pixels, fitting is not: a pixel short of the next glyph
    const float eight = f->measure_range(sb, sb + 8) + 0.99f;
    EXPECT_EQ(sb + 8, OGL_fit_forward(sb, sb + 11, eight)) << "no word break";
    // Fitting backwards returns where the fitting tail begins, here the w of "world"; fitting
    // forwards returns the end of the fitting head, even inside a word.
    EXPECT_EQ(sb + 6, OGL_fit_reverse(sb, sb + 11, f->measure_range(sb + 6, sb + 11) + 0.99f));
}
