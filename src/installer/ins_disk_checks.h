// ins_disk_checks: the checks that the steps choosing where or what to
// install share (the disk-space box, the check that the wanted disc is in
// the drive) and the duration and rate texts they and the progress pages show.
// Main thread only.
#pragma once
#include "FILE_errors.h"

#include <string>

// The transfer rate, in bytes per second, of the last manifest fetched from
// the signed download service; 0 until one was (mirror and disc installs).
// The only basis of download-time estimates: no time is shown while it is 0.
extern float s_cdn_rate_bytes_sec;

// A duration in one unit: seconds below 120, minutes below 7200, else hours
// (also for a value that is not a number), the number written whole.
std::string get_time_str_one_unit(float seconds);
// A rate in whole kilobytes per second.
std::string rate_str(float kilobytes_per_second);
// A size in kilobytes of 1000 bytes: "1.5 GB" above 1000000, else "1000 MB";
// any size above 0 at least "1 MB".
std::string UTIL_size_str(float kilobytes);
// Two sizes a page compares, as UTIL_size_str writes them unless that shows
// different sizes alike ("1 MB" and "1 MB"): then both in the unit of the
// larger ("kB" below 1000) with as many more decimals as tell them apart.
void UTIL_size_pair_str(float a_kb, float b_kb, std::string& a, std::string& b);

// The disk-space box for the file system of dest_dir_path. shown is false
// when the file system could not be queried: nothing to draw, enough stays true.
struct disk_space_box {
    bool shown = false;
    bool enough = true;    // the free space is larger than stg.install_kb
    std::string text;      // translated, figures filled in
};
// status lines ok_text and short_text come translated from the caller.
disk_space_box UTIL_disk_space_box(const std::string& ok_text, const std::string& short_text);
// Draws the box (when shown) and answers whether the space suffices.
bool UTIL_disk_space(const std::string& ok_text, const std::string& short_text);

// The file-system query the box asks (get_free_space by default): total and
// free bytes of the file system that holds the folder part of the path.
using disk_space_query_fn = err_code_t (*)(const std::string& path, unsigned long long* total,
                                           unsigned long long* free);
void UTIL_set_disk_space_query(disk_space_query_fn query);   // null: back to get_free_space

// During an install from discs: true when the file at want_file_disk needs
// no disc (current_disk becomes -1) or its disc is mounted (current_disk and
// sim_info.disc_root become that disc's). False changes neither.
bool UTIL_verify_disk();

// Back to the state at start: no measured rate, the real file-system query.
void ins_disk_checks_reset();
