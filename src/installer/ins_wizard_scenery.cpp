/*
 * Changes which scenery an existing installation holds, by scanning it, letting the user edit the
 * result on the world map and running an install that adds and deletes regions. The constructor
 * sets the page order, which depends on whether the installation was given or has to be picked.
 * Either way dest_dir_path must be settled before the scan, and the scan must be done before the
 * map page, which starts from what is installed. The last page reads the counts in stg and the
 * collection's error to word the result, and owns the update wizard that can follow.
 */
#include "ins_wizard_scenery.h"

#include "UTL_http.h"
#include "UTL_translate.h"
#include "UTIL_world_map.h"
#include "ins_frame.h"
#include "ins_choose.h"
#include "ins_disk_checks.h"
#include "ins_engine.h"
#include "ins_failure_page.h"
#include "ins_globals.h"
#include "ins_step_checksum.h"
#include "ins_step_fetch.h"
#include "ins_step_pick.h"
#include "ins_step_run.h"
#include "ins_wizard_full.h"
#include "ins_wizard_update.h"

namespace {

// Members are set by name here. Each label and note read as one sentence, for example "Stop" and
// "the scenery install.", so they must be changed as a pair.
any_run_install_msgs scenery_run_texts()
{
    any_run_install_msgs m;
    m.cancel_question = UTL_TRANSLATABLE(
        "Are you sure you want to stop scenery installation?  You can add or remove more scenery later.");
    m.cancel_label = UTL_TRANSLATABLE("Stop");
    m.cancel_note = UTL_TRANSLATABLE("the scenery install.");
    m.continue_label = UTL_TRANSLATABLE("Continue");
    m.continue_note = UTL_TRANSLATABLE("the scenery install.");
    m.installing_title = UTL_TRANSLATABLE("Installing New Scenery");
    m.disc_title = UTL_TRANSLATABLE("Installing Scenery - Please change DVDs");
    m.error_intro = UTL_TRANSLATABLE("An error occurred during scenery installation:");
    // without a final full stop, as it has always read
    m.error_options = UTL_TRANSLATABLE("You can continue with the installation and attempt to reinstall the "
                                       "damaged files later, or you can stop the installation");
    m.error_cancel_label = UTL_TRANSLATABLE("Stop");
    m.error_cancel_note = UTL_TRANSLATABLE("the scenery install.");
    m.error_continue_label = UTL_TRANSLATABLE("Continue");
    m.error_continue_note = UTL_TRANSLATABLE("the scenery install.");
    return m;
}

} // namespace

// An empty install_path gives server check, pick page, scan, map, install, result. A given path
// puts the welcome page in front and leaves out the pick page, since the welcome page sets the
// destination itself.
add_remove_scenery_wizard::add_remove_scenery_wizard(std::string install_path_, int update_after,
                                                     wizard_func* parent_, ins_run_engine* engine)
    : wizard_collection(parent_), install_path(std::move(install_path_))
{
    // Tests the member and not the parameter, whose content has been moved away by now.
    if (!install_path.empty()) add_step(std::make_unique<add_remove_scenery_standalone_start>(this, update_after));

    add_step(std::make_unique<any_get_install_info_net>(this, true, false, false, ins_full_install_net_msgs()));

    if (install_path.empty()) add_step(std::make_unique<dvd_pick_scenery>(this));

    any_checksum_config scan;
    scan.want_sim = 0;
    scan.want_scenery = 1;
    scan.want_edition_scenery = 1;
    // It is enough to know which scenery is there, as the map page only needs a starting
    // selection; the simulator's own files are left out through want_sim.
    scan.existence_only = 1;
    add_step(std::make_unique<any_checksum>(
        this, scan,
        any_checksum_msgs{UTL_TRANSLATABLE("Scanning Halden 10 for Installed Scenery"),
                          UTL_TRANSLATABLE("I am scanning %1:install folder% to see what scenery you already have "
                                           "installed.\n\nNote: I am only checking for the scenery that comes with "
                                           "Halden.  This scan will not show any custom scenery add-ons that you "
                                           "have installed.")}));

    // Has to come after the scan, because its open builds the selection from what the installation
    // was found to hold.
    add_step(std::make_unique<dvd_edit_scenery>(this));
    add_step(std::make_unique<any_run_install>(this, 0, scenery_run_texts(), ins_install_add_remove_scenery, engine));
    add_step(std::make_unique<dvd_done_scenery>(this, update_after));
}

// ---------------------------------------------------------------------------
// Welcome

add_remove_scenery_standalone_start::add_remove_scenery_standalone_start(add_remove_scenery_wizard* wizard_,
                                                                         int update_after_)
    : wizard_func(wizard_, "Welcome"), wizard(wizard_), update_after(update_after_)
{
}

wizard_target add_remove_scenery_standalone_start::go(wizard_screen& screen)
{
    // Set while the page is shown and not in the constructor, so the shared destination is this
    // wizard's own when the user moves on, even if something else changed it after the wizard was
    // built.
    if (!wizard->install_path.empty()) dest_dir_path = wizard->install_path;
    screen.title = UTL_translate_string("Halden 10 Installer");
    screen.show_prefs = 1;
    screen.text = UTL_translate_string(
        update_after ? UTL_TRANSLATABLE("Welcome to the Halden 10 Installer / Updater.  I will guide you through the "
                                        "process of upgrading your Halden 10 Demo to a Full Installation of Halden.")
                     : UTL_TRANSLATABLE("Welcome to the Halden 10 Installer / Updater.  I will guide you through the "
                                        "process of adding and removing scenery."));
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);
    return this;
}

// ---------------------------------------------------------------------------
// Select Halden

dvd_pick_scenery::dvd_pick_scenery(wizard_collection* owner_) : wizard_func(owner_, "Select Halden") {}

wizard_func* dvd_pick_scenery::open()
{
    server_list.beta_name.clear();
    server_list.final_name.clear();
    server_list.mirrors.clear();
    return this;
}

wizard_target dvd_pick_scenery::go(wizard_screen& screen)
{
    screen.title = UTL_translate_string("Select Halden 10 to Add or Remove Scenery");
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);
    // A single known installation is chosen before the list is drawn, so the user can continue
    // without picking. With several, the choice is left to the list, and next is withdrawn below
    // while dest_dir_path is empty.
    if (all_corvanes.size() == 1) dest_dir_path = all_corvanes.front();
    UTIL_pick_install();
    if (dest_dir_path.empty()) screen.next = wizard_target();
    if (all_corvanes.size() < 2)
        screen.text = UTL_translate_string("I found the following copy of Halden 10 to add scenery to.");
    else
        screen.text = UTL_translate_string("You have more than one copy of Halden 10 installed on this computer.  ") +
                      UTL_translate_string("Please pick which copy of Halden 10 you would like to add scenery to.");
    return this;
}

// ---------------------------------------------------------------------------
// Select New Scenery

dvd_edit_scenery::dvd_edit_scenery(wizard_collection* owner_) : wizard_func(owner_, "Select New Scenery") {}

wizard_func* dvd_edit_scenery::open()
{
    scenery_from_install(0);   // every entry starts from what the installation holds
    // The sizes depend on the selection, so they are worked out after it has been reset; otherwise
    // the disk-space box would start with figures for an earlier choice.
    recalc_disk_sizes();
    return this;
}

wizard_target dvd_edit_scenery::go(wizard_screen& screen)
{
    screen.text = UTL_translate_string(
        "Click on the world map to select what scenery you would like to install.  Scenery that you deselect will "
        "be removed; scenery that you select will be installed.  If you fly into an area with no scenery installed, "
        "you will see only ocean.");
    // Needs screen.text to be set already, since the map is placed below the measured end of that
    // text.
    UTIL_world_map(world_map_below(ins_frame_text_bottom(screen.text)));
    screen.title = UTL_translate_string("Select Scenery");
    screen.back = owner->prev_for_step(this);
    screen.next = owner->next_for_step(this);
    // Runs on every frame, so deselecting scenery until the rest fits brings CONTINUE back.
    if (!UTIL_disk_space(UTL_translate_string("You have enough free disk space to install this scenery."),
                         UTL_translate_string("You do not have enough free disk space to install this scenery.")))
        screen.next = wizard_target();
    return this;
}

// Only CONTINUE can be held up by the question about a huge download; going back passes with 1.
int dvd_edit_scenery::check_can_close(ins_btn_type button)
{
    return button == ins_btn_continue ? UTIL_question_huge_dls() : 1;
}

// ---------------------------------------------------------------------------
// Finish

dvd_done_scenery::dvd_done_scenery(wizard_collection* owner_, int update_after_)
    : wizard_func(owner_, update_after_ ? UTL_TRANSLATABLE("Upgrade Demo") : UTL_TRANSLATABLE("Finish")),
      update_after(update_after_)
{
}

// Kept in this file because deleting the update wizard needs its full type, which the header only
// declares.
dvd_done_scenery::~dvd_done_scenery() = default;

// After an error this page stays, even in the upgrade mode, so that the failure is seen. After a
// success the upgrade mode returns the update's first step instead, and this page's success text
// is passed over. That step is a plain pointer into update_wizard, so this object must live as
// long as the update is in use.
wizard_func* dvd_done_scenery::open()
{
    if (owner->error_code != err_ok) return this;
    // Back from the update leads to the same parent as Back from this page, not into the finished
    // scenery change.
    update_wizard = std::make_unique<net_update_wizard>(dest_dir_path, owner->parent, 0);
    if (update_after) return update_wizard->steps.front().get();
    return this;
}

// By what the change fetched and deleted: [fetched][deleted].
const char* const k_error_texts[2][2] = {
    {UTL_TRANSLATABLE("There were errors while updating your scenery."),
     UTL_TRANSLATABLE("There were errors while removing your scenery.")},
    {UTL_TRANSLATABLE("There were errors while installing your scenery."),
     UTL_TRANSLATABLE("There were errors while adding and removing your scenery.")},
};
// Same indexes as the error table. Three files fetched and none deleted give [1][0], "installed
// more scenery"; nothing fetched or deleted gives [0][0], the neutral "updated".
const char* const k_success_texts[2][2] = {
    {UTL_TRANSLATABLE("I have successfully updated scenery to match your choices on the map."),
     UTL_TRANSLATABLE("I have successfully removed scenery to match your choices on the map.")},
    {UTL_TRANSLATABLE("I have successfully installed more scenery to match your choices on the map."),
     UTL_TRANSLATABLE("I have successfully added and removed scenery to match your choices on the map.")},
};

wizard_target dvd_done_scenery::go(wizard_screen& screen)
{
    // Any positive count becomes 1, since the values are used as indexes into tables with two
    // entries per side.
    const int fetched = stg.fetch_count > 0 ? 1 : 0;
    const int deleted = stg.delete_count > 0 ? 1 : 0;
    screen.title = UTL_translate_string("Finished With Add/Remove Scenery");
    screen.next = wizard_target::quit();
    // Leaves the wizard instead of returning to the install step; the parent is null when this
    // wizard is at the top.
    screen.back = owner->parent;

    // The message has two parts: what the change was doing, chosen by the counts, then advice that
    // mentions the internet connection only for network errors. The return keeps the update and
    // run buttons off a failed result.
    if (owner->error_code != err_ok) {
        screen.text = UTL_translate_string(k_error_texts[fetched][deleted]);
        screen.text += UTL_translate_string(
            UTL_http_is_error_bad_net(owner->error_code)
                ? UTL_TRANSLATABLE("  Some of your scenery may not be usable.  Please check your internet connection "
                                   "and try again, or contact Tessaly Research tech support for help.")
                : UTL_TRANSLATABLE("  Some of your scenery may not be usable.  Please try the installer again later "
                                   "or contact Tessaly Research tech support for help."));
        ins_failure_page_extras(screen, owner->error_text);
        return this;
    }
    screen.text = UTL_translate_string(k_success_texts[fetched][deleted]);
    screen.buttons.push_back(UTL_translate_string("Check For Updates"));
    // A target is pushed even when there is no update wizard, so that both lists keep the same
    // length and the run button below stays paired with its own target.
    screen.button_targets.push_back(update_wizard ? update_wizard->steps.front().get() : nullptr);
    screen.buttons.push_back(UTL_translate_string("Run Halden Now"));
    screen.button_targets.push_back(wizard_target::launch());
    return this;
}

// open and go both branch on error_code, so an error left standing would make a later pass look
// failed and get no update wizard.
void dvd_done_scenery::close()
{
    owner->error_code = err_ok;
    owner->error_text.clear();
}
