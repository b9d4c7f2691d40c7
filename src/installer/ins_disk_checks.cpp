/*
 * Compares the free space at dest_dir_path with the needs in stg and turns both into translated
 * text, and finds the disc that holds a wanted file. Numbers pass through the size and duration
 * formatters first and are then put into a translated sentence. The download line depends on
 * s_cdn_rate_bytes_sec, which has to be measured before the box is built. The disc check reports
 * through the shared key_file, current_disk and sim_info.
 */
#include "ins_disk_checks.h"

#include "FILE_ops.h"
#include "OGL_text.h"
#include "UTL_installer.h"
#include "UTL_translate.h"
#include "UTL_whole_int.h"
#include "ins_engine.h"
#include "ins_globals.h"

#include <algorithm>
#include <cstdio>

float s_cdn_rate_bytes_sec = 0;

namespace {

struct disk_checks_state {
    disk_space_query_fn query = get_free_space;
};
disk_checks_state s_disk;

// n is used twice: it picks the plural form in the current language and then fills the %1 slot.
std::string counted(int n, const char* singular, const char* plural)
{
    return UTL_string_sub(UTL_translate_plural(n, singular, plural), std::to_string(n));
}

} // namespace

std::string get_time_str_one_unit(float seconds)
{
    // Each unit starts at two of its own, so 119 gives "119 seconds", 120 gives "2 minutes" and
    // 7200 gives "2 hours". A NaN fails both comparisons and falls through to hours.
    if (seconds < 120)
        return counted(UTL_whole_int(seconds), UTL_TRANSLATABLE("%1:seconds% second"),
                       UTL_TRANSLATABLE("%1:seconds% seconds"));
    if (seconds < 7200)
        return counted(UTL_whole_int(seconds / 60.0), UTL_TRANSLATABLE("%1:minutes% minute"),
                       UTL_TRANSLATABLE("%1:minutes% minutes"));
    return counted(UTL_whole_int(seconds / 3600.0), UTL_TRANSLATABLE("%1:hours% hour"),
                   UTL_TRANSLATABLE("%1:hours% hours"));
}

std::string rate_str(float kilobytes_per_second)
{
    return counted(UTL_whole_int(kilobytes_per_second), UTL_TRANSLATABLE("%1:rate% kilobyte/second"),
                   UTL_TRANSLATABLE("%1:rate% kilobytes/second"));
}

namespace {

// the unit is the language's own ("МБ"); the number keeps its form
std::string with_unit(const std::string& number, char unit)
{
    const char* form = unit == 'G'   ? UTL_TRANSLATABLE("%1:size% GB")
                       : unit == 'k' ? UTL_TRANSLATABLE("%1:size% kB")
                                     : UTL_TRANSLATABLE("%1:size% MB");
    return UTL_string_sub(UTL_translate_string(form), number);
}

} // namespace

std::string UTIL_size_str(float kilobytes)
{
    char buf[64];
    if (kilobytes > 1000000)
        std::snprintf(buf, sizeof buf, "%.1f", kilobytes / 1000000.0);
    else if (kilobytes > 0)
        // something to fetch or store is never "0 MB"
        std::snprintf(buf, sizeof buf, "%.0f", std::max(kilobytes / 1000.0, 1.0));
    else
        std::snprintf(buf, sizeof buf, "%.0f", kilobytes / 1000.0);
    // This test must match the first branch above, or a number scaled to GB would be labelled MB.
    return with_unit(buf, kilobytes > 1000000 ? 'G' : 'M');
}

void UTIL_size_pair_str(float a_kb, float b_kb, std::string& a, std::string& b)
{
    a = UTIL_size_str(a_kb);
    b = UTIL_size_str(b_kb);
    // Equal sizes leave here, because no number of decimals could tell them apart.
    if (a != b || a_kb == b_kb) return;
    // the unit of the larger one, with as many more decimals as it takes;
    // rounding keeps the order, so texts that differ show which is larger
    const float larger = std::max(a_kb, b_kb);
    // The GB limit is the one UTIL_size_str uses; below 1000 kB the pair drops to kB, a unit that
    // function never picks.
    const bool gb = larger > 1000000, mb = !gb && larger >= 1000;
    const double scale = gb ? 1000000.0 : mb ? 1000.0 : 1.0;
    const char unit = gb ? 'G' : mb ? 'M' : 'k';
    char buf[64];
    // The texts are equal on entry, so at least one pass runs. 1200 and 1400 kB both read "1 MB"
    // at first and become "1.2 MB" and "1.4 MB"; 300 and 700 kB become "300 kB" and "700 kB". GB
    // starts at two decimals because one has been tried already.
    for (int decimals = gb ? 2 : mb ? 1 : 0; decimals <= 9 && a == b; ++decimals) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, a_kb / scale);
        a = with_unit(buf, unit);
        std::snprintf(buf, sizeof buf, "%.*f", decimals, b_kb / scale);
        b = with_unit(buf, unit);
    }
}

disk_space_box UTIL_disk_space_box(const std::string& ok_text, const std::string& short_text)
{
    disk_space_box box;
    unsigned long long total = 0, free = 0;
    // A failed query returns the defaults, so an unknown amount of free space does not count as
    // too little.
    if (s_disk.query(dest_dir_path, &total, &free) != err_ok) return box;
    const float total_kb = float(total / 1000), free_kb = float(free / 1000);
    box.shown = true;
    // Decided on the numbers, not the rounded texts; free space exactly equal to the need is not
    // enough.
    box.enough = free_kb > stg.install_kb;
    const std::string& status = box.enough ? ok_text : short_text;
    std::string free_text, needed_text; // the page compares these two
    UTIL_size_pair_str(free_kb, stg.install_kb, free_text, needed_text);
    // The test also keeps a zero rate out of the division. With 50000 kB to fetch at 2000000 bytes
    // per second the estimate is 25 seconds.
    if (s_cdn_rate_bytes_sec > 0) {
        const float seconds = stg.download_kb * 1000.0f / s_cdn_rate_bytes_sec;
        box.text = UTL_string_sub(
            UTL_translate_string("Disk size: %1:total disk space%\nFree disk space: %2:free disk space%\n"
                                 "Disk space needed to install: %3:required disk space%\n"
                                 "Download size: %4:download size% (%5:download time%)\n\n%6:status message%"),
            UTIL_size_str(total_kb), free_text, needed_text, UTIL_size_str(stg.download_kb),
            get_time_str_one_unit(seconds), status);
    } else {
        box.text = UTL_string_sub(
            UTL_translate_string("Disk size: %1:total disk space%\nFree disk space: %2:free disk space%\n"
                                 "Disk space needed to install: %3:required disk space%\n\n%4:status message%"),
            UTIL_size_str(total_kb), free_text, needed_text, status);
    }
    return box;
}

bool UTIL_disk_space(const std::string& ok_text, const std::string& short_text)
{
    const disk_space_box box = UTIL_disk_space_box(ok_text, short_text);
    if (box.shown) OGL_string(54, 220, 130, box.text, 560, charset_std, just_left, 1);
    return box.enough;
}

void UTIL_set_disk_space_query(disk_space_query_fn query)
{
    s_disk.query = query ? query : get_free_space;
}

bool UTIL_verify_disk()
{
    if (want_file_disk < 0 || size_t(want_file_disk) >= sim_info.histories.size()) return false;
    const file_version_struct& version = sim_info.histories[size_t(want_file_disk)].newest();
    // A file that is on no disc needs no lookup; disc_root keeps its value here.
    if (version.disc == -1) {
        current_disk = -1;
        return true;
    }
    // The name is relative to the disc's root and has no leading '/', because root already ends in
    // one.
    const std::string name = sim_info.release_name + "/" + suffix_for_file(version.path.str(), want_file_disk);
    // dvd_has_file reads the wanted name from key_file, which stays changed even when the check
    // then fails.
    key_file = name;
    const std::string root = UTL_locate_dvd(dvd_has_file);
    if (root.empty() || !file_exists(root + name)) return false;
    current_disk = version.disc;
    sim_info.disc_root = root;
    return true;
}

void ins_disk_checks_reset()
{
    // The rate lives outside s_disk, so it needs its own reset.
    s_disk = disk_checks_state();
    s_cdn_rate_bytes_sec = 0;
}
