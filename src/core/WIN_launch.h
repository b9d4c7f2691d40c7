// WIN_launch: the running program's own path and the process services:
// starting other programs, opening web addresses in the desktop's browser,
// the computer's name. Programs are started with an argument vector, never
// through a shell, so no argument (an address included) can change what runs.
#pragma once
#include <string>

enum app_path_type {
    app_path_exe = 1,    // the running executable's full path
    app_path_folder = 2  // its folder, ending in '/'
};

// Reads "/proc/<pid>/exe" into a 500-byte buffer, at most 499 bytes; when the
// link cannot be read, or fills the buffer (the path may be cut), stores "./"
// after a warning. Also marks the file system case-sensitive.
void ZAZOVO_set_app_path(std::string* out, app_path_type kind);
// The same with another symbolic link read in place of the process's own.
void ZAZOVO_set_app_path_from_link(const char* link, std::string* out, app_path_type kind);

// The state every started program begins with, whichever thread starts it:
// descriptors 0-2 only, no signal blocked, every signal at its default
// action. For a forked child just before its exec; async-signal-safe. The
// starters below all give it.
void WIN_clean_child_state();

// Runs command through "/bin/sh -c" and waits for it: its exit status, -1
// when it could not be started or ended by a signal.
int WIN_run_shell(const char* command);

// Starts path with path itself and the entries of args (null-terminated; args
// may be null) as its argument vector, without waiting for it. False only when
// the fork failed; a program that cannot be executed ends its child with errno
// as exit status. With exec_error, waits until the child runs path or fails
// to: false also when the exec failed, and *exec_error is the errno of the
// failure (0 when path runs); then "Launched PID: %d" is printed only once
// path runs, and "Launch failed: %d (%s)" with the errno and its text when
// it does not. Any thread.
bool WIN_launch_app(const char* path, const char* const* args, int* exec_error = nullptr);

// Runs "xdg-open" from the search path with url as its one argument and waits
// for it (its exit status is ignored); prints "Open URL %s failed: %d" when
// no process could be started. Start-up installs it as WIN_open_url's opener.
void LIN_open_url(const std::string& url);

// The host name as a malloc'd copy the caller frees; null when unreadable.
char* WIN_get_computer_name();
