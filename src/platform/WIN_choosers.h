// WIN_choosers: asking the user for folders and files through the desktop's
// chooser dialog: GTK 3, else GTK 2, opened at run time (the program runs
// without either), else the program's own in-window chooser. Every dialog
// is modal: it runs to its end inside the call, then GTK's pending events are
// drained. Once GTK is loaded and initialised it stays so for the run; while
// it is missing, every request tries the libraries again.
// Main thread only: the program's frames stop while a dialog is up.
#pragma once

#include <string>
#include <vector>

enum WIN_get_file_path_t : int {
    WIN_file_open = 0,     // an existing file
    WIN_file_save = 1,     // a file to write: folders can be made, overwriting is asked
    WIN_file_folder = 2,   // a folder
};

// Loads GTK and runs gtk_init_check(argc, argv); true at once when done before.
bool GTK_init(int* argc, char*** argv);

// The chosen folder (malloc'd, the caller frees it), or null when cancelled.
// Without GTK the in-window chooser starts at default_path.
char* WIN_pick_folder(const char* title, const char* label, const char* accept_text, const char* default_path);
// The GTK folder dialog alone; GTK must be initialised.
char* GTK_pick_folder(const char* title, const char* label, const char* accept_text, const char* default_path);

// A folder dialog with no label and no starting folder; path changes only on
// a choice. The int is not used.
void WIN_get_folder_path_to_open_or_save_to(const std::string& title, const std::string& accept_text, int,
                                            std::string& path);
// The general GTK file dialog: chosen paths are appended to paths. Single
// selection: true when a non-empty path was chosen; multiple: true when the
// user accepted. False (and a message) without GTK. The int is not used.
bool WIN_get_file_path_internal(WIN_get_file_path_t kind, const std::string& title, const std::string& accept_text,
                                int, bool multiple, std::vector<std::string>& paths);
// Single selection: path changes only when exactly one path came back.
void WIN_get_file_path_internal_single(WIN_get_file_path_t kind, const std::string& title,
                                       const std::string& accept_text, int, bool, std::string& path);
void WIN_get_file_path_to_open(const std::string& title, const std::string& accept_text, int, std::string& path);
void WIN_get_file_path_to_save_to(const std::string& title, const std::string& accept_text, int, std::string& path);
bool WIN_get_multi_file_path_from_user(const std::string& title, const std::string& accept_text, int,
                                       std::vector<std::string>& paths);

// Tests: the GTK library names tried, in order; empty restores
// "libgtk-3.so.0", "libgtk-x11-2.0.so.0".
void GTK_set_library_names(const std::vector<std::string>& names);
