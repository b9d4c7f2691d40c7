// The wizard framework: Back and Next targets, the open rule, one frame's
// transition and the wizard's ownership of its steps.
#include "ins_globals.h"
#include "wizard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A step that writes each call into the wizard's call list as "<name>.<call>".
class probe_step : public wizard_func {
public:
    // The list is held by reference and the destructor still writes to it, so it must outlive the
    // step.
    probe_step(wizard_collection* owner, std::string_view name, std::vector<std::string>& calls)
        : wizard_func(owner, name), calls(calls)
    {
    }
    ~probe_step() override { calls.push_back(name + ".deleted"); }
    // Proposes to stay. The transition tests do not call it; they hand the proposal to
    // wizard_transition themselves.
    wizard_target go(wizard_screen&) override { return this; }
    wizard_func* open() override
    {
        // Logged before the redirect is looked at, so a step that only passes on to another still
        // shows up as opened.
        calls.push_back(name + ".open");
        return redirect ? redirect : this;
    }
    void close() override { calls.push_back(name + ".close"); }
    int check_can_close(ins_btn_type how) override
    {
        // The number tells who asked: the tests below expect 0 for the quit button, 1 for GO BACK
        // and 2 for CONTINUE.
        calls.push_back(name + ".check" + std::to_string(int(how)));
        return can_close;
    }
    int skip_back() override { return skips; }

    std::vector<std::string>& calls;
    wizard_func* redirect = nullptr;
    int can_close = 1;
    int skips = 0;
};

// A wizard made of probe steps. `steps` in the base class owns them; `step` keeps plain pointers
// of the probe type to the same objects, so that tests can set redirect, can_close and skips.
class probe_wizard : public wizard_collection {
public:
    probe_wizard(wizard_func* parent, std::vector<std::string> names) : wizard_collection(parent)
    {
        for (const std::string& n : names) step.push_back(add_step(std::make_unique<probe_step>(this, n, calls)));
    }
    // Members of a derived class are destroyed before those of its base, so without this line
    // `calls` would be gone by the time the base class deleted the steps.
    ~probe_wizard() override { steps.clear(); }   // the steps write into calls as they go
    std::vector<std::string> calls;
    std::vector<probe_step*> step;
};

class Wizard : public ::testing::Test {
protected:
    // wizard_open and wizard_transition leave g_wizard pointing at a step of a wizard local to the
    // test, which is deleted by now.
    void TearDown() override { g_wizard = nullptr; }
    // A fixture member, so it is still there when a probe step local to the test logs its
    // deletion.
    std::vector<std::string> parent_calls;
};

} // namespace

TEST_F(Wizard, BackPassesOverStepsThatSkipBackToTheParent)
{
    probe_step menu(nullptr, "menu", parent_calls);
    struct row {
        int skip_a, skip_b;
        wizard_func* parent;
        int from;              // index of the step asked
        int want;              // index of the answer, -1 the parent
    };
    // First row: Back from C (2) passes over B, which skips, and lands on A (0). In the third row
    // A and B both skip, so the answer is the parent, here null. In the fifth, A has no step
    // before it and leads to the menu.
    const row rows[] = {
        {0, 1, nullptr, 2, 0}, {0, 1, nullptr, 1, 0}, {1, 1, nullptr, 2, -1},
        {1, 1, &menu, 2, -1},  {0, 0, &menu, 0, -1},  {0, 0, &menu, 2, 1},
    };
    for (const row& r : rows) {
        probe_wizard w(r.parent, {"A", "B", "C"});
        w.step[0]->skips = r.skip_a;
        w.step[1]->skips = r.skip_b;
        SCOPED_TRACE(testing::Message() << r.skip_a << r.skip_b << (r.parent != nullptr) << " from " << r.from);
        EXPECT_EQ(r.want < 0 ? r.parent : w.step[size_t(r.want)], w.prev_for_step(w.step[size_t(r.from)]));
    }
}

TEST_F(Wizard, NextLeadsOnAndQuitsAfterTheLastStep)
{
    probe_step menu(nullptr, "menu", parent_calls);
    probe_wizard one(&menu, {"only"});
    EXPECT_EQ(&menu, one.prev_for_step(one.step[0]));
    EXPECT_EQ(wizard_target::quit(), one.next_for_step(one.step[0]));

    probe_wizard three(nullptr, {"A", "B", "C"});
    EXPECT_EQ(wizard_target(three.step[1]), three.next_for_step(three.step[0]));
    EXPECT_TRUE(three.next_for_step(three.step[2]).is_quit());

    // a step of another wizard: Back and CONTINUE greyed
    EXPECT_EQ(nullptr, three.prev_for_step(one.step[0]));
    EXPECT_TRUE(three.next_for_step(one.step[0]).is_none());
    // This wizard does have a parent, so the null answer below shows that a step it does not own
    // gets no Back at all, not the parent.
    probe_wizard empty(&menu, {});
    EXPECT_EQ(nullptr, empty.prev_for_step(one.step[0]));
    EXPECT_TRUE(empty.next_for_step(one.step[0]).is_none());
}

TEST_F(Wizard, TargetsAreStepsOrOneOfThreeMarks)
{
    EXPECT_TRUE(wizard_target().is_none());
    EXPECT_TRUE(wizard_target(nullptr).is_none());
    EXPECT_NE(wizard_target::quit(), wizard_target::launch());
    EXPECT_EQ(nullptr, wizard_target::launch().step());
    probe_step s(nullptr, "s", parent_calls);
    EXPECT_EQ(&s, wizard_target(&s).step());
}

TEST_F(Wizard, OpenFollowsRedirectsAndOpensEachStepOnce)
{
    probe_wizard w(nullptr, {"A", "B", "C"});
    w.step[0]->redirect = w.step[1];
    w.step[1]->redirect = w.step[2];
    EXPECT_EQ(w.step[2], wizard_open(w.step[0]));
    EXPECT_EQ(w.step[2], g_wizard);
    // A and B were opened but not closed: a redirect during opening is no leaving, so no close
    // call appears in the list.
    EXPECT_EQ((std::vector<std::string>{"A.open", "B.open", "C.open"}), w.calls);
}

TEST_F(Wizard, TransitionAsksTheStepOnlyWhenTheUserAskedForTheChange)
{
    struct row {
        const char* what;
        int proposal;          // index of go's answer
        int choice, next;      // index of the target of a control that acted, -1 none
        bool back;             // GO BACK acted, to A
        int can_close;
        wizard_outcome outcome;
        int current;
        std::vector<std::string> calls;
    };
    // Each row starts on B (1). In "go leaves unasked" B would refuse, yet it is left, since no
    // control acted and it is not asked. In "choice of itself" the target is B again, so it is
    // neither asked nor closed. Where two controls acted, the list shows a check for the winner
    // only.
    const row rows[] = {
        {"go stays, nothing acted", 1, -1, -1, false, 1, wizard_outcome::stayed, 1, {}},
        {"go leaves unasked", 2, -1, -1, false, 0, wizard_outcome::opened, 2, {"B.close", "C.open"}},
        {"CONTINUE asks with 2", 1, -1, 2, false, 1, wizard_outcome::opened, 2, {"B.check2", "B.close", "C.open"}},
        {"CONTINUE refused", 1, -1, 2, false, 0, wizard_outcome::refused, 1, {"B.check2"}},
        {"choice then CONTINUE: CONTINUE wins", 1, 0, 2, false, 1, wizard_outcome::opened, 2,
         {"B.check2", "B.close", "C.open"}},
        {"choice and GO BACK: GO BACK wins, asks with 1", 1, 2, -1, true, 1, wizard_outcome::opened, 0,
         {"B.check1", "B.close", "A.open"}},
        {"choice of itself", 1, 1, -1, false, 0, wizard_outcome::stayed, 1, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        probe_wizard w(nullptr, {"A", "B", "C"});
        w.step[1]->can_close = r.can_close;
        wizard_acted acted;
        if (r.choice >= 0) acted.choice = w.step[size_t(r.choice)];
        if (r.next >= 0) acted.next = w.step[size_t(r.next)];
        if (r.back) acted.back = w.step[0];
        const wizard_transition_result got = wizard_transition(w.step[1], w.step[size_t(r.proposal)], acted);
        EXPECT_EQ(r.outcome, got.outcome);
        EXPECT_EQ(w.step[size_t(r.current)], got.current);
        // Holds for a stay as well: in the first row nothing has been opened, and g_wizard must
        // still name B.
        EXPECT_EQ(got.current, g_wizard);
        EXPECT_EQ(r.calls, w.calls);
    }
}

TEST_F(Wizard, QuitAndLaunchCloseTheStepAndOpenNothing)
{
    struct row {
        wizard_target target;
        bool from_go;
        wizard_outcome outcome;
        std::vector<std::string> calls;
    };
    // The same target comes once from go and once from a control. Only the control makes the
    // transition ask the step first, with 2.
    const row rows[] = {
        {wizard_target::quit(), true, wizard_outcome::quit, {"B.close"}},
        {wizard_target::launch(), true, wizard_outcome::launch, {"B.close"}},
        {wizard_target::quit(), false, wizard_outcome::quit, {"B.check2", "B.close"}},
        {wizard_target::launch(), false, wizard_outcome::launch, {"B.check2", "B.close"}},
        {wizard_target(), true, wizard_outcome::stayed, {}},   // no target never leaves
    };
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.target.what()) * 10 + r.from_go);
        probe_wizard w(nullptr, {"A", "B"});
        wizard_acted acted;
        if (!r.from_go) acted.next = r.target;
        // With from_go the target is the proposal and no control acted; otherwise go proposes to
        // stay on B and CONTINUE carries the target.
        const auto got = wizard_transition(w.step[1], r.from_go ? r.target : wizard_target(w.step[1]), acted);
        EXPECT_EQ(r.outcome, got.outcome);
        // No step takes over, so the result still names B, although it has been closed.
        EXPECT_EQ(w.step[1], got.current);
        EXPECT_EQ(r.calls, w.calls);
    }
}

TEST_F(Wizard, QuitButtonAsksWithZeroAndClosesOnlyWhenAllowed)
{
    probe_wizard w(nullptr, {"A"});
    w.step[0]->can_close = 0;
    EXPECT_FALSE(wizard_quit_asked(w.step[0]));
    w.step[0]->can_close = 1;
    EXPECT_TRUE(wizard_quit_asked(w.step[0]));
    // The refusal leaves only a check in the list; the second attempt asks again and then closes.
    EXPECT_EQ((std::vector<std::string>{"A.check0", "A.check0", "A.close"}), w.calls);
}

TEST_F(Wizard, DeletingAWizardDeletesEachStepOnceAndSkipsEmptySlots)
{
    // Declared outside the block so that it outlives the wizard. A plain wizard_collection is used
    // because probe_wizard empties its steps itself, and here the base class must do it.
    std::vector<std::string> calls;
    {
        wizard_collection w(nullptr);
        w.add_step(std::make_unique<probe_step>(&w, "A", calls));
        w.steps.push_back(nullptr);
        w.add_step(std::make_unique<probe_step>(&w, "B", calls));
        EXPECT_EQ(w.steps[0].get(), w.prev_for_step(w.steps[2].get()));   // the empty slot is passed over
    }
    // Deleting is not leaving: no check and no close is logged.
    EXPECT_EQ((std::vector<std::string>{"A.deleted", "B.deleted"}), calls);
}
