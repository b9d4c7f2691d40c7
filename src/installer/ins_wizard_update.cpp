/*
 * Builds the chain of steps that updates an installed copy, and draws the steps that belong to
 * this wizard alone; the fetch, scan and install steps are shared classes that get their texts and
 * settings here. A step's go fills in the screen and returns itself to stay, or another step to
 * jump there. The steps pass their results on through globals: dest_dir_path holds the
 * installation being updated, and the counts and sizes in stg decide whether there is anything to
 * do. The last step reads the same counts again to word its result, so they must keep their values
 * until then.
 */
#include "ins_wizard_update.h"

#include "BTN_buttons.h"
#include "UTL_memory.h"
#include "UTL_translate.h"
#include "ins_choose.h"
#include "ins_disk_checks.h"
#include "ins_engine.h"
#include "ins_failure_page.h"
#include "ins_globals.h"
#include "ins_step_checksum.h"
#include "ins_step_fetch.h"
#include "ins_step_pick.h"
#include "ins_step_run.h"

namespace {

// The cast is unchecked. It holds because the steps that use it take a net_update_wizard in their
// constructor and hand it on as owner.
net_update_wizard* wizard_of(const wizard_func* step)
{
    return static_cast<net_update_wizard*>(step->owner);
}

// Fills in the wording for the shared install step. The labels and notes are separate pieces of
// one phrase, such as "Stop" with "the update.", so a change to one has to be read together with
// the other.
any_run_install_msgs update_run_texts()
{
    any_run_install_msgs m;
    m.cancel_question =
        UTL_TRANSLATABLE("Are you sure you want to stop the update? Halden 10 will not be usable until the update is "
                         "finished.  You can resume the update later.");
    m.cancel_label = "Stop";
    m.cancel_note = UTL_TRANSLATABLE("the update.");
    m.continue_label = "Continue";
    m.continue_note = UTL_TRANSLATABLE("the update process.");
    m.installing_title = UTL_TRANSLATABLE("Updating");
    // an update never changes discs: disc_title stays empty
    m.error_intro = UTL_TRANSLATABLE("An error occurred during update:");
    m.error_options =
        UTL_TRANSLATABLE("You can continue with the update and attempt to repair the damaged files later, or you can "
                         "stop the update and try again later.");
    m.error_cancel_label = "Cancel";
    m.error_cancel_note = UTL_TRANSLATABLE("the update.");
    m.error_continue_label = "Continue";
    m.error_continue_note = UTL_TRANSLATABLE("the update.");
    return m;
}

} // namespace

// The order of the add_step calls is the order the user walks through. net_done has to be added
// last, because net_check_disk jumps to steps.back() when there is nothing to update.
net_update_wizard::net_update_wizard(std::string install_path_, wizard_func* parent_, int demo,
                                     ins_run_engine* engine)
    : wizard_collection(parent_), install_path(std::move(install_path_))
{
    add_step(std::make_unique<net_start>(this));
    // This reads the member, which has already taken over the parameter's text. With a path given
    // there is nothing to pick, and Welcome leads straight to the fetch.
    if (install_path.empty()) add_step(std::make_unique<net_pick_dest>(this));

    any_get_install_info_net_msgs fetch_texts;
    fetch_texts.step_title = UTL_TRANSLATABLE("Search for Updates");
    fetch_texts.contact_text = UTL_TRANSLATABLE("I am contacting");
    fetch_texts.contact_host = UTL_get_lookup_host();   // the server list comes from there
    fetch_texts.contact_end = UTL_TRANSLATABLE(" to find an update server.");
    fetch_texts.server_text = UTL_TRANSLATABLE("I am downloading patch info from %1:server name%.");
    fetch_texts.percent_text = UTL_TRANSLATABLE(
        "I am checking the net for the latest version of Halden 10 right now, and I am %1:progress%% done checking.");
    add_step(std::make_unique<any_get_install_info_net>(this, false, false, true, fetch_texts));

    any_checksum_config scan;
    scan.want_sim = 1;
    // A demo of 1 turns both scenery scans off, while want_sim stays 1 either way.
    scan.want_scenery = demo ? 0 : 1;
    scan.want_edition_scenery = demo ? 0 : 1;
    scan.existence_only = 0;
    add_step(std::make_unique<any_checksum>(
        this, scan,
        any_checksum_msgs{UTL_TRANSLATABLE("Checking Installed Files"),
                          UTL_TRANSLATABLE("I am scanning %1:folder path% to see what files need updating.")}));

    add_step(std::make_unique<net_check_disk>(this));
    add_step(std::make_unique<any_run_install>(this, 0, update_run_texts(), ins_install_update, engine));
    add_step(std::make_unique<net_done>(this));
}

// ---------------------------------------------------------------------------
// Welcome

net_start::net_start(net_update_wizard* owner_) : wizard_func(owner_, "Welcome") {}

// Sets dest_dir_path anew on each call: a path given to the wizard wins, then a sole known
// installation, else it is emptied. Coming back to this step therefore drops an earlier pick when
// several copies are known.
wizard_target net_start::go(wizard_screen& screen)
{
    const net_update_wizard* wizard = wizard_of(this);
    if (!wizard->install_path.empty())
        dest_dir_path = wizard->install_path;
    else if (all_corvanes.size() == 1)
        dest_dir_path = all_corvanes.front();
    else
        dest_dir_path.clear();   // the next step lets the user choose

    screen.title = UTL_translate_string("Halden 10 Web Updater");
    screen.show_prefs = 1;
    screen.text = UTL_translate_string(
        "I will guide you through the process of updating your copy of Halden 10 to the latest version.");
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);

    // through the setter: the user agent names beta or final with it
    int beta = stg.beta;
    // The box edits a local copy, so stg.beta is not touched directly and the setter runs just
    // when BTN_bool reports true.
    if (BTN_bool(250, 400, &beta,
                 UTL_translate_string("|Check for new betas as well as updates. Leave this off unless you want to "
                                      "participate in the Halden beta program!"),
                 0))
        ins_set_beta(beta);
    return this;
}

// ---------------------------------------------------------------------------
// Pick Destination

net_pick_dest::net_pick_dest(net_update_wizard* owner_) : wizard_func(owner_, "Pick Destination") {}

// Without a destination there is no next step, so the user cannot go on. With one known copy
// Welcome has already filled in dest_dir_path, and Next is there from the start; with two it is
// empty until one is picked.
wizard_target net_pick_dest::go(wizard_screen& screen)
{
    screen.title = UTL_translate_string("Pick Destination");
    screen.show_prefs = 1;
    if (all_corvanes.size() < 2)
        screen.text = UTL_translate_string("I found the following copy of Halden 10 to update.");
    else
        screen.text = UTL_translate_string("You have more than one copy of Halden 10 installed on this computer.  ") +
                      UTL_translate_string("Please select which copy of Halden 10 you would like to update.");
    // Has to come before dest_dir_path is tested below, so that a choice made in this call already
    // counts for Next.
    UTIL_pick_install();
    screen.back = owner->prev_for_step(this);
    screen.next = dest_dir_path.empty() ? wizard_target() : owner->next_for_step(this);
    return this;
}

// ---------------------------------------------------------------------------
// Check Disk Space

net_check_disk::net_check_disk(net_update_wizard* owner_) : wizard_func(owner_, "Check Disk Space") {}

// The scenery selection is set first because the sizes are worked out from it. Both are done on
// opening the step, so that go finds them ready.
wizard_func* net_check_disk::open()
{
    scenery_from_install(0);   // the update keeps exactly the installed regions
    recalc_disk_sizes();
    return this;
}

// Has three outcomes: nothing to do jumps to the last step, enough space shows the download size
// and keeps Next, and too little space takes Next away but leaves Back.
wizard_target net_check_disk::go(wizard_screen& screen)
{
    screen.title = UTL_translate_string("Check Disk Space");
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);
    // Both counts must be zero. An update that fetches 0 files but deletes 3 still has work to do
    // and goes through the install step.
    if (stg.fetch_count == 0 && stg.delete_count == 0) {
        // up to date: a CONTINUE pressed in this same frame must not win over the jump
        screen.next = wizard_target();
        // This is net_done, the step added last. The jump passes over the install step, and
        // net_done finds the same two zero counts and says that the copy is up to date.
        return owner->steps.back().get();
    }

    if (UTIL_disk_space(UTL_translate_string("You have enough free disk space to update Halden 10"),
                        UTL_translate_string("You do not have enough free disk space to update Halden 10."))) {
        screen.text = UTL_string_sub(UTL_translate_string("You are about to download %1:download size% of compressed "
                                                          "data to update to %2:install name%."),
                                     UTIL_size_str(stg.download_kb), sim_info.release_name);
    } else {
        screen.next = wizard_target();
        screen.text = UTL_translate_string(
            "There is a newer version of Halden 10 available, but you do not have enough free disk space to download "
            "and install the update.\n\nPlease free some space on your hard drive.");
    }
    return this;
}

// ---------------------------------------------------------------------------
// Finish

net_done::net_done(net_update_wizard* owner_) : wizard_func(owner_, "Finish") {}

// Back leads to the wizard that opened this one, not to the step before, so a finished install is
// not entered again from here. The parent is null when start-up opened this wizard directly.
wizard_target net_done::go(wizard_screen& screen)
{
    screen.next = wizard_target::quit();
    screen.back = owner->parent;
    screen.title = UTL_translate_string("Finshed Web Update");   // as the release has always spelt it

    // On failure this function sets no text of its own and adds no launch button; the page is left
    // to the call, which gets the screen and the two messages.
    const bool failed = ins_failure_page(
        screen, *owner,
        UTL_TRANSLATABLE("There was a problem updating Halden.  Please check your internet connection and try again, "
                         "or contact Tessaly Research tech support for help."),
        UTL_TRANSLATABLE("There was a problem updating Halden.  Please try the updater again later or contact "
                         "Tessaly Research tech support for help."));
    if (!failed) {
        // The condition picks just the sentence, and dest_dir_path fills the placeholder in either
        // one. It is the same test that net_check_disk uses for its jump, so the two must change
        // together.
        screen.text = UTL_string_sub(stg.fetch_count != 0 || stg.delete_count != 0
                                         ? UTL_translate_string("I have finished updating %1:install path%.")
                                         : UTL_translate_string("This copy of Halden (%1:install path%) is already "
                                                                "up to date."),
                                     dest_dir_path);
        // The label and its target go into two separate lists, so each button needs one entry in
        // both, in the same order.
        screen.buttons.push_back(UTL_translate_string("Fly Halden Now"));
        screen.button_targets.push_back(wizard_target::launch());
    }
    // whatever the outcome, the user learns where their things went
    for (const auto& [from, to] : sim_info.moved_aside)
        screen.text += UTL_string_sub(UTL_translate_string("\n\n%1:old path% stood where the update puts a file or "
                                                           "folder. I moved it, with everything in it, to %2:new "
                                                           "path%."),
                                      from, to);
    return this;
}

void net_done::close()
{
    // Done on closing rather than in go, which asks for the failure again each time it draws the
    // page.
    ins_failure_forget(*owner);
}
