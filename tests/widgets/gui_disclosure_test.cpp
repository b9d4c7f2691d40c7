// The disclosure section: measures and child areas open and closed, presses
// on and around the triangle, the clip flag of a section without label,
// and the relayout a provider's notice asks for.
#include "sized_leaf.h"
#include "theme_fixture.h"

#include "gui_disclosure.h"
#include "gui_widget_tree.h"

#include "recording_controller.h"

#include <gtest/gtest.h>

#include <array>

using namespace widgets_test;
using halden_test::recording_controller;

namespace {

// Lays out, draws and clicks a disclosure section whose open state is a value held by a recording
// provider under this id. The tests write that value straight into the provider, which sends no
// notice, so they set or clear the repack bits themselves before laying out or clicking. A press
// on the triangle writes the value back and asks for a new layout; announce() is the way in for a
// change from outside.
constexpr int k_id = 7;

// Header art 100 x 17, triangle art 12 wide in four cells; the section
// spans 0..100 x 50..150 (B = 50, T = 150) with children 30 and 20 high.
class Disclosure : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        picture("header.png", 100, 17, "#404040");
        picture("section_disclosure.png", 12, 48, "#c0c0c0");
        a = new sized_leaf(&d, 40, 30);   // the section owns them
        b = new sized_leaf(&d, 60, 20);
    }

    // Declared ahead of d, which is given its address, so it is built first and destroyed last.
    recording_controller rc_provider;
    gui_disclosure d{"Section", "header.png", bkgnd_h_caps, k_id, nullptr, &g_pln_theme, nullptr, &rc_provider};
    sized_leaf* a = nullptr;
    sized_leaf* b = nullptr;
};

} // namespace

TEST_F(Disclosure, OpenAndClosedLayout)
{
    struct row {
        const char* name;
        float value;
        int min_w, min_h;
        rect area_a, area_b;
    };
    // Open, the height is the header's 17 plus 30 and 20, which makes 67, and the width is that of
    // the wider child, 60. Closed, both children get an area of no height at 150 - 17 = 133, the
    // header's lower edge.
    const row rows[] = {
        {"closed", 0, 0, 17, {0, 133, 100, 133}, {0, 133, 100, 133}},
        {"open: stacked up from the bottom", 1, 60, 67, {0, 50, 100, 80}, {0, 80, 100, 100}},
        {"a quarter counts as open", 0.25f, 60, 67, {0, 50, 100, 80}, {0, 80, 100, 100}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rc_provider.values[k_id] = r.value;
        d.inval_repack(gui_repack_all);
        gui_repack_recursive(&d, rect{0, 50, 100, 150}.data());
        EXPECT_EQ((std::array<int, 2>{r.min_w, r.min_h}), min_size(d, 100));
        EXPECT_EQ(r.area_a, bounds_of(*a));
        EXPECT_EQ(r.area_b, bounds_of(*b));
    }

    rect bounds = bounds_of(d);
    d.draw(&ctx, bounds.data(), bounds.data());
    ASSERT_EQ(2u, ctx.layers.size());
    // Both names refer into ctx.layers, so they are good only until the clear() below.
    const auto& [choice, calls] = *ctx.layers[1].begin();
    EXPECT_EQ(gui_palette_slot, choice.slot);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("Section", calls[0].text);
    EXPECT_EQ(10 + 12, calls[0].x);
    EXPECT_EQ(150 - 12, calls[0].y);
    EXPECT_EQ(100 - 3, calls[0].wrap);
    ctx.layers.clear();
}

TEST_F(Disclosure, OnlyTheTrianglesBoxToggles)
{
    // the box: 5 < x < 17 and 133 < y < 150
    struct row {
        const char* name;
        float before;
        float x, y;
        bool taken;
        float after;
    };
    // A toggle writes 1 minus the old value, so 0.25 becomes 0.75. The four edge rows sit exactly
    // on the limits, which lie outside the box.
    const row rows[] = {
        {"just inside, open", 1, 5.5f, 149.5f, true, 0},
        {"just inside, closed", 0, 16.5f, 133.5f, true, 1},
        {"a quarter toggles to three quarters", 0.25f, 10, 140, true, 0.75f},
        {"left edge", 1, 5, 140, false, 1},
        {"right edge", 1, 17, 140, false, 1},
        {"bottom edge", 1, 10, 133, false, 1},
        {"top edge", 1, 10, 150, false, 1},
        {"on the label", 1, 40, 140, false, 1},
        {"on a child", 1, 10, 60, false, 1},
    };
    gui_repack_recursive(&d, rect{0, 50, 100, 150}.data());
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rc_provider.values[k_id] = r.before;
        // Clears the bits the row before left, so those found after the press come from this
        // press.
        d.reval_repack(gui_repack_all);
        EXPECT_EQ(r.taken ? gui_ate_it : gui_pass_it_up, d.click_down(r.x, r.y, 0, 1));
        EXPECT_FLOAT_EQ(r.after, rc_provider.values[k_id]);
        const gui_repack_bits relayout = gui_repack_self | gui_repack_min_width | gui_repack_min_height;
        EXPECT_EQ(r.taken ? relayout : 0u, d.get_repack_bits() & relayout);
        d.click_up(r.x, r.y, 0);
    }
}

TEST_F(Disclosure, ANoticeRelaysItOutAndNoLabelClips)
{
    EXPECT_EQ(0u, d.get_flags());
    d.reval_repack(gui_repack_all);
    rc_provider.announce(k_id);
    EXPECT_EQ(gui_repack_self | gui_repack_min_width | gui_repack_min_height, d.get_repack_bits());

    // Its own id, 8, keeps its value apart from that of d; the 1 stored below has it drawn open.
    gui_disclosure bare("", "header.png", bkgnd_h_caps, 8, nullptr, &g_pln_theme, nullptr, &rc_provider);
    EXPECT_EQ(gui_flag_clip, bare.get_flags());
    rc_provider.values[8] = 1;
    rect b{0, 0, 100, 100};
    bare.draw(&ctx, b.data(), b.data());
    EXPECT_TRUE(ctx.layers.empty()) << "no label, no text";
}
