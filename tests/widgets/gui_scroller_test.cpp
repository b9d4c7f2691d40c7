// The scroller over fixed-size content and the scroll controller around it:
// ranges and values on both axes, stretching, the wheel, zoom steps,
// revealing rectangles, ids, and which bars get room.
#include "theme_fixture.h"

#include "drawn_quads.h"
#include "gui_scroller.h"
#include "gui_widget_tree.h"

#include <array>
#include <memory>

using namespace widgets_test;

namespace {

using box = std::array<int, 4>;

// Bounds come back as left, bottom, right, top with y growing upward, so a box whose bottom is
// below zero hangs out under the scroller.
box bounds_of(const gui_widget* w)
{
    box b;
    w->get_bounds(b.data());
    return b;
}

// A scroller of 100 x 100 at (0, 0) around content of the given minimum size.
struct scroller_rig {
    scroller_rig(int w, int h, int scroll_h = 0, int scroll_v = 1, int zoomable = 0)
        : scroller("", bkgnd_h_caps, scroll_h, scroll_v, zoomable, nullptr),
          content(new gui_spacer(w, h, &scroller))
    {
        layout();
    }
    // Lays the tree out in the same box each time. Changing an offset only marks the scroller for
    // a repack; the content's bounds move when this runs, so tests call it before they compare
    // bounds.
    void layout()
    {
        const int b[4] = {0, 0, 100, 100};
        gui_repack_recursive(&scroller, b);
    }
    // Declared before content because members are built in declaration order and the spacer's
    // constructor takes this scroller as its parent.
    gui_scroller scroller;
    gui_spacer* content;   // owned by the scroller
};

} // namespace

TEST(Scroller, VerticalValueGrowsUpwardFromTheContentsBottom)
{
    scroller_rig r(50, 300);
    EXPECT_EQ((box{0, -200, 100, 100}), bounds_of(r.content)) << "top shown; stretched across the fixed axis";
    EXPECT_EQ(200, r.scroller.get_range(1));
    EXPECT_EQ(0, r.scroller.get_range(0)) << "an axis that does not scroll";
    EXPECT_EQ(100, r.scroller.get_page(1));
    EXPECT_EQ(200, r.scroller.get_value(1));
    // Value and offset run opposite ways on this axis: scroll_y = range - value, 200 - 50 = 150.
    // The next layout then puts the content's bottom at -200 + 150 = -50.
    r.scroller.set_value(1, 50);
    EXPECT_EQ(150, r.scroller.scroll_y);
    EXPECT_TRUE(r.scroller.get_repack_bits() & gui_repack_self);
    r.layout();
    EXPECT_EQ((box{0, -50, 100, 250}), bounds_of(r.content));
    r.scroller.set_value(1, 0);
    r.layout();
    EXPECT_EQ((box{0, 0, 100, 300}), bounds_of(r.content)) << "bottom shown";
    EXPECT_EQ(0, r.scroller.get_value(1));
}

TEST(Scroller, HorizontalValueIsTheOffsetFromTheLeft)
{
    scroller_rig r(300, 50, 1, 0);
    EXPECT_EQ((box{0, 0, 300, 100}), bounds_of(r.content)) << "left edge shown; stretched up the fixed axis";
    EXPECT_EQ(200, r.scroller.get_range(0));
    EXPECT_EQ(0, r.scroller.get_range(1));
    EXPECT_EQ(0, r.scroller.get_value(0));
    r.scroller.set_value(0, 50);
    r.layout();
    EXPECT_EQ((box{-50, 0, 250, 100}), bounds_of(r.content));
    r.scroller.scroll_x = 500;   // past the range: the value clamps it and asks for a layout
    EXPECT_EQ(200, r.scroller.get_value(0));
    EXPECT_TRUE(r.scroller.get_repack_bits() & gui_repack_self);
}

TEST(Scroller, SmallContentIsStretchedAndHeldAtOffsetZero)
{
    scroller_rig r(40, 30, 1, 1);
    r.scroller.scroll_x = 25;
    r.scroller.scroll_y = 25;
    r.layout();
    r.scroller.inval_repack(gui_repack_self);
    r.layout();
    EXPECT_EQ((box{0, 0, 100, 100}), bounds_of(r.content));
    EXPECT_EQ(0, r.scroller.scroll_x);
    EXPECT_EQ(0, r.scroller.scroll_y);
    EXPECT_EQ(0, r.scroller.get_range(0));
    EXPECT_EQ(0, r.scroller.get_range(1));
}

TEST(Scroller, WheelScrollsTenPointsAClickWithinTheRange)
{
    scroller_rig r(50, 300);
    // The rows build on each other, as the offset carries over: 0, 10, 60, then 60 + 300 held at
    // 200, still 200, and 180. Reordering them changes the wanted values.
    struct step {
        int clicks;
        float want_y;
    };
    // +1 at the top clamps at 0; -1 moves toward the bottom, held at the range
    const step steps[] = {{1, 0}, {-1, 10}, {-5, 60}, {-30, 200}, {-1, 200}, {2, 180}};
    for (const step& s : steps) {
        EXPECT_EQ(gui_ate_it, r.scroller.scroll_wheel(50, 50, s.clicks));
        EXPECT_EQ(s.want_y, r.scroller.scroll_y) << "clicks " << s.clicks;
    }
    EXPECT_EQ(0, r.scroller.scroll_x);
    EXPECT_EQ(gui_pass_it_up, r.scroller.zoom_by(50, 50, 1)) << "not zoomable";
    EXPECT_EQ(180, r.scroller.scroll_y);
}

TEST(Scroller, ZoomStepsKeepThePointUnderTheMouse)
{
    // With the last flag set the wheel zooms and does not scroll. Content of 400 leaves room on
    // both axes, so the new offsets are not clamped: 40 * 1.4 - 30 = 26 and 60 * 1.4 - 40 = 44.
    scroller_rig r(400, 400, 1, 1, 1);
    r.scroller.scroll_x = 10;
    r.scroller.scroll_y = 20;
    // the mouse 30 from the left and 40 from the top: content point (40, 60)
    EXPECT_EQ(gui_ate_it, r.scroller.scroll_wheel(30, 60, 1));
    EXPECT_EQ(5, r.scroller.zoom_level);
    EXPECT_FLOAT_EQ(1.4f, r.scroller.get_zoom());
    EXPECT_FLOAT_EQ(40 * 1.4f - 30, r.scroller.scroll_x);
    EXPECT_FLOAT_EQ(60 * 1.4f - 40, r.scroller.scroll_y);

    // Level 10 is the last step. The offsets must stay too, or turning the wheel at full zoom
    // would make the content creep under the mouse.
    r.scroller.zoom_level = 10;
    r.scroller.scroll_x = 7;
    r.scroller.scroll_y = 9;
    r.scroller.zoom_by(30, 60, 1);
    EXPECT_EQ(10, r.scroller.zoom_level);
    EXPECT_EQ(7, r.scroller.scroll_x);
    EXPECT_EQ(9, r.scroller.scroll_y);
}

TEST(Scroller, RevealRectScrollsOnlyWhenTheRectIsOutsideTheInsetView)
{
    scroller_rig r(50, 1000);   // range 900, scroll_y 0: content from -900 to 100
    // The rect is in the same coordinates as the bounds, not relative to the content, so the
    // distance to scroll is counted from the current view. The inset is half the rect's height: 10
    // here, giving a view of 10..90 that holds 40..60.
    r.scroller.reveal_rect(box{25, 40, 75, 60}.data());
    EXPECT_EQ(0, r.scroller.scroll_y);
    EXPECT_FALSE(r.scroller.get_repack_bits() & gui_repack_self) << "inside already: no repack";

    // 20 high, 10 below the inset bottom (B + 10): scrolled down by 20
    r.scroller.reveal_rect(box{25, -10, 75, 10}.data());
    // Raising the content by 20 brings the rect to 10..30, its bottom half its height above the
    // view's.
    EXPECT_EQ(20, r.scroller.scroll_y);
    EXPECT_TRUE(r.scroller.get_repack_bits() & gui_repack_self);

    // taller than the view, over both inset edges: the top edge wins and
    // lands half its height below T
    r.scroller.scroll_y = 400;
    r.layout();
    r.scroller.reveal_rect(box{25, -300, 75, 0}.data());
    // Half of 300 is 150, so the rect's top goes from 0 to 100 - 150 = -50. The content moves down
    // by 50 and the offset drops from 400 to 350.
    EXPECT_EQ(350, r.scroller.scroll_y);
}

TEST(Scroller, IdsLandOnTheOwnerOrWithoutOneOnTheScroller)
{
    gui_widget owner(nullptr, 0);
    auto* s = new gui_scroller("", bkgnd_h_caps, 0, 1, 0, &owner);
    s->setID(7);
    EXPECT_EQ(7, owner.getID());
    EXPECT_EQ(-1, s->getID());
    gui_scroller alone("", bkgnd_h_caps, 0, 1, 0, nullptr);
    alone.setID(8);
    EXPECT_EQ(8, alone.getID());
    EXPECT_EQ(0, alone.get_range(1)) << "no content";
    // Starting at -1 shows that the calls write 0 for an empty scroller, not that they leave the
    // arguments alone.
    int w = -1, h = -1;
    alone.minimum_width(w);
    alone.minimum_height(100, h);
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
}

namespace {

// The controller needs the default theme's bar art: 16 thick, buttons 16
// long, corner 16 x 16.
class ScrollController : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        picture("scroll_btn_v.png", 32, 32, "#ff0000");
        picture("scroll_btn_h.png", 32, 32, "#ff0000");
        picture("scrollbar_v.png", 16, 30, "#00ff00");
        picture("scrollbar_h.png", 30, 16, "#00ff00");
        picture("scrollbar_thumb_v.png", 16, 30, "#0000ff");
        picture("scrollbar_thumb_h.png", 30, 16, "#0000ff");
        picture("scrollbar_corner.png", 16, 16, "#ffffff");
    }
    // A controller over {0, 0, 200, 100} around content of w x h.
    std::unique_ptr<gui_scroll_controller> make(int scroll_h, int scroll_v, int w, int h)
    {
        auto c = std::make_unique<gui_scroll_controller>(scroll_h, scroll_v, 0, "", nullptr, &g_pln_theme);
        // The spacer goes into the content area, not the controller, and before the layout,
        // because whether a bar gets room depends on the content's size.
        new gui_spacer(w, h, c->get_content_area());
        const int b[4] = {0, 0, 200, 100};
        gui_repack_recursive(c.get(), b);
        return c;
    }
};

} // namespace

TEST_F(ScrollController, BarsGetRoomOnlyWhenFlaggedAndNeeded)
{
    struct row {
        const char* name;
        int scroll_h, scroll_v, w, h;
        box content, hbar, vbar;
    };
    // A bar that gets no room keeps a rectangle of zero thickness at the edge, such as {200, 0,
    // 200, 100}. When both are needed, each takes 16 from the content and stops short of the
    // other, leaving the corner 184..200 x 0..16 free.
    const row rows[] = {
        {"tall content, vertical", 0, 1, 50, 300, {0, 0, 184, 100}, {0, 0, 184, 0}, {184, 0, 200, 100}},
        {"fitting content, vertical", 0, 1, 50, 50, {0, 0, 200, 100}, {0, 0, 200, 0}, {200, 0, 200, 100}},
        {"wide content, horizontal", 1, 0, 500, 50, {0, 16, 200, 100}, {0, 0, 200, 16}, {200, 16, 200, 100}},
        {"both needed", 1, 1, 500, 300, {0, 16, 184, 100}, {0, 0, 184, 16}, {184, 16, 200, 100}},
        {"both flags, fitting", 1, 1, 50, 50, {0, 0, 200, 100}, {0, 0, 200, 0}, {200, 0, 200, 100}},
        {"neither flag, large", 0, 0, 500, 300, {0, 0, 200, 100}, {0, 0, 200, 0}, {200, 0, 200, 100}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto c = make(r.scroll_h, r.scroll_v, r.w, r.h);
        EXPECT_EQ(r.content, bounds_of(c->get_nth_child(0)));
        EXPECT_EQ(r.hbar, bounds_of(c->get_nth_child(1)));
        EXPECT_EQ(r.vbar, bounds_of(c->get_nth_child(2)));
    }
}

TEST_F(ScrollController, NeitherFlagScrollsBothWaysWithoutCornerAndMeasuresWithoutBars)
{
    // Without flags the ranges still come from the content, 500 - 200 = 300 and 300 - 100 = 200,
    // and the wheel works; only the bars get no room.
    auto c = make(0, 0, 500, 300);
    gui_scroller* s = c->get_content_area();
    EXPECT_EQ(300, s->get_range(0));
    EXPECT_EQ(200, s->get_range(1));
    s->scroll_wheel(10, 10, -3);
    EXPECT_EQ(30, s->scroll_y);
    int w, h;
    c->minimum_width(w);
    c->minimum_height(0, h);
    EXPECT_EQ(500, w);
    EXPECT_EQ(300, h);
    const int b[4] = {0, 0, 200, 100};
    c->draw(&ctx, b, b);
    EXPECT_TRUE(drawn().empty()) << "no corner";

    auto both = make(1, 1, 500, 300);
    both->minimum_width(w);
    both->minimum_height(0, h);
    EXPECT_EQ(516, w);
    EXPECT_EQ(316, h);
}

TEST_F(ScrollController, BothFlagsPlotTheCornerAtTheBottomRightEvenWhenFitting)
{
    auto c = make(1, 1, 50, 50);
    const int b[4] = {0, 0, 200, 100};
    c->draw(&ctx, b, b);
    const std::vector<drawn_run> q = drawn_runs(drawn());
    ASSERT_EQ(1u, q.size());
    EXPECT_EQ((span4{184, 0, 200, 16}), q[0].at);
}

TEST_F(ScrollController, ContentAreaIdsAreTheControllers)
{
    auto c = make(0, 1, 50, 300);
    c->get_content_area()->setID(42);
    EXPECT_EQ(42, c->getID());
    EXPECT_EQ(-1, c->get_content_area()->getID());
}

TEST_F(ScrollController, TheVerticalBarDrivesTheContent)
{
    auto c = make(0, 1, 50, 300);   // pane 100 high, range 200, track 16..84
    auto* bar = static_cast<gui_scrollbar*>(c->get_nth_child(2));
    gui_scroller* s = c->get_content_area();
    // The value starts at the range, 200, with the thumb at the top, so y 20 is trough below it. A
    // page of 100 takes the value to 100, and scroll_y = 200 - 100 = 100.
    bar->click_down(190, 20, 0, 1);   // low trough: down a page
    EXPECT_EQ(100, s->scroll_y);
    bar->click_up(190, 20, 0);
    const int b[4] = {0, 0, 200, 100};
    // The bar changes the offset at once, but the content's bounds follow only with this layout:
    // bottom -200 + 100 = -100. Its width is 184, as the bar keeps its 16.
    gui_repack_recursive(c.get(), b);
    EXPECT_EQ((box{0, -100, 184, 200}), bounds_of(s->get_nth_child(0)));
}
