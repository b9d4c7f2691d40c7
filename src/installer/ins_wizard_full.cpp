/*
 * Builds the page sequence that puts the simulator into a new folder, and holds the pages for the
 * welcome, the scenery map and the result. The order of the constructor's add_step calls is the
 * order of the pages. On each frame a page's go fills the screen and names the targets behind back
 * and next; an empty next keeps the user on the page. Pages hand data on through globals such as
 * dest_dir_path and sim_info, and errors through the collection's error_code and error_text, which
 * the last page shows and then clears.
 */
#include "ins_wizard_full.h"

#include "UTIL_disc.h"
#include "UTIL_world_map.h"
#include "UTL_installer.h"
#include "UTL_memory.h"
#include "UTL_translate.h"
#include "ins_checksum.h"
#include "ins_choose.h"
#include "ins_disk_checks.h"
#include "ins_failure_page.h"
#include "ins_frame.h"
#include "ins_globals.h"
#include "ins_step_checksum.h"
#include "ins_step_eula.h"
#include "ins_step_fetch.h"
#include "ins_step_pick.h"
#include "ins_step_run.h"
#include "ins_wizard_update.h"
#include "mnw.h"

namespace {

// The strings fill the struct's members by position, so their order must follow its declaration.
// They stay in English here and are translated when shown.
const any_pick_install_msgs k_pick_msgs = {
    "Halden 10",
    UTL_TRANSLATABLE("Please pick a name for your Halden 10 installation..."),
    UTL_TRANSLATABLE("Pick a folder to install Halden 10 into."),
    UTL_TRANSLATABLE("You have enough free disk space to install Halden 10 at this location."),
    UTL_TRANSLATABLE(
        "You do not have enough free disk space to install Halden 10 at this location.  You can install to a different "
        "location, or save disk space by installing only some of the global scenery."),
};

// Also filled by position: the cancel question with its two buttons, the two titles, then the
// error text with its two buttons. Each button is a label and a note that read as one sentence, as
// in "Continue" and "the installation process.", so the two must be changed together.
const any_run_install_msgs k_run_msgs = {
    UTL_TRANSLATABLE(
        "Are you sure you want to cancel the installation?  This will delete the partially installed copy of "
        "Halden 10."),
    "Cancel",
    UTL_TRANSLATABLE("the installation and delete partial installation."),
    "Continue",
    UTL_TRANSLATABLE("the installation process."),
    UTL_TRANSLATABLE("Installing Halden"),
    "Installing Scenery - Please change DVDs",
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

// Built anew on each call, unlike the constant tables above, because the host name has to be asked
// for at run time.
any_get_install_info_net_msgs ins_full_install_net_msgs()
{
    any_get_install_info_net_msgs m;
    m.step_title = "Check Servers";
    m.contact_text = UTL_TRANSLATABLE("I am contacting");
    m.contact_host = UTL_get_lookup_host();   // the server list comes from there
    m.contact_end = UTL_TRANSLATABLE(" to find a download server.");
    m.server_text = UTL_TRANSLATABLE("I am downloading patch info from %1:server name%.");
    // The placeholder ends at the first percent sign after its name and the second one is printed,
    // so a progress of 40 reads "40% done checking."
    m.percent_text = UTL_TRANSLATABLE("I am downloading product information and I am %1:progress%% done checking.");
    return m;
}

// Other code relies on both ends of this list: the result page goes back to steps.front(), and a
// failed scan on the scenery page jumps to steps.back(), so the result page has to stay last. The
// scenery page must follow the destination page because its scan looks at the chosen folder.
full_install_wizard::full_install_wizard(wizard_func* parent_, int skip_welcome, ins_run_engine* engine_)
    : wizard_collection(parent_), engine(engine_)
{
    // Without the welcome page the server check is steps.front(), and the clearing of
    // dest_dir_path in dvd_start::open does not happen.
    if (!skip_welcome) add_step(std::make_unique<dvd_start>(this));
    add_step(std::make_unique<any_get_install_info_net>(this, true, false, false, ins_full_install_net_msgs()));
    add_step(std::make_unique<any_pick_install>(this, 0, 0, k_pick_msgs));
    add_step(std::make_unique<see_eula>(this));
    add_step(std::make_unique<dvd_scenery_install>(this));
    add_step(std::make_unique<any_run_install>(this, 1, k_run_msgs, ins_install_new, engine));
    add_step(std::make_unique<dvd_done_install>(this));
}

// ---------------------------------------------------------------------------
// Welcome

dvd_start::dvd_start(wizard_collection* owner_) : wizard_func(owner_, "Welcome") {}

// dest_dir_path is shared with the other wizards, so it is emptied here to keep a folder from an
// earlier pass from counting as this installation's choice.
wizard_func* dvd_start::open()
{
    UTL_locate_all_haldens(all_corvanes);
    dest_dir_path.clear();
    return this;
}

wizard_target dvd_start::go(wizard_screen& screen)
{
    // The flag is cleared as the notice is handled, so one new disc causes one rescan and not one
    // on every frame. The second branch keeps trying only while no data source is known.
    if (mnw.new_disc) {
        mnw.new_disc = 0;
        sim_info.clear();   // the disc that was read may be gone
        UTIL_scan_dvd();
    } else if (sim_info.data_source == ins_data_src_none) {
        UTIL_scan_dvd();    // a disc mounted without a notice is found too
    }

    screen.title = UTL_translate_string("Halden 10 Installer / Updater");
    screen.back = owner->prev_for_step(this);
    // Starts empty, and only the branches that allow an installation fill it. A scenery-only disc
    // therefore leaves no way forward until a later frame finds something else.
    screen.next = wizard_target();
    screen.show_prefs = 1;
    if (all_corvanes.empty() && sim_info.disc_root.empty()) {
        screen.text = UTL_translate_string("Welcome to the Halden 10 Installer.  This installer will guide you "
                                           "through the process of installing Halden 10.");
        screen.next = owner->next_for_step(this);
    } else if (sim_info.product_edition == 2) {
        // a disc set of global scenery only: it cannot start an installation
        screen.text = UTL_string_sub(UTL_translate_string("This DVD (%1:dvd name%) contains global scenery.  You "
                                                          "must install the sim before you install the global "
                                                          "scenery."),
                                     sim_info.release_name);
    } else {
        screen.text = UTL_string_sub(UTL_translate_string("Welcome to the Halden 10 Installer.  This installer will "
                                                          "guide you through the process of installing "
                                                          "%1:install name%."),
                                     sim_info.release_name);
        screen.next = owner->next_for_step(this);
    }
    return this;
}

// ---------------------------------------------------------------------------
// Select Scenery

dvd_scenery_install::dvd_scenery_install(wizard_collection* owner_) : wizard_func(owner_, "Select Scenery") {}

wizard_func* dvd_scenery_install::open()
{
    // The destination page lets only a new folder through, so the scan marks
    // every wanted file missing and ends on its first call; only an answer of
    // 0 means it is still going.
    int next = 0;
    float progress = 0;
    int result = 0;
    while ((result = ins_pick_services.scan(next, 0, progress)) == 0) {
    }
    // Any result other than 0 or 1 is a failure. The error is copied into the collection, where
    // the last page looks for it, before the scan is stopped; returning that page from open shows
    // it in place of this one.
    if (result != 1) {
        owner->error_code = checksum_get_error(owner->error_text);
        checksum_directory_stop();
        return owner->steps.back().get();
    }
    recalc_disk_sizes();
    return this;
}

wizard_target dvd_scenery_install::go(wizard_screen& screen)
{
    screen.text = UTL_translate_string(
        "Please pick the scenery you would like to install now.  You can use this installer to add more scenery or "
        "remove scenery later.  If you fly into an area with no scenery installed, you will see only ocean.\n\n"
        "Click on the world map to pick select regions to install.");
    // The text must be set before this call, because the map's area begins where the text measured
    // here ends.
    UTIL_world_map(world_map_below(ins_frame_text_bottom(screen.text)));
    screen.title = UTL_translate_string("Select Scenery");
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);
    // Checked on every frame, since the selection can change on the map: next is withdrawn while
    // the scenery does not fit and returns once it does.
    if (!UTIL_disk_space(UTL_translate_string("You have enough free disk space to install Halden 10 with the "
                                              "selected scenery."),
                         UTL_translate_string("You do not have enough free disk space to install Halden 10 with the "
                                              "selected scenery; change the install location to another hard "
                                              "driver or select less scenery.")))
        screen.next = wizard_target();
    return this;
}

// A non-zero result lets the page close. Only CONTINUE can raise the question; the other buttons
// pass with 1.
int dvd_scenery_install::check_can_close(ins_btn_type button)
{
    return button == ins_btn_continue ? UTIL_question_huge_dls() : 1;
}

// ---------------------------------------------------------------------------
// Finish

dvd_done_install::dvd_done_install(full_install_wizard* owner_) : wizard_func(owner_, "Finish") {}

// Defined here and not in the header, where net_update_wizard is only declared: the unique_ptr
// needs the full type to delete it.
dvd_done_install::~dvd_done_install() = default;

// The update wizard is made anew on each successful entry, since dest_dir_path may name another
// folder than last time. The cast holds because the constructor accepts only a full_install_wizard
// as owner.
wizard_func* dvd_done_install::open()
{
    if (owner->error_code == err_ok)
        update_wizard = std::make_unique<net_update_wizard>(dest_dir_path, owner->steps.front().get(), 0,
                                                            static_cast<full_install_wizard*>(owner)->engine);
    return this;
}

wizard_target dvd_done_install::go(wizard_screen& screen)
{
    screen.next = wizard_target::quit();
    // Back leads to the start of the wizard and not to the install step just before this page, so
    // it begins a new pass.
    screen.back = owner->steps.front().get();
    screen.title = UTL_translate_string("Finished Installing Halden");

    // A true result means that there was an error and the screen now describes it, so the success
    // text and buttons below are left out.
    if (ins_failure_page(
            screen, *owner,
            UTL_TRANSLATABLE("There was a problem installing Halden 10.  Please check your internet connection and try "
                             "again, or contact Tessaly Research tech support for help."),
            UTL_TRANSLATABLE(
                "There was a problem installing Halden 10.  Please try the installer again later or contact "
                "Tessaly Research tech support for help."))) {
        // Back onto the server check would fail again at once and land here,
        // as if the button did nothing: it goes to the page before it instead
        wizard_func* first = owner->steps.front().get();
        if (first->skip_back()) screen.back = owner->prev_for_step(first);
        return this;
    }
    screen.text = UTL_translate_string("Installation was successful.");
    if (sim_info.data_source == ins_data_src_disc && update_wizard) {
        // Buttons and targets are parallel lists matched by index, so each label needs its target
        // pushed in the same order.
        screen.buttons.push_back(UTL_translate_string("Check For Updates"));
        screen.button_targets.push_back(update_wizard->steps.front().get());
    }
    screen.buttons.push_back(UTL_translate_string("Run Halden Now"));
    screen.button_targets.push_back(wizard_target::launch());
    return this;
}

// The error has to last as long as the page is shown, because go reads it on every frame.
void dvd_done_install::close()
{
    ins_failure_forget(*owner);
}
