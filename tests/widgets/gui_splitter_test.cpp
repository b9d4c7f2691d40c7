// The splitter: the panes' rectangles stacked and side by side, the limits
// a drag meets, hidden panes, the bar's grab zone, hit tests and cursors
// (which leave out the right and top edges), and the double click's swap.
#include "sized_leaf.h"
#include "theme_fixture.h"

#include "gui_splitter.h"
#include "gui_widget_tree.h"

#include "recording_controller.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

using namespace widgets_test;
using halden_test::recording_controller;

namespace {

constexpr int k_split = 5, k_pane1 = 3, k_pane2 = 4;

// Bars 6 thick; a side-by-side splitter spans 100..600 x 0..100 and a
// stacked one 0..100 x 100..600, each with split 200, so the bar lies at
// 300..306 along its axis.
class Splitter : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        picture("splitter_v.png", 6, 40, "#a0a0a0");
        picture("splitter_h.png", 40, 6, "#a0a0a0");
        provider.values[k_split] = 200;
        provider.values[k_pane1] = provider.values[k_pane2] = 1;
    }

    // Resetting s deletes the last splitter with its leaves, so p1 and p2 from before dangle until
    // they are set again. The first child becomes pane 1. The layout reads the provider, so a test
    // sets its values before calling this.
    gui_splitter_widget& make(bool stacked)
    {
        is_stacked = stacked;
        s.reset(new gui_splitter_widget(stacked, k_pane1, k_pane2, k_split, nullptr, &g_pln_theme, &provider));
        p1 = new sized_leaf(s.get(), 30, 40);   // the splitter owns them
        p2 = new sized_leaf(s.get(), 50, 20);
        lay_out();
        return *s;
    }
    void lay_out()
    {
        // Asks for a full repack first, because the bounds passed below are the same on each call
        // for a given direction.
        s->inval_repack(gui_repack_all);
        gui_repack_recursive(s.get(), is_stacked ? rect{0, 100, 100, 600}.data() : rect{100, 0, 600, 100}.data());
    }
    float split() { return provider.values[k_split]; }

    // Declared before s so that it is destroyed after it: the splitter is given its address.
    recording_controller provider;
    bool is_stacked = false;
    std::unique_ptr<gui_splitter_widget> s;
    sized_leaf* p1 = nullptr;
    sized_leaf* p2 = nullptr;
};

} // namespace

TEST_F(Splitter, PanesShareTheBoundsAroundTheBar)
{
    struct row {
        const char* name;
        bool stacked;
        float pane1, pane2;   // the shown flags
        rect a, b;
        int min_w, min_h;
    };
    // Along the axis the minimums add up with the bar, 30 + 6 + 50 or 40 + 6 + 20; across it the
    // larger one counts. Stacked, pane 1 is the lower. A hidden pane keeps a rectangle of zero
    // thickness at its edge, and the bar and that pane's minimum drop out.
    const row rows[] = {
        {"side by side", false, 1, 1, {100, 0, 300, 100}, {306, 0, 600, 100}, 30 + 6 + 50, 40},
        {"stacked", true, 1, 1, {0, 100, 100, 300}, {0, 306, 100, 600}, 50, 40 + 6 + 20},
        {"pane 2 hidden", false, 1, 0, {100, 0, 600, 100}, {600, 0, 600, 100}, 30, 40},
        {"pane 2 hidden, stacked", true, 1, 0, {0, 100, 100, 600}, {0, 600, 100, 600}, 30, 40},
        {"pane 1 hidden", false, 0, 1, {100, 0, 100, 100}, {100, 0, 600, 100}, 50, 20},
        {"pane 1 hidden, stacked", true, 0, 1, {0, 100, 100, 100}, {0, 100, 100, 600}, 50, 20},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        provider.values[k_pane1] = r.pane1;
        provider.values[k_pane2] = r.pane2;
        make(r.stacked);
        EXPECT_EQ(r.a, bounds_of(*p1));
        EXPECT_EQ(r.b, bounds_of(*p2));
        EXPECT_EQ((std::array<int, 2>{r.min_w, r.min_h}), min_size(*s, 500));
    }
}

TEST_F(Splitter, DragsMeetTheLimits)
{
    struct row {
        const char* name;
        std::array<int, 4> limits;
        float drag_to;   // the split the pointer asks for
        float want;
    };
    // Limits are pane 1's minimum and maximum, then pane 2's. Pane 2's turn into bounds on the
    // split: of 500 points less the bar's 6, a minimum of 100 leaves at most 394 and a maximum of
    // 200 at least 294. When they clash, as 450 against 394, pane 1's minimum decides.
    const row rows[] = {
        {"within", {50, 999999, 100, 999999}, 250, 250},
        {"pane 2 keeps its minimum", {50, 999999, 100, 999999}, 450, 500 - 6 - 100},
        {"pane 1 keeps its minimum", {50, 999999, 100, 999999}, 20, 50},
        {"pane 1's maximum", {0, 150, 0, 999999}, 300, 150},
        {"pane 2's maximum", {0, 999999, 0, 200}, 100, 500 - 6 - 200},
        {"the lower limit wins", {450, 999999, 100, 999999}, 200, 450},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        provider.values[k_split] = 200;
        make(false);
        // Set after the layout, so the bar is still at 300..306 for the press even where the
        // limits forbid a split of 200.
        s->set_limits(r.limits[0], r.limits[1], r.limits[2], r.limits[3]);
        ASSERT_EQ(gui_ate_it, s->click_down(303, 50, 0, 1));   // the bar's middle: 3 in
        s->reval_repack(gui_repack_all);
        // The press was 3 into the bar and that offset is kept: a pointer at 100 + 250 + 3 asks
        // for a split of 250.
        s->click_drag(100 + r.drag_to + 3, 50, 0);
        EXPECT_EQ(r.want, split());
        EXPECT_TRUE(s->get_repack_bits() & gui_repack_self);
        s->click_up(100 + r.drag_to + 3, 50, 0);
        EXPECT_EQ(r.want, split());
        s->click_drag(400, 50, 0);
        EXPECT_EQ(r.want, split()) << "released: no more dragging";
    }
}

// A split of any size counts by its whole part, held to the splitter: the
// layout then brings it within the room like any other.
TEST_F(Splitter, ASplitOfAnySizeIsBroughtWithinTheRoom)
{
    // 1e20 does not fit an int, and converting it unchecked is undefined. Held to the splitter it
    // becomes 500, and the layout then leaves room for the bar: 500 - 6 = 494, with pane 2 at zero
    // width. The corrected split is written back to the provider.
    const struct {
        const char* name;
        float split, stored;
        rect a, b;
    } rows[] = {
        {"past the int range", 1e20f, 494, {100, 0, 594, 100}, {600, 0, 600, 100}},
        {"infinity", INFINITY, 494, {100, 0, 594, 100}, {600, 0, 600, 100}},
        {"far below the range", -1e20f, 0, {100, 0, 100, 100}, {106, 0, 600, 100}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        provider.values[k_split] = r.split;
        make(false);
        EXPECT_EQ(r.stored, split());
        EXPECT_EQ(r.a, bounds_of(*p1));
        EXPECT_EQ(r.b, bounds_of(*p2));
    }
    provider.values[k_split] = std::nanf("");   // counts as 0, which needs no correction
    make(false);
    EXPECT_EQ((rect{100, 0, 100, 100}), bounds_of(*p1));
    EXPECT_EQ((rect{106, 0, 600, 100}), bounds_of(*p2));
}

TEST_F(Splitter, TheLayoutCorrectsTheSplitWithoutAskingForAnotherLayout)
{
    make(false);
    s->set_limits(50, 999999, 0, 999999);
    provider.values[k_split] = 20;
    // The layout raises 20 to the minimum of 50, stores it and places the panes by it in the same
    // pass. If its own write asked for a layout, each pass could set off another.
    lay_out();
    EXPECT_EQ(50, split());
    EXPECT_EQ((rect{100, 0, 150, 100}), bounds_of(*p1));
    EXPECT_EQ(0u, s->get_repack_bits() & gui_repack_self);
}

TEST_F(Splitter, TheBarsGrabZoneHitsAndCursors)
{
    struct row {
        const char* name;
        bool stacked;
        float along;   // the point along the axis; across it, the middle
        bool grabs;
    };
    const row rows[] = {
        {"on the bar", false, 303, true},
        {"2 points left of the bar", false, 298, true},
        {"3 points right of the bar", false, 309, true},
        {"4 points left of the bar", false, 296, false},
        {"4 points right of the bar", false, 310, false},
        {"2 points below the bar, stacked", true, 298, true},
        {"4 points above the bar, stacked", true, 310, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        make(r.stacked);
        const float x = r.stacked ? 50 : r.along, y = r.stacked ? r.along : 50;
        // The hit list, the cursor and the press are asked about the same point and must agree, or
        // the cursor would promise a drag that the press refuses.
        std::vector<gui_widget*> hit;
        s->get_all_click_eligible_widgets_recursive(x, y, 0, 1, hit);
        mouse_cursor_type cursor = mc_default;
        gui_widget* claimed = s->try_cursor_recursive(x, y, &cursor);
        if (r.grabs) {
            EXPECT_EQ(std::vector<gui_widget*>{s.get()}, hit) << "the panes never see it";
            EXPECT_EQ(s.get(), claimed);
            EXPECT_EQ(r.stacked ? mc_splitter_h : mc_splitter_v, cursor);
        } else {
            ASSERT_EQ(2u, hit.size());
            EXPECT_EQ(s.get(), hit[1]) << "a pane first";
            EXPECT_EQ(nullptr, claimed);
        }
        EXPECT_EQ(r.grabs ? gui_ate_it : gui_pass_it_up, s->click_down(x, y, 0, 1));
        s->click_cancel(0);
    }

    // a bar at the far edge: the right and top edges belong to the panes
    for (bool stacked : {false, true}) {
        SCOPED_TRACE(stacked ? "top edge" : "right edge");
        // A split of 494 puts the bar at 594..600, flush with the edge. At 600 pane 2 is hit
        // though it has no thickness, while 599 is the bar's.
        provider.values[k_split] = 494;
        make(stacked);
        const float far_x = stacked ? 50 : 600, far_y = stacked ? 600 : 50;
        std::vector<gui_widget*> hit;
        s->get_all_click_eligible_widgets_recursive(far_x, far_y, 0, 1, hit);
        EXPECT_EQ((std::vector<gui_widget*>{p2, s.get()}), hit);
        hit.clear();
        s->get_all_click_eligible_widgets_recursive(stacked ? 50 : 599, stacked ? 599 : 50, 0, 1, hit);
        EXPECT_EQ(std::vector<gui_widget*>{s.get()}, hit);
    }

    // pane 2 hidden: no bar
    provider.values[k_split] = 200;
    provider.values[k_pane2] = 0;
    // The split is still 200, so 303 would be on the bar if there were one; pane 1 now covers that
    // point.
    make(false);
    std::vector<gui_widget*> hit;
    s->get_all_click_eligible_widgets_recursive(303, 50, 0, 1, hit);
    EXPECT_EQ((std::vector<gui_widget*>{p1, s.get()}), hit);
    EXPECT_EQ(gui_pass_it_up, s->click_down(303, 50, 0, 1));
    ctx.layers.clear();
    s->draw(&ctx, rect{100, 0, 600, 100}.data(), rect{100, 0, 600, 100}.data());
    EXPECT_TRUE(drawn().empty()) << "no bar drawn";
}

TEST_F(Splitter, ADoubleClickSwapsWithTheRememberedSplit)
{
    make(false);
    s->set_limits(50, 999999, 0, 999999);
    // press, release, press again with a count of 2
    s->click_down(303, 50, 0, 1);
    s->click_up(303, 50, 0);
    EXPECT_EQ(200, split());
    // The count of 2 swaps the split with the remembered one: 200 goes into memory and 0 comes
    // out. It starts no drag, so the release leaves the 0.
    EXPECT_EQ(gui_ate_it, s->click_down(303, 50, 0, 2));
    EXPECT_EQ(0, split()) << "the remembered split starts at 0";
    s->click_up(303, 50, 0);
    EXPECT_EQ(0, split()) << "the second press drags nothing";
    lay_out();
    EXPECT_EQ(50, split()) << "held at the lower limit";
    // After the layout the bar is at 150..156, so its middle is 153. The swap brings back 200,
    // which shows that the correction from 0 to 50 did not touch the remembered split.
    EXPECT_EQ(gui_ate_it, s->click_down(153, 50, 0, 2));
    EXPECT_EQ(200, split()) << "and back";
}
