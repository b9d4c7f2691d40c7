/*
 * Keeps settings as text lines of key, blank and value after a version header. IO_set makes a
 * scan_class, which parses the whole file into a map for reading or opens it for writing, and
 * hands it to the routine of the screen-resolution or installer type. One list of keys serves both
 * directions: the mode decides whether a variable goes out or comes in. On reading, a command line
 * option takes precedence over the file, and a key found in neither leaves its variable alone.
 */
#include "pref.h"

#include "FILE_paths.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_header.h"
#include "UTL_http.h"
#include "UTL_string.h"
#include "ZAZOVO_screen_res.h"
#include "ins_globals.h"
#include "mnw.h"
#include "xmap.h"

#include <cstdio>
#include <cstdlib>

pref_class pref;

namespace {

// The screen-resolution file's own values: nothing else reads or writes them,
// so a read followed by a write carries them over unchanged.
int x_res_wind_pln, y_res_wind_pln, x_res_full_pln, y_res_full_pln;
int x_res_wind_wrl, y_res_wind_wrl, x_res_full_wrl, y_res_full_wrl;
int x_res_wind_all, y_res_wind_all, x_res_full_all, y_res_full_all;
int full_pln, hz_pln, full_wrl, hz_wrl, full_all, hz_all;
int ios_on_second_monitor;

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A zero byte counts as a line end too, so it cannot become part of a key or value.
bool is_eoln(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

void io_screen_res(scan_class& scan)
{
    struct key_var {
        const char* key;
        int* var;
    };
    const key_var sizes[] = {
        {"_x_res_wind_PLN", &x_res_wind_pln}, {"_y_res_wind_PLN", &y_res_wind_pln},
        {"_x_res_full_PLN", &x_res_full_pln}, {"_y_res_full_PLN", &y_res_full_pln},
        {"_x_res_wind_WRL", &x_res_wind_wrl}, {"_y_res_wind_WRL", &y_res_wind_wrl},
        {"_x_res_full_WRL", &x_res_full_wrl}, {"_y_res_full_WRL", &y_res_full_wrl},
        {"_x_res_wind_ALL", &x_res_wind_all}, {"_y_res_wind_ALL", &y_res_wind_all},
        {"_x_res_full_ALL", &x_res_full_all}, {"_y_res_full_ALL", &y_res_full_all},
        {"_is_full_PLN", &full_pln},          {"_hz_full_PLN", &hz_pln},
        {"_is_full_WRL", &full_wrl},          {"_hz_full_WRL", &hz_wrl},
        {"_is_full_ALL", &full_all},          {"_hz_full_ALL", &hz_all},
        {"_sec_mon_inuse", &ios_on_second_monitor},
    };
    // read: the window configuration in the file is not applied
    v10_window_config_prefs config{};
    // Only a write fills config from the live settings; on a read it takes the file's values and
    // is dropped on return.
    if (scan.mode == scan_write) {
        system_info_writable.prefs_found = 1;
        ZAZOVO_get_prefs_for_current_config(&config);
    }
    for (const key_var& k : sizes) scan.int_io(k.var, k.key);
    scan.int_io(&config.use_vsync, "_use_vsync1");
    scan.int_io(&config.alias_req, "_alias_req");
    scan.int_io(&system_info_writable.language, "_lang");
    scan.int_io(&mnw.keylist_up, "_keylist_up");
    scan.int_io(&system_info_writable.prefs_found, "_prefs_found");
    scan.int_io(&mnw.dump_untranslated, "_dump_untran_strings");
}

void io_installer(scan_class& scan)
{
    // through ins_set_beta: the user agent follows the beta flag
    int beta = stg.beta;
    scan.int_io(&beta, "_get_beta");
    ins_set_beta(beta);
    std::string host;
    UTL_get_proxy_host(host);
    // An empty host is not written, so the file has no such key, and a later read keeps the host
    // already set. The same string can be value and result, because a write never touches the
    // result and a read never uses the value.
    if (!(scan.mode == scan_write && host.empty())) scan.fetch_or_get(host, host, "_proxy_host");
    UTL_set_proxy_host(host);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] one file

std::map<std::string, std::string> pref_parse(std::string_view bytes)
{
    std::map<std::string, std::string> entries;
    xmap_class view;
    view.open_memory(bytes.data(), bytes.size(), "preferences");
    static const int versions[] = {10, 0};
    // A wrong header or version gives an empty map, which readers treat like a file without
    // entries.
    if (!view.check_file(file_header_text, versions, nullptr, nullptr)) return entries;
    const char* p = view.cursor;
    const char* const end = view.end;
    while (p < end) {
        while (p < end && is_blank(*p)) ++p;
        const char* key = p;
        while (p < end && !is_blank(*p) && !is_eoln(*p)) ++p;
        const std::string_view name(key, size_t(p - key));
        // These lines carry no setting and are passed over whole, so they never appear in the map.
        if (name == "UNSAFE" || name == "AUTO_UPDATE") {
            while (p < end && !is_eoln(*p)) ++p;
        } else {
            while (p < end && is_blank(*p)) ++p;
            const char* value = p;
            while (p < end && !is_eoln(*p)) ++p;
            // "_lang 3" followed by a line end stores "3" under "_lang". Blanks after the value
            // stay part of it, a key alone gets an empty value, and for a repeated key the last
            // line wins.
            if (!name.empty()) entries[std::string(name)] = std::string(value, size_t(p - value));
        }
        while (p < end && (is_blank(*p) || is_eoln(*p))) ++p;
    }
    return entries;
}

scan_class::scan_class(const std::string& path, int mode_, int unsafe) : mode(mode_)
{
    if (mode == scan_write) {
        // The mark is written only if the file opened; fetch_or_get's later output to an unopened
        // stream is simply lost.
        if (ouf_open(file, path, file_header_text, 10, ouf_no_notice) && unsafe) file << "UNSAFE\n";
        return;
    }
    xmap_class map(path);
    // A file that cannot be mapped leaves the map empty, so only command line options can then
    // supply values.
    if (map.begin) entries = pref_parse(std::string_view(map.begin, size_t(map.end - map.begin)));
}

scan_class::~scan_class()
{
    if (mode == scan_write && file.is_open()) file.close();   // a failed close only sets failbit
}

// Returns 1 only when a read found a value and stored it in out; a write returns 0.
int scan_class::fetch_or_get(const std::string& value, std::string& out, const std::string& key)
{
    if (mode == scan_write) {
        // a line end inside the value would start a line of the file's own:
        // a pasted "x\n_get_beta 5" must stay one value
        std::string one_line = value;
        str_escape(one_line);
        file << key << " " << one_line << "\n";
        return 0;
    }
    // Looked up before the file's entries: the option "--pref:_lang" with value 2 beats a stored
    // "_lang 0".
    const std::string option = "--pref:" + key;
    if (cmdline.has_option(option.c_str())) {
        out = cmdline.get_option(option.c_str());
        return 1;
    }
    auto found = entries.find(key);
    if (found == entries.end()) return 0;
    out = found->second;
    return 1;
}

int scan_class::int_io(int* value, const std::string& key)
{
    char text[500] = "";
    if (mode == scan_write) std::snprintf(text, sizeof text, "%d", *value);
    std::string out;
    // A write leaves here, so the variable is converted and changed only after a successful read.
    // Text that is not a number becomes 0, and "12abc" becomes 12.
    if (!fetch_or_get(text, out, key)) return 0;
    *value = int(std::strtol(out.c_str(), nullptr, 10));
    return 1;
}

// ---------------------------------------------------------------------------
// [SECTION] the preference types

std::string pref_class::path_for(pref_type_t type)
{
    const std::string folder = app_info::instance()->preferences_folder;
    switch (type) {
    case pref_screen_res:
        return folder + "Halden Screen Res.prf";
    case pref_installer: {
        std::string home = folder;   // kept when HOME is not set
        get_OS_abs_path(os_dir_prefs, home);
        return home + "Halden Installer.prf";
    }
    case pref_calibration:
        return folder + "Halden Calibration.prf";
    }
    // Other types get the bare folder without a file name; the read of type 12 in ZAZOVO_init ends
    // up here.
    return folder;
}

std::string& pref_class::get_path_for_main_settings(std::string& path)
{
    path = path_for(pref_installer);
    return path;
}

void pref_class::IO_set(pref_type_t type, int mode, bool unsafe_request, bool)
{
    const bool unsafe =
        type == pref_screen_res && (mode == scan_read || unsafe_request) && !cmdline.no_alerts();
    // The scan closes a written file as it goes out of scope, after the matching routine has run.
    // Types other than the two below exchange no values.
    scan_class scan(path_for(type), mode, unsafe);
    if (type == pref_screen_res) io_screen_res(scan);
    if (type == pref_installer) io_installer(scan);
}
