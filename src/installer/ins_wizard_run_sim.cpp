/*
 * Starts an installed copy of the simulator from a wizard with a single page. On each frame the
 * page looks at the known installations: with exactly one it stores that path in dest_dir_path and
 * launches, otherwise it shows the list and lets CONTINUE launch the chosen one.
 */
#include "ins_wizard_run_sim.h"

#include "UTL_translate.h"
#include "ins_globals.h"
#include "ins_step_pick.h"

pick_run_sim::pick_run_sim(wizard_collection* owner, int demo) : wizard_func(owner, "Run Halden"), demo(demo) {}

wizard_target pick_run_sim::go(wizard_screen& screen)
{
    screen.title = UTL_translate_string("Run Halden");
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);

    // Returning the launch target acts at once, whereas storing it in screen.next below waits for
    // CONTINUE. The path must be set first.
    if (all_corvanes.size() == 1) {
        dest_dir_path = all_corvanes.front();
        return wizard_target::launch();
    }

    UTIL_pick_install();
    // Replaces the next step set above, and stays empty until a folder is chosen.
    screen.next = dest_dir_path.empty() ? wizard_target() : wizard_target::launch();
    // With none known the list's own question is the whole page: there is
    // no "more than one copy" to speak of.
    if (all_corvanes.size() > 1)
        screen.text = demo ? UTL_translate_string("You have more than one copy of the Halden 10 demo installed on "
                                                  "this computer.  ") +
                                 UTL_translate_string("Please pick which copy of the Halden 10 demo you would "
                                                      "like to run.")
                           : UTL_translate_string("You have more than one copy of Halden 10 installed on this "
                                                  "computer.  ") +
                                 UTL_translate_string("Please pick which copy of Halden 10 you would like to run.");
    return this;
}

run_sim_wizard::run_sim_wizard(wizard_func* parent, int demo) : wizard_collection(parent)
{
    add_step(std::make_unique<pick_run_sim>(this, demo));
}
