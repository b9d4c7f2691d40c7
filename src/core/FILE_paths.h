// FILE_paths: path strings and the standard folders of the machine.
// Paths are byte strings with '/' only; a folder path ends in '/'. A path that
// does not begin with '/' is relative to the application: set_path_to_full
// puts app_info's application-folder prefix in front and, on a case-sensitive
// file system, repairs the letter case of each name against the disk.
// None of these operations reports an error.
// [SECTION] standard folders
// [SECTION] full paths and case repair
// [SECTION] path strings and component lists
#pragma once
#include <list>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] standard folders
// ---------------------------------------------------------------------------

// The values are also the labels under which start-up logs each place.
enum os_dir_type : int { // every int is a value: callers may pass an unknown kind
    os_dir_this_app = 0,     // the folder holding the executable, ending in '/'
    os_dir_this_exe = 1,     // the executable's full path
    os_dir_desktop = 2,      // "$HOME/": the desktop is the home folder here
    os_dir_default_apps = 3, // the same as the desktop
    os_dir_temp = 4,         // "$TMPDIR/" when that is a full path, else "/tmp/"
    os_dir_prefs = 5         // "$HOME/.halden/", created on every call
};

// Stores the place in out; leaves out unchanged without HOME (2, 3, 5) and for
// unknown kinds, so callers pass an emptied string or a fallback.
void get_OS_abs_path(os_dir_type kind, std::string& out);

// ---------------------------------------------------------------------------
// [SECTION] full paths and case repair
// ---------------------------------------------------------------------------

bool is_path_full(const std::string& path);
void set_path_to_full(std::string& path);
std::string path_to_full_helper(std::string path);


// Repairs the letter case of each name of a path that does not exist as
// written, taking the folder entry that matches without regard to case (an
// exact match first). Stops quietly at the first name it cannot match.
void findPath(std::string& path);

// The hook for following shortcut files: nothing to follow here.
bool ResolveShortcut(std::string& path);

// ---------------------------------------------------------------------------
// [SECTION] path strings and component lists
// ---------------------------------------------------------------------------

// The folder part up to and including the last '/': 'x/y/z.txt' gives 'x/y/',
// a folder path 'x/y/' its parent 'x/', 'name' and 'ab/' the empty string,
// '/a/' and '/' give '/'.
void get_path_with_path(std::string& out, const std::string& path);

std::string compute_full_path(const std::string& base, const std::string& rel); // base + rel

// target relative to the folder base: every name of base counts as a folder.
// '/a/b/c/' and '/a/d/e.txt' give '../../d/e.txt'. An empty base gives target.
std::string compute_relative_path(const std::string& base, const std::string& target);

// Appends the non-empty names between '/' separators (the list is not
// cleared); an empty path appends one empty name.
void make_component_list(const std::string& path, std::list<std::string>& out);
std::string join_component_list(const std::list<std::string>& names);

// The names of a path that must stay inside the folder it is relative to
// (archive entries, manifest paths); false when it could leave it: empty,
// absolute, a ".." name or a NUL byte. Empty and "." names are dropped.
// With parts null it only checks.
bool FILE_split_inside_path(std::string_view rel, std::vector<std::string>* parts);

// The prefix of every part file (a file being filled under a temporary name
// beside its final one, renamed over it when complete).
constexpr std::string_view FILE_part_file_prefix = ".halden-part-";
// A fresh part-file name, ".halden-part-<pid>-<n>": unique within this
// process and, through the pid, among processes sharing a folder.
std::string FILE_part_file_name();

// Other systems' separators ':' and '\' become '/'.
void set_path_to_right_dirchars(std::string& path);
