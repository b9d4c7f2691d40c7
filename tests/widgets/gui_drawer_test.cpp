// The drawer with a recording provider and painted handle art (a 1 x 4
// column for vertical drawers, 2 x 2 for horizontal ones, both giving a
// 20-point strip): placement on every edge, taps on the handle, which
// clicks reach the content, drags and flings with the frame step fixed, and
// an outside change of the value.
#include "event_art_fixture.h"
#include "recording_controller.h"

#include "gui_drawer.h"

#include <algorithm>
#include <array>

using namespace widgets_test;

namespace {

using rect4 = std::array<int, 4>;

// Content with a minimum size of its own; it takes presses.
class sized_content : public rec_widget {
public:
    sized_content(gui_widget* parent, event_log* log, int w, int h)
        : rec_widget("content", parent, log, {0, 0, 0, 0}), w(w), h(h)
    {
    }
    void minimum_width(int& out) override { out = w; }
    void minimum_height(int, int& out) override { out = h; }
    int w, h;
};

class DrawerTest : public event_art_test {
protected:
    void SetUp() override
    {
        event_art_test::SetUp();
        picture("handle_v.png", 40, 80, "#808080");
        picture("handle_h.png", 40, 40, "#808080");
        root->set_bounds(0, 0, 640, 480);
    }

    gui_drawer& make(gui_drawer::gui_drawer_pos_t pos, rect4 b = {100, 100, 500, 300})
    {
        const bool h = pos == gui_drawer::drawer_left || pos == gui_drawer::drawer_right;
        auto* d = new gui_drawer(5, &provider, root, pos, h ? "handle_h.png" : "handle_v.png");
        d->set_bounds(b.data());
        content = new sized_content(d, &log, 100, 100);
        return *d;
    }
    // Puts the spring at p (a drag step does this), then lays the drawer out.
    void place(gui_drawer& d, float p)
    {
        d.slide_by(int(p - d.get_spring().get_value_now()));
        gui_repack_recursive(&d, nullptr);
        provider.log.clear();
    }
    // Frames until the spring rests; false when it never does.
    bool settle(gui_drawer& d)
    {
        for (int f = 0; f < 600; ++f) {
            const float before = d.get_spring().get_value_now();
            frame(d);
            if (d.get_spring().get_value_now() == before) return true;
        }
        return false;
    }
    std::vector<std::string> writes() const
    {
        std::vector<std::string> out;
        for (const auto& l : provider.log)
            if (l.starts_with("set_control_value")) out.push_back(l.substr(l.rfind(' ') + 1, 1));
        return out;
    }
    static rect4 bounds_of(const gui_widget& w)
    {
        rect4 r;
        w.get_bounds(r.data());
        return r;
    }
    static rect4 handle_of(const gui_drawer& d)
    {
        rect4 r;
        d.get_handle_pos(r.data());
        return r;
    }

    halden_test::recording_controller provider;
    sized_content* content = nullptr;
};

} // namespace

TEST_F(DrawerTest, EachEdgePlacesTheContentAndItsHandleStrip)
{
    struct edge_case {
        const char* name;
        gui_drawer::gui_drawer_pos_t pos;
        float closed, open;
        rect4 content_open, handle_open;
    };
    // a 100 x 100 content in a 400 x 200 drawer: centred across the axis
    const edge_case cases[] = {
        {"top", gui_drawer::drawer_top, 300, 120, {250, 120, 350, 220}, {100, 100, 500, 120}},
        {"bottom", gui_drawer::drawer_bottom, 100, 280, {250, 180, 350, 280}, {100, 280, 500, 300}},
        {"left", gui_drawer::drawer_left, 100, 480, {380, 150, 480, 250}, {480, 100, 500, 300}},
        {"right", gui_drawer::drawer_right, 500, 120, {120, 150, 220, 250}, {100, 100, 120, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui_drawer& d = make(c.pos);
        EXPECT_EQ(d.get_handle_size(), 20);
        EXPECT_EQ(d.get_closed_pos_bx(), c.closed);
        EXPECT_EQ(d.get_open_pos_bx(), c.open);
        place(d, c.open);
        EXPECT_EQ(d.get_open_rat(), 1.0f);
        EXPECT_EQ(bounds_of(*content), c.content_open);
        EXPECT_EQ(handle_of(d), c.handle_open);
        place(d, c.closed);
        EXPECT_EQ(d.get_open_rat(), 0.0f);
        delete &d;
    }
    gui_drawer& d = make(gui_drawer::drawer_left);
    content->w = 10;
    int mw = 0, mh = 0;
    d.minimum_width(mw);
    d.minimum_height(100, mh);
    EXPECT_EQ(mw, 20);    // half the handle art's width
    EXPECT_EQ(mh, 100);   // the content's
    EXPECT_EQ(d.debug_name(), "drawer widget");
}

TEST_F(DrawerTest, ATapOnTheHandleAtRestOpensItAndHalfWayItPasses)
{
    gui_drawer& d = make(gui_drawer::drawer_left);
    place(d, 290);   // ratio 0.5
    EXPECT_EQ(press(295, 200), 1);
    release(295, 200);
    place(d, 119);   // ratio 0.05
    EXPECT_EQ(press(125, 200), 0);
    release(125, 200);
    ASSERT_TRUE(settle(d));
    EXPECT_NEAR(d.get_open_rat(), 1.0f, 1e-4f);
    EXPECT_EQ(writes(), std::vector<std::string>{"1"});
    // open, a tap closes it again
    EXPECT_EQ(press(490, 200), 0);
    release(490, 200);
    ASSERT_TRUE(settle(d));
    EXPECT_NEAR(d.get_open_rat(), 0.0f, 1e-4f);
    EXPECT_EQ(writes(), (std::vector<std::string>{"1", "0"}));
}

TEST_F(DrawerTest, TheContentTakesClicksOnlyWhenNearlyFullyOpen)
{
    gui_drawer& d = make(gui_drawer::drawer_left);
    struct click_case {
        const char* name;
        float spring;
        float x;
        std::vector<gui_widget*> want;
    };
    const click_case cases[] = {
        {"closed", 100, 150, {&d}},
        {"at 0.95", 461, 420, {&d}},
        {"above 0.95", 462, 420, {content, &d}},
        {"outside the drawer", 480, 510, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place(d, c.spring);
        std::vector<gui_widget*> got;
        d.get_all_click_eligible_widgets_recursive(c.x, 200, 0, 1, got);
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(DrawerTest, AReleaseFlingsAtLeastTwentyPointsASecondOntoAWholeTravel)
{
    struct fling_case {
        const char* name;
        rect4 bounds;
        float from, velocity, rest;
    };
    const fling_case cases[] = {
        // at the origin: 195 + 2 x 20 / friction passes 200, so it rests on 400
        {"slow forward raised to 20", {0, 0, 400, 200}, 195, 3, 400},
        {"still counts as forward", {0, 0, 400, 200}, 195, 0, 400},
        {"slow backward raised to -20", {0, 0, 400, 200}, 195, -3, 0},
        {"fast backward", {0, 0, 400, 200}, 300, -1000, -400},
        // whole travels count from the closed position, wherever the drawer is
        {"away from the origin", {100, 100, 500, 300}, 295, 3, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui_drawer& d = make(gui_drawer::drawer_left, c.bounds);
        place(d, c.from);
        gesture_metadata_t md;
        md.drag_rel_vx = c.velocity;
        d.on_gesture_event(0, ge_began, md);
        d.on_gesture_event(0, ge_ended, md);
        EXPECT_NEAR(d.get_spring().get_predicted_resting_value(), c.rest, 0.01f);
        delete &d;
    }
}

TEST_F(DrawerTest, ADraggedHandleWritesTheSideOfHalfWayEachStepAndComesToRestOpen)
{
    gui_drawer& d = make(gui_drawer::drawer_left);
    place(d, 100);
    double t = 1;
    EXPECT_EQ(press_at(110, 200, t), 0);
    for (float x : {130.f, 180.f, 230.f, 280.f, 330.f}) drag_at(x, 200, t += 1.0 / 30);
    // the drag begins at 130; from there the content follows the pointer
    EXPECT_EQ(d.get_spring().get_value_now(), 300);
    EXPECT_EQ(writes(), (std::vector<std::string>{"0", "0", "0", "1"}));
    release_at(330, 200, t);
    ASSERT_TRUE(settle(d));
    EXPECT_NEAR(d.get_open_rat(), 1.0f, 1e-4f);
    EXPECT_EQ(writes().back(), "1");
}

TEST_F(DrawerTest, AnOutsideChangeSlidesItAndTheValueIsWrittenAtHalfWay)
{
    gui_drawer& d = make(gui_drawer::drawer_left);
    // the spring starts at 0, left of the drawer: pulled in, nothing written
    ASSERT_TRUE(settle(d));
    EXPECT_EQ(d.get_open_rat(), 0.0f);
    EXPECT_TRUE(writes().empty());
    provider.values[5] = 1;
    provider.announce(5);
    int crossed = -1, written = -1;
    for (int f = 0; f < 600 && written < 0; ++f) {
        frame(d);
        if (crossed < 0 && d.get_open_rat() >= 0.5f) crossed = f;
        if (!writes().empty()) written = f;
    }
    EXPECT_GT(crossed, 0);
    EXPECT_EQ(written, crossed);
    ASSERT_TRUE(settle(d));
    EXPECT_NEAR(d.get_open_rat(), 1.0f, 1e-4f);
    EXPECT_EQ(writes(), std::vector<std::string>{"1"});
}

TEST_F(DrawerTest, TheHandleCellFollowsTheSpringAgainstTheMiddle)
{
    struct cell_case {
        const char* name;
        gui_drawer::gui_drawer_pos_t pos;
        float below, at;
        int axis;   // texture coordinate that tells the cells apart
    };
    const cell_case cases[] = {
        {"horizontal: column by the middle of the width", gui_drawer::drawer_left, 299, 300, 0},
        {"vertical: row by the middle of the height", gui_drawer::drawer_bottom, 199, 200, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui_drawer& d = make(c.pos);
        float lowest[2];
        for (int i = 0; i < 2; ++i) {
            place(d, i ? c.at : c.below);
            forget_drawn();
            frame(d);
            const auto& draws = drawn();
            ASSERT_EQ(draws.size(), 1u);
            lowest[i] = 1;
            for (const auto& v : draws[0].vertices) lowest[i] = std::min(lowest[i], v.texcoord0[size_t(c.axis)]);
        }
        EXPECT_NE(lowest[0], lowest[1]);
        if (c.axis == 0) {
            EXPECT_EQ(lowest[0], 0.0f);
        }
        delete &d;
    }
}
