// installer_start: start-up's pieces, each usable on its own by the tests.
#include "installer_start.h"

#include "FILE_listing.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTIL_disc.h"
#include "UTL_cmdline.h"
#include "UTL_installer.h"
#include "UTL_log.h"
#include "ins_globals.h"
#include "ins_menus.h"
#include "ins_step_pick.h"
#include "ins_wizard_full.h"
#include "ins_wizard_scenery.h"
#include "ins_wizard_update.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// [SECTION] self-copy off a disc

bool start_runs_from_disc(const std::string& exe_path, const std::string& disc_root)
{
    // Without this test an empty root would match any path, since a comparison over zero
    // characters is equal.
    if (disc_root.empty()) return false;
    // With the root "/media/dvd/" and the program "/media/dvd/Installer", the first 11 characters
    // agree and the result is true.
    const size_t n = std::min(exe_path.size(), disc_root.size());
    return exe_path.compare(0, n, disc_root, 0, n) == 0;
}

std::string start_exe_file_name(const std::string& exe_path)
{
    if (exe_path.empty()) return exe_path;
    // A final '/' is left out of the search, so "/a/b/" searches back from index 3, finds the
    // slash at 2 and gives "b/".
    const size_t from = exe_path.back() == '/' ? exe_path.size() - 1 : exe_path.size();
    // For the path "/" from is 0, and from - 1 would wrap round to the largest size_t and search
    // the whole string. The test avoids that, and "/" comes back unchanged.
    const size_t slash = from == 0 ? std::string::npos : exe_path.rfind('/', from - 1);
    return slash == std::string::npos ? exe_path : exe_path.substr(slash + 1);
}

namespace {

// Returns -1 for a path that cannot be read or is not a regular file, which keeps it apart from an
// empty file's 0. stat follows symbolic links, so a link to a file gives the size of that file.
long long file_size(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : -1;
}

} // namespace

// temp_base must end in '/', because the folder's name is appended to it directly. The source is
// checked before anything is created, so a bad path leaves nothing behind.
err_code_t start_self_copy(const std::string& exe_path, const std::string& temp_base)
{
    const std::string name = start_exe_file_name(exe_path);
    const long long size = file_size(exe_path);
    if (name.empty() || name.back() == '/' || size < 0) return make_err(err_domain_errno, ENOENT);
    // A fresh folder only this user can enter: nobody can have put a file of
    // that name there to be run in place of the copy. It stays: the copy runs from it.
    std::string folder = temp_base + "halden-installer-copy-XXXXXX";
    // mkdtemp writes the name it chose over the six X characters in the string itself, so folder
    // names the real folder from here on.
    if (!mkdtemp(folder.data())) return make_errno();
    folder += '/';
    const std::string copy = folder + name;
    err_code_t e = copy_file(exe_path, copy);
    // Catches a copy that was reported as done but came out with another size, so that a cut-off
    // program is not started.
    if (e == err_ok && file_size(copy) != size) e = make_err(err_domain_errno, EIO);
    // From here on e cannot end as err_ok: it holds the copy's error, EIO for a wrong size, or
    // ECHILD when the launch came back. The folder is therefore removed just on failure.
    if (e == err_ok) {
        launch_app(copy, "", 0, 0);   // returns only when the copy could not be started
        e = make_err(err_domain_errno, ECHILD);
    }
    (void)recursive_delete_folder(folder);
    return e;
}

// ---------------------------------------------------------------------------
// [SECTION] the log

void start_log_folders()
{
    struct line {
        const char* label;
        os_dir_type place;
    };
    static const line lines[] = {
        {"os_dir_this_app\t\t=", os_dir_this_app}, {"os_dir_desktop\t\t=", os_dir_desktop},
        {"os_dir_default_apps\t=", os_dir_default_apps}, {"os_dir_temp\t\t\t=", os_dir_temp},
        {"os_dir_prefs\t\t\t=", os_dir_prefs},
    };
    std::string text;
    for (const line& l : lines) {
        std::string folder;
        get_OS_abs_path(l.place, folder);
        text += l.label + folder + "\n";
    }
    // The lines go out as one text with a blank line after them, and the flush puts them in the
    // log even if start-up stops soon after.
    halden_log_text(text + "\n");
    halden_log_flush();
}

// ---------------------------------------------------------------------------
// [SECTION] the command line

int start_target_os(const UTL_cmdline& options)
{
    if (!options.has_option("--os")) return 3;
    // The position in this table is the number returned, so the order must not change: "--os=APL"
    // gives 1. The comparison is exact, and "apl" falls through to 3.
    static const char* const systems[] = {"ALL", "APL", "IBM", "LIN"};
    const std::string value = options.get_option("--os");
    for (int i = 0; i < 4; ++i)
        if (value == systems[i]) return i;
    return 3;
}

// Has to be called before main changes to the program's own folder, or relative paths would be
// taken from there. The error_code overload reports a removed folder without throwing.
std::string start_working_folder()
{
    std::error_code e;
    std::string here = std::filesystem::current_path(e).string();
    if (e || here.empty()) return "";
    if (here.back() != '/') here += '/';
    return here;
}

// Takes the argument apart from the front: prefixes first, then the executable's name, then the
// folder made absolute. "UPGBTA/opt/Halden/Halden-i386" sets go_scenery, update_after and beta to
// 1, launch_name to "Halden-i386" and folder to "/opt/Halden/".
start_path_arg start_read_path_arg(int argc, const char* const* argv, const std::string& default_launch_name,
                                   const std::string& start_folder)
{
    start_path_arg arg;
    arg.launch_name = default_launch_name;
    // The count is tested first, so argv[1] and argv[2] are read just when they exist.
    if (argc < 3 || std::string_view(argv[1]) != "-path") return arg;
    std::string path = argv[2];
    // each prefix only with something left after it
    auto strip = [&path](std::string_view prefix) {
        // The prefix "SCN" with nothing after it has size 3 and stays as it is, to be read as a
        // name.
        if (path.size() <= 3 || path.compare(0, 3, prefix) != 0) return false;
        path.erase(0, 3);
        return true;
    };
    // The prefixes are tried once each in this order. In "BTASCN/x/" just "BTA" is taken off, and
    // "SCN/x/" remains as the path.
    if (strip("SCN")) arg.go_scenery = 1;
    if (strip("UPG")) arg.go_scenery = arg.update_after = 1;
    // A path without "BTA" sets beta to 0 and not to -1, so giving a path also settles the beta
    // choice.
    if (!path.empty()) arg.beta = strip("BTA") ? 1 : 0;
    if (!path.empty() && path.back() != '/') {
        const size_t slash = path.rfind('/');
        arg.launch_name = slash == std::string::npos ? path : path.substr(slash + 1);
        // a bare name is an executable in the folder the user is in; left
        // empty, it would read as no "-path" at all and go unheard
        path.erase(slash == std::string::npos ? 0 : slash + 1);
        if (path.empty()) path = "./";
    }
    // Absolute paths skip this step and keep any "." or ".." in them. With the start folder
    // "/home/u/", the argument "../sim/" becomes "/home/sim/".
    if (!path.empty() && path.front() != '/' && !start_folder.empty()) {
        // "." and ".." go, so the refusals and the log name the folder plainly
        path = (std::filesystem::path(start_folder) / path).lexically_normal().string();
        if (path.back() != '/') path += '/';
    }
    arg.folder = path;
    return arg;
}

// Must run before start_gather_facts, which reads the first three of these globals back. A beta of
// -1 leaves the current setting alone.
void start_apply_path_arg(const start_path_arg& arg)
{
    cmd_line_path = arg.folder;
    go_scenery = arg.go_scenery;
    foce_update_after_scenery = arg.update_after;
    launch_app_name = arg.launch_name;
    if (arg.beta >= 0) ins_set_beta(arg.beta);
}

// Expects arg to come from start_read_path_arg with the same text as given, since the hint
// compares what was typed with what was read from it.
std::string start_path_arg_refusal(const start_path_arg& arg, const std::string& given)
{
    // A typo must not turn an update into a new installation in a place nobody chose.
    if (arg.folder.empty() || path_is_to_a_sim(arg.folder)) return "";
    const std::string head = "-path " + given + ": the folder " + arg.folder;
    const std::string tail = "; nothing was installed. Give the folder of an installed copy of Halden 10, or start "
                             "the installer without -path to install it anew.\n";
    if (!dir_exists(arg.folder)) return head + " does not exist" + tail;
    // a path without its final '/' names the executable inside the folder
    const std::string named = arg.folder + arg.launch_name;
    // (typed with its final '/', the argument named the folder already)
    const bool slash_missing = !given.empty() && given.back() != '/';
    // For "-path /opt/Halden" the folder read is "/opt/" and the launch name "Halden". If
    // "/opt/Halden" is itself a folder, the user most likely left out the '/', and the message
    // says so.
    const std::string hint =
        slash_missing && dir_exists(named) ? " (to name the folder " + named + " itself, end it with '/')" : "";
    return head + " is not an installed copy of Halden 10 (it lacks the folders Airfoils, Instructions, Output and "
                  "Resources)" + hint + tail;
}

// Speaks up where start_read_path_arg would quietly act as if no path had been given, which is why
// main asks here first. The first "-path" found decides, and later ones are not looked at.
std::string start_path_arg_unread(int argc, const char* const* argv)
{
    const std::string tail = "; nothing was installed.\n";
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != "-path") continue;
        if (i > 1) return "-path must be the first argument, followed by the folder of an installed copy of Halden 10" + tail;
        // The count is tested before argv[2] is read. An empty argument is treated like a missing
        // one.
        if (argc < 3 || argv[2][0] == '\0')
            return "-path needs the folder of an installed copy of Halden 10 after it" + tail;
        return "";
    }
    return "";
}

// ---------------------------------------------------------------------------
// [SECTION] the first wizard

bool start_installation_is_partial(const std::string& folder)
{
    std::string orbit = folder;
    if (orbit.empty() || orbit.back() != '/') orbit += '/';
    orbit += "Resources/bitmaps/earth orbit textures/";
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    // Just the number of entries matters here, and the two lists are dropped: 49 entries count as
    // partial, 50 do not.
    return opensave_getitems(orbit, file_type_any, names, kinds, "") < 50;
}

// The order of the tests is the priority. A path from the command line beats everything found on
// the computer, and a sole partial installation comes next, so that it is completed and then
// updated. The disc matters just when no installation is known: with two copies and a disc the
// menu for existing installations still opens.
start_wizard_choice start_choose_wizard(const start_facts& facts)
{
    if (!facts.path.empty()) {
        if (facts.go_scenery) return {start_wizard_kind::add_remove_scenery, facts.path, facts.update_after};
        return {start_wizard_kind::net_update, facts.path, 0};
    }
    if (facts.installations.size() == 1 && facts.partial)
        return {start_wizard_kind::add_remove_scenery, facts.installations.front(), 1};
    if (facts.installations.empty())
        return {facts.disc ? start_wizard_kind::full_install : start_wizard_kind::main_menu_brand_new, "", 0};
    return {start_wizard_kind::main_menu_existing_install, "", 0};
}

// Reads globals, so the command line must have been applied and the installations located before
// this is called.
start_facts start_gather_facts()
{
    start_facts facts;
    facts.path = cmd_line_path;
    facts.go_scenery = go_scenery;
    facts.update_after = foce_update_after_scenery;
    facts.installations = all_corvanes;
    // The size test comes first, so front() is not called on an empty list.
    facts.partial = facts.installations.size() == 1 && start_installation_is_partial(facts.installations.front());
    if (facts.path.empty()) {
        // The scan has to run before disc_root is read. With a path it is left out, as
        // start_choose_wizard then decides without looking at the disc.
        UTIL_scan_dvd();
        facts.disc = !sim_info.disc_root.empty();
    }
    return facts;
}

const char* start_wizard_name(start_wizard_kind kind)
{
    // There is no default case, so compilers that check switches over an enum can point out a kind
    // added without a name.
    switch (kind) {
    case start_wizard_kind::add_remove_scenery: return "add_remove_scenery_wizard";
    case start_wizard_kind::net_update: return "net_update_wizard";
    case start_wizard_kind::full_install: return "full_install_wizard";
    case start_wizard_kind::main_menu_existing_install: return "main_menu_existing_install_wizard";
    case start_wizard_kind::main_menu_brand_new: return "main_menu_brand_new_wizard";
    }
    return "";
}

// The wizards that take a parent get null, as nothing was open before them. main uses the result
// without testing it, so a new kind needs a case here or it would end in the null below.
std::unique_ptr<wizard_collection> start_make_wizard(const start_wizard_choice& choice)
{
    switch (choice.kind) {
    case start_wizard_kind::add_remove_scenery:
        return std::make_unique<add_remove_scenery_wizard>(choice.folder, choice.update_after, nullptr);
    case start_wizard_kind::net_update:
        return std::make_unique<net_update_wizard>(choice.folder, nullptr, 0);
    case start_wizard_kind::full_install: return std::make_unique<full_install_wizard>(nullptr, 0);
    case start_wizard_kind::main_menu_existing_install:
        return std::make_unique<main_menu_existing_install_wizard>();
    case start_wizard_kind::main_menu_brand_new: return std::make_unique<main_menu_brand_new_wizard>();
    }
    return nullptr;
}
