// Directional navigation: what the handler refuses, entering from the far
// side, a press with nowhere to go, the geometry of the automatic links as
// rows of rectangles, the direct distance, who becomes a node (opacity,
// clipping, barriers, subspaces, a hook's node), and the focus subgroup.
// Arrangements avoid ties, so the map's address order decides nothing.
#include <gtest/gtest.h>

#include "gui_focus_map.h"
#include "widget_probe.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace {

using rect = std::array<int, 4>;
using dir_t = UTL_focus_map_base::dir_t;

// Owns a 1000 by 1000 root that the tests fill with named targets. Rectangles are left, bottom,
// right, top with y growing upward, so a press up looks for larger y values.
class FocusMap : public testing::Test {
protected:
    void SetUp() override
    {
        root = std::make_unique<probe_widget>("root", nullptr, nullptr);
        root->set_bounds(0, 0, 1000, 1000);
        root->takes_focus = true;   // where the focus rests outside every map
        gui_commander::set_root(root.get());
    }
    // The commander must forget the root here, because the unique_ptr destroys it only afterwards,
    // together with the fixture.
    void TearDown() override { gui_commander::set_root(nullptr); }

    // A focusable widget; the parent owns it.
    probe_widget& target(const char* name, rect b, gui_widget* parent = nullptr, bool takes = true)
    {
        auto* w = new probe_widget(name, parent ? parent : root.get(), nullptr);
        w->takes_focus = takes;
        w->set_bounds(b.data());
        return *w;
    }
    // Sends a press through the standard handler with the root as the widget to search. The result
    // says whether the press was consumed, which can be true even when the focus stays put.
    bool nav(controller_button b, int flags = cb_flag_pressed, gui_commander* default_target = nullptr,
             gui_focus_map_hook hook = nullptr)
    {
        return gui_focus_map_std_nav_handler(b, flags, nullptr, root.get(), default_target, hook);
    }
    static std::string focus_name()
    {
        gui_commander* f = gui_commander::get_command_focus();
        return f ? f->command_debug_name() : "none";
    }

    std::unique_ptr<probe_widget> root;
};

TEST_F(FocusMap, ReleasesOtherButtonsAndEmptyMapsAreNotHandled)
{
    root->takes_focus = false;   // else the bare root is a target itself
    EXPECT_FALSE(nav(cb_right)) << "no focusable widget";
    probe_widget& hidden = target("hidden", {0, 0, 10, 10});
    hidden.set_opacity(0);
    EXPECT_FALSE(nav(cb_right)) << "no visible one";
    // From here on the map holds a real target, so the next three refusals come from the flag or
    // the button and not from an empty map. The final press to the right shows that the same map
    // does answer.
    target("a", {20, 0, 30, 10});
    EXPECT_FALSE(nav(cb_right, cb_flag_released));
    EXPECT_FALSE(nav(cb_activate));
    EXPECT_FALSE(nav(cb_none));
    EXPECT_EQ("root", focus_name());
    EXPECT_TRUE(nav(cb_right));
    EXPECT_EQ("a", focus_name());
}

TEST_F(FocusMap, WithoutAFocusInTheMapThePressEntersFromTheFarSide)
{
    // Each rectangle lies against one side of the root. A press enters at the node furthest along
    // its own direction, so right picks "east" and down picks "south".
    target("west", {0, 400, 100, 500});
    target("south", {400, 0, 500, 100});
    target("east", {800, 450, 950, 550});
    target("north", {420, 800, 480, 990});
    struct row {
        controller_button button;
        const char* focused;
    };
    const row rows[] = {
        {cb_right, "east"}, {cb_down, "south"}, {cb_left, "west"}, {cb_up, "north"}};
    // Focus goes back to the root before each press, so each row tests an entry and not a step
    // from the node reached by the row before.
    for (const row& r : rows) {
        SCOPED_TRACE(r.focused);
        (void)root->try_take_focus();
        EXPECT_TRUE(nav(r.button));
        EXPECT_EQ(r.focused, focus_name());
    }

    // a default target that is a node goes first
    probe_widget& middle = target("middle", {450, 450, 550, 550});
    (void)root->try_take_focus();
    // Without the default target this press would land on "east", as in the first row.
    EXPECT_TRUE(nav(cb_right, cb_flag_pressed, &middle));
    EXPECT_EQ("middle", focus_name());
    // "north" spans x 420 to 480 and "middle" 450 to 550; they overlap from 450 to 480, so the
    // step up is a straight one.
    EXPECT_TRUE(nav(cb_up));
    EXPECT_EQ("north", focus_name());
    // with nowhere to go the press is still consumed and the focus stays
    EXPECT_TRUE(nav(cb_up));
    EXPECT_EQ("north", focus_name());
}

// Linking a map of named rectangles; each row names the link it expects.
struct link_case {
    const char* name;
    std::map<std::string, rect> nodes;
    // Bits of allowed directions: the rows clear bit 1 to close a node's left side and bit 4 to
    // close its right side.
    std::map<std::string, int> masks;   // 15 unless given
    dir_t dir;
    const char* to;                     // from "N"; "" none
};

// Fills the map by hand and skips the populating step, so that a wrong link can only come from
// auto_calculate_links().
TEST_F(FocusMap, AutomaticLinksPreferOverlapThenTheDirectDistanceAndRespectMasks)
{
    // Examples from N at 0 to 10: in the first row D is just 2 away in x but shares no y with N,
    // so R wins at a gap of 10. In the crossing row T is the nearer pick, yet the line from (10,
    // 5) to T's left middle (100, 105) is at y 49 when x is 50, inside C, which starts at y 40. In
    // the row where R lacks left, R is still the pick and the link is dropped; D does not step in.
    const link_case cases[] = {
        {"beside, overlapping", {{"N", {0, 0, 10, 10}}, {"R", {20, 5, 30, 15}}, {"D", {12, 20, 22, 30}}}, {},
         UTL_focus_map_base::dir_right, "R"},
        {"nearest gap among overlapping", {{"N", {0, 0, 10, 10}}, {"R", {40, 0, 50, 10}}, {"Q", {20, 8, 30, 100}}},
         {}, UTL_focus_map_base::dir_right, "Q"},
        {"diagonal only as a fallback", {{"N", {0, 0, 10, 10}}, {"D", {12, 20, 22, 30}}}, {},
         UTL_focus_map_base::dir_right, "D"},
        {"a node the line to the pick crosses first wins",
         {{"N", {0, 0, 10, 10}}, {"T", {100, 100, 110, 110}}, {"C", {50, 40, 300, 1000}}}, {},
         UTL_focus_map_base::dir_right, "C"},
        {"behind is never chosen", {{"N", {50, 0, 60, 10}}, {"B", {0, 0, 10, 10}}}, {}, UTL_focus_map_base::dir_right,
         ""},
        {"down and up", {{"N", {0, 50, 10, 60}}, {"S", {0, 0, 10, 10}}, {"U", {5, 100, 15, 110}}}, {},
         UTL_focus_map_base::dir_down, "S"},
        {"a mask without left blocks a link from the left",
         {{"N", {0, 0, 10, 10}}, {"R", {20, 0, 30, 10}}, {"D", {12, 20, 22, 30}}}, {{"R", 15 & ~1}},
         UTL_focus_map_base::dir_right, ""},
        {"a node without right gets no link that way", {{"N", {0, 0, 10, 10}}, {"R", {20, 0, 30, 10}}},
         {{"N", 15 & ~4}}, UTL_focus_map_base::dir_right, ""},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.name);
        gui_focus_map map;
        std::map<gui_widget*, std::string> names;
        std::map<std::string, gui_widget*> widgets;
        for (const auto& [name, r] : c.nodes) {
            // The links are keyed by widget pointer, so real widgets are needed even though the
            // map takes its rectangles from the table. The two name maps translate back and forth
            // for the comparison.
            gui_widget* w = &target(name.c_str(), r);
            names[w] = name;
            widgets[name] = w;
            auto& n = map.nodes[w];
            std::copy(r.begin(), r.end(), n.rect);
            n.enabled = true;
            n.mask = c.masks.count(name) ? c.masks.at(name) : 15;
        }
        map.auto_calculate_links();
        // find() tells a missing link from a present one without inserting an entry, as indexing
        // would. The loop after the check empties the root, so that no widget of this case
        // survives into the next.
        auto it = map.links.find({widgets.at("N"), c.dir});
        EXPECT_EQ(c.to, it == map.links.end() ? "" : names.at(it->second));
        while (root->count_children()) delete root->get_nth_child(0);
    }
}

TEST_F(FocusMap, AnExplicitLinkWinsAndDisablingANonNodeChangesNothing)
{
    probe_widget& n = target("N", {0, 0, 10, 10});
    target("R", {20, 0, 30, 10});
    probe_widget& far = target("F", {500, 500, 510, 510});
    (void)n.try_take_focus();
    // The hook lambda captures nothing, so it reaches the far target through a static variable.
    static probe_widget* s_far;
    s_far = &far;
    const gui_focus_map_hook add = [](gui_widget_controller*, gui_focus_map& m) {
        // Child 0 of the root is N, the first target made. Left to the automatic links, a press
        // right from N would reach R at a gap of 10, so arriving at F proves that the hook's link
        // was kept.
        m.links[{s_far->get_parent()->get_nth_child(0), UTL_focus_map_base::dir_right}] = s_far;
    };
    EXPECT_TRUE(nav(cb_right, cb_flag_pressed, nullptr, add));
    EXPECT_EQ("F", focus_name());

    gui_focus_map map;
    map.populate_widget_hierarchy(root.get());
    // The size is compared because a lookup that inserts would silently add an entry for the root
    // or for null.
    const auto before = map.nodes.size();
    map.disable_by_id(root.get());
    map.disable_by_id(nullptr);
    EXPECT_EQ(before, map.nodes.size());
    for (auto& [w, info] : map.nodes) EXPECT_TRUE(info.enabled);
    map.disable_by_id(&n);
    EXPECT_FALSE(map.nodes[&n].enabled);
    // Disabling clears the flag alone; the direction mask keeps its full value.
    EXPECT_EQ(15, map.nodes[&n].mask);
}

// The expected value is the distance between the facing edges' middles divided by the cosine of
// the angle off the pressed direction.
TEST(FocusMapDistance, StraightAheadAtFortyFiveDegreesAndBeside)
{
    const int from[4] = {0, 0, 10, 10};   // right edge's middle at (10, 5)
    struct row {
        const char* name;
        rect to;
        dir_t dir;
        float expected;
    };
    // At 45 degrees the target's left middle is (110, 105), 141.4 away, and 141.4 times the root
    // of 2 gives 200. Beside, the cosine is 0 and the factor is held at 10, so 100 becomes 1000.
    // Behind, the cosine is -1 and the left edge lies 120 back, which gives -120.
    const row rows[] = {
        {"straight ahead", {110, 0, 120, 10}, UTL_focus_map_base::dir_right, 100},
        {"45 degrees", {110, 100, 120, 110}, UTL_focus_map_base::dir_right, std::sqrt(2.0f) * std::hypot(100.0f, 100.0f)},
        {"beside", {10, 100, 20, 110}, UTL_focus_map_base::dir_right, 10 * 100},
        {"behind", {-110, 0, -100, 10}, UTL_focus_map_base::dir_right, -120},
        {"down", {0, -100, 10, -50}, UTL_focus_map_base::dir_down, 50},
        {"unknown direction", {110, 0, 120, 10}, dir_t(3), 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_NEAR(r.expected, gui_focus_map::find_direct_distance(from, r.to.data(), r.dir), 0.01f);
    }
}

TEST_F(FocusMap, HiddenClippedAndBarredWidgetsAreNoNodes)
{
    target("plain", {0, 0, 10, 10});
    target("see-through", {20, 0, 30, 10}).set_opacity(0);
    // The box takes no focus itself but clips its children to 100 to 200. The first child lies
    // wholly outside and drops out; the second keeps just its corner, 190 to 200.
    probe_widget& box = target("box", {100, 100, 200, 200}, nullptr, false);
    target("clipped away", {300, 300, 310, 310}, &box);
    target("half clipped", {190, 190, 210, 210}, &box);
    // With the last argument false, neither the subgroup nor the target inside it becomes a node.
    // With the default, the group below stands in the map for its content.
    auto* barrier = new gui_focus_subgroup(-1, root.get(), "ring.png", false);
    barrier->set_bounds(400, 400, 500, 500);
    target("behind the barrier", {410, 410, 420, 420}, barrier);
    auto* group = new gui_focus_subgroup(-1, root.get(), "ring.png");
    group->set_bounds(600, 600, 700, 700);
    target("in the group", {610, 610, 620, 620}, group);

    gui_focus_map map;
    map.populate_widget_hierarchy(root.get());
    std::map<std::string, rect> got;
    // Keyed by name, the result compares in a fixed order, whatever the widget addresses are.
    for (auto& [w, n] : map.nodes) got[w->command_debug_name()] = {n.rect[0], n.rect[1], n.rect[2], n.rect[3]};
    const std::string group_name = group->command_debug_name();
    EXPECT_EQ((std::map<std::string, rect>{{"plain", {0, 0, 10, 10}},
                                           {"half clipped", {190, 190, 200, 200}},
                                           {group_name, {600, 600, 700, 700}}}),
              got);
}

TEST_F(FocusMap, ASubspaceIsLinkedWithinItselfAndAHooksNodeIsNotEntered)
{
    // the subspace clips its inner row at 200: "cut" is linked inside, then disabled
    auto* space = new gui_widget(root.get(), gui_flag_focus_subspace);
    space->set_bounds(0, 0, 200, 50);
    auto* row = new probe_widget("row", space, nullptr);
    row->set_bounds(0, 0, 1000, 50);
    probe_widget& a = target("a", {0, 0, 10, 10}, row);
    probe_widget& b = target("b", {100, 0, 110, 10}, row);
    probe_widget& cut = target("cut", {500, 0, 510, 10}, row);
    probe_widget& above = target("above", {0, 100, 10, 110});
    // a hook's node: its own targets stay out of the map
    probe_widget& hooked = target("hooked", {300, 300, 400, 400}, nullptr, false);
    probe_widget& inside = target("inside", {310, 310, 320, 320}, &hooked);

    gui_focus_map map;
    auto& h = map.nodes[&hooked];
    // A rectangle far from the widget's own 300 to 400 bounds, so populating would visibly
    // overwrite it if it did not respect the entry already there.
    h.rect[2] = h.rect[3] = 7;
    h.enabled = true;
    h.mask = 15;
    map.populate_widget_hierarchy(root.get());
    map.auto_calculate_links();

    EXPECT_EQ(0u, map.nodes.count(&inside));
    EXPECT_EQ(7, map.nodes[&hooked].rect[2]) << "the hook's rectangle stays";
    // Checked with count() first, because indexing on the next line would create a missing entry,
    // whose cleared flag could pass for a disabled one.
    ASSERT_EQ(1u, map.nodes.count(&cut));
    EXPECT_FALSE(map.nodes[&cut].enabled);
    // Indexing yields a null pointer for a link that does not exist, so a missing link fails the
    // comparisons below instead of crashing.
    const auto link = [&](gui_widget* from, dir_t d) { return map.links[std::make_pair(from, d)]; };
    EXPECT_EQ(&b, link(&a, UTL_focus_map_base::dir_right));
    EXPECT_EQ(&cut, link(&b, UTL_focus_map_base::dir_right)) << "linked inside the space before it was cut";
    EXPECT_EQ(&above, link(&a, UTL_focus_map_base::dir_up)) << "the outer map links what the space left open";
    EXPECT_EQ(&a, link(&above, UTL_focus_map_base::dir_down));
}

TEST_F(FocusMap, AFocusedSubgroupLeavesSidewaysPressesOutsideAndActivateEntersIt)
{
    target("outside", {0, 0, 50, 50});
    auto* group = new gui_focus_subgroup(-1, root.get(), "ring.png");
    group->set_bounds(100, 0, 400, 300);
    auto* inner = new probe_widget("inner", group, nullptr);
    inner->set_bounds(100, 0, 400, 300);
    target("high", {110, 200, 150, 250}, inner);
    target("low", {200, 10, 250, 60}, inner);
    target("middle", {300, 100, 350, 150}, inner);
    ASSERT_TRUE(group->try_take_focus());

    // While the group itself holds the focus, a sideways press is left to the outer map, and back
    // has nothing inside to leave.
    EXPECT_FALSE(group->handle_controller_input(cb_left, cb_flag_pressed));
    EXPECT_FALSE(group->handle_controller_input(cb_back, cb_flag_released));
    EXPECT_TRUE(group->handle_controller_input(cb_activate, cb_flag_pressed));
    EXPECT_EQ(group->command_debug_name(), focus_name()) << "a press only";
    EXPECT_TRUE(group->handle_controller_input(cb_activate, cb_flag_released));
    EXPECT_EQ("low", focus_name()) << "the smallest bottom edge";

    // inside, the group navigates its own space; back hands the focus to it
    EXPECT_TRUE(group->handle_controller_input(cb_right, cb_flag_pressed));
    EXPECT_EQ("middle", focus_name());
    // Like activate, back is consumed on the press but moves the focus on the release.
    EXPECT_TRUE(group->handle_controller_input(cb_back, cb_flag_pressed));
    EXPECT_EQ("middle", focus_name());
    EXPECT_TRUE(group->handle_controller_input(cb_back, cb_flag_released));
    EXPECT_EQ(group->command_debug_name(), focus_name());

    // from the outer space the group is one target
    EXPECT_TRUE(nav(cb_left));
    EXPECT_EQ("outside", focus_name());
}

} // namespace
