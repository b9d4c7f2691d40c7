// The page control over a recording controller: the dots row and the
// track-and-thumb form by the page count, the lit dot, the thumb's place,
// and limits that give no page.
#include "theme_fixture.h"

#include <cmath>

#include "drawn_quads.h"
#include "gui_page_control.h"
#include "recording_controller.h"

using namespace halden_test;
using namespace widgets_test;

namespace {

// Dots 10 x 10 (art 10 x 20, unlit below lit), track and thumb 30 x 10.
class PageControl : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        halden_test::run_command("convert -size 10x10 xc:'#ff0000' -size 10x10 xc:'#404040' -append PNG32:'" +
                                 interface_dir() + "dot.png'");
        picture("track.png", 30, 10, "#00ff00");
        picture("thumb.png", 30, 10, "#0000ff");
    }
    // Draws a control over {0, 0, width, 10} with pages 0..last at value v.
    std::vector<drawn_run> draw(int width, float last, float v)
    {
        rc_pages.limits[1] = {0.0f, last};
        rc_pages.values[1] = v;
        gui_page_control pc(1, &rc_pages, nullptr, "dot.png", "track.png", "thumb.png");
        const int b[4] = {0, 0, width, 10};
        pc.set_bounds(b);
        pc.draw(&ctx, b, b);
        std::vector<drawn_run> out = drawn_runs(drawn());
        rc.gl.clear();
        ctx.start_using_ctx();
        return out;
    }
    recording_controller rc_pages;
};

} // namespace

TEST_F(PageControl, FewPagesShowACentredRowOfDotsWithTheCurrentOneLit)
{
    const std::vector<drawn_run> dots = draw(200, 4, 2);
    ASSERT_EQ(5u, dots.size());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(55 + 20 * i, dots[size_t(i)].at[0]) << "row 90 wide from L + 55, a dot's width apart";
        EXPECT_EQ(10, dots[size_t(i)].at[2] - dots[size_t(i)].at[0]);
        EXPECT_EQ(i == 2, dots[size_t(i)].uv[1] > 0) << "only the third dot from the lit row";
    }
    for (const drawn_run& d : draw(200, 4, 2.5f)) EXPECT_EQ(0, d.uv[1]) << "a fractional value lights none";
}

TEST_F(PageControl, EightOrMorePagesSlideAThumbOneSegmentWide)
{
    struct row {
        const char* name;
        int width;
        float value;
        float x0, x1;
    };
    const row rows[] = {
        {"seg 12, page 3", 100, 3, 36, 48},
        {"the last page takes the remainder", 100, 7, 84, 100},
        {"5 wide: seg 1", 5, 3, 3, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<drawn_run> p = draw(r.width, 7, r.value);
        ASSERT_EQ(2u, p.size());
        // stretched art keeps its caps whole, so a box narrower than the art
        // is drawn wider around its centre: compare centres
        const auto centre = [](const drawn_run& d) { return (d.at[0] + d.at[2]) / 2; };
        EXPECT_EQ(float(r.width) / 2, centre(p[0])) << "the track over the bounds";
        EXPECT_EQ((r.x0 + r.x1) / 2, centre(p[1])) << "the thumb from " << r.x0 << " to " << r.x1;
    }
}

TEST_F(PageControl, MeasuresByTheFormAndNeverBelowZero)
{
    struct row {
        const char* name;
        float lo, hi;
        int w, h;
    };
    const row rows[] = {
        {"5 dots", 0, 4, 90, 10},
        {"one dot", 3, 3, 10, 10},
        {"8 pages: the track", 0, 7, 30, 10},
        {"no page", 0, -1, 0, 10},
        {"limits far apart the wrong way", 0, -5, 0, 10},
        // a page count past the int range is held to it, never wrapped
        {"pages past the int range", 0, 1e20f, 30, 10},
        {"infinitely many pages", 0, INFINITY, 30, 10},
        {"past the range the wrong way", 0, -1e20f, 0, 10},
        {"limits that are no number", std::nanf(""), 5, 0, 10},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rc_pages.limits[1] = {r.lo, r.hi};
        gui_page_control pc(1, &rc_pages, nullptr, "dot.png", "track.png", "thumb.png");
        int w = -1, h = -1;
        pc.minimum_width(w);
        pc.minimum_height(0, h);
        EXPECT_EQ(r.w, w);
        EXPECT_EQ(r.h, h);
    }
    EXPECT_TRUE(draw(100, -1, 0).empty()) << "no page draws nothing";
    for (float v : {1e20f, -1e20f, INFINITY, std::nanf("")}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(2u, draw(100, 1e20f, v).size()) << "the track and a thumb, wherever the value puts it";
        EXPECT_EQ(2u, draw(100, 7, v).size());
    }
}
