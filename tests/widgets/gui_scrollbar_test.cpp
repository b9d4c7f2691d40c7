// The scroll bars over a test provider: where the thumb lies and how long it
// is, what a press in each part writes, thumb drags, the pressed look, the
// cursor, an empty range, and what the full and the simple bar draw.
#include "theme_fixture.h"

#include "drawn_quads.h"
#include "gui_scrollbar.h"

#include <array>
#include <string>
#include <vector>

using namespace halden_test;
using namespace widgets_test;

namespace {

// One axis whose page, value and range the test sets; every set_value is logged.
struct axis_provider : gui_scrollbar_provider {
    // The range is the highest value, not the length of the content, which is page plus range.
    // With these defaults that is 400, so the thumb takes a quarter of the track.
    float page = 100, value = 0, range = 300;
    std::vector<float> writes;
    float get_page(int) override { return page; }
    float get_value(int) override { return value; }
    // Logs the value and also keeps it, so the bar reads its own write back on the next call, as
    // it would from a real provider.
    void set_value(int, float v) override
    {
        writes.push_back(v);
        value = v;
    }
    float get_range(int) override { return range; }
};

// Bar art 10 x 30 (shortest thumb 30, step 10), buttons 20 x 20 (10 long),
// so a vertical bar from 0 to 220 has its track from 10 to 210.
gui_theme test_theme = {"btn_v.png", "btn_h.png", "bar_v.png", "bar_h.png", "thumb_v.png", "thumb_h.png",
                        "corner.png", "", "", "", ""};

class ScrollBar : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        picture("btn_v.png", 20, 20, "#ff0000");
        picture("btn_h.png", 20, 20, "#ff0000");
        picture("bar_v.png", 10, 30, "#00ff00");
        picture("bar_h.png", 30, 10, "#00ff00");
        picture("thumb_v.png", 10, 30, "#0000ff");
        picture("thumb_h.png", 30, 10, "#0000ff");
        // Only 2 tall, so that a third of it comes to 0 in whole numbers; the test of the
        // unstepped thumb uses it.
        picture("short_v.png", 10, 2, "#00ff00");
    }
    // Built on first use, after SetUp has made the pictures it measures. It holds the address of
    // p, so a test may change page, value or range afterwards and the same bar follows.
    gui_scrollbar& vbar()
    {
        if (!bar) {
            bar = std::make_unique<gui_scrollbar>(1, &p, 1, nullptr, &test_theme);
            bar->set_bounds(0, 0, 10, 220);
        }
        return *bar;
    }
    std::array<int, 4> splits()
    {
        // Filled with -1 so that a split left unwritten shows up as a wrong number rather than as
        // leftover memory.
        std::array<int, 4> s{-1, -1, -1, -1};
        vbar().get_splits(s.data());
        return s;
    }

    axis_provider p;
    std::unique_ptr<gui_scrollbar> bar;
};

} // namespace

TEST_F(ScrollBar, ThumbLengthGrowsInThirdsOfTheArtAndSitsByTheValue)
{
    struct row {
        const char* name;
        float page, range, value;
        std::array<int, 4> want;
    };
    // The track is 200 long. Page 100 of 400 gives a thumb of 50, leaving 150 to move in; value
    // 150 of 300 puts it 75 along, from 85 to 135. Page 47 of 200 gives 47, which is 30 plus one
    // whole step of 10, so 40.
    const row rows[] = {
        {"proportional 50 is a whole step", 100, 300, 150, {10, 85, 135, 210}},
        {"value 0 at the low end", 100, 300, 0, {10, 10, 60, 210}},
        {"the range at the high end", 100, 300, 300, {10, 160, 210, 210}},
        {"12 grows to the shortest thumb", 12, 188, 0, {10, 10, 40, 210}},
        {"47 steps down to 40", 47, 153, 0, {10, 10, 50, 210}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        p.page = r.page;
        p.range = r.range;
        p.value = r.value;
        EXPECT_EQ(r.want, splits());
    }
    EXPECT_EQ(10, vbar().thickness);
    EXPECT_EQ(10, vbar().button_len);
    // A third of the 30 tall bar art.
    EXPECT_EQ(10, vbar().thumb_step);
}

TEST_F(ScrollBar, ArtShorterThanThreePointsGivesAnUnsteppedThumb)
{
    gui_theme short_theme = test_theme;
    short_theme.scrollbar_v = "short_v.png";
    gui_scrollbar b(1, &p, 1, nullptr, &short_theme);
    b.set_bounds(0, 0, 10, 220);
    EXPECT_EQ(0, b.thumb_step);
    for (float page : {100.0f, 1.0f}) {
        p.page = page;
        // Page and range always add up to 400, so only the page decides the length: 100 gives 200
        // / 4 = 50, while 1 gives half a point and is raised to the 2 of the art.
        p.range = 400 - page;
        int s[4], thumb[4];
        ASSERT_TRUE(b.get_thumb_bounds_and_splits(thumb, s));
        EXPECT_EQ(page == 100 ? 50 : 2, s[2] - s[1]) << "page " << page;
        // The thumb fills the bar's width from 0 to 10, and along the axis it must agree with the
        // middle two splits.
        EXPECT_EQ((std::array<int, 4>{0, s[1], 10, s[2]}),
                  (std::array<int, 4>{thumb[0], thumb[1], thumb[2], thumb[3]}));
    }
}

TEST_F(ScrollBar, APressStepsOnceByItsPart)
{
    struct row {
        const char* name;
        float value, at;   // y of the press
        int part;
        std::vector<float> writes;
    };
    // A button moves by a tenth of the page, 10, and a trough by the whole 100, both held within 0
    // and the range: 5 - 10 becomes 0, and 280 + 100 becomes 300. At value 280 the thumb covers
    // 150 to 200, so 205 is still trough, below the button that begins at 210.
    const row rows[] = {
        {"low button, a tenth of a page, held at 0", 5, 5, 0, {0}},
        {"low trough, a page", 150, 50, 1, {50}},
        {"thumb, only a drag starts", 150, 100, 2, {}},
        {"high trough 20 below the range, held at the range", 280, 205, 3, {300}},
        {"high button, a tenth of a page", 150, 215, 4, {160}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        p.value = r.value;
        p.writes.clear();
        EXPECT_EQ(gui_ate_it, vbar().click_down(5, r.at, 0, 1));
        EXPECT_EQ(r.part, vbar().click_part);
        EXPECT_EQ(r.writes, p.writes);
        vbar().click_up(500, 500, 0);   // far outside: the pressed look still ends
        EXPECT_EQ(-1, vbar().click_part);
    }
}

TEST_F(ScrollBar, ThumbDragsMoveByTheRangePerAvail)
{
    // thumb 10..60, avail 150: a whole avail moves the value by the range
    vbar().click_down(5, 30, 0, 1);
    // The pointer has moved 75 since the press at 30, and 75 / 150 of the range of 300 is 150. At
    // 180 it has moved the full 150, which gives 300.
    vbar().click_drag(5, 105, 0);
    vbar().click_drag(5, 180, 0);
    vbar().click_drag(5, 400, 0);   // past the end: held at the range
    EXPECT_EQ((std::vector<float>{150, 300, 300}), p.writes);
    vbar().click_cancel(0);
    vbar().click_drag(5, 0, 0);
    EXPECT_EQ(3u, p.writes.size()) << "no drag after the cancel";
}

TEST_F(ScrollBar, AnEmptyRangeDrawsNothingTakesThePressAndShowsTheDefaultCursor)
{
    p.range = 0;
    vbar().draw(&ctx, std::array<int, 4>{0, 0, 10, 220}.data(), nullptr);
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(gui_ate_it, vbar().click_down(5, 100, 0, 1));
    EXPECT_TRUE(p.writes.empty());
    // Hovering is judged by the window's own mouse position, so it has to be set along with the
    // arguments.
    mnw.mouse_x = 5;
    mnw.mouse_y = 100;
    // Starts as something other than the default, so the check below proves that the bar wrote the
    // cursor.
    mouse_cursor_type c = mc_handle;
    EXPECT_EQ(gui_ate_it, vbar().cursor_adjust(5, 100, &c));
    EXPECT_EQ(mc_default, c);

    p.range = 300;   // the thumb at 10..60 takes the handle; the track leaves the cursor
    c = mc_button;
    // The mouse position still says y = 100, which is off the thumb, so the handle cursor must
    // come from the y passed in here.
    vbar().cursor_adjust(5, 40, &c);
    EXPECT_EQ(mc_handle, c);
    c = mc_button;
    vbar().cursor_adjust(5, 100, &c);
    EXPECT_EQ(mc_button, c);
    mnw.mouse_x = 50;
    EXPECT_EQ(gui_pass_it_up, vbar().cursor_adjust(50, 100, &c)) << "not hovered";
}

TEST_F(ScrollBar, FullBarDrawsButtonsTrackAndThumbInOrder)
{
    p.value = 150;
    // This press also writes 150 - 10 = 140, so the thumb is drawn 140 / 300 of 150, or 70, along
    // the track: from 80 to 130.
    vbar().click_down(5, 5, 0, 1);   // the low button looks pressed
    const int b[4] = {0, 0, 10, 220};
    vbar().draw(&ctx, b, b);
    const std::vector<drawn_run> q = drawn_runs(drawn());
    // The track comes before the thumb so that the thumb lies on top. The assertion stops the test
    // here, as the checks below index four runs.
    ASSERT_EQ(4u, q.size());
    EXPECT_EQ((span4{0, 0, 10, 10}), q[0].at) << "low button, its 10 x 10 cell centred";
    const float cell = 10.0f / 32;   // a 10-pixel cell of a picture stored 32 wide
    EXPECT_EQ((std::array<float, 2>{cell, 0.0f}), q[0].uv) << "pressed: the right column, bottom row";
    EXPECT_EQ((span4{0, 10, 10, 210}), q[1].at) << "track";
    EXPECT_EQ((span4{0, 210, 10, 220}), q[2].at) << "high button";
    EXPECT_EQ((std::array<float, 2>{0.0f, cell}), q[2].uv) << "not pressed: the left column, top row";
    EXPECT_EQ((span4{0, 80, 10, 130}), q[3].at) << "thumb at the stepped-down value 140";
}

TEST_F(ScrollBar, SimpleBarTrackIsTranslucentAndMeasuresFromTheThumbWithoutBarArt)
{
    gui_simple_scrollbar s(false, &p, 0, nullptr, &test_theme);
    int h = 0;
    s.minimum_height(0, h);
    EXPECT_EQ(10, h);
    // With no bar picture named, the height has to come from the thumb's art, made 14 high here to
    // differ from the usual 10.
    gui_theme no_bar = test_theme;
    no_bar.scrollbar_h = "";
    picture("tall_thumb_h.png", 30, 14, "#0000ff");
    no_bar.scrollbar_thumb_h = "tall_thumb_h.png";
    gui_simple_scrollbar bare(false, &p, 0, nullptr, &no_bar);
    bare.minimum_height(0, h);
    EXPECT_EQ(14, h);

    const int b[4] = {0, 0, 400, 10};
    p.value = 100;
    s.draw(&ctx, b, b);
    const std::vector<drawn_run> q = drawn_runs(drawn());
    // Just the track and the thumb: the simple bar has no buttons, so its track covers the full
    // 400. The thumb is 400 / 4 = 100 long, and value 100 of 300 moves it 100 of the 300 left
    // over.
    ASSERT_EQ(2u, q.size());
    EXPECT_EQ((span4{0, 0, 400, 10}), q[0].at);
    EXPECT_FLOAT_EQ(0.7f, q[0].alpha) << "the track";
    EXPECT_EQ((span4{100, 0, 200, 10}), q[1].at) << "thumb a quarter of the way, a quarter long";
    EXPECT_FLOAT_EQ(1.0f, q[1].alpha);
}
