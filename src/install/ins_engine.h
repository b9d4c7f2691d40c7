// ins_engine: the install engine proper, driven from the main thread by the
// wizards. It holds what an installation is to contain (operating system,
// product parts, scenery cells) and the rules applied to each manifest entry,
// prepares the installation folder (folders to create, files to delete), and
// runs the pipeline that fetches, unpacks, checks and writes the files.
// An entry is one file history of sim_info; its index is its slot; every rule
// looks at the entry's newest version.
// Nothing here ever writes, deletes or creates outside dest_dir_path, and
// nothing goes through a symbolic link below it.
// [SECTION] selection and scenery cells      (ins_engine_select.cpp)
// [SECTION] folders and deletions            (ins_engine_folders.cpp)
// [SECTION] installation run                 (ins_engine_run.cpp)
// [SECTION] settings
#pragma once
#include "FILE_errors.h"

#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] selection and scenery cells
// ---------------------------------------------------------------------------

// Which product parts are wanted; main thread. Initially sim 1, scenery 1,
// regional 0, global 0.
extern int g_want_sim;      // versions with scenery marker 0
extern int g_want_scenery;  // versions with scenery marker 1
extern int g_want_regional; // versions with part bit 0x10
extern int g_want_global;   // versions with part bit 0x20

// Packaging bits of a version and so its download name.
constexpr int ins_pack_raw = 0x00;    // the path itself
constexpr int ins_pack_zip = 0x40;    // path + ".zip"
constexpr int ins_pack_7z = 0x80;     // path + ".7z"
constexpr int ins_pack_folder = 0xC0; // the folder without its '/' + ".zip"

void set_install_filter(int want_sim, int want_scenery, int want_packs);
// The filter test for one version of one entry; false for indices out of range.
bool want_this_f(int entry, int version);
// The filter test for the entry's newest version; false for an entry without one.
bool want_newest(int entry);
// Clears the size counters of stg and rebuilds its available cells from the
// newest versions of the manifest just read (no filter).
void init_directory();
void scenery_take_all();
void scenery_take_none();
// Non-zero: the preset regions; 0: the cells of the scenery already installed
// under dest_dir_path + "Global Scenery/".
void scenery_from_install(int preset);
// The name under which the file of entry is fetched (packaging of its newest version).
std::string suffix_for_file(const std::string& path, int entry);
// The entries one download of entry brings (several for a packed folder, in
// manifest order, install flag set); returns the entry at which feeding goes on.
int get_slot_set(int entry, std::vector<int>& slots);
// The highest file version whose wanted checksum is the installed checksum
// of the entry with this path; 0 when none.
int highest_known_version(const std::string& path);
// The manifest or updater is too new for us: alert, open the download page,
// ask the main loop to end.
void new_format(int demo);
void new_installer(std::string url);

// ---------------------------------------------------------------------------
// [SECTION] folders and deletions
// ---------------------------------------------------------------------------

// Creates the installation folder, the folders of the files to install and the
// simulator's user folders. 0, or the code of the first folder that could not
// be made (after make_dir_error's alert). A failing user folder is only alerted.
err_code_t make_dirs();
// Deletes the files whose delete flag is set and the folders this empties;
// every such entry then reads as missing ("NONE", not up to date). Never fails:
// a file that cannot be deleted is logged.
void delete_files();
void make_dir_error(std::string path, err_code_t code);

// ---------------------------------------------------------------------------
// [SECTION] installation run
// ---------------------------------------------------------------------------

// The download statistics of one run, as the analytics recorder sends them.
struct dl_stats {
    int file_count = 0;
    int chunk_count = 0;       // results read
    float total_kb = 0;        // compressed kilobytes installed
    float download_time = 0;   // seconds
    float download_rate = 0;   // kilobytes per second, pooled over the servers
    float rate_deviation = 0;  // kilobytes per second
    int retry_count = 0;
};

// What install_files answers.
enum ins_run_result : int {
    ins_run_running = 0,
    ins_run_done = 1,       // every result arrived; the pipeline is torn down
    ins_run_next_disc = 2,  // insert the disc of entry `next`, call again with its number
    ins_run_halted = 3,     // the stored error stopped the run
    ins_run_no_reader = 4,  // asked again while every net reader sat out a penalty
};

// One frame of the run; main thread, never blocks. next and progress start at
// 0 and are advanced here; disc is the disc in the drive, -1 for net sources.
int install_files(int& next, int disc, int& progress);
// Cancels and tears down a running pipeline (waits for what is in flight);
// does nothing when none runs. Always 1.
int install_files_kill();
// The error that stopped the run (0 none) and its text; clear resets both.
err_code_t install_files_get_error(std::string& msg, bool clear);
// The path (URL, disc or installation path) the stored error concerns; "" with none.
std::string install_files_get_error_path();
// Manifest lines refused when the manifest was read (their paths leave the
// installation folder): a run that installed everything else still left
// these files out, so it is no plain success.
int install_refused_count();
void install_get_download_stats(dl_stats& stats);
// Appends (server name, kilobytes per second; -1 while in its penalty box).
void install_get_download_rates(std::vector<std::pair<std::string, float>>& rates, float& done,
                                float& total);
// True while the pipeline exists.
bool install_files_running();

// ---------------------------------------------------------------------------
// [SECTION] settings
// ---------------------------------------------------------------------------

// The maker's web site as named in the too-old alert; main thread, at start-up.
void ins_set_web_site(const std::string& address);
std::string ins_get_web_site();
