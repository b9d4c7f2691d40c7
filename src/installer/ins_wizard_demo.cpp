/*
 * Builds the demo's installation wizard out of the shared steps, giving them the demo's wording
 * and settings and adding a last page of its own. The constructor adds the steps in the order the
 * user meets them, and each finds its neighbours through the collection that owns it. The run step
 * leaves a failure in that collection, where the last page looks for it to choose between the
 * failure text and the launch button. Marked texts stay in English here and are translated when
 * shown.
 */
#include "ins_wizard_demo.h"

#include "UTL_translate.h"
#include "ins_engine.h"
#include "ins_failure_page.h"
#include "ins_globals.h"
#include "ins_step_eula.h"
#include "ins_step_fetch.h"
#include "ins_step_pick.h"
#include "ins_step_run.h"

namespace {

// Filled by position: all members are strings, so two swapped lines would still compile and only
// show up on the page. The first becomes a folder name and carries no translation mark.
const any_pick_install_msgs k_pick_msgs = {
    "Halden 10",
    UTL_TRANSLATABLE("Please pick a name for your Halden 10 Demo installation..."),
    UTL_TRANSLATABLE("Pick a folder to install the Halden 10 Demo into."),
    UTL_TRANSLATABLE("You have enough free disk space to install the Halden 10 demo at this location."),
    UTL_TRANSLATABLE(
        "You do not have enough free disk space to install the Halden 10 demo at this location. You can change the "
        "install location to a drive with more free disk space."),
};

// Also by position, in the member order of any_run_install_msgs. Each button label and the note
// after it read as one sentence, such as "Continue" and "the demo installation process."
const any_run_install_msgs k_run_msgs = {
    UTL_TRANSLATABLE(
        "Are you sure you want to cancel the installation? This will delete the partially installed copy of the "
        "Halden 10 demo."),
    "Cancel",
    UTL_TRANSLATABLE("the demo installation and delete partial installation."),
    "Continue",
    UTL_TRANSLATABLE("the demo installation process."),
    UTL_TRANSLATABLE("Installing Halden 10 Demo"),
    "",   // the demo never comes from a disc
    UTL_TRANSLATABLE("An error occurred during installation:"),
    UTL_TRANSLATABLE(
        "You can continue with the installation and attempt to repair the damaged files later, or you can cancel "
        "the installation."),
    "Cancel",
    UTL_TRANSLATABLE("the install."),
    "Continue",
    UTL_TRANSLATABLE("the install."),
};

} // namespace

// Built on each call, unlike the constant tables above, because the host name comes from the web
// site set at that moment.
any_get_install_info_net_msgs ins_demo_net_msgs()
{
    any_get_install_info_net_msgs m;
    m.step_title = "Check Servers";
    m.contact_text = UTL_TRANSLATABLE("I am contacting");
    m.contact_host = ins_web_host_name(ins_get_web_site());
    m.contact_end = UTL_TRANSLATABLE(" to find a demo server.");
    m.server_text = UTL_TRANSLATABLE("I am downloading demo info from %1:server name%.");
    m.percent_text = UTL_TRANSLATABLE("I am checking the net for the latest version of Halden 10 right now, and I am "
                                      "%1:progress%% done checking.");
    return m;
}

std::string ins_web_host_name(const std::string& address)
{
    const size_t scheme = address.find("://");
    const size_t from = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t to = address.find('/', from);
    return address.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

demo_done::demo_done(wizard_collection* owner) : wizard_func(owner, "Finish") {}

wizard_target demo_done::go(wizard_screen& screen)
{
    screen.back = nullptr;
    screen.next = wizard_target::quit();
    screen.title = UTL_translate_string("Finshed Web Demo Install");
    // True means the failure page has been filled in, so the success text and the launch button
    // are added only on false.
    if (!ins_failure_page(
            screen, *owner,
            UTL_TRANSLATABLE(
                "There was a problem installing the Halden 10 Demo.  Please check your internet connection "
                "and try again, or contact Tessaly Research tech support for help."),
            UTL_TRANSLATABLE("There was a problem installing the Halden 10 Demo.  Please try the demo installer again "
                             "later or contact Tessaly Research tech support for help."))) {
        screen.text = UTL_string_sub(
            UTL_translate_string("I have finished installing the Halden 10 web demo at: %1:file path%."),
            dest_dir_path);
        // The two lists run in parallel: a button's target has the same index, so both must grow
        // together.
        screen.buttons.push_back(UTL_translate_string("Fly Halden 10 Now"));
        screen.button_targets.push_back(wizard_target::launch());
    }
    return this;
}

void demo_done::close()
{
    // Drops the failure kept in owner once the page is left, so that it does not show up after a
    // later attempt.
    ins_failure_forget(*owner);
}

demo_install_wizard::demo_install_wizard(wizard_func* parent) : wizard_collection(parent)
{
    add_step(std::make_unique<see_eula>(this));
    add_step(std::make_unique<any_get_install_info_net>(this, false, true, false, ins_demo_net_msgs()));
    // The first 1 blocks CONTINUE while disk space is short; the second leaves scenery out of the
    // plan.
    add_step(std::make_unique<any_pick_install>(this, 1, 1, k_pick_msgs));
    // The 1 marks a new installation, so a cancel may remove the folder and the preferences file
    // is written at the end. No engine is passed, which selects the real one.
    add_step(std::make_unique<any_run_install>(this, 1, k_run_msgs, ins_install_new));
    add_step(std::make_unique<demo_done>(this));
}
