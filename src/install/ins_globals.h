// ins_globals: the globals that the installer's wizards own and the install
// engine reads or fills, and the settings block. Plain records: each field's
// comment says who writes it; further fields are added as the engine and
// wizards grow. The release's records are in ins_release.h.
#pragma once
#include "FILE_errors.h"
#include "UTL_installer.h"
#include "ins_release.h"

#include <string>
#include <vector>

// The installer's settings block.
class stg_class {
public:
    int target_os = 0;                // 0 "ALL", 1 to 3 one operating system
    int server_index = 0;             // the download server chosen in server_list
    int wanted_cells[36][18] = {};    // [longitude cell][latitude cell], non-zero = wanted
    int available_cells[36][18] = {};
    int beta = 0;                     // non-zero: beta releases; set through ins_set_beta
    int analytics_allowed = 0;        // non-zero: the user allows analytics
    int analytics_decided = 0;        // non-zero: the user chose on a consent box, or moved on from one ticked
    float download_kb = 0;            // the four size counters of the choice of files
    float install_kb = 0;
    int fetch_count = 0;
    int delete_count = 0;
};

// Chooses beta or final releases: the settings block and the HTTP user agent
// ("-beta-" or "-final-") follow together.
void ins_set_beta(int beta);

class ins_analytics_recorder;

extern sim_info_struct sim_info;
extern stg_class stg;
extern std::string dest_dir_path;     // the installation folder, absolute, ending in '/'
extern UTL_server_info_list server_list; // read from "server_list_10.txt" by the wizards
extern std::string temp_path;         // the run's private temporary folder, ending in '/'
extern ins_analytics_recorder* g_analytics; // created by main; null before that
extern std::string cmd_line_path;     // the installation folder given with "-path"
extern std::vector<std::string> all_corvanes; // the known installations
extern std::string launch_app_name;   // the simulator's executable inside an installation
extern int go_scenery;                // "-path" asked for the scenery wizard
extern int foce_update_after_scenery; // ... and for an update after it
// The disc of the set in the drive: -2 before any scan, -1 when the data
// comes from the net, 0 after a disc scan, else the checked disc's number.
extern int current_disk;
extern int want_file_disk;            // index into sim_info.histories of the file awaited on disc

// The system's temporary folder, ending in '/': TMPDIR when it is a full
// path, else "/tmp/".
std::string ins_system_temp_folder();

// The run's temporary folder: a fresh folder of mode 0700 under the system's
// temporary folder (TMPDIR or "/tmp/"), so no other user can plant or swap
// the server list or manifest placed there. Sets temp_path; removed with its
// contents at a normal exit and at a fatal alert's quick exit, or earlier by
// ins_temp_path_remove. Main thread, at start-up.
err_code_t ins_temp_path_setup();
void ins_temp_path_remove(); // empties temp_path; safe to call twice

// Raises the soft limit of open files to the hard one: the download readers
// keep their connections open, and a run writes many files at once. Main
// thread, at start-up; a refusal leaves the limit as it was.
void ins_raise_file_limit();
