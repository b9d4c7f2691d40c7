// The command tree: who holds the focus, what each move tells, where the
// controller's input goes. Trees of probe widgets; the root is made the
// command root unless a test says otherwise.
#include <gtest/gtest.h>

#include "widget_probe.h"

#include <memory>

namespace {

// Builds small trees of probe widgets, makes one the command root, and checks where the command
// focus lands, which focus links between parent and child remain, and what the probes record. The
// fixture owns the root, other widgets belong to their parents, and the probes write to one shared
// log. Most tests first put the focus in place and clear the log, then make the move under test
// and compare log, links and focus with what is expected.
class CommandChain : public testing::Test {
protected:
    // GoogleTest calls this before the fixture's members are destroyed, so the commander has let
    // go of the tree by the time the root is freed.
    void TearDown() override { gui_commander::set_root(nullptr); }

    probe_widget& make_root(const char* name = "root")
    {
        root = std::make_unique<probe_widget>(name, nullptr, &log);
        gui_commander::set_root(root.get());
        return *root;
    }
    // The parent owns the new widget.
    probe_widget& child(const char* name, gui_widget& parent, bool takes_focus = true)
    {
        auto* w = new probe_widget(name, &parent, &log);
        w->takes_focus = takes_focus;
        return *w;
    }

    // Declared before the root and so destroyed after it: a dying probe still writes an entry
    // here.
    call_log log;
    std::unique_ptr<probe_widget> root;
};

TEST_F(CommandChain, WithoutARootThereIsNoFocusAndNoDispatch)
{
    EXPECT_EQ(nullptr, gui_commander::get_command_focus());
    EXPECT_FALSE(gui_commander::dispatch_controller_input(cb_activate, cb_flag_pressed));
}

TEST_F(CommandChain, TakingTheFocusIsRefusedWithoutChangingALink)
{
    probe_widget& r = make_root();
    probe_widget& x = child("X", r);
    probe_widget& wall = child("wall", r);
    wall.passes_focus = false;
    probe_widget& behind = child("behind", wall);
    // A second tree that is never made the command root, so the way up from stray ends here.
    auto detached = std::make_unique<probe_widget>("detached", nullptr, &log);
    probe_widget& stray = child("stray", *detached);
    probe_widget& mute = child("mute", r, false);
    ASSERT_TRUE(x.try_take_focus());
    log.clear();

    struct refusal { const char* name; probe_widget* node; };
    const refusal cases[] = {
        {"an ancestor refuses the chain", &behind},
        {"a branch not under the root", &stray},
        {"the node cannot take it", &mute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.node->try_take_focus());
        EXPECT_EQ(&x, gui_commander::get_command_focus());
        // The links are checked as well as the focus, to catch a half-done move: a refusal met
        // high up must not leave a link already rewritten lower down.
        EXPECT_EQ(&x, r.get_focused_child());
        EXPECT_EQ(nullptr, wall.get_focused_child());
        EXPECT_EQ(nullptr, detached->get_focused_child());
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(CommandChain, GivingUpTheFocusStopsAtTheNearestAncestorThatCanTakeIt)
{
    probe_widget& r = make_root();
    probe_widget& m = child("M", r);
    // P lies between N and M but cannot take the focus, so the way up passes over it.
    probe_widget& p = child("P", m, false);
    probe_widget& n = child("N", p);
    ASSERT_TRUE(n.try_take_focus());
    log.clear();

    n.give_up_focus();
    // The loss is the sole entry: M gets the focus without an entry of its own.
    EXPECT_EQ((call_log{"lose N"}), log);
    EXPECT_EQ(&m, gui_commander::get_command_focus());
    EXPECT_TRUE(m.has_focus());
    EXPECT_EQ(nullptr, p.get_focused_child());
    EXPECT_EQ(&m, r.get_focused_child());
}

TEST_F(CommandChain, ReparentingMovesTheFocusUpAndKeepsTheLatentFocusBelow)
{
    probe_widget& r = make_root();
    probe_widget& m = child("M", r);
    probe_widget& n = child("N", m, false);
    probe_widget& leaf = child("L", n);
    probe_widget& other = child("O", r);
    ASSERT_TRUE(leaf.try_take_focus());
    log.clear();

    // N leaves M with its whole subtree. The focus falls to M, the end of the chain that is left,
    // while N's link to L survives as latent focus.
    n.set_parent(&other);
    EXPECT_EQ("lose L", log.front());
    EXPECT_EQ(&m, gui_commander::get_command_focus());
    EXPECT_EQ(&leaf, n.get_focused_child());
    EXPECT_FALSE(leaf.is_in_focus_chain());

    // back on the chain, the branch's latent focus is the focus again
    EXPECT_TRUE(r.move_my_focus_to(&other));
    // N cannot take the focus itself, so this succeeds by following its kept link down to L.
    EXPECT_TRUE(other.move_my_focus_to(&n));
    EXPECT_EQ(&leaf, gui_commander::get_command_focus());
}

TEST_F(CommandChain, LatentFocusOffTheChainTellsNoOne)
{
    probe_widget& r = make_root();
    probe_widget& x = child("X", r);
    probe_widget& b = child("B", r);
    probe_widget& c = child("C", b);
    probe_widget& e = child("E", c);
    ASSERT_TRUE(x.try_take_focus());
    log.clear();

    b.set_latent_focus_to(&x);   // outside its subtree: nothing
    EXPECT_EQ(nullptr, b.get_focused_child());
    // Naming E, two levels down, sets both links on the way, B to C and C to E. B is not on the
    // chain, so X keeps the focus.
    b.set_latent_focus_to(&e);
    EXPECT_EQ(&c, b.get_focused_child());
    EXPECT_EQ(&e, c.get_focused_child());
    EXPECT_EQ(&e, b.get_latent_focus());
    EXPECT_EQ(&x, gui_commander::get_command_focus());
    EXPECT_TRUE(log.empty());
}

TEST_F(CommandChain, MovingTheFocusBelowANodeFindsTheLatentFocus)
{
    probe_widget& r = make_root();
    probe_widget& x = child("X", r);
    probe_widget& p = child("P", r, false);
    probe_widget& q = child("Q", p);
    ASSERT_TRUE(x.try_take_focus());
    log.clear();

    EXPECT_FALSE(r.move_my_focus_to(&p));   // P cannot take it and has nothing below
    EXPECT_EQ(&x, gui_commander::get_command_focus());
    p.set_latent_focus_to(&q);
    EXPECT_TRUE(r.move_my_focus_to(&p));
    EXPECT_EQ(&q, gui_commander::get_command_focus());
    EXPECT_EQ((call_log{"lose X"}), log);
}

TEST_F(CommandChain, ControllerInputReachesTheFocusFirstAndBubblesUp)
{
    probe_widget& r = make_root();
    // F and A record the input and pass it on; the root handles it, which makes the result true.
    // The sibling is off the path and is not asked.
    r.handles_input = true;
    probe_widget& a = child("A", r);
    child("sibling", r);
    probe_widget& f = child("F", a);
    ASSERT_TRUE(f.try_take_focus());
    log.clear();

    EXPECT_TRUE(gui_commander::dispatch_controller_input(cb_activate, cb_flag_pressed));
    EXPECT_EQ((call_log{"input F", "input A", "input root"}), log);
}

TEST_F(CommandChain, DestroyingTheFocusTellsNoOneAndLeavesItWithTheParent)
{
    probe_widget& r = make_root();
    r.takes_focus = true;
    probe_widget& a = child("A", r);
    ASSERT_TRUE(a.try_take_focus());
    log.clear();

    delete &a;
    // There is no "lose A" entry: a widget being destroyed is not told that it loses the focus.
    EXPECT_EQ((call_log{"dying A", "root lost a child"}), log);
    EXPECT_EQ(&r, gui_commander::get_command_focus());
}

TEST_F(CommandChain, HierarchyDumpMarksTheChain)
{
    probe_widget& r = make_root();
    probe_widget& a = child("A", r);
    child("B", r);
    ASSERT_TRUE(a.try_take_focus());

    testing::internal::CaptureStdout();
    gui_commander::debug_dump_command_hierarchy();
    // A star marks a widget on the focus chain. B is off it and has a blank in the star's place,
    // so the names of A and B line up.
    EXPECT_EQ("*root\n   *A\n    B\n", testing::internal::GetCapturedStdout());
}

} // namespace
