// ins_copy_locks: how copies of the installer keep out of each other's way.
// - One running copy per home: the first holds a lock in the home's
//   settings folder for its whole run, taken before its log or anything
//   else of the run is made; a second start there ends at once.
// - One writer per installation folder, whichever home a copy runs from: a
//   copy that writes an installation holds the folder's lock for as long as
//   it writes (the run step takes it); every place that is about to work on
//   a folder asks here first and refuses it while another copy holds it.
// Both are kernel locks: they go with the process that holds them, however
// it ends. Main thread only.
#pragma once
#include "FILE_lock.h"

#include <string>

// The home's lock, held in lock until it is released or the process ends:
// err_ok, FILE_lock_busy() when another copy runs in this home, or another
// code when no lock can be had there (the caller goes on without).
err_code_t ins_take_home_lock(FILE_lock& lock);
// Its file: "Halden Installer.lock" in the home's settings folder (made).
std::string ins_home_lock_path();
// What a second start in the same home prints before it ends.
std::string ins_already_running_text(const std::string& lock_path);

// True when another copy of the installer (another process) writes folder.
bool ins_folder_is_busy(const std::string& folder);
// The translated sentence that refuses such a folder, naming it.
std::string ins_folder_busy_text(const std::string& folder);
