// BTN_chooser: the in-window file and folder chooser, for when no desktop
// dialog can be opened. It runs modally in its own pseudo-window (999 open,
// 1000 save) and switches back when the user chooses or cancels: a list of
// the folder's entries (listed again every frame), a drop-down of the
// folder's ancestors, Select or Save and Cancel. Enter or a double click
// enters a folder, Backspace goes up.
// Main thread only.
#pragma once

#include "FILE_listing.h"

#include <string>
#include <vector>

// Starts from *path (a folder, a file, or empty); 1 with the chosen path in
// *path when the user chose, 0 when cancelled or when the main loop is told
// to end (*path unchanged). Open mode
// gives the folder, plus the selected entry (and '/' for a folder); save
// mode gives the folder plus the typed file name.
int LIN_WIN_installer_folder_chooser(int open_save, file_type_t type, std::string* path);

// The ancestors' drop-down of a folder. levels[0] is "/", levels[k] the
// folder cut after its k-th component; names[k] the k-th component as the
// drop-down shows it ('-' and '|' as blanks: one separates its items, the
// other it refuses). Deeper than 299 components, entry 299 stands for the
// deepest, so no item lies beyond the table. items: names joined by '-'.
struct BTN_chooser_levels {
    std::vector<std::string> levels;
    std::vector<std::string> names;   // names[0] "/"
    std::string items;
    int level = -1;   // the last entry equal to the folder; -1 none
};
BTN_chooser_levels BTN_chooser_levels_of(const std::string& folder);

// What the chooser keeps from one use to the next: the ancestors'
// drop-down's selection.
struct BTN_chooser_state {
    int BTN_chooser_level = 0;

    void reset() { *this = BTN_chooser_state{}; }   // as at start-up
};
extern BTN_chooser_state btn_chooser;
