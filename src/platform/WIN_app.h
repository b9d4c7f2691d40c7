// WIN_app: the main loop and the application services every subsystem may
// ask for: open a web page, end the main loop. WIN_run_app repeats one round
// (pre-event step, event pump, post-event step, the frame) until
// WIN_quit_app; a modal loop runs single rounds with ZAZOVO_event_proc_once.
// The event pump never waits: one zero-timeout select over the X connection
// and the disc and input-device watches; every queued X event is handled
// whatever select said.
// The X connection is reached through a narrow seam that the X11 window code
// installs; until then there is no connection and the pump only watches.
// [SECTION] the main loop
// [SECTION] the application delegate
// [SECTION] the X connection seam
// [SECTION] opening web pages
#pragma once

#include "WIN_device_watch.h"

#include <cstdio>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] the main loop
typedef int (*WIN_pre_event_t)();
typedef void (*WIN_post_event_t)();

// Returns at once when the quit flag is set; otherwise runs rounds and stops
// after the round in which the flag became set. Main thread.
void WIN_run_app(WIN_pre_event_t pre, WIN_post_event_t post);
void WIN_event_loop(int from_pre);   // one round of the event pump
void WIN_event_loop_once(WIN_pre_event_t pre, WIN_post_event_t post);
// Ends the main loop after the current round; the flag never goes back. Any thread.
void WIN_quit_app();
bool WIN_is_app_done();
void WIN_reset_quit();   // tests only: a fresh loop in the same process
// Tests: no delegate, no watches, no pump, no opener, the loop not done.
void WIN_app_reset();

// ---------------------------------------------------------------------------
// [SECTION] the application delegate
// How the platform reports a new disc, a new input device and log text.
struct halden_app_delegate {
    void* user;                             // the record itself
    void (*got_new_dvd)(void* user);        // sets mnw.new_disc
    void (*got_new_joy)(void* user);        // sets mnw.new_input_device
    int (*log_func)(void* user, const char* format, ...);   // to the log file; characters written
};
// The standard delegate, made once and kept for the run.
halden_app_delegate* WIN_make_app_delegate();
// Installs the delegate (a later call replaces it); the first call also
// opens the disc and input-device watches on WIN_set_watch_paths' paths.
void WIN_set_app_deleate(halden_app_delegate* delegate);
// Tests: the watched paths; watches already open are opened again on them.
void WIN_set_watch_paths(const WIN_watch_paths& paths);
typedef int (*WIN_log_func_t)(void* user, const char* format, ...);
WIN_log_func_t WIN_get_log_func();   // the delegate's, or one that prints to the FILE* user
void* WIN_get_log_self();            // the delegate's user data, or stderr

// ---------------------------------------------------------------------------
// [SECTION] the X connection seam
struct WIN_x_pump {
    int (*connection_fd)();   // the X connection's descriptor; -1: none
    void (*handle_queued_events)();   // takes every queued event to the event translation
};
// Main thread, at start-up; a value-initialised pump restores "no connection".
void WIN_set_x_pump(const WIN_x_pump& pump);

// ---------------------------------------------------------------------------
// [SECTION] opening web pages
// Opens the address in the user's web browser. Main thread.
void WIN_open_url(const std::string& url);
// Start-up plugs the desktop's opener in here (LIN_open_url); null, as in
// headless tools: print the address.
typedef void (*WIN_open_url_t)(const std::string& url);
void WIN_set_open_url(WIN_open_url_t open);
