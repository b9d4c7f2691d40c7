// Frames and window backgrounds on the recording GL table: every quad a
// frame emits, where it lies and which texels of its sheet it takes, read
// back per draw from the sheet's binding, and the captions read back from
// the fonts' quads.
#include "../draw/draw_fixture.h"

#include "display_fixture.h"
#include "drawn_text.h"
#include "sheet_fixture.h"
#include "toolkit_state.h"

#include "BTN_frames.h"
#include "OGL_font_table.h"
#include "OGL_text.h"
#include "mnw.h"

#include <cmath>
#include <sstream>

using namespace halden_test;

namespace {

typedef std::vector<sheet_quad> quads_t;

std::string show(const sheet_quad& q)
{
    std::ostringstream o;
    o << "x " << q.left << "-" << q.right << " y " << q.bottom << "-" << q.top << " s " << q.s1 << "-" << q.s2
      << " t " << q.t1 << "-" << q.t2;
    return o.str();
}

// Compares in drawing order, eight numbers a quad, with a tolerance that lets expected values be
// written to three decimals. A wrong count leaves this helper but not the calling test, so a
// caller that indexes the quads needs its own size check.
void expect_quads(const quads_t& want, const quads_t& got)
{
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const sheet_quad &w = want[i], &g = got[i];
        const float a[] = {w.left, w.bottom, w.right, w.top, w.s1, w.t1, w.s2, w.t2};
        const float b[] = {g.left, g.bottom, g.right, g.top, g.s1, g.t1, g.s2, g.t2};
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(a[k], b[k], 2e-3) << "quad " << i << ": " << show(g);
    }
}

// Keeps a copy of the input state, the current window and the panel size, which the tests
// overwrite freely, and restores them afterwards.
class Frames : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        sheets = std::make_unique<sheets_guard>();
        saved_mnw = mnw;
        saved_cur = wins.cur_id;
        saved_panel = {wins.panel_w, wins.panel_h};
        // The window id decides whether a background draws close boxes, so a leftover id could add
        // quads to a test that counts them.
        wins.cur_id = 0;
        reset_toolkit();
        rc.gl.clear();
    }
    void TearDown() override
    {
        reset_toolkit();
        mnw = saved_mnw;
        wins.cur_id = saved_cur;
        wins.panel_w = saved_panel[0];
        wins.panel_h = saved_panel[1];
        sheets.reset();
        DrawTest::TearDown();
    }
    quads_t interface_quads() const { return sheet_quads(rc.gl, sheets->interface_name, 512, 512); }
    // Keeps the quads grouped by draw call, where interface_quads() runs them together. Tests that
    // count batches or rows need the grouping.
    std::vector<quads_t> interface_draws() const { return sheet_draws(rc.gl, sheets->interface_name, 512, 512); }
    // The one line of text drawn: the caption, centred on x, its baseline at y.
    void expect_caption(const std::string& text, float x, float y) const
    {
        // The text is read from the standard font's own quads, so the sheet quads of the frame
        // around it do not disturb the count.
        const std::vector<drawn_line> lines = drawn_text(rc.gl, *font_from_enum(font_std), 0, 0);
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(text, lines[0].text);
        EXPECT_NEAR(x - OGL_measure_string(text) / 2, lines[0].x, 1.0f) << "within the pen's snap";
        EXPECT_EQ(y, lines[0].y);
    }

    std::unique_ptr<sheets_guard> sheets;
    struct mnw saved_mnw;
    int saved_cur = 0;
    std::array<float, 2> saved_panel{};
};

} // namespace

// ---------------------------------------------------------------------------
// bars

TEST_F(Frames, BarStyleOneTilesItsMiddleAndShortensTheLastTile)
{
    // The bar spans 512 - 100 to 512 + 100. Two caps of 10 leave 180 for the middle: two tiles of
    // 80 and a last one of 20, which takes 17.778 texels, that is 20 * 80 / 90.
    BTN_frame1(1, 512, 384, 200, 69, 1);
    ASSERT_EQ(1u, interface_draws().size()) << "one batch";
    expect_quads({{412, 368, 422, 394, 1, 487, 11, 513},
                  {422, 368, 502, 394, 11, 487, 91, 513},
                  {502, 368, 582, 394, 11, 487, 91, 513},
                  {582, 368, 602, 394, 11, 487, 28.778f, 513},
                  {602, 368, 612, 394, 91, 487, 101, 513}},
                 interface_quads());
    const gl_draw& d = rc.gl.draws().back();
    EXPECT_TRUE(d.blend);
    EXPECT_FALSE(d.depth_test);
}

// Half the width is rounded up to a whole number and laid off on both sides: 201 gives 101 and so
// 202 in all. A centre on a half rounds away from zero, 512.5 to 513 and -10.5 to -11.
TEST_F(Frames, BarWidthIsEvenAndItsCentreWhole)
{
    struct row {
        const char* name;
        float x, width, left, right;
    };
    const row rows[] = {
        {"width 201 spans 202", 512, 201, 411, 613},
        {"width 199 spans 200", 512, 199, 412, 612},
        {"centre 512.5 drawn at 513", 512.5f, 200, 413, 613},
        {"centre -10.5 drawn at -11", -10.5f, 200, -111, 89},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rc.gl.clear();
        BTN_frame1(1, r.x, 384, r.width, 69, 1);
        const quads_t q = interface_quads();
        ASSERT_FALSE(q.empty());
        EXPECT_FLOAT_EQ(r.left, q.front().left);
        EXPECT_FLOAT_EQ(r.right, q.back().right);
    }
}

// Style 7 has tiles of 45, so a width of 110 less two caps of 10 is exactly two tiles. The
// shortened last tile is still emitted, with no width and no texels, and the quad count includes
// it.
TEST_F(Frames, BarEndsOnAnExactTileWithAZeroLengthTile)
{
    BTN_frame1(7, 512, 384, 110, 69, 1);
    expect_quads({{457, 372, 467, 396, 240, 242, 250, 266},
                  {467, 372, 512, 396, 250, 242, 295, 266},
                  {512, 372, 557, 396, 250, 242, 295, 266},
                  {557, 372, 557, 396, 250, 242, 250, 266},
                  {557, 372, 567, 396, 295, 242, 305, 266}},
                 interface_quads());
}

// At width 10 both caps of 10 cover the same 507 to 517. The middle then runs backwards from 517
// to 507 with no texels, and it is still part of the batch.
TEST_F(Frames, NarrowBarOverlapsItsCapsAndANegativeOneDrawsNothing)
{
    BTN_frame1(1, 512, 384, 10, 69, 1);
    expect_quads({{507, 368, 517, 394, 1, 487, 11, 513},
                  {517, 368, 507, 394, 11, 487, 11, 513},
                  {507, 368, 517, 394, 91, 487, 101, 513}},
                 interface_quads());
    rc.gl.clear();
    // A width this far below zero leaves no draw at all, not even the caps.
    BTN_frame1(1, 512, 384, -300, 69, 1);
    EXPECT_TRUE(rc.gl.draws().empty());
}

TEST_F(Frames, LargeButtonsComeFromTheElementsSheetInTheirColour)
{
    // The colour argument indexes this table. A value set here and found again in the vertices
    // shows that the table is read when the bar is drawn.
    colr.rgb[56][0] = 0.25f;
    BTN_frame1(12, 100, 50, 64, 56, 0.5f);
    const quads_t q = sheet_quads(rc.gl, sheets->elements_name, 1024, 128);
    ASSERT_EQ(5u, q.size());
    // The left cap is 16 wide from 100 - 32 and 31 high about 50, matching its 16 by 31 texels one
    // to one. The half units come from the odd height.
    expect_quads({{68, 34.5f, 84, 65.5f, 975, 96, 991, 127}}, {q.front()});
    const gl_draw& d = rc.gl.draws().back();
    EXPECT_FLOAT_EQ(0.25f, d.vertices[0].color[0]);
    EXPECT_FLOAT_EQ(0.5f, d.vertices[0].color[3]);
}

// The track reaches 4 beyond its length at both ends, 330 to 438. Two caps of 10 leave 88: four
// tiles of 20 and one of 8, which takes 8 * 20 / 30 = 5.333 texels.
TEST_F(Frames, SliderTrackShortensItsLastTileProportionally)
{
    BTN_frame0(0, 512, 384, 100);
    expect_quads({{502, 330, 522, 340, 102, 248, 122, 258},
                  {502, 340, 522, 360, 102, 258, 122, 278},
                  {502, 360, 522, 380, 102, 258, 122, 278},
                  {502, 380, 522, 400, 102, 258, 122, 278},
                  {502, 400, 522, 420, 102, 258, 122, 278},
                  {502, 420, 522, 428, 102, 258, 122, 263.333f},
                  {502, 428, 522, 438, 102, 278, 122, 288}},
                 interface_quads());
}

// These bars have three quads however long they are, because the middle is stretched instead of
// tiled. Across, 192 units share 25 texels; upright, 90 units share 6. The ends reach 4 and 5
// units past the given range.
TEST_F(Frames, ScrollBarPiecesStretchTheirMiddle)
{
    BTN_frame_x(0, 100, 300, 200, 69);
    expect_quads({{96, 190, 104, 210, 135, 235, 143, 255},
                  {104, 190, 296, 210, 143, 235, 168, 255},
                  {296, 190, 304, 210, 168, 235, 176, 255}},
                 interface_quads());
    rc.gl.clear();
    BTN_frame_y(3, 50, 100, 200, 69);
    expect_quads({{41, 95, 59, 105, 83, 239, 101, 249},
                  {41, 105, 59, 195, 83, 249, 101, 255},
                  {41, 195, 59, 205, 83, 255, 101, 265}},
                 interface_quads());
}

// ---------------------------------------------------------------------------
// panels

TEST_F(Frames, PanelRowsAndColumnsWithTheCaptionCentred)
{
    // The frame overhangs its rectangle by 9 at the sides, 14 below and 4 above, so it covers 91
    // to 409 by 86 to 304.
    BTN_frame2(16, 100, 100, 300, 200, "Panel", 1);
    const std::vector<quads_t> rows = interface_draws();
    ASSERT_EQ(6u, rows.size()) << "one batch a row";
    // the columns, as the bottom row shows them
    quads_t want;
    want.push_back({91, 86, 126, 116, 203, 358, 238, 388});
    // Corners of 35 leave 248 across: eight columns of 30 and one of 8. The float literal matters,
    // since an int computed from i would be a narrowing error inside the braces.
    for (int i = 0; i < 8; ++i) want.push_back({126.0f + 30 * i, 86, 156.0f + 30 * i, 116, 238, 358, 268, 388});
    want.push_back({366, 86, 374, 116, 238, 358, 246, 388});
    want.push_back({374, 86, 409, 116, 268, 358, 303, 388});
    expect_quads(want, rows[0]);
    struct span {
        float bottom, top, t1, t2;
    };
    // Rows of 30 at the bottom and top leave 158: three of 40 and one of 38. The short row takes
    // 38 texels, so the picture is cut off rather than squeezed.
    const span spans[] = {{86, 116, 358, 388},  {116, 156, 388, 428}, {156, 196, 388, 428},
                          {196, 236, 388, 428}, {236, 274, 388, 426}, {274, 304, 428, 458}};
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(11u, rows[r].size());
        for (const sheet_quad& q : rows[r]) {
            EXPECT_FLOAT_EQ(spans[r].bottom, q.bottom);
            EXPECT_FLOAT_EQ(spans[r].top, q.top);
            EXPECT_NEAR(spans[r].t1, q.t1, 1e-3);
            EXPECT_NEAR(spans[r].t2, q.t2, 1e-3);
        }
    }
    expect_caption("Panel", 250, 284);
}

TEST_F(Frames, ListBoxEndsItsMiddleRowsWithAZeroHeightRow)
{
    BTN_frame2(19, 100, 100, 300, 200, "", 1);
    const std::vector<quads_t> rows = interface_draws();
    // The index size() - 2 below is unsigned and would wrap round on a shorter result.
    ASSERT_GE(rows.size(), 3u);
    // The full rows end exactly where the top row begins, at 281.6, so the remainder row has no
    // height. It is drawn all the same and counts among the nine.
    const sheet_quad& zero = rows[rows.size() - 2].front();
    const sheet_quad& top = rows.back().front();
    EXPECT_NEAR(281.6f, zero.bottom, 1e-3);
    EXPECT_NEAR(281.6f, zero.top, 1e-3);
    EXPECT_NEAR(zero.t1, zero.t2, 1e-3) << "no texels";
    EXPECT_NEAR(281.6f, top.bottom, 1e-3);
    EXPECT_NEAR(302, top.top, 1e-3);
    EXPECT_EQ(9u, rows.size()) << "bottom, seven middle rows, top";
}

TEST_F(Frames, PanelAlphaSnapsAboveNinetyNineHundredths)
{
    // The float 0.99f is slightly larger than the decimal 0.99, which puts it on the side that
    // snaps to 1. At 0.5 the alpha passes through unchanged.
    for (float alpha : {0.99f, 0.5f}) {
        SCOPED_TRACE(alpha);
        rc.gl.clear();
        BTN_frame2(16, 100, 100, 300, 200, "", alpha);
        EXPECT_FLOAT_EQ(alpha > 0.9f ? 1.0f : 0.5f, rc.gl.draws().front().vertices[0].color[3]);
    }
}

// Windows 993 and 998 get both boxes, while 994 and id 0 get none. The panel size is set because
// the boxes are placed from it.
TEST_F(Frames, WindowBackgroundDrawsCloseBoxesWhereTheWindowCanClose)
{
    wins.panel_w = 420;
    wins.panel_h = 260;
    for (int id : {993, 998, 0, 994}) {
        SCOPED_TRACE(id);
        wins.cur_id = id;
        rc.gl.clear();
        BTN_frame2(14, 0, 0, 420, 260, "", 1);
        // A close box is recognised by its texels, 120 to 138 by 178 to 196, and not by its place,
        // since the background's own quads come from the same sheet.
        int boxes = 0;
        for (const sheet_quad& q : interface_quads())
            if (q.s1 == 120 && q.t1 == 178 && q.s2 == 138 && q.t2 == 196) ++boxes;
        EXPECT_EQ(id == 993 || id == 998 ? 2 : 0, boxes);
    }
}

TEST_F(Frames, FillwinDrawsTheWindowAndItsInnerBar)
{
    // This window has no close boxes, so the draws on the sheet are the background's rows and the
    // bar alone.
    wins.cur_id = 994;
    wins.panel_w = 420;
    wins.panel_h = 260;
    mnw.win_title = "BE ADVISED";
    BTN_fillwin(1, 2);
    const std::vector<quads_t> draws = interface_draws();
    // Guards draws[7] below, the top row of the background.
    ASSERT_EQ(9u, draws.size()) << "eight rows of the background, then the bar";
    EXPECT_FLOAT_EQ(-9, draws.front().front().left);
    EXPECT_FLOAT_EQ(-14, draws.front().front().bottom);
    EXPECT_FLOAT_EQ(429, draws[7].back().right);
    EXPECT_FLOAT_EQ(264, draws[7].back().top);
    // The bar runs the panel's full width from 0 to 420 without the overhang of the background,
    // and its first cap is 20 wide.
    expect_quads({{0, 194, 20, 220, 102, 487, 122, 513}}, {draws.back().front()});
    EXPECT_FLOAT_EQ(420, draws.back().back().right);
    expect_caption("BE ADVISED", 210, 247);
}

// ---------------------------------------------------------------------------
// heading dial

TEST_F(Frames, HeadingDialFollowsTheHeldButton)
{
    struct row {
        float px, py, heading;
    };
    // Measured from the centre 100,200, the first point is 10 right and 30 up, a heading of
    // atan(10 / 30) = 18.43 degrees clockwise from up; straight down is 180. The last, 31 to the
    // right, leaves 45 as it was. The first is 31.6 away and still counts, so the reach is a
    // square and not a circle.
    for (const row& r : {row{110, 230, 18.43f}, row{100, 170, 180}, row{131, 200, 45}}) {
        SCOPED_TRACE(r.px);
        float heading = 45;
        mnw.mouse_held[0] = 1;
        mnw.mouse_x = r.px;
        mnw.mouse_y = r.py;
        plot_dir(100, 200, &heading, 0, "L", "R");
        EXPECT_NEAR(r.heading, heading, 0.01f);
    }
    mnw.mouse_held[0] = 0;
    float heading = 45;
    // The first row's point again, so the released button is the one difference.
    mnw.mouse_x = 110;
    mnw.mouse_y = 230;
    plot_dir(100, 200, &heading, 0, "L", "R");
    EXPECT_EQ(45, heading) << "nothing without the button";
}

// ---------------------------------------------------------------------------
// programming errors

TEST(FramesDeathTest, BadCallsRaiseTheAssertion)
{
    struct row {
        const char* text;
        std::function<void()> call;
    };
    // The style numbers belong to one function each: 14 is refused by BTN_frame1 yet is a window
    // background for BTN_frame2. The whole-number checks cover both centre coordinates in
    // BTN_frame0, but just the one across the bar in BTN_frame_x and BTN_frame_y.
    const row rows[] = {
        {"Bad BTN_frame1 call!", [] { BTN_frame1(14, 0, 0, 10, 69, 1); }},
        {"Bad BTN_frame2 call!", [] { BTN_frame2(13, 0, 0, 10, 10, "the caption", 1); }},
        {"Bad BTN_frame0 call!", [] { BTN_frame0(1, 0, 0, 10); }},
        {"BTN_frame0 non-int x_center!", [] { BTN_frame0(0, 0.5f, 0, 10); }},
        {"BTN_frame0 non-int y_center!", [] { BTN_frame0(0, 0, 0.5f, 10); }},
        {"Bad BTN_frame_x call!", [] { BTN_frame_x(2, 0, 10, 0, 69); }},
        {"BTN_frame_x non-int y_center!", [] { BTN_frame_x(0, 0, 10, 0.5f, 69); }},
        {"Bad BTN_frame_y call!", [] { BTN_frame_y(1, 0, 0, 10, 69); }},
        {"BTN_frame_y non-int x_center!", [] { BTN_frame_y(2, 0.5f, 0, 10, 69); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        // The assertion ends the process, so every call runs in a child. Exit status 1, the
        // message in the output and the missing "went on" together show that it stopped inside the
        // call.
        const child_result c = run_in_child([&] {
            r.call();
            std::printf("went on\n");
        });
        EXPECT_EQ(1, c.status) << c.out;
        EXPECT_NE(std::string::npos, c.out.find(r.text)) << c.out;
        EXPECT_EQ(std::string::npos, c.out.find("went on")) << c.out;
    }
    // A bad panel call also prints its caption, which tells a maintainer which panel was at fault.
    const child_result c = run_in_child([] { BTN_frame2(13, 0, 0, 10, 10, "the caption", 1); });
    EXPECT_NE(std::string::npos, c.out.find("the caption")) << c.out;
}
