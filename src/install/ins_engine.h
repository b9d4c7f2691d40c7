// ins_engine: the install engine proper, driven from the main thread by the
// wizards. It holds what an installation is to contain (operating system,
// product parts, scenery cells) and the rules applied to each manifest entry,
// and prepares the installation folder (folders to create, files to delete).
// The run of the pipeline that fetches, unpacks, checks and writes the files
// is declared in ins_engine_run.h.
// An entry is one file history of sim_info; its index is its slot; every rule
// looks at the entry's newest version.
// Nothing here ever writes, deletes or creates outside dest_dir_path, and
// nothing goes through a symbolic link below it.
// [SECTION] selection and scenery cells      (ins_engine_select.cpp)
// [SECTION] folders and deletions            (ins_engine_folders.cpp)
// [SECTION] settings
#pragma once
#include "FILE_errors.h"

#include <string>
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
// The filter test for the entry's newest version; false for an index out of range.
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
// [SECTION] settings
// ---------------------------------------------------------------------------

// The maker's web site as named in the too-old alert; main thread, at start-up.
void ins_set_web_site(const std::string& address);
std::string ins_get_web_site();
