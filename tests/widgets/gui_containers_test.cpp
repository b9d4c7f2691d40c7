// The layout contract and the containers on it: counted measuring and
// repacking, then one table of small trees of fixed-size leaves per
// container, each row a tree and the rectangles its children get.
#include "gui_theme.h"
#include "gui_widget.h"

#include "gui_containers.h"
#include "gui_grid.h"
#include "gui_packer.h"
#include "gui_row_col.h"
#include "gui_unary_container.h"
#include "gui_widget_tree.h"

#include "recording_controller.h"
#include "widget_art.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using halden_test::recording_controller;

namespace {

// Builds small widget trees on the stack, lays them out in a given rectangle and compares the
// minimum sizes and child rectangles with worked values. A rect holds left, bottom, right and top,
// with y growing upwards, so the first row of a grid has the largest y. Leaves report a fixed size
// and count their calls, which shows when a layout was reused instead of computed again. The
// helpers measure through the widgets' getters and place through the recursive repack, and the
// container tests then run tables of cases through them.
typedef std::array<int, 4> rect;

// A leaf of fixed minimum size that counts how often it is measured and placed.
class leaf : public gui_widget {
public:
    // The id is -1 and the parent takes ownership, so leaves are created with new and not deleted
    // by the tests.
    leaf(gui_widget* parent, int w, int h) : gui_widget(-1, parent, 0), w(w), h(h) {}
    void minimum_width(int& out) override
    {
        ++width_calls;
        out = w;
    }
    // The offered width is ignored: a leaf's height does not depend on how wide it is made.
    void minimum_height(int, int& out) override
    {
        ++height_calls;
        out = h;
    }
    void repack() override { ++repacks; }
    // Needed by the squisher test, which gives a leaf the focus before collapsing it.
    bool can_take_focus() override { return true; }

    // Writable so that a test can resize a leaf in place; the test must then invalidate the leaf
    // itself, since nothing here does.
    int w, h;
    int width_calls = 0, height_calls = 0, repacks = 0;
};

leaf& add_leaf(gui_widget& parent, int w, int h)
{
    return *new leaf(&parent, w, h);   // the parent owns it
}

rect bounds_of(const gui_widget& w)
{
    rect r;
    w.get_bounds(r.data());
    return r;
}

void place(gui_widget& root, rect b)
{
    gui_repack_recursive(&root, b.data());
}

// Lists the children in index order, which for these trees is the order they were added, so the
// expected rectangles can be read against the leaves.
std::vector<rect> child_bounds(const gui_widget& w)
{
    std::vector<rect> out;
    for (int i = 0; i < w.count_children(); ++i) out.push_back(bounds_of(*w.get_nth_child(i)));
    return out;
}

// Asks through get_minimum_width and not the override, so a size that is already known need not be
// computed again and the leaf's counters stay meaningful.
int min_w(gui_widget& w)
{
    int v;
    w.get_minimum_width(v);
    return v;
}

int min_h(gui_widget& w, int width)
{
    int v;
    w.get_minimum_height(width, v);
    return v;
}

// [SECTION] the contract

class container_counting : public gui_container {
public:
    using gui_container::gui_container;
    // Gives each child a strip 10 wide and as high as the container, side by side from the left:
    // in {0, 0, 100, 50} child 0 gets {0, 0, 10, 50}.
    void compute_child_area(const int* b, int index, int* out) override
    {
        ++areas;
        out[0] = b[0] + index * 10, out[1] = b[1], out[2] = b[0] + index * 10 + 10, out[3] = b[3];
    }
    // The base call has to stay, as it is what hands the children their areas; this override just
    // adds the count.
    void repack() override
    {
        ++repacks;
        gui_container::repack();
    }
    int areas = 0, repacks = 0;
};

TEST(LayoutContract, AMoveShiftsTheSubtreeWithoutRepacking)
{
    container_counting c(nullptr, 0);
    leaf& a = add_leaf(c, 5, 5);
    place(c, {0, 0, 100, 50});
    ASSERT_EQ(c.repacks, 1);
    EXPECT_EQ(bounds_of(a), (rect{0, 0, 10, 50}));
    // The same 100 by 50 size, moved by 30 and 20. The child's rectangle shifts by the same
    // amounts, and neither repack count rises.
    place(c, {30, 20, 130, 70});
    EXPECT_EQ(c.repacks, 1);
    EXPECT_EQ(a.repacks, 1);
    EXPECT_EQ(bounds_of(a), (rect{30, 20, 40, 70}));
}

TEST(LayoutContract, AChildlessContainerNeverAsksForAChildArea)
{
    container_counting c(nullptr, 0);
    place(c, {0, 0, 100, 50});
    EXPECT_EQ(c.repacks, 1);
    EXPECT_EQ(c.areas, 0);
}

TEST(LayoutContract, EachMinimumIsComputedOnceForOneInvalidation)
{
    gui_row_col col(nullptr, gui_vertical, gui_row_col::fill_natural, gui_row_col::align_fill,
                    gui_row_col::align_top, "c");
    gui_row_col& row = *new gui_row_col(&col, gui_horizontal, gui_row_col::fill_natural, gui_row_col::align_left,
                                        gui_row_col::align_top, "r");
    leaf& a = add_leaf(row, 10, 10);
    leaf& b = add_leaf(row, 20, 30);
    place(col, {0, 0, 200, 100});
    EXPECT_EQ(a.width_calls, 1);
    EXPECT_EQ(b.width_calls, 1);
    // Changing the field alone tells no one. The invalidation on the next line has to reach the
    // row and the column above as well, because the second layout uses the same bounds and would
    // otherwise have no cause to measure again.
    b.w = 25;
    b.inval_repack(gui_repack_min_width | gui_repack_min_height);
    place(col, {0, 0, 200, 100});
    EXPECT_EQ(a.width_calls, 1);
    EXPECT_EQ(b.width_calls, 2);
    EXPECT_EQ(b.height_calls, 2);
    // b starts where a ends, at 10, and is 25 wide, hence 35. Its 30 of height hangs from the top
    // of the column, from 100 down to 70.
    EXPECT_EQ(bounds_of(b), (rect{10, 70, 35, 100}));
}

TEST(LayoutContract, EmptyHelpTipPassesAndLeavesTheString)
{
    gui_spacer s(1, 1, nullptr);
    // Starts with text in it, so a tip that cleared the string would be noticed.
    std::string out = "kept";
    EXPECT_EQ(s.get_help_tip(0, 0, &out), gui_pass_it_up);
    EXPECT_EQ(out, "kept");
}

TEST(LayoutContract, DebugNames)
{
    recording_controller p;
    gui_spacer s(1, 1, nullptr);
    gui_clipping_container clip(nullptr);
    gui_wc_placeholder ph(3, nullptr);
    gui_layering_widget lay(nullptr);
    gui_squisher sq(1, nullptr, &p);
    char tail[64];
    // The name ends in the id, -1, and the widget's address. The address is printed with the same
    // format here, as its look differs between platforms.
    std::snprintf(tail, sizeof tail, ":-1-%p", static_cast<void*>(&s));
    EXPECT_EQ(s.debug_name(), std::string("Widget class gui_spacer") + tail);
    EXPECT_EQ(clip.debug_name(), "gui clipping container");
    EXPECT_EQ(ph.debug_name(), "wc placeholder widget");
    EXPECT_EQ(lay.debug_name(), "layering widget");
    EXPECT_EQ(sq.debug_name(), "squishing widget");
    gui_row_col col(nullptr, gui_vertical, gui_row_col::fill_natural, gui_row_col::align_center,
                    gui_row_col::align_bottom, "main");
    EXPECT_EQ(col.debug_name(), "vertical linear layout main (center/botom)");
    gui_packer pk("", bkgnd_h_caps, nullptr, "top bar");
    EXPECT_EQ(pk.debug_name(), "packer top bar");
}

// [SECTION] simple containers

TEST(SimpleContainers, UnaryMeasuresAndPlacesOnlyItsLastChild)
{
    gui_unary_container u(nullptr, 0);
    // The larger child comes first on purpose: if it took part, the minimum would be 50 by 60. It
    // is neither measured nor placed and keeps its zero bounds.
    leaf& first = add_leaf(u, 50, 60);
    add_leaf(u, 7, 8);
    EXPECT_EQ(min_w(u), 7);
    EXPECT_EQ(min_h(u, 7), 8);
    place(u, {1, 2, 30, 40});
    EXPECT_EQ(child_bounds(u), (std::vector<rect>{{0, 0, 0, 0}, {1, 2, 30, 40}}));
    EXPECT_EQ(first.width_calls, 0);
}

TEST(SimpleContainers, PlaceholderNeverFindsItsChild)
{
    gui_wc_placeholder ph(3, nullptr);
    gui_widget& c = *new gui_widget(9, &ph, 0);
    // The search by id ends at the placeholder: its own id 3 is found, but 9 is not, although that
    // child is linked below it.
    EXPECT_EQ(ph.findByID(9), nullptr);
    EXPECT_EQ(ph.findByID(3), &ph);
    EXPECT_EQ(ph.get_focused_child(), &c);   // a plain child takes the latent focus
}

TEST(SimpleContainers, LayeringStacksEveryChildOverItself)
{
    gui_layering_widget lay(nullptr);
    add_leaf(lay, 10, 40);
    add_leaf(lay, 30, 20);
    // The two minimums come from different children: the width 30 from the second and the height
    // 40 from the first.
    EXPECT_EQ(min_w(lay), 30);
    EXPECT_EQ(min_h(lay, 30), 40);
    place(lay, {5, 5, 50, 60});
    EXPECT_EQ(child_bounds(lay), (std::vector<rect>{{5, 5, 50, 60}, {5, 5, 50, 60}}));
    EXPECT_EQ(lay.get_flags(), gui_flag_flush_text);
}

TEST(SimpleContainers, SquisherFollowsItsValue)
{
    // Each row gives the controller's value, the minimum size that results and the rectangle the
    // child gets. A collapsed child has no area and sits at the squisher's lower left corner, here
    // 10, 20.
    struct row {
        float value;
        int min_w, min_h;
        rect child;
    } rows[] = {
        {1.0f, 20, 10, {10, 20, 110, 60}},
        {0.5f, 20, 10, {10, 20, 10, 20}},   // measured, yet truncates to a collapse
        {0.0f, 0, 0, {10, 20, 10, 20}},
        {std::nanf(""), 20, 10, {10, 20, 110, 60}},   // no whole value: shown
        {-2.0f, 20, 10, {10, 20, 110, 60}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.value);
        recording_controller p;
        // Set before the squisher is made, under the same number, 1, that the squisher is given.
        p.values[1] = r.value;
        gui_squisher sq(1, nullptr, &p);
        add_leaf(sq, 20, 10);
        EXPECT_EQ(min_w(sq), r.min_w);
        EXPECT_EQ(min_h(sq, 20), r.min_h);
        place(sq, {10, 20, 110, 60});
        EXPECT_EQ(bounds_of(*sq.get_nth_child(0)), r.child);
    }
}

TEST(SimpleContainers, SquisherRemeasuresOnAChangeAndDropsTheFocusWhenItCollapses)
{
    recording_controller p;
    p.values[1] = 1;
    // Declared after the controller, so the tree with its squisher is destroyed while the
    // controller it was given still exists.
    gui_widget root(nullptr, 0);
    gui_commander::set_root(&root);
    gui_squisher& sq = *new gui_squisher(1, &root, &p);
    leaf& child = add_leaf(sq, 20, 10);
    ASSERT_TRUE(child.try_take_focus());
    place(root, {0, 0, 100, 100});
    EXPECT_EQ(gui_commander::get_command_focus(), &child);
    EXPECT_EQ(min_w(sq), 20);
    EXPECT_EQ(p.log.front(), "control_subscribe 1");
    // Storing the value does not reach the squisher; the announcement on the next line does,
    // through the subscription seen in the log.
    p.values[1] = 0;
    p.announce(1);
    // 13 is 1 + 4 + 8: all three bits must be set, and others that may be set are ignored.
    EXPECT_EQ(sq.get_repack_bits() & 13u, 13u);
    place(root, {0, 0, 100, 100});
    EXPECT_EQ(min_w(sq), 0);
    EXPECT_EQ(bounds_of(child), (rect{0, 0, 0, 0}));
    EXPECT_NE(gui_commander::get_command_focus(), &child);
    // The root is a local of this test, so the commander must let go of it before it is destroyed.
    gui_commander::set_root(nullptr);
}

TEST(SimpleContainers, FlexiPanelKeepsAMarginAndTakesItsChildAreaFromItsOwnHeight)
{
    gui_flexi_container empty(nullptr, 0);
    // The margin is 15 on each side, so an empty panel still needs 30 each way.
    EXPECT_EQ(min_w(empty), 30);
    EXPECT_EQ(min_h(empty, 500), 30);

    gui_flexi_container f(nullptr, 0);
    add_leaf(f, 40, 20);
    add_leaf(f, 10, 50);
    // The widest child, 40, plus 30 gives 70, and the tallest, 50, plus 30 gives 80.
    EXPECT_EQ(min_w(f), 70);
    EXPECT_EQ(min_h(f, 999), 80);
    place(f, {0, 0, 300, 200});
    // Both children share one area. It is 50 high, the minimum of 80 less the margins, and not the
    // 170 the bounds would allow; it hangs from 200 - 15 = 185 down to 135.
    EXPECT_EQ(child_bounds(f), (std::vector<rect>{{15, 135, 285, 185}, {15, 135, 285, 185}}));
}

TEST(SimpleContainers, WindowOverlayCentresItsChildWithinItself)
{
    struct row {
        float percent;
        rect bounds, child;
    } rows[] = {
        {50, {0, 0, 1000, 800}, {300, 200, 700, 600}},
        {10, {0, 0, 1000, 800}, {450, 200, 550, 600}},
        {50, {100, 50, 1100, 850}, {400, 250, 800, 650}},   // moved with the overlay
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.percent);
        // The first percentage is of the width, the second, 50, of the height; then come the two
        // minimums and the two maximums. In the first row half of 1000 is 500, cut to 400 and
        // centred from 300 to 700, while half of 800 is 400, within its limits, from 200 to 600.
        gui_window_overlay o(nullptr, r.percent, 50, 100, 100, 400, 600, "dialog");
        add_leaf(o, 1, 1);
        place(o, r.bounds);
        EXPECT_EQ(bounds_of(*o.get_nth_child(0)), r.child);
    }
    // After the size and the percentage come the maximum and then the minimum. In the second call
    // half of 10 is 5, cut to 1 and raised to 3.
    EXPECT_EQ(calculate_size(101, 50, 1000, 0), 51);   // 50.5 rounds away from zero
    EXPECT_EQ(calculate_size(10, 50, 1, 3), 3);        // the minimum wins over the maximum
}

// [SECTION] rows and columns

struct row_col_case {
    const char* name;
    gui_orientation_t orientation;
    gui_row_col::fill_t fill;
    gui_row_col::align_h_t align_h;
    gui_row_col::align_v_t align_v;
    std::vector<std::array<int, 2>> leaves;   // minimum width and height
    std::vector<float> ratios;                // empty: none recorded
    rect bounds;
    // In the order the leaves were added; in a column the first one is the uppermost.
    std::vector<rect> placed;
};

TEST(RowCol, PlacesChildrenByTheTable)
{
    using R = gui_row_col;
    // Ratios share out what the minimums leave, each share cut towards zero. With 1 1 2, 100 - 60
    // - 10 leaves 30: shares 7, 7 and 15 give widths 17, 27 and 45, ending at 99. In the overfull
    // row -25 splits into -12 each, so both are 28 wide and end at 61, one past the bounds.
    // Without ratios the spare 30 goes half to each side, and the centred row starts at 15.
    const row_col_case cases[] = {
        {"centred row with a gap", gui_horizontal, R::fill_natural, R::align_center, R::align_v_fill,
         {{10, 5}, {20, 5}, {30, 5}}, {}, {0, 0, 100, 10}, {{15, 0, 25, 10}, {30, 0, 50, 10}, {55, 0, 85, 10}}},
        {"row with ratios 1 1 2", gui_horizontal, R::fill_natural, R::align_center, R::align_v_fill,
         {{10, 5}, {20, 5}, {30, 5}}, {1, 1, 2}, {0, 0, 100, 10}, {{0, 0, 17, 10}, {22, 0, 49, 10}, {54, 0, 99, 10}}},
        {"all ratios 0 align", gui_horizontal, R::fill_natural, R::align_center, R::align_v_fill,
         {{10, 5}, {20, 5}, {30, 5}}, {0, 0, 0}, {0, 0, 100, 10}, {{15, 0, 25, 10}, {30, 0, 50, 10}, {55, 0, 85, 10}}},
        {"overfull row overflows right", gui_horizontal, R::fill_natural, R::align_left, R::align_top,
         {{40, 5}, {40, 5}}, {}, {0, 0, 60, 10}, {{0, 5, 40, 10}, {45, 5, 85, 10}}},
        {"overfull row with ratios shrinks", gui_horizontal, R::fill_natural, R::align_left, R::align_top,
         {{40, 5}, {40, 5}}, {1, 1}, {0, 0, 60, 10}, {{0, 5, 28, 10}, {33, 5, 61, 10}}},
        {"proportional row, ratio 0 gets nothing", gui_horizontal, R::fill_proportional, R::align_left,
         R::align_v_fill, {{10, 5}, {20, 5}}, {0, 1}, {0, 0, 105, 10}, {{0, 0, 0, 10}, {5, 0, 105, 10}}},
        {"bottom column overflows", gui_vertical, R::fill_natural, R::align_left, R::align_bottom,
         {{10, 30}, {10, 30}}, {}, {0, 0, 50, 40}, {{0, 35, 10, 65}, {0, 0, 10, 30}}},
        {"proportional column centred is zero wide", gui_vertical, R::fill_proportional, R::align_center,
         R::align_top, {{10, 5}, {10, 5}}, {1, 1}, {0, 0, 50, 105}, {{25, 55, 25, 105}, {25, 0, 25, 50}}},
        {"proportional column fill spans", gui_vertical, R::fill_proportional, R::align_fill, R::align_top,
         {{10, 5}, {10, 5}}, {1, 1}, {0, 0, 50, 105}, {{0, 55, 50, 105}, {0, 0, 50, 50}}},
    };
    for (const row_col_case& c : cases) {
        SCOPED_TRACE(c.name);
        gui_row_col rc(nullptr, c.orientation, c.fill, c.align_h, c.align_v, "t");
        rc.gap = 5;
        for (std::size_t i = 0; i < c.leaves.size(); ++i) {
            // Set before each leaf is added, because a child takes the ratio in force when it
            // joins. A child with no listed ratio gets 0.
            rc.next_ratio = i < c.ratios.size() ? c.ratios[i] : 0;
            add_leaf(rc, c.leaves[i][0], c.leaves[i][1]);
        }
        place(rc, c.bounds);
        EXPECT_EQ(child_bounds(rc), c.placed);
    }
}

TEST(RowCol, MeasuresPaddingGapsAndShares)
{
    using R = gui_row_col;
    R empty(nullptr, gui_horizontal, R::fill_natural, R::align_left, R::align_top, "e");
    // The first and third values pad the width, 1 + 3 = 4, and the second and fourth the height, 2
    // + 4 = 6. The gap of 9 counts for nothing without children to separate.
    empty.set_padding(1, 2, 3, 4, 9);
    EXPECT_EQ(min_w(empty), 4);
    EXPECT_EQ(min_h(empty, 100), 6);
    R empty_col(nullptr, gui_vertical, R::fill_natural, R::align_left, R::align_top, "e");
    empty_col.set_padding(1, 2, 3, 4, 9);
    EXPECT_EQ(min_w(empty_col), 4);
    EXPECT_EQ(min_h(empty_col, 100), 6);

    R row(nullptr, gui_horizontal, R::fill_natural, R::align_left, R::align_top, "r");
    // The single value serves as the padding on each side and as the gap.
    row.set_padding(2);
    add_leaf(row, 10, 5);
    add_leaf(row, 20, 7);
    EXPECT_EQ(min_w(row), 2 + 10 + 2 + 20 + 2);
    EXPECT_EQ(min_h(row, 100), 11);

    R share(nullptr, gui_horizontal, R::fill_proportional, R::align_left, R::align_top, "s");
    share.next_ratio = 1;
    add_leaf(share, 10, 5);
    share.next_ratio = 3;
    add_leaf(share, 60, 5);
    share.next_ratio = 0;
    add_leaf(share, 500, 5);   // ratio 0: no part in the minimum
    share.gap = 1;
    // The child with 3 of 4 parts needs 60, so the whole must be 80; the other needs 10 at 1 part,
    // just 40. The ratio 0 child adds no width but still counts for a gap, so there are two gaps
    // of 1.
    EXPECT_EQ(min_w(share), 2 + 80);

    // The four-value form takes its gap from the padding across the main axis.
    R c4(nullptr, gui_vertical, R::fill_natural, R::align_left, R::align_top, "c");
    c4.set_padding(1, 2, 3, 4);
    // For the column 2 + 4 = 6, and for the row below 1 + 3 = 4.
    EXPECT_EQ(c4.gap, 6);
    R r4(nullptr, gui_horizontal, R::fill_natural, R::align_left, R::align_top, "r");
    r4.set_padding(1, 2, 3, 4);
    EXPECT_EQ(r4.gap, 4);

    std::map<gui_widget*, float> none;
    // With no ratios there is no sum to divide by, and the result says so.
    EXPECT_FALSE(R::normalize_ratios(none));
}

// [SECTION] grid and ladder

TEST(Grid, ColumnsAreAsWideAsTheirWidestChild)
{
    gui_grid g(nullptr, 3);
    // Filled row by row: 10, 40, 20 and then 30, 5, so the columns are 30, 40 and 20 wide. The
    // leaf of width 40 makes the first row 12 high; the second is 6.
    for (int w : {10, 40, 20, 30, 5}) add_leaf(g, w, w == 40 ? 12 : 6);
    EXPECT_EQ(g.calc_col_width(0), 30);
    EXPECT_EQ(min_w(g), 90);
    EXPECT_EQ(min_h(g, 0), 18);
    place(g, {100, 0, 300, 100});
    // Children are stretched to their cell, so the 10 by 6 leaf gets 30 by 12. Rows start at the
    // top left, and spare room stays at the right and the bottom.
    EXPECT_EQ(child_bounds(g), (std::vector<rect>{{100, 88, 130, 100}, {130, 88, 170, 100}, {170, 88, 190, 100},
                                                  {100, 82, 130, 88}, {130, 82, 170, 88}}));
}

TEST(Grid, RowsAndDegenerateColumnCounts)
{
    gui_grid g(nullptr, 3);
    for (int i = 0; i < 7; ++i) add_leaf(g, 10, 10);
    place(g, {0, 0, 100, 100});
    // The seventh child starts a third row: with rows 10 high it lies from 80 down to 70.
    EXPECT_EQ(bounds_of(*g.get_nth_child(6)), (rect{0, 70, 10, 80}));
    // A division that rounds up, so a partly filled last row counts as a row.
    EXPECT_EQ(divide_up(7, 3), 3);
    EXPECT_EQ(divide_up(6, 3), 2);

    gui_grid empty(nullptr, 2);
    EXPECT_EQ(min_w(empty), 0);
    EXPECT_EQ(min_h(empty, 0), 0);

    gui_grid none(nullptr, 0);   // lays out as one column
    add_leaf(none, 10, 10);
    add_leaf(none, 20, 10);
    EXPECT_EQ(min_w(none), 20);
    place(none, {0, 0, 50, 50});
    EXPECT_EQ(child_bounds(none), (std::vector<rect>{{0, 40, 20, 50}, {0, 30, 20, 40}}));
}

TEST(Ladder, SpreadsChildrenBetweenTheEnds)
{
    // The first child touches one end and the last the other, with equal gaps between: four of 10
    // in 100 leave 60, so three gaps of 20. A single child is centred, (101 - 30) / 2 cut to 35.
    // In the overfull column the gap does not go below zero: the middle child lies right below the
    // first, where the last one also is.
    struct row {
        const char* name;
        bool vertical;
        std::vector<int> sizes;
        rect bounds;
        std::vector<rect> placed;
    } rows[] = {
        {"four across", false, {10, 10, 10, 10}, {0, 0, 100, 5},
         {{0, 0, 10, 5}, {30, 0, 40, 5}, {60, 0, 70, 5}, {90, 0, 100, 5}}},
        {"three across", false, {10, 10, 10}, {0, 0, 100, 5}, {{0, 0, 10, 5}, {45, 0, 55, 5}, {90, 0, 100, 5}}},
        {"single centred", false, {30}, {0, 0, 101, 5}, {{35, 0, 65, 5}}},
        {"overfull column", true, {30, 30, 30}, {0, 0, 5, 60},
         {{0, 30, 5, 60}, {0, 0, 5, 30}, {0, 0, 5, 30}}},
        {"column of three", true, {10, 10, 10}, {0, 0, 5, 100}, {{0, 90, 5, 100}, {0, 45, 5, 55}, {0, 0, 5, 10}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        gui_ladder l(nullptr, r.vertical);
        // Leaves are square, yet the size across the ladder does not count: a leaf 10 high gets
        // the 5 of the bounds.
        for (int s : r.sizes) add_leaf(l, s, s);
        place(l, r.bounds);
        EXPECT_EQ(child_bounds(l), r.placed);
    }
}

// [SECTION] packer

TEST(Packer, PacksAgainstTheSidesOfAShrinkingBox)
{
    using P = gui_packer;
    struct child {
        // A negative side means none is set, which leaves the packer's current one in force.
        int side;
        int w, h;
    };
    // A child takes a strip off its side of the box, and the next gets what is left. With padding
    // 5 the box is 5 to 95; the top child takes 75 to 95, and after another 5 the fill ends at 70.
    // A fill takes the whole box without using it up, so two children with no side given both get
    // all of it.
    struct row {
        const char* name;
        int pad_x, pad_y;
        std::vector<child> children;
        rect bounds;
        std::vector<rect> placed;
    } rows[] = {
        {"top then fill", 0, 0, {{P::pack_top, 10, 20}, {P::pack_fill, 10, 10}}, {0, 0, 100, 100},
         {{0, 80, 100, 100}, {0, 0, 100, 80}}},
        {"top then fill padded", 5, 5, {{P::pack_top, 10, 20}, {P::pack_fill, 10, 10}}, {0, 0, 100, 100},
         {{5, 75, 95, 95}, {5, 5, 95, 70}}},
        {"no side given", 0, 0, {{-1, 10, 10}, {-1, 20, 20}}, {0, 0, 50, 50}, {{0, 0, 50, 50}, {0, 0, 50, 50}}},
        {"left and right", 4, 0, {{P::pack_left, 20, 5}, {P::pack_right, 30, 5}}, {0, 0, 100, 10},
         {{4, 0, 24, 10}, {66, 0, 96, 10}}},
        {"center", 0, 0, {{P::pack_center, 10, 10}}, {0, 0, 25, 25}, {{7, 7, 17, 17}}},
        {"bottom", 0, 0, {{P::pack_bottom, 10, 15}, {P::pack_fill, 1, 1}}, {0, 0, 40, 40},
         {{0, 0, 40, 15}, {0, 15, 40, 40}}},
        {"side above fill packs as fill", 0, 0, {{P::pack_top, 10, 10}, {9, 5, 5}}, {0, 0, 30, 30},
         {{0, 20, 30, 30}, {0, 0, 30, 20}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        P p("", bkgnd_h_caps, nullptr, "t");
        p.pad_x = r.pad_x;
        p.pad_y = r.pad_y;
        for (const child& c : r.children) {
            if (c.side >= 0) p.set_cur_pack_position(P::side_t(c.side));
            add_leaf(p, c.w, c.h);
        }
        place(p, r.bounds);
        EXPECT_EQ(child_bounds(p), r.placed);
    }
}

TEST(Packer, MeasuresItsSidesAndPadding)
{
    using P = gui_packer;
    P p("", bkgnd_h_caps, nullptr, "t");
    p.set_cur_pack_position(P::pack_top);
    add_leaf(p, 50, 10);
    p.set_cur_pack_position(P::pack_left);
    add_leaf(p, 20, 30);
    p.set_cur_pack_position(P::pack_fill);
    add_leaf(p, 30, 5);
    // The top child needs 50; below it the left strip and the fill stand side by side and need 20
    // + 30, also 50. In height the top strip's 10 is added to the taller of those two, 30.
    EXPECT_EQ(min_w(p), 50);
    EXPECT_EQ(min_h(p, 50), 10 + 30);

    P padded("", bkgnd_h_caps, nullptr, "t");
    padded.pad_x = 3;
    padded.pad_y = 2;
    padded.set_cur_pack_position(P::pack_left);
    add_leaf(padded, 10, 8);
    padded.set_cur_pack_position(P::pack_bottom);
    add_leaf(padded, 5, 4);
    EXPECT_EQ(min_w(padded), 5 + 10 + 3 + 3);   // the bottom child's width, then the left strip
    EXPECT_EQ(min_h(padded, 100), 8 + 2);
}

// The art sets a minimum along each axis by how it is stretched there.
TEST(PackerArt, ArtSetsAMinimumByItsMode)
{
    halden_test::art_stand_in art;
    art.add("bar.png", 90, 60);
    // Along an axis with caps the minimum is two thirds of the picture plus one: 90 gives 30 + 30
    // + 1 = 61 and 60 gives 20 + 20 + 1 = 41. An axis without caps keeps the picture's full size,
    // and plain stretching sets no minimum.
    struct row {
        bkgnd_mode_t mode;
        int w, h;
    } rows[] = {
        {bkgnd_h_caps, 61, 60},
        {bkgnd_v_caps, 90, 41},
        {bkgnd_both_caps, 61, 41},
        {bkgnd_stretch, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.mode));
        gui_packer p("bar.png", r.mode, nullptr, "art");
        EXPECT_EQ(min_w(p), r.w);
        EXPECT_EQ(min_h(p, r.w), r.h);
    }
}

TEST(PackerArt, DrawsItsArtOverItsBoundsAtItsEffectiveOpacity)
{
    halden_test::art_stand_in art;
    art.add("bar.png", 90, 60);
    gui_widget parent(nullptr, 0);
    parent.set_opacity(0.5f);
    gui_packer& p = *new gui_packer("bar.png", bkgnd_v_caps, &parent, "art");
    // The opacities multiply down the tree: 0.5 of the parent's 0.5 gives the alpha of 0.25 in the
    // plotted line.
    p.set_opacity(0.5f);
    const int b[4] = {10, 20, 110, 80};
    p.draw(nullptr, b, b);
    // A packer without art plots nothing, so the log still holds one line.
    gui_packer bare("", bkgnd_h_caps, nullptr, "none");
    bare.draw(nullptr, b, b);
    EXPECT_EQ(art.lines(),
              (std::vector<std::string>{"plot bar.png 10,20,110,80 cell 0,0 of 1x1 place 1,3 slot 69 alpha 0.25"}));
}

}   // namespace
