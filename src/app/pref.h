// pref: the preferences files. Each is the common text-file header (version
// 10, no type keyword) followed by one "key value" line per setting, in a
// fixed order per file type. pref_class knows which file holds which keys;
// scan_class reads or writes one file. The same sequence of calls serves
// both directions: writing, each key emits its line; reading, each key
// updates its variable, a "--pref:<key>=<value>" option winning over the file.
// Only the installer preferences are read and written by the program (the
// entry point reads them, shut-down writes them back); the screen-resolution
// and calibration files are kept for the format.
// Main thread only.
// [SECTION] one file
// [SECTION] the preference types
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// [SECTION] one file
constexpr int scan_read = 0;
constexpr int scan_write = 1;

// The entries of a preferences file's bytes: nothing unless the header is
// "I" or "A" with version 10. Keys run to the first blank or line end, the
// value from the next non-blank to the line end (inner and trailing blanks
// kept, may be empty); "UNSAFE" and "AUTO_UPDATE" lines are dropped; a later
// line wins over an earlier one with the same key.
std::map<std::string, std::string> pref_parse(std::string_view bytes);

class scan_class {
public:
    // Write: truncates the file and writes the header (and "UNSAFE" when
    // unsafe is set); a file that cannot be made has already alerted, and
    // the key lines then go nowhere. Read: the file's entries, none when it
    // is missing or not a preferences file.
    scan_class(const std::string& path, int mode, int unsafe);
    ~scan_class();   // write: closes the file
    scan_class(const scan_class&) = delete;
    scan_class& operator=(const scan_class&) = delete;

    // Write: emits "key value", a line end inside value written as "\n" or
    // "\r" as the named values do (read back as those two characters); 0. Read: 1 with out set from "--pref:<key>"
    // or the file, else 0 and out untouched.
    int fetch_or_get(const std::string& value, std::string& out, const std::string& key);
    // The same for an int ("%d"; read as strtol does, text that is no number
    // giving 0); 1 when *value was set.
    int int_io(int* value, const std::string& key);

    std::ofstream file;
    int mode;
    std::map<std::string, std::string> entries;
};

// ---------------------------------------------------------------------------
// [SECTION] the preference types
enum pref_type_t : int {
    pref_screen_res = 10,    // "Halden Screen Res.prf" in the preferences folder
    pref_installer = 11,     // "Halden Installer.prf" in "$HOME/.halden/"
    pref_calibration = 13,   // "Halden Calibration.prf": a header and no keys
    // any other type names the bare preferences folder: nothing is read
};

class pref_class {
public:
    // Reads (mode 0) or writes (mode 1) the file of the type. The last
    // argument is not used.
    void IO_set(pref_type_t type, int mode, bool unsafe_request, bool);
    void save_prefs() { IO_set(pref_installer, scan_write, true, false); }
    // The installer file's path (made like IO_set's, folder included).
    std::string& get_path_for_main_settings(std::string& path);
    int IO_sta(int, int, std::string) { return 0; }

    static std::string path_for(pref_type_t type);
};

extern pref_class pref;
