// UTL_installer: the installation catalogue. Reads what says where a release
// comes from (the server list, a release's manifest, a disc's marker) into
// the install description, finds mounted discs and remembers the
// installations made on this machine.
// Readers of outside input take an open scanner (a file or bytes in memory),
// never alert on bad data and never report: lines they do not understand are
// skipped, and callers word the errors of their result codes. No manifest
// line names a place outside the installation folder.
// [SECTION] scenery tile names
// [SECTION] server list
// [SECTION] manifest
// [SECTION] discs
// [SECTION] known installations
// [SECTION] settings
#pragma once
#include <string>
#include <string_view>
#include <vector>

class xmap_class;
class UTL_cmdline;
class sim_info_struct;

// Result codes of the readers.
constexpr int UTL_read_ok = 0;
constexpr int UTL_read_already = 1;      // discs: nothing (more) to read
constexpr int UTL_read_download_running = 2;
constexpr int UTL_read_cant_open = 3;
constexpr int UTL_read_download_failed = 4;
constexpr int UTL_read_bad_header = 5;   // the installer is too old for the file
constexpr int UTL_read_no_disc = 6;
constexpr int UTL_read_bad_marker = 7;

// ---------------------------------------------------------------------------
// [SECTION] scenery tile names
// The 10-degree cell of a tile name such as "+47-123" (latitude, then
// longitude) at the start of the path's last component; a final '/' belongs
// to the component. False for anything else; the outputs may then hold
// partial values.
bool find_sector(int* lon_cell, int* lat_cell, std::string_view path);

// ---------------------------------------------------------------------------
// [SECTION] server list
struct UTL_server_info {
    std::string host;   // host name of the mirror (may carry ":port")
    std::string path;   // where the release folders hang from, beginning with '/'
    std::string name;   // shown to the user
};

struct UTL_server_info_list {
    int format_version = 0;      // 1000, or 0 when the header was rejected
    std::string beta_name;       // release names: the folders on the mirrors
    std::string final_name;
    std::string demo_name;
    int beta_version = 0;
    int final_version = 0;
    int demo_version = 0;
    std::string beta_installer_file;
    std::string beta_installer_text;
    std::string final_installer_file;
    std::string final_installer_text;
    std::vector<UTL_server_info> mirrors; // file order, then the command-line options
};

// Opens a file the installer fetched or extracted for itself on the scanner,
// never through a symbolic link (an archive's link entry could name any file
// of the machine): false for a link, a missing file or one not regular.
bool UTL_open_own_file(xmap_class& file, const std::string& path);

// Reads the file (as UTL_open_own_file opens it) and then applies the server
// options of cmdline. Returns
// 0 read, 3 not opened, 5 header rejected (options not applied on 3 and 5).
// Only the format version and the mirrors are cleared first.
int UTL_read_server_list(const std::string& path, UTL_server_info_list& list);
// The body reader over an open scanner: 0 or 5; applies no options.
int UTL_scan_server_list(xmap_class& file, UTL_server_info_list& list);
// "--install_name", "--server", "--add_server", "--server_clone", in that order.
void UTL_apply_server_options(const UTL_cmdline& options, UTL_server_info_list& list);
// Leaves out, each with a log line, the mirrors whose host, port or path
// cannot make a URL (a blank in the host, a port outside 1 to 65535, a path
// not beginning with '/'); the run goes on with the others.
void UTL_drop_unusable_mirrors(UTL_server_info_list& list);

// Polled once a frame: starts the fetch from the lookup server (the setting
// UTL_set_lookup_host, "host" or "host:port") of its list into
// folder + "server_list_10.txt" (folder ends in '/': the run's temporary
// folder), then answers 2 while it runs, 4 once it failed (and on every later
// call) and, when it succeeded, the result of UTL_read_server_list on the
// file. A later call after that starts afresh. Every call of one fetch
// passes the same folder.
int UTL_download_server_list(const std::string& folder, UTL_server_info_list& list);

// ---------------------------------------------------------------------------
// [SECTION] manifest
// Reads a "directory.txt" into the description's file histories (emptied
// first), storing the source kind (ins_data_src) before opening the file
// (as UTL_open_own_file opens it: a link is not followed).
// Returns 0 read, 3 not opened, 5 header rejected. A line naming a folder
// instead of a file ends the program through a fatal alert.
int UTL_read_directory(const std::string& path, sim_info_struct& description, int source_kind);
// The body reader over an open scanner (the description's histories emptied,
// its version and source kind set): 0 or 5. A FILE line whose path names a
// folder stops the reading and returns 8 with the path in *folder_path.
// threads: how many threads share a large body (0: as the machine has);
// the result is the same for any number.
constexpr int UTL_read_names_folder = 8;
int UTL_scan_directory(xmap_class& file, sim_info_struct& description, int source_kind,
                       std::string* folder_path, int threads = 0);

// True when the relative path stays inside the folder it is put in: not
// absolute and no ".." component.
bool UTL_path_stays_inside(std::string_view path);

// ---------------------------------------------------------------------------
// [SECTION] discs
// The root file that identifies the wanted disc; "dvd_version.txt" for the
// disc scan of UTL_read_dvd_directory.
extern std::string key_file;

// The first folder for which test answers non-zero: every mount point of the
// mount table, with '/' appended, then the fixed mount folders; "" for none.
std::string UTL_locate_dvd(int (*test)(const std::string& folder));
// Non-zero when folder + key_file can be opened.
int dvd_has_file(const std::string& folder);
// Finds the disc (unless the description has its root), reads its marker and
// its manifest, unpacked into folder (ends in '/': the run's temporary
// folder). 6 no disc, 1 release name already known or none on the marker,
// 7 bad marker, else the result of UTL_read_directory.
int UTL_read_dvd_directory(sim_info_struct& description, const std::string& folder);

// ---------------------------------------------------------------------------
// [SECTION] known installations
// The list "halden_install_10.txt" in the user's product folder.
void UTL_register_halden(const std::string& folder);  // appends it unless listed
void UTL_forget_halden(const std::string& folder);    // drops its lines
void UTL_locate_all_haldens(std::vector<std::string>& folders); // listed ones that exist

// ---------------------------------------------------------------------------
// [SECTION] settings
// Main thread, at start-up; tests point them at their own places.
// The mount table read by UTL_locate_dvd ("/etc/mtab").
void UTL_set_mount_table(const std::string& path);
// The fixed mount folders tried after the mount table, in order.
void UTL_set_fixed_mount_folders(const std::vector<std::string>& folders);
// Back to "/etc/mtab" and the seven fixed folders.
void UTL_reset_disc_search();
// The e-mail address offered when the mount table cannot be read.
void UTL_set_support_address(const std::string& address);
