// BTN_chooser: the in-window file and folder chooser, for when no desktop
// dialog can be opened. It runs modally in its own pseudo-window (999 open,
// 1000 save) and switches back when the user chooses or cancels.
// Main thread only.
#pragma once

#include "FILE_listing.h"

#include <string>

// Starts from *path (a folder, a file, or empty); 1 with the chosen path in
// *path when the user chose, 0 when cancelled.
int LIN_WIN_installer_folder_chooser(int open_save, file_type_t type, std::string* path);
