// The tab view: pages registered between begin_tab and end_tab, the tab
// strip's geometry and art rows, the chosen page by the owner's variable,
// and press scripts on the strip.
#include "sized_leaf.h"
#include "theme_fixture.h"

#include "gui_tabview.h"
#include "gui_widget_tree.h"

#include "TEX_obj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace widgets_test;

namespace {


// Tab art 100 x 60 in two rows: a strip 30 high; the view spans 0..400 x 0..300.
class Tabview : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        picture("tab.png", 100, 60, "#808080");
    }

    // Three groups with ids 10, 20, 30 (pages 50, 80 and 60 wide).
    void build_three()
    {
        // The ids run in steps of ten so that an id can't be mistaken for a tab index: tab 1 has
        // id 20. Widths and heights differ per page, so the widest page (80) is the second and the
        // tallest (40 + 10 * 2 = 60) the third.
        const int ids[] = {10, 20, 30}, widths[] = {50, 80, 60};
        for (int i = 0; i < 3; ++i) {
            tv.begin_tab(ids[i], "tab" + std::to_string(i + 1));
            pages.push_back(new sized_leaf(&tv, widths[i], 40 + 10 * i));   // the view owns it
            tv.end_tab();
        }
        // Placement happens here, so tests that press or read bounds need no draw first.
        gui_repack_recursive(&tv, rect{0, 0, 400, 300}.data());
    }

    // The art row each tab was drawn in, told by the texture rows its inner
    // vertices read: row 1 lies in the upper half of the picture's range.
    std::vector<int> tab_rows()
    {
        ctx.layers.clear();   // the labels need a real font
        const auto& draws = drawn();
        const TEX_obj* tex = gui_get_resource_tex_obj("tab.png");
        // Halving this share gives the line between the two art rows: a 60-line picture in a
        // 64-line texture would put it at 0.46875.
        const float top = float(tex->dy_vis) / float(tex->dy_tot);   // the picture's share of the texture
        // -1 stays in a tab's place when none of its inner vertices could be told.
        std::vector<int> rows(size_t(tv.count_children()), -1);
        for (const auto& d : draws)
            for (const auto& v : d.vertices) {
                const int i = int(v.position[0]) / 100;
                // Tabs are 100 wide, so x / 100 is the tab's index. A vertex at x = 200 ends tab 1
                // and starts tab 2 and so tells nothing, while one at 233 belongs to tab 2 alone.
                if (int(v.position[0]) % 100 == 0 || i >= int(rows.size())) continue;   // shared edges
                // A vertex exactly on the halfway line is the top of one row and the bottom of the
                // other, so it is skipped.
                const int row = v.texcoord0[1] > top / 2 + 1e-4f ? 1 : v.texcoord0[1] < top / 2 - 1e-4f ? 0 : -1;
                // The larger row wins: one vertex inside row 1 is enough to report 1.
                if (row >= 0) rows[size_t(i)] = std::max(rows[size_t(i)], row);
            }
        return rows;
    }

    // Declared before the view, which gets its address: members are built in this order and
    // destroyed in reverse, so the variable outlives the view.
    int chosen = 20;
    gui_tabview tv{nullptr, "tab.png", 2, &chosen, nullptr};
    // Borrowed pointers, in the order the tabs were made.
    std::vector<sized_leaf*> pages;
};

} // namespace

TEST_F(Tabview, GroupsMakeTabsLeftToRightAndTheVariableShowsOnePage)
{
    build_three();
    // Half of the 60-high picture, since the art is cut into two rows.
    EXPECT_EQ(30, tv.get_tab_height());
    for (sized_leaf* p : pages) EXPECT_EQ((rect{0, 0, 400, 270}), bounds_of(*p)) << "pages overlap under the strip";
    rect t;
    tv.get_tab_bounds(2, t.data());
    // Tab 2 starts at 2 * 100 and fills the top 30 points of the 300-high view.
    EXPECT_EQ((rect{200, 270, 300, 300}), t);
    const auto [w, h] = min_size(tv, 400);
    EXPECT_GE(w, 80) << "at least the widest page";
    // The tallest page plus the strip; the pages share one place, so their heights don't add up.
    EXPECT_EQ(60 + 30, h);

    const int no_id = 99;
    struct row {
        const char* name;
        int variable;
        std::vector<float> opacities;
        std::vector<int> rows;
    };
    const row rows[] = {
        {"second chosen", 20, {0, 1, 0}, {0, 1, 0}},
        {"an id no tab has", no_id, {0, 0, 0}, {0, 0, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        chosen = r.variable;
        // The whole view serves both as the bounds and as the part to draw.
        rect b = bounds_of(tv);
        ctx.start_using_ctx();
        tv.draw(&ctx, b.data(), b.data());
        std::vector<float> opacity;
        for (sized_leaf* p : pages) opacity.push_back(p->get_own_opacity());
        EXPECT_EQ(r.opacities, opacity);

        ASSERT_EQ(2u, ctx.layers.size());
        ASSERT_EQ(1u, ctx.layers[1].size());
        // The three labels share one style, so they lie as three calls under a single key of layer
        // 1.
        const auto& [choice, calls] = *ctx.layers[1].begin();
        EXPECT_EQ(75, choice.slot);
        EXPECT_EQ(75, choice.second_slot);
        ASSERT_EQ(3u, calls.size());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ("tab" + std::to_string(i + 1), calls[size_t(i)].text);
            // The middle of each 100-wide tab, to go with centred text.
            EXPECT_EQ(50 + 100 * i, calls[size_t(i)].x);
            EXPECT_EQ(270 + 6, calls[size_t(i)].y);
            EXPECT_EQ(just_center, calls[size_t(i)].just);
        }
        // Comes after the label checks because tab_rows empties the layers they read.
        EXPECT_EQ(r.rows, tab_rows());
        // Without this the next row would also read the vertices recorded for this one.
        rc.gl.clear();
    }
}

TEST_F(Tabview, AChildOutsideAnyGroupHasATabOfItsOwn)
{
    gui_tabview early(nullptr, "tab.png", 0, &chosen, nullptr);   // art cut into no rows counts as one
    new sized_leaf(&early, 10, 10);
    chosen = -1;
    rect b{0, 0, 400, 300};
    early.draw(&ctx, b.data(), b.data());
    EXPECT_EQ(1, early.get_nth_child(0)->get_own_opacity()) << "before any begin_tab: id -1";
    EXPECT_EQ(60, early.get_tab_height());
    EXPECT_TRUE(ctx.layers.empty()) << "and no label";

    // The variable still holds -1 here, so none of the three groups is shown and the stray child,
    // added after the last end_tab, is.
    build_three();
    sized_leaf* stray = new sized_leaf(&tv, 10, 10);
    tv.draw(&ctx, b.data(), b.data());
    EXPECT_EQ(1, stray->get_own_opacity());
    ASSERT_EQ(4u, ctx.layers[1].begin()->second.size());
    EXPECT_EQ("OMG BEGIN_TAB NEVER CALLED!!", ctx.layers[1].begin()->second[3].text);
    // The stray's tab is the fourth: 50 + 100 * 3.
    EXPECT_EQ(350, ctx.layers[1].begin()->second[3].x);
    ctx.layers.clear();
}

TEST_F(Tabview, PressScripts)
{
    // Marks rows without a write by the owner; it must differ from every id written.
    constexpr int none = -2;
    struct row {
        const char* name;
        float down_x, down_y;
        int button;
        float up_x, up_y;
        int written_between;   // the owner's write while the button is held
        bool taken;
        int after;
    };
    // The strip spans y 270 to 300 and the tabs x 0 to 300. A press only arms a tab; the id is
    // written on a release over the same tab, as 50 then 60 gives 10, while 50 then 150 leaves 20.
    // Edges count as inside, and at x = 100, where tabs 0 and 1 meet, the first one wins.
    const row rows[] = {
        {"press one tab, release on the next", 50, 285, 0, 150, 285, none, true, 20},
        {"press and release on one tab", 50, 285, 0, 60, 299, none, true, 10},
        {"the chosen tab writes its id again", 150, 285, 0, 150, 285, 30, true, 20},
        {"a shared edge is the lower tab's", 100, 270, 0, 100, 300, none, true, 10},
        {"below the strip the page takes it", 50, 269, 0, 50, 269, none, false, 20},
        {"right of the last tab", 350, 285, 0, 350, 285, none, false, 20},
        {"the second button", 50, 285, 1, 50, 285, none, false, 20},
    };
    build_three();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        chosen = 20;
        EXPECT_EQ(r.taken ? gui_ate_it : gui_pass_it_up, tv.click_down(r.down_x, r.down_y, r.button, 1));
        if (r.written_between != none) chosen = r.written_between;
        // The release goes only to a view that took the press.
        if (r.taken) tv.click_up(r.up_x, r.up_y, r.button);
        EXPECT_EQ(r.after, chosen);
    }
    gui_tabview empty(nullptr, "tab.png", 2, &chosen, nullptr);
    empty.set_bounds(0, 0, 400, 300);
    // The same point hits the first tab of the filled view in the table above.
    EXPECT_EQ(gui_pass_it_up, empty.click_down(50, 285, 0, 1)) << "no pages, no tabs";
}
