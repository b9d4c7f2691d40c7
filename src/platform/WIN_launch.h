// WIN_launch: the running program's own path and the start of other programs.
// Programs are started with fork and exec and an argument vector: no shell
// ever sees the arguments, so no argument can change what runs.
#pragma once
#include <string>

enum app_path_type {
    app_path_exe = 1,    // the running executable's full path
    app_path_folder = 2  // its folder, ending in '/'
};

// Reads "/proc/<pid>/exe"; when the link cannot be read stores "./" after a
// warning on standard output. Also marks the file system case-sensitive.
void ZAZOVO_set_app_path(std::string* out, app_path_type kind);

// Starts path with path itself and the entries of args (null-terminated; args
// may be null) as its argument vector, without waiting for it. False only when
// the fork failed; a program that cannot be executed ends its child with errno
// as exit status. Any thread.
bool WIN_launch_app(const char* path, const char* const* args);
