// UTIL_disc: the wizards' side of the product discs: finding a mounted disc
// by a file at its root, loading the description of the disc in the drive
// into sim_info, and which disc a wanted file lives on. Main thread.
#pragma once
#include <string>

class UTL_cmdline;

// The folder (ending in '/') of the first mounted disc, in mount-table order
// and then the fixed mount folders, holding name at its root; "" for none.
// Sets key_file to name.
std::string UTIL_locate_dvd_by_root_file(const std::string& name);

// Loads the description of the disc in the drive into sim_info unless one is
// loaded already; on success current_disk becomes 0 and the scenery tables
// follow the new manifest. Cheap when nothing changes: the menus call it
// every frame.
void UTIL_scan_dvd();

// The disc number of the file at want_file_disk in sim_info's histories (-1:
// not on a disc, or no such file); with eject set, first lets go of the disc.
int UTIL_switch_disk(int eject);

// "--pref:mount_table=<file>" and "--pref:disc_folders=<folder>:<folder>..."
// (empty: none) replace the mount table and the fixed mount folders the disc
// lookup reads.
void UTIL_disc_settings_from_cmdline(const UTL_cmdline& options);
