// ins_globals: the records and globals that the installer's wizards own and
// the install engine reads or fills. Plain records: each field's comment says
// who writes it; further fields are added as the engine and wizards grow.
#pragma once
#include "FILE_errors.h"
#include "UTL_analytics_data.h"   // ins_data_src
#include "UTL_installer.h"

#include <string>
#include <vector>

// One version of one file of a release, as its manifest line gives it, plus
// the fields the install engine fills while it works on it.
struct file_version_struct {
    int target_os = 0;            // 0 every operating system, 1 to 3 one system
    int part_bits = 0;            // 0x10 regional, 0x20 global
    int packaging = 0;            // 0x00 raw, 0x40 zip, 0x80 7z, 0xC0 packed folder
    int file_version = 0;
    float compressed_kb = 0;      // download size, kilobytes of 1000 bytes
    float installed_kb = 0;
    std::string wanted_md5;       // 32 lower-case hex digits, or a marker word ("GONE")
    std::string path;             // relative to the installation folder
    int disc = -1;                // the disc holding it; -1 when the source is no disc
    int scenery = 0;              // 1: scenery with the cell range below
    int lon_first = 0;            // 10-degree cells, counted from -180 and -90
    int lat_first = 0;
    int lon_last = 0;             // inclusive
    int lat_last = 0;
    std::string installed_md5;    // set by the checksum scan; "NONE" when missing
    // Working fields of the engine; 0 after reading.
    int up_to_date = 0;
    int install = 0;
    int to_delete = 0;
    float progress_start = 0;
};

// The versions of one file in manifest order; the last one is the newest.
// A history is never empty: the manifest reader opens one only with its first
// version, so readers call newest() without a guard.
struct file_history_struct {
    std::vector<file_version_struct> versions;

    file_version_struct& newest() { return versions.back(); }
    const file_version_struct& newest() const { return versions.back(); }
};

// The description of what is being installed and from where.
class sim_info_struct {
public:
    void clear() { *this = sim_info_struct(); }

    int format_version = 0;           // 1000 or 1004 from the manifest header, 0 when rejected
    int data_source = ins_data_src_none;
    std::string disc_root;            // the disc's mount folder, ending in '/'
    std::string release_name;         // the release's folder on the servers
    std::vector<std::string> marker_lines; // the disc marker's other lines, appended to
    std::vector<file_history_struct> histories; // one per manifest entry; the index is its slot
    int product_type = 0;             // set by the disc manifest reader, reported by analytics
    // Manifest paths that would leave the installation folder: never installed,
    // logged, and reported at the end of the run.
    std::vector<std::string> refused_paths;
};

// The installer's settings block.
class stg_class {
public:
    int target_os = 0;                // 0 "ALL", 1 to 3 one operating system
    int selected_cells[36][18] = {};  // [longitude cell][latitude cell], non-zero = wanted
    int available_cells[36][18] = {};
    int beta = 0;                     // non-zero: beta releases; set through ins_set_beta
    int analytics_ok = 0;             // non-zero: the user allows analytics
    float download_kb = 0;            // the four size counters of the choice of files
    float installed_kb = 0;
    int files_to_install = 0;
    int files_to_delete = 0;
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

// The run's temporary folder: a fresh folder of mode 0700 under the system's
// temporary folder (TMPDIR or "/tmp/"), so no other user can plant or swap
// the server list or manifest placed there. Sets temp_path; removed with its
// contents at a normal exit and at a fatal alert's quick exit, or earlier by
// ins_temp_path_remove. Main thread, at start-up.
err_code_t ins_temp_path_setup();
void ins_temp_path_remove(); // empties temp_path; safe to call twice
