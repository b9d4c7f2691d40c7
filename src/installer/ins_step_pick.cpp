// ins_step_pick: the new installation's folder and the installations on the machine.
#include "ins_step_pick.h"

#include "BTN_buttons.h"
#include "BTN_fields.h"
#include "FILE_listing.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "OGL_text.h"
#include "UTL_installer.h"
#include "UTL_log.h"
#include "UTL_translate.h"
#include "WIN_choosers.h"
#include "ZAZOVO_alert.h"
#include "ins_checksum.h"
#include "ins_choose.h"
#include "ins_disk_checks.h"
#include "ins_engine.h"
#include "ins_copy_locks.h"
#include "ins_globals.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

// ---------------------------------------------------------------------------
// [SECTION] outside services

ins_pick_services_t::ins_pick_services_t()
    : pick_folder(WIN_pick_folder), make_folder(::make_folder), scan(checksum_directory)
{
}

// The folder check and the chooser call through this object, so replacing a member redirects them
// without changes to the code below.
ins_pick_services_t ins_pick_services;

namespace {

// Another copy of the installer writes it: the user is told, and it is not picked.
bool refused_as_busy(const std::string& folder)
{
    // The alert is part of the test, so call this only when the user has really picked the folder,
    // not while merely drawing a list.
    if (!ins_folder_is_busy(folder)) return false;
    ZAZOVO_ALERT(ins_folder_busy_text(folder), "", "", "", ZAZOVO_alert_notice);
    return true;
}

// The chooser's answer as a folder path: one '/' at its end; false on cancel.
bool choose_folder(const std::string& title, const std::string& label, const std::string& start,
                   std::string& chosen)
{
    // The chooser's string must be released with free(), which the unique_ptr does on both ways
    // out. On cancel, chosen keeps its old value. The title is translated here, but the label must
    // arrive already translated.
    std::unique_ptr<char, decltype(&std::free)> picked(
        ins_pick_services.pick_folder(UTL_translate_string(title).c_str(), label.c_str(),
                                      UTL_translate_string("Select").c_str(), start.c_str()),
        &std::free);
    if (!picked) return false;
    chosen = picked.get();
    return true;
}

// "/a/b" becomes "/a/b/", "/a/b/" stays as it is, and an empty path becomes "/". Folder paths need
// the slash because names are appended to them directly and path_is_to_a_sim() rejects a path
// without it.
std::string as_folder(std::string path)
{
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// The format must hold exactly two %s, the path first and the error text second.
void log_validation(const char* format, const std::string& path, err_code_t code)
{
    halden_log_write(halden_log_error, "INS", format, path.c_str(), error_str(code).c_str());
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the new installation's folder

any_pick_install::any_pick_install(wizard_collection* owner, int space_blocks_next, int sim_only,
                                   const any_pick_install_msgs& msgs)
    : wizard_func(owner, "Pick Destination"), sim_only(sim_only), msgs(msgs), space_blocks_next(space_blocks_next)
{
    // The desktop path is kept apart from parent_folder so that go() can tell whether the user is
    // still installing there.
    get_OS_abs_path(os_dir_desktop, desktop_folder);
    parent_folder = desktop_folder;
    install_name = UTL_string_sub(UTL_translate_string("%1:install name%"), msgs.default_name);
}

// The disk may have changed while the user was on another page, so an earlier verdict is not
// reused.
wizard_func* any_pick_install::open()
{
    needs_check = true;
    return this;
}

// Finds out whether the folder can be created by creating it and deleting it again. The name is
// tested first, so that a slash in it cannot lead the trial into another folder. The existence
// test must also come before the trial: it keeps the delete below from being aimed at a folder
// that was already there.
int any_pick_install::analyze_install_location(const std::string& name, const std::string& path)
{
    if (name.find_first_of("/\\:") != std::string::npos) return ins_location_bad_name;
    if (dir_exists(path)) return ins_location_exists;
    err_code_t e = ins_pick_services.make_folder(path);
    // Missing permission and a read-only volume get their own states because the user is told
    // different things; any other error is logged and reported in general words.
    if (e == make_err(err_domain_errno, EACCES)) return ins_location_denied;
    if (e == make_err(err_domain_errno, EROFS)) return ins_location_read_only;
    if (e) {
        log_validation("Attempting to validate the install path %s returned error %s.", path, e);
        return ins_location_failed;
    }
    // A trial folder that stays behind would make the next check of the same path answer that it
    // already exists, so a failed delete rejects the location.
    e = delete_file(path);
    if (e) {
        log_validation("Attempting to post-validate the install path %s returned error %s.", path, e);
        return ins_location_failed;
    }
    return ins_location_ok;
}

// The check, and in state 0 the plan for a fresh folder: every wanted file
// missing, the preset scenery, the sizes.
int any_pick_install::check_and_plan()
{
    const int state = analyze_install_location(install_name, dest_dir_path);
    if (state != ins_location_ok) return state;
    // With sim_only 1 the filter is 1, 0, 0; with sim_only 0 it is 1, 1, 1.
    set_install_filter(1, !sim_only, !sim_only);
    // The folder is gone again, so the scan marks everything missing at once;
    // only an answer of 0 means it is still going.
    int next = 0;
    float progress = 0;
    int result = 0;
    while ((result = ins_pick_services.scan(next, 0, progress)) == 0) {
    }
    // The error is read before the scan is stopped, the same order as in the scan step.
    if (result != 1) {
        std::string path;
        const err_code_t e = checksum_get_error(path);
        checksum_directory_stop();
        log_validation("Attempting to validate the install path %s returned error %s.", dest_dir_path, e);
        return ins_location_failed;
    }
    // The order matters: the old selection is emptied, the preset is filled in, and only then are
    // the sizes computed from the result.
    scenery_take_none();
    scenery_from_install(1);
    recalc_disk_sizes();
    return ins_location_ok;
}

wizard_target any_pick_install::go(wizard_screen& screen)
{
    screen.title = UTL_string_sub(UTL_translate_string("Pick Install Destination for %1:install%."),
                                  sim_info.release_name);
    screen.back = owner->prev_for_step(this);
    // CONTINUE starts out available, and each condition below that forbids going on takes it away
    // again.
    screen.next = owner->next_for_step(this);

    const std::string change = UTL_translate_string("Change Destination");
    // The width follows the translated label, and the name field is placed from it, so longer
    // translations push the field to the right instead of overlapping it.
    const int w = int(OGL_measure_string(change)) + 21;
    if (BTN_action(290, 203, float(w), 0, 1, change, "")) {
        std::string chosen;
        // On cancel neither the parent folder nor the earlier verdict changes.
        if (choose_folder(UTL_TRANSLATABLE("Select Destination"), UTL_translate_string(msgs.chooser_prompt),
                          parent_folder, chosen)) {
            parent_folder = as_folder(chosen);
            needs_check = true;
        }
    }

    const std::string label = UTL_translate_string("Install Name:");
    // The field begins after the button and its own label and ends at 760. With w 120 and a label
    // 90 wide, x is 60 + 310 + 90 = 460, which leaves a width of 300.
    const int x = int(w * 0.5 + 300 + 10 + int(OGL_measure_string(label)));
    if (BTN_enterstring(float(x), 200, &install_name, 256, "-" + label, float(760 - x), 0)) needs_check = true;

    // Without a name the path would be the parent folder itself, so no check is made. needs_check
    // stays set, and the first character typed leads to one.
    if (install_name.empty()) {
        dest_dir_path = parent_folder;
        screen.next = wizard_target();
        screen.text = UTL_translate_string(msgs.no_name_text);
        return this;
    }
    dest_dir_path = parent_folder + install_name + "/";
    // The check touches the disk and runs a whole scan, so it is made only after a change; in
    // other frames location_state still holds the last verdict.
    if (needs_check) {
        needs_check = false;
        location_state = check_and_plan();
    }

    if (location_state != ins_location_ok) screen.next = wizard_target();
    switch (location_state) {
    case ins_location_ok:
        screen.text = UTL_string_sub(
            UTL_translate_string("I will create the folder '%1:install name%' inside the folder '%2:parent folder%'."),
            install_name, parent_folder);
        if (parent_folder == desktop_folder)
            screen.text += UTL_string_sub(
                UTL_translate_string("\n\n(The folder %1:install name% will appear on your desktop.)"), install_name);
        // The space check stands first in the condition so that it also runs when a shortage does
        // not block the way.
        if (!UTIL_disk_space(UTL_translate_string(msgs.space_ok_text), UTL_translate_string(msgs.space_short_text)) &&
            space_blocks_next)
            screen.next = wizard_target();
        break;
    case ins_location_bad_name:
        screen.text = UTL_translate_string("Please pick a name for your Halden folder that does not contain the "
                                           "slashes or the : character.");
        break;
    case ins_location_denied:
        screen.text = UTL_string_sub(UTL_translate_string("You do not have permission to install Halden to the "
                                                          "location '%1:parent folder%'.\n\nPlease pick a new "
                                                          "installation location."),
                                     parent_folder);
        break;
    case ins_location_read_only:
        screen.text = UTL_string_sub(UTL_translate_string("The location '%1:parent folder%' is on a read-only "
                                                          "DVD-ROM or drive.\n\nPlease pick a new installation "
                                                          "location."),
                                     parent_folder);
        break;
    case ins_location_exists:
        screen.text = UTL_string_sub(UTL_translate_string("The folder '%1:install name%' already exists inside the "
                                                          "folder '%2:parent folder%'.\n\nPlease change the install "
                                                          "name or destination."),
                                     install_name, parent_folder);
        break;
    default:
        screen.text = UTL_string_sub(UTL_translate_string("Halden cannot be installed to the location "
                                                          "'%1:parent folder%'.\n\nPlease pick a new installation "
                                                          "location."),
                                     parent_folder);
        break;
    }
    return this;
}

// ---------------------------------------------------------------------------
// [SECTION] the installations on the machine

bool path_is_to_a_sim()
{
    return path_is_to_a_sim(dest_dir_path);
}

// Recognises an installation by four subfolders, all of which must be present; with Airfoils,
// Output and Resources but no Instructions the answer is false. The match is case-sensitive and
// looks for the word anywhere in the name, so "Resources old" counts too. Plain files with these
// names are ignored.
bool path_is_to_a_sim(const std::string& folder)
{
    if (folder.empty() || folder.back() != '/') return false;
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    opensave_getitems(folder, file_type_any, names, kinds, "");
    bool found[4] = {};
    const char* const wanted[4] = {"Airfoils", "Instructions", "Output", "Resources"};
    for (size_t i = 0; i < names.size() && i < kinds.size(); ++i) {
        if (kinds[i] != file_type_folder) continue;
        for (int k = 0; k < 4; ++k)
            if (names[i].find(wanted[k]) != std::string::npos) found[k] = true;
    }
    return std::all_of(std::begin(found), std::end(found), [](bool f) { return f; });
}

void UTIL_pick_install()
{
    const int n = int(all_corvanes.size());
    // A single installation is preselected, but only while nothing is chosen, so this does not
    // override an earlier choice on later frames.
    if (n == 1 && dest_dir_path.empty()) dest_dir_path = all_corvanes[0];
    for (int i = 0; i < n; ++i) {
        const std::string& path = all_corvanes[size_t(i)];
        // The tick is worked out from dest_dir_path in each frame, which makes the boxes act as a
        // group where one choice replaces another. If a click is refused as busy, the path stays
        // and the old tick returns.
        int ticked = path == dest_dir_path ? 1 : 0;
        if (BTN_bool(250, float(400 - 25 * i), &ticked, "|-" + path, 1) && !refused_as_busy(path))
            dest_dir_path = path;
    }

    const std::string question = UTL_translate_string(
        n == 1 ? UTL_TRANSLATABLE("Are you looking for a different copy of Halden 10 on your computer?")
               : UTL_TRANSLATABLE("Is the copy of Halden 10 you're looking for missing from this list?"));
    // The question goes one row below the list: three rows at 400, 375 and 350 put it at 325. A
    // single installation leaves a wider gap, at 350.
    const float y = n == 1 ? 350.0f : float(400 - 25 * n);
    OGL_string(54, 230, y, question, 400, charset_std, just_left, 1);
    // The text wraps at 400, so the button moves no further right than that: a question 150 wide
    // puts it at 435, one 600 wide at 685.
    const float x = 285 + std::min(400.0f, OGL_measure_string(question));
    if (!BTN_action(x, y + 3, 100, 0, 1, UTL_translate_string("Find It"), "")) return;

    // The search below uses dest_dir_path itself as its working path, so the earlier choice is
    // kept to be put back if the search ends without a usable folder.
    const std::string saved = dest_dir_path;
    std::string picked;
    if (!choose_folder(UTL_TRANSLATABLE("Select Halden 10"), UTL_translate_string("Select Your Copy of Halden 10."),
                       dest_dir_path, picked))
        return;
    dest_dir_path = as_folder(picked);
    // a folder inside an installation finds it by walking up
    for (;;) {
        // The picked folder is tested before its parents, so the nearest installation wins.
        if (path_is_to_a_sim()) {
            if (refused_as_busy(dest_dir_path)) {
                dest_dir_path = saved;
                return;
            }
            // The copy is registered before the list is rebuilt, so that the rebuild can take it
            // in. dest_dir_path stays on the folder found.
            UTL_register_halden(dest_dir_path);
            UTL_locate_all_haldens(all_corvanes);
            return;
        }
        std::string up;
        get_path_with_path(up, dest_dir_path);
        // At the top there is no parent left, and an empty or unchanged path ends the walk;
        // without this test the loop would never finish.
        if (up.empty() || up == dest_dir_path) break;
        dest_dir_path = up;
    }
    // The alert names the folder the user picked, not the one where the walk ended.
    ZAZOVO_ALERT(UTL_translate_string("You selected the folder path:"), picked,
                 UTL_translate_string("But it does not appear to be an installed copy of Halden 10."),
                 UTL_translate_string("Please be sure to select the folder that contains the Halden application."),
                 ZAZOVO_alert_notice);
    dest_dir_path = saved;
}
