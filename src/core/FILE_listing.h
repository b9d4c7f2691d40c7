// FILE_listing: folder listings for a kind of file, sorted by name, and the
// recursive collectors built on them. A folder that cannot be opened lists
// nothing; entries that cannot be examined are left out.
// [SECTION] kinds of file
// [SECTION] one folder
// [SECTION] recursive collectors
#pragma once
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] kinds of file
// ---------------------------------------------------------------------------

// Both the request (list entries of this kind) and the answer (this entry is
// of this kind). The numbers are fixed.
enum file_type_t : int {
    file_type_any = 0,        // every entry not hidden, answered 0 or 1
    file_type_folder = 1,     // folders only
    file_type_all = 2,        // every entry, hidden ones too, answered 0 or 1
    file_type_acf = 3,        // ".ACF" aircraft
    file_type_afl = 4,        // ".AFL" airfoil
    file_type_wpn = 5,        // ".WPN" weapon
    file_type_obj = 6,        // ".OBJ" object
    file_type_wav = 7,        // ".WAV" sound
    file_type_sit = 8,        // ".SIT" situation
    file_type_rep = 9,        // ".REP" replay
    file_type_txt = 10,       // ".TXT" text, logbook
    file_type_fms = 11,       // ".FMS" flight plan
    file_type_fdr = 12,       // ".FDR"
    file_type_image = 13,     // ".BMP" or ".PNG"
    file_type_folders_a = 14, // folders only, never an answer
    file_type_folders_b = 15, // folders only, never an answer
    file_type_inst = 16,      // ".inst"; the request also keeps ".ACF"
    file_type_pss = 17,       // ".PSS"
    file_type_none = 18,      // nothing is listed
    file_type_command = 19,   // the command registry's commands instead of a folder
    file_type_ixn = 20,       // ".IXN" interaction recording
    file_type_joy = 21        // ".JOY" joystick description
};

// ---------------------------------------------------------------------------
// [SECTION] one folder
// ---------------------------------------------------------------------------

// Empties names and kinds, fills them index by index with the bare names and
// answers of the folder's entries of the requested kind, sorted by name
// without regard to case, and returns their number. folder must end in '/'
// (anything else is a programming error that ends the program).
int opensave_getitems(const std::string& folder, file_type_t request, std::vector<std::string>& names,
                      std::vector<file_type_t>& kinds, const std::string& unused);

// The listing's order: names compared byte by byte after tolower, each byte
// signed (so bytes above 0x7F sort before ASCII), a prefix first; names that
// differ only in case keep the order of the listing's exchange sort. The
// kinds move with their names.
void FILE_sort_by_name(std::vector<std::string>& names, std::vector<file_type_t>& kinds);

// ---------------------------------------------------------------------------
// [SECTION] recursive collectors
// ---------------------------------------------------------------------------

// Appends folder + name for every entry of the request, then the complete
// contents of each listed folder in turn. A folder that is already being
// collected higher up (a link loop) is not entered again.
void get_all_files_of_type(const std::string& folder, file_type_t request, std::vector<std::string>& names,
                           std::vector<file_type_t>& kinds, const std::string& unused);
// The same without the folders themselves.
void get_all_files_of_type_simple(const std::string& folder, file_type_t request,
                                  std::vector<std::string>& names);

void append_base_dir_to_strings(const std::string& base, std::vector<std::string>& strings);

// The simulator's file kinds, paths relative to the application folder.
std::vector<std::string> get_all_fdr_files();
std::vector<std::string> get_all_replay_files();
std::vector<std::string> get_all_situation_files();
void get_all_joy_description_files(std::vector<std::string>& out);  // appends
void get_all_acf_files(std::vector<std::string>& out);              // replaces
void get_all_wpn_files(const std::string& acf_path, std::vector<std::string>& out); // replaces
std::vector<std::string> get_all_livery_files(const std::string& acf_path); // "Default" first
