// The run-the-simulator wizard: one known installation starts at once, none
// or several show the list of installations, and CONTINUE starts the copy
// the user ticked.
#include "step_fixture.h"

#include "ins_wizard_run_sim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Both wizard modes run against one parent step, and the tests set the shared globals all_corvanes
// and dest_dir_path before they build a wizard.
class RunSim : public StepTest {
protected:
    // Passed to each wizard as its parent, so the list page's back target must be this very
    // address.
    still_step menu{nullptr, "menu"};
};

const char* const k_several =
    "You have more than one copy of Halden 10 installed on this computer.  Please pick which copy of Halden 10 "
    "you would like to run.";
const char* const k_several_demo =
    "You have more than one copy of the Halden 10 demo installed on this computer.  Please pick which copy of the "
    "Halden 10 demo you would like to run.";

} // namespace

TEST_F(RunSim, OneKnownInstallationStartsAsSoonAsTheStepOpens)
{
    all_corvanes = {"/home/u/Halden 10/"};
    run_sim_wizard w(&menu, 0);
    ASSERT_EQ(1u, w.steps.size());
    EXPECT_EQ("Run Halden", w.steps[0]->name);
    wizard_func* step = wizard_open(w.steps[0].get());
    const wizard_screen s = page(step);
    EXPECT_EQ("/home/u/Halden 10/", dest_dir_path);
    // the frame's transition: the step's own answer, so nothing is asked
    const wizard_transition_result r = wizard_transition(step, went);
    EXPECT_EQ(wizard_outcome::launch, r.outcome);
}

TEST_F(RunSim, WithNoneOnlyTheListShowsAndContinueWaitsForAFolder)
{
    // No installation is added here, so a folder can only come from dest_dir_path: empty leaves
    // CONTINUE without a target, while a folder picked earlier is enough to launch.
    for (const char* dest : {"", "/picked/earlier/"}) {
        SCOPED_TRACE(dest);
        dest_dir_path = dest;
        run_sim_wizard w(&menu, 0);
        const wizard_screen s = page(w.steps[0].get());
        // The step answers with itself, which keeps the list on screen instead of launching.
        EXPECT_EQ(wizard_target(w.steps[0].get()), went);
        EXPECT_EQ("Run Halden", s.title);
        EXPECT_EQ("", s.text) << "the list's own question is the whole page";
        EXPECT_EQ(&menu, s.back);
        EXPECT_EQ(*dest ? wizard_target::launch() : wizard_target(), s.next);
    }
}

TEST_F(RunSim, WithSeveralTheTickedCopyIsStarted)
{
    const temp_dir dir;
    for (int demo : {0, 1}) {
        SCOPED_TRACE(demo);
        all_corvanes = {dir / "a/", dir / "b/"};
        // The first round ends with the second copy ticked; without this the demo round would
        // start with a choice and the "nothing ticked yet" check would fail.
        dest_dir_path.clear();
        run_sim_wizard w(&menu, demo);
        wizard_func* step = w.steps[0].get();
        wizard_screen s = page(step);
        EXPECT_EQ(demo ? k_several_demo : k_several, s.text);
        EXPECT_TRUE(s.next.is_none()) << "nothing ticked yet";
        click(step, 250, 400 - 25 + 3);   // the second box
        // The screen taken before the click is stale, so the page is drawn again to see the new
        // next target.
        s = page(step);
        EXPECT_EQ(all_corvanes[1], dest_dir_path);
        EXPECT_TRUE(s.next.is_launch());
        EXPECT_EQ(wizard_target(step), went);
    }
}
