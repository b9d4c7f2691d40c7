// installer_start: the pieces of the installer's start-up that main runs in
// order: the self-copy off a disc, the folder lines of the log, the command
// line's "-path" and "--os", and the choice of the wizard the user meets
// first. The interface sheet is the frame's (ins_frame).
#pragma once
#include "FILE_errors.h"

#include <memory>
#include <string>
#include <vector>

class UTL_cmdline;
class wizard_collection;

// [SECTION] self-copy off a disc

// True when the executable lies on the disc: the two paths agree over the
// length of the shorter one. An empty disc root is no disc.
bool start_runs_from_disc(const std::string& exe_path, const std::string& disc_root);
// The text after the path's last '/'; a path ending in '/' keeps that '/'
// and names the part before it.
std::string start_exe_file_name(const std::string& exe_path);
// Copies the executable into a fresh folder of mode 0700 under temp_base
// that outlives this process, and starts the copy when it is whole (the size
// of the source); then this process ends with status 0. Returns only when
// start-up is to go on from the disc, with the reason. Touches nothing of
// the platform: it runs before the platform starts.
err_code_t start_self_copy(const std::string& exe_path, const std::string& temp_base);

// [SECTION] the log

// The standard folders, one line each, into the log.
void start_log_folders();

// [SECTION] the command line

// "--os=ALL", "APL", "IBM" or "LIN": 0 to 3; anything else or none: 3 (Linux).
int start_target_os(const UTL_cmdline& options);

// What "-path" asked for. It counts only as the first argument with a second
// one after it.
struct start_path_arg {
    std::string folder;          // the installation folder; empty: as without "-path"
    int go_scenery = 0;          // "SCN" or "UPG"
    int update_after = 0;        // "UPG"
    int beta = -1;               // 0 or 1 when a path was given ("BTA"), else -1: unchanged
    std::string launch_name;     // the executable it named, else the default
};
// A relative path is taken from start_folder (the working folder the user
// started in, ending in '/'); an empty start_folder leaves it relative.
start_path_arg start_read_path_arg(int argc, const char* const* argv, const std::string& default_launch_name,
                                   const std::string& start_folder = "");
// The working folder, ending in '/'; empty when it cannot be named (removed).
std::string start_working_folder();
// Into cmd_line_path, go_scenery, foce_update_after_scenery, launch_app_name
// and the beta choice.
void start_apply_path_arg(const start_path_arg& arg);
// Why "-path" is refused, for standard error; empty when its folder is an
// installation or no folder was given. given: the argument as typed.
std::string start_path_arg_refusal(const start_path_arg& arg, const std::string& given);
// Why a "-path" on the command line is not read at all (not the first
// argument, or no folder after it), for standard error; empty otherwise.
std::string start_path_arg_unread(int argc, const char* const* argv);

// [SECTION] the first wizard

// An installation whose earth-orbit textures folder has fewer than 50
// entries (a missing folder has none) was never installed in full.
bool start_installation_is_partial(const std::string& folder);

enum class start_wizard_kind {
    add_remove_scenery,
    net_update,
    full_install,
    main_menu_existing_install,
    main_menu_brand_new,
};

// What start-up knows when it chooses.
struct start_facts {
    std::string path;                       // cmd_line_path
    int go_scenery = 0;
    int update_after = 0;
    bool disc = false;                      // a disc root was found
    std::vector<std::string> installations; // the known ones
    bool partial = false;                   // exactly one, and it is partial
};

struct start_wizard_choice {
    start_wizard_kind kind;
    std::string folder;     // the installation worked on, for the scenery and update wizards
    int update_after = 0;   // the scenery wizard's upgrade mode
    bool operator==(const start_wizard_choice&) const = default;
};

start_wizard_choice start_choose_wizard(const start_facts& facts);
// The facts as they stand: the path from the command line, and without one
// the disc scan, the known installations and the partial test.
start_facts start_gather_facts();
// The wizard's name as the code names it, for the log.
const char* start_wizard_name(start_wizard_kind kind);
std::unique_ptr<wizard_collection> start_make_wizard(const start_wizard_choice& choice);
