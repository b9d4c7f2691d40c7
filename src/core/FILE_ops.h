// FILE_ops: file and folder operations on paths in the system's form.
// Every path goes through set_path_to_full first, so relative paths and wrong
// letter case work everywhere. Failures come back as err_code_t (errno-domain
// codes for the operating system's); nothing here alerts, logs or retries:
// callers decide what the user sees. Any thread may call any operation but
// file_gone.
// [SECTION] tests and predicates
// [SECTION] create and delete
// [SECTION] copy, rename, whole files
// [SECTION] free space and permissions
// [SECTION] starting another program
#pragma once
#include "FILE_errors.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] tests and predicates
// ---------------------------------------------------------------------------

bool dir_exists(const std::string& path);   // one final '/' is ignored; links followed
bool file_exists(const std::string& path);  // exists and is not a folder
// The custom data folder's copy of rel when it exists, else the resources
// folder's, whether or not that one exists.
std::string data_path_to_full_helper(const std::string& rel);
// True for a symbolic link; its text goes to target when not null.
bool is_sim_link(const std::string& path, std::string* target);

bool show_make_dir_err(err_code_t code);    // false for success and for "exists"
bool show_del_err(err_code_t code);         // always false

// ---------------------------------------------------------------------------
// [SECTION] create and delete
// ---------------------------------------------------------------------------

// One folder, mode 0755; the parent must exist. An existing folder gives the
// code of EEXIST.
err_code_t make_folder(const std::string& path);
// A path ending in '/' removes an empty folder; anything else is unlinked (a
// link itself, never its target). An empty path gives the code of ENOENT.
err_code_t delete_file(const std::string& path);
// The folder (ending in '/') and everything in it, depth first. Links are
// removed as links: nothing outside the folder is touched. Stops at the first
// failure and reports it; what was deleted stays deleted.
err_code_t recursive_delete_folder(const std::string& folder);

// ---------------------------------------------------------------------------
// [SECTION] copy, rename, whole files
// ---------------------------------------------------------------------------

// One file's bytes and permission bits (a link is copied as what it points
// to). A source or destination that cannot be opened gives the code of ENOENT.
err_code_t copy_file(const std::string& from, const std::string& to);
// A file, or a folder (named without its final '/') with everything in it.
// Links inside are copied as links, so a tree that links into itself ends.
err_code_t copy_file_recursive(const std::string& from, const std::string& to);
err_code_t rename_file(const std::string& folder, const std::string& from, const std::string& to);

// Whole-file write and read. Files of 2 GiB or more are refused with the code
// of EFBIG; a short write or read gives the code of EIO. The reader leaves the
// vector empty after any failure.
err_code_t FILE_buffer_to_disk_uncached(const std::string& path, const std::vector<char>& bytes);
err_code_t FILE_disk_to_buffer_uncached(const std::string& path, std::vector<char>& bytes);
constexpr long long FILE_whole_file_limit = 0x7FFFFFFFLL; // largest size the two accept

// ---------------------------------------------------------------------------
// [SECTION] free space and permissions
// ---------------------------------------------------------------------------

// The file system holding the folder part of path (a folder path gives its
// parent's): total and free bytes, free being what an unprivileged user can
// write (the blocks reserved for the superuser left out), so an install that
// fits the figure fits the disk. Outputs may be null and stay untouched on failure.
err_code_t get_free_space(const std::string& path, unsigned long long* total, unsigned long long* free);
err_code_t make_file_executable(const std::string& path);
// Sets the large-address-aware flag of a Windows executable's header.
err_code_t make_file_large_address_aware(const std::string& path);
void eject_dvd(const std::string& path); // nothing to do on this platform

// Lists of aircraft and weapon files recorded as missing. One thread only.
enum file_gone_check_type {
    file_gone_clear_wpn = 0,
    file_gone_add_acf = 1,
    file_gone_add_wpn = 2,
    file_gone_is_acf_gone = 3,
    file_gone_is_wpn_gone = 4
};
bool file_gone(const std::string& path, file_gone_check_type request);

// ---------------------------------------------------------------------------
// [SECTION] starting another program
// ---------------------------------------------------------------------------

// Starts app (with "-path" and arg as two arguments when arg is not empty) and
// ends this program in order once it runs; returns -1 with errno set, and this
// program goes on, when no process could be made or app could not be executed.
int launch_app(const std::string& app, const std::string& arg, int save_state, int unused);
// The bare form: fork, exec path with argv as given, and end this program.
// Returns errno only when the fork failed.
int launch_app_lowlevel(const char* path, char* const* argv, int finish);

// The orderly shut-down run before this program ends after a launch (save
// non-zero: also save the preferences and stop the workers). The platform
// installs it at start-up; until then the log is written to disk.
using FILE_finishup_fn = void (*)(int save);
void FILE_set_finishup(FILE_finishup_fn finishup);
