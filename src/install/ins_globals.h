// ins_globals: the records and globals that the installer's wizards own and
// the install engine reads or fills. Plain records: each field's comment says
// who writes it; further fields are added as the engine and wizards grow.
#pragma once
#include <string>
#include <vector>

// Where the files of an installation come from.
enum ins_data_src {
    ins_data_src_none = 0,
    ins_data_src_mirrors = 1,   // the download servers of the server list
    ins_data_src_disc = 2,
    ins_data_src_url_service = 3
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
    // the manifest's file histories follow here once the manifest reader exists
    int product_type = 0;             // set by the disc manifest reader, reported by analytics
};

// The installer's settings block.
class stg_class {
public:
    int target_os = 0;                // 0 "ALL", 1 to 3 one operating system
    int selected_cells[36][18] = {};  // [longitude cell][latitude cell], non-zero = wanted
    int available_cells[36][18] = {};
    int beta = 0;                     // non-zero: beta releases
    int analytics_ok = 0;             // non-zero: the user allows analytics
    float download_kb = 0;            // the four size counters of the choice of files
    float installed_kb = 0;
    int files_to_install = 0;
    int files_to_delete = 0;
};

class ins_analytics_recorder;

extern sim_info_struct sim_info;
extern stg_class stg;
extern std::string dest_dir_path;     // the installation folder, absolute, ending in '/'
extern std::string temp_path;         // the temporary folder, "/tmp/", set by main
extern ins_analytics_recorder* g_analytics; // created by main; null before that
