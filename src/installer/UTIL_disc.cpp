// UTIL_disc: drives the catalogue's disc lookup and reader and keeps the
// installer's disc state (key_file, current_disk) in step with them.
#include "UTIL_disc.h"

#include "FILE_ops.h"
#include "UTL_cmdline.h"
#include "UTL_installer.h"
#include "UTL_string.h"
#include "ins_engine.h"
#include "ins_globals.h"

#include <vector>

std::string UTIL_locate_dvd_by_root_file(const std::string& name)
{
    // UTL_locate_dvd gets dvd_has_file without a name, so key_file has to be set before the call
    // or the search would look for the file of an earlier one.
    key_file = name;
    return UTL_locate_dvd(dvd_has_file);
}

void UTIL_scan_dvd()
{
    if (UTL_read_dvd_directory(sim_info, temp_path) != UTL_read_ok) return;
    current_disk = 0;
    init_directory();
}

int UTIL_switch_disk(int eject)
{
    // The disc is let go before the index is checked, so an eject happens even when the answer is
    // -1. Clearing disc_root keeps a second call from ejecting again.
    if (eject && !sim_info.disc_root.empty()) {
        eject_dvd(sim_info.disc_root);
        sim_info.disc_root.clear();
    }
    if (want_file_disk < 0 || size_t(want_file_disk) >= sim_info.histories.size()) return -1;
    return sim_info.histories[size_t(want_file_disk)].newest().disc;
}

void UTIL_disc_settings_from_cmdline(const UTL_cmdline& options)
{
    if (options.has_option("--pref:mount_table")) UTL_set_mount_table(options.get_option("--pref:mount_table"));
    if (options.has_option("--pref:disc_folders")) {
        std::vector<std::string> folders = str_tokenize(options.get_option("--pref:disc_folders"), ":");
        // File names are appended straight to these folders, so "/mnt/a:/mnt/b/" has to become
        // "/mnt/a/" and "/mnt/b/".
        for (std::string& f : folders)
            if (f.back() != '/') f += '/';
        UTL_set_fixed_mount_folders(folders);
    }
}
