// The widget base: the children list, the repack bits and how they climb,
// cached minimum sizes, lookups, the destruction order and the dump.
#include <gtest/gtest.h>

#include "gui_gesture_kinds.h"
#include "gui_widget_controller.h"
#include "widget_probe.h"

#include "UTL_log.h"
#include "test_support.h"

#include <cstdio>
#include <memory>

namespace {

// Each test builds one widget tree under a root this fixture owns. Widgets made with child are
// plain new allocations that the tree deletes, so a test deletes one itself only when that
// deletion is the point.
class WidgetBase : public testing::Test {
protected:
    probe_widget& make_root(int id = -1)
    {
        // The new root is built before the old one is released, so a second call in one test
        // destroys the earlier tree and leaves references into it dangling.
        root = std::make_unique<probe_widget>("root", nullptr, &log, id);
        return *root;
    }
    // The parent owns the new widget.
    probe_widget& child(const char* name, gui_widget& parent, int id = -1)
    {
        return *new probe_widget(name, &parent, &log, id);
    }
    static std::vector<gui_widget*> children_of(const gui_widget& w)
    {
        // Collects the children in list order, first to last, so that one comparison checks both
        // membership and position.
        std::vector<gui_widget*> out;
        for (int i = 0; i < w.count_children(); ++i) out.push_back(w.get_nth_child(i));
        return out;
    }

    // Declared before root because members are destroyed in reverse order: the widgets hold a
    // pointer to this log and still write their "dying" lines while root goes away.
    call_log log;
    std::unique_ptr<probe_widget> root;
};

TEST_F(WidgetBase, ANewChildIsLastAndItsBitsClimbUntilAnAncestorHasThem)
{
    probe_widget& r = make_root();
    probe_widget& a = child("A", r);
    // Building the tree has already set bits, so both widgets are cleared and whatever is found
    // later comes from adding B alone.
    r.reval_repack(gui_repack_all);
    a.reval_repack(gui_repack_all);

    probe_widget& b = child("B", a);
    EXPECT_EQ(&b, a.get_last_child());
    EXPECT_EQ(gui_repack_all, a.get_repack_bits());
    EXPECT_EQ(gui_repack_all, r.get_repack_bits());

    // Only the root is cleared and A keeps all its bits. Adding C then finds nothing new to set in
    // A, so the root must stay at 0.
    r.reval_repack(gui_repack_all);
    probe_widget& c = child("C", a);   // A already has every bit: the walk stops there
    EXPECT_EQ((std::vector<gui_widget*>{&b, &c}), children_of(a));
    EXPECT_EQ(0u, r.get_repack_bits());
    // An index equal to the count gives null, as does asking a childless widget for its last
    // child.
    EXPECT_EQ(nullptr, a.get_nth_child(2));
    EXPECT_EQ(nullptr, c.get_last_child());
}

// Starting from A, B, C, sending C to the front gives C, A, B, and setting A's parent again
// appends it, giving C, B, A. Each call is a removal followed by an insertion even though the
// parent is unchanged, hence a lost and a gained line for both moves.
TEST_F(WidgetBase, ReparentingToTheSameParentMovesToThatEnd)
{
    probe_widget& r = make_root();
    probe_widget& a = child("A", r);
    probe_widget& b = child("B", r);
    probe_widget& c = child("C", r);
    log.clear();

    c.set_parent_front(&r);
    EXPECT_EQ((std::vector<gui_widget*>{&c, &a, &b}), children_of(r));
    a.set_parent(&r);
    EXPECT_EQ((std::vector<gui_widget*>{&c, &b, &a}), children_of(r));
    EXPECT_EQ((call_log{"root lost a child", "root gained a child", "root lost a child", "root gained a child"}), log);
}

// A widget owns its children: one placed under itself or a descendant would
// own itself, a cycle every upward walk loops on.
TEST_F(WidgetBase, ReparentingIntoItsOwnSubtreeIsRefusedWithALogLine)
{
    // The refusals are counted in the log at the end, so logging has to be running before the
    // first one.
    halden_log_start();
    probe_widget& r = make_root();
    probe_widget& a = child("A", r);
    probe_widget& b = child("B", a);
    probe_widget& c = child("C", b);
    log.clear();
    const struct {
        const char* name;
        gui_widget* under;
        bool front;
    } cases[] = {
        {"itself", &a, false},
        {"its child", &b, false},
        {"its grandchild, to the front", &c, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.front) a.set_parent_front(k.under);
        else a.set_parent(k.under);
        EXPECT_EQ(&r, a.get_parent());
        EXPECT_EQ((std::vector<gui_widget*>{&b}), children_of(a));
        EXPECT_TRUE(c.is_in_tree(&r)) << "the walk up ends at the root";
    }
    // The refusal has to come before the widget is taken off its old parent, otherwise a "lost a
    // child" line would show up here.
    EXPECT_EQ(call_log{}, log) << "nobody heard of a move";
    EXPECT_EQ(3, halden_test::log_lines_with("set_parent into its own subtree, ignored"));
    c.set_parent(&r);   // out of the subtree is any move
    EXPECT_EQ(&r, c.get_parent());
    halden_log_stop();
}

// The root goes from 100 by 100 at (0, 0) to 100 by 100 at (5, -5), so the size is the same and
// only the offset of +5, -5 is passed down. A's 10, 10, 20, 20 becomes 15, 5, 25, 15 and G follows
// by the same amount, with no repack pass needed.
TEST_F(WidgetBase, APureMoveShiftsTheSubtreeAndSetsNoBit)
{
    probe_widget& r = make_root();
    probe_widget& a = child("A", r);
    probe_widget& g = child("G", a);
    r.set_bounds(0, 0, 100, 100);
    a.set_bounds(10, 10, 20, 20);
    g.set_bounds(12, 12, 14, 14);
    // The casts give the braced list a single element type. Clearing here removes the bits left by
    // building and by the first set_bounds calls.
    for (gui_widget* w : {(gui_widget*)&r, (gui_widget*)&a, (gui_widget*)&g}) w->reval_repack(gui_repack_all);

    r.set_bounds(5, -5, 105, 95);
    int ab[4], gb[4];
    a.get_bounds(ab);
    g.get_bounds(gb);
    EXPECT_EQ((std::vector<int>{15, 5, 25, 15}), std::vector<int>(ab, ab + 4));
    EXPECT_EQ((std::vector<int>{17, 7, 19, 9}), std::vector<int>(gb, gb + 4));
    for (gui_widget* w : {(gui_widget*)&r, (gui_widget*)&a, (gui_widget*)&g}) EXPECT_EQ(0u, w->get_repack_bits());
}

// The resized widget gets bit 1 and its ancestors get bit 2. Bit 8 joins on all three levels only
// when the width changes to something other than the width the minimum height was measured for: 50
// to 60 with a height measured for 50 sets it, with one measured for 60 it doesn't.
TEST_F(WidgetBase, ASizeChangeMarksTheLayoutUpward)
{
    struct size_case {
        const char* name;
        int bounds[4];
        int measured_for;   // width the minimum height was computed for
        unsigned self, parent, grandparent;
    };
    const size_case cases[] = {
        {"height only", {0, 0, 50, 30}, 50, 1, 2, 2},
        {"width, height measured for another", {0, 0, 60, 20}, 50, 1 | 8, 1 | 2 | 8, 1 | 2 | 8},
        {"width, height measured for the new one", {0, 0, 60, 20}, 60, 1, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe_widget& gp = make_root();
        probe_widget& p = child("P", gp);
        probe_widget& w = child("W", p);
        w.set_bounds(0, 0, 50, 20);
        int h = 0;
        // This leaves behind the width the height was measured for, which the later set_bounds
        // compares with the new width, so it has to come first.
        w.get_minimum_height(c.measured_for, h);
        for (gui_widget* x : {(gui_widget*)&gp, (gui_widget*)&p, (gui_widget*)&w}) x->reval_repack(gui_repack_all);

        w.set_bounds(c.bounds);
        EXPECT_EQ(c.self, w.get_repack_bits());
        EXPECT_EQ(c.parent, p.get_repack_bits());
        EXPECT_EQ(c.grandparent, gp.get_repack_bits());
    }
}

TEST_F(WidgetBase, MinimumWidthIsCachedUntilMarkedStale)
{
    probe_widget& r = make_root();
    int w = 0;
    r.get_minimum_width(w);
    // The second request is answered from the cache, which is why the probe has been asked just
    // once. Setting the min_width bit below is what forces a second measurement.
    r.get_minimum_width(w);
    EXPECT_EQ(40, w);
    EXPECT_EQ(1, r.minimum_width_calls);
    r.inval_repack(gui_repack_min_width);
    r.get_minimum_width(w);
    EXPECT_EQ(2, r.minimum_width_calls);
}

TEST_F(WidgetBase, RevalReportsAnyOfTheBitsAndClearsThem)
{
    probe_widget& r = make_root();
    r.reval_repack(gui_repack_all);
    r.inval_repack(gui_repack_below);
    // Only one of the two requested bits was set, and one is enough for true. The call also clears
    // what it asked about, so repeating it gives false.
    EXPECT_TRUE(r.reval_repack(gui_repack_self | gui_repack_below));
    EXPECT_EQ(0u, r.get_repack_bits());
    EXPECT_FALSE(r.reval_repack(gui_repack_self | gui_repack_below));
}

TEST_F(WidgetBase, LookupsOpacityAndHelpTip)
{
    probe_widget& r = make_root(1);
    probe_widget& a = child("A", r, 2);
    probe_widget& first_without = child("B", a);
    child("C", r);
    // B and C both carry the id -1. The search goes down through A before it reaches A's sibling
    // C, so B is the one found, and -1 is matched like any other id.
    EXPECT_EQ(&first_without, r.findByID(-1));
    EXPECT_EQ(&a, r.findByID(2));
    EXPECT_EQ(nullptr, r.findByID(7));
    EXPECT_TRUE(first_without.is_in_tree(&r));
    EXPECT_FALSE(a.is_in_tree(&first_without));

    r.set_opacity(0.5f);
    a.set_opacity(0.5f);
    // get_opacity multiplies along the parents: 0.5 for the root times 0.5 for A gives 0.25.
    EXPECT_FLOAT_EQ(0.25f, a.get_opacity());

    std::string tip = "untouched";
    // Without a tip the request is passed up and the caller's string is left as it was.
    EXPECT_EQ(gui_pass_it_up, a.get_help_tip(0, 0, &tip));
    EXPECT_EQ("untouched", tip);
    a.help_tip = "Drag to scroll";
    EXPECT_EQ(gui_ate_it, a.get_help_tip(0, 0, &tip));
    EXPECT_EQ("Drag to scroll", tip);
}

// A leaves its parent before anything it owns is deleted. Decorators then go in the order they
// were added, and children in list order with each subtree finished before the next sibling, so C
// comes before E. No line says that A or B lost a child during this teardown.
TEST_F(WidgetBase, DestructionLeavesTheParentThenDeletesDecoratorsThenChildren)
{
    probe_widget& r = make_root();
    probe_widget& a = child("A", r);
    a.add_decorator(new probe_decorator("D1", &log));
    a.add_decorator(new probe_decorator("D2", &log));
    probe_widget& b = child("B", a);
    child("C", b);
    child("E", a);
    // Not owned by the widget, and outliving it: it only stops naming it.
    gui_gesture_tap_recognizer outliving(1, &a);
    log.clear();

    // Allowed because child made A with new. A takes itself off the root's list, so the root will
    // not delete it a second time.
    delete &a;
    EXPECT_EQ((call_log{"dying A", "root lost a child", "dying D1", "dying D2", "dying B", "dying C", "dying E"}), log);
    EXPECT_EQ(0, r.count_children());
    EXPECT_EQ(nullptr, outliving.widget);
}

// A controller with just enough overrides to be created. The test uses it only for its identity in
// the command tree.
class bare_controller : public gui_widget_controller {
public:
    bare_controller() : gui_widget_controller("bare") {}
    std::string command_debug_name() override { return "controller"; }
    void debug_get_all_children(std::vector<gui_commander*>& out) override { out.clear(); }
    bool handle_controller_input(controller_button, int) override { return false; }
    bool can_take_focus() override { return false; }
    bool can_be_in_focus_chain() override { return true; }
    void will_lose_focus() override {}
};

TEST_F(WidgetBase, AnOwningControllerStandsInTheCommandTreeForItsWidget)
{
    bare_controller controller;
    probe_widget& r = make_root();
    probe_widget& a = child("A", r);
    probe_widget& b = child("B", a);
    probe_widget& c = child("C", r);

    a.set_owning_controller(&controller);
    EXPECT_EQ(&controller, a.get_command_parent());
    // B has no controller of its own and finds the one set on its parent A. The lookup goes upward
    // only, so the root above A still has none.
    EXPECT_EQ(&controller, b.get_owning_controller());
    EXPECT_EQ(nullptr, r.get_owning_controller());
    // Starts with a stray entry to show that the call replaces the list's contents instead of
    // appending to them.
    std::vector<gui_commander*> listed{&b};
    r.debug_get_all_children(listed);
    EXPECT_EQ((std::vector<gui_commander*>{&controller, &c}), listed);

    a.set_parent_front(&c);   // the widget moves, its command parent stays the controller
    EXPECT_EQ(&controller, a.get_command_parent());
    a.set_owning_controller(nullptr);
    EXPECT_EQ(&c, a.get_command_parent());
    // The controller is a local and dies when the test body ends, while the fixture's root would
    // live on past it, so the tree is taken down first.
    root.reset();
}

TEST_F(WidgetBase, DebugDumpFormat)
{
    probe_widget& r = make_root(3);
    r.set_bounds(0, 0, 100, 50);
    r.set_opacity(0.5f);
    probe_widget& a = child("A", r);
    a.set_bounds(10, 20, 30, 40);

    char expected[512];
    // How %p prints is up to the C library, so the expected text is made with the same conversion.
    // The child shows vis=1.0 under a parent at 0.5: the dump prints a widget's own opacity, not
    // the product.
    std::snprintf(expected, sizeof expected,
                  "Widget Widget class probe_widget:3-%p (0,0 to 100,50) vis=0.5, 1 children.\n"
                  "  child 0:\n"
                  "    Widget Widget class probe_widget:-1-%p (10,20 to 30,40) vis=1.0, 0 children.\n",
                  static_cast<void*>(&r), static_cast<void*>(&a));
    testing::internal::CaptureStdout();
    r.debug_dump(0);
    EXPECT_EQ(expected, testing::internal::GetCapturedStdout());
}

} // namespace
