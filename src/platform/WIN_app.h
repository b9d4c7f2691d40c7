// WIN_app: the few application services the lower subsystems ask of the
// platform layer before it exists: open a web page, ask the main loop to end.
// The defaults only print and remember; the platform installs the real ones
// at start-up.
#pragma once
#include <string>

// Opens the address in the user's web browser. Main thread.
void WIN_open_url(const std::string& url);
// Asks the main loop to end after the current frame. Main thread.
void WIN_quit_app();
// True once WIN_quit_app was called (until WIN_reset_quit).
bool WIN_quit_requested();
void WIN_reset_quit();

// >>> The platform plugs its browser launch in here; null: print the address.
typedef void (*WIN_open_url_t)(const std::string& url);
void WIN_set_open_url(WIN_open_url_t open);
