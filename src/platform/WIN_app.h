// WIN_app: the main loop; the services every floor may ask for (open a web
// page, end the main loop) are WIN_services'. WIN_run_app repeats one round
// (pre-event step, event pump, post-event step, the frame) until
// WIN_quit_app; a modal loop runs single rounds with ZAZOVO_event_proc_once.
// A frame that paces itself may wait for events instead of sleeping (a
// window whose picture has stood still for a while). The event pump never waits: one zero-timeout select over the X connection
// and the disc and input-device watches; every queued X event is handled
// whatever select said.
// The X connection is reached through a narrow seam that the X11 window code
// installs; until then there is no connection and the pump only watches.
// [SECTION] the main loop
// [SECTION] the application delegate
// [SECTION] the X connection seam
#pragma once

#include "WIN_device_watch.h"
#include "WIN_services.h"

#include <cstdint>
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

// Quiet frames. A window whose picture stands still need not redraw thirty
// times a second: whatever may change it (an event, a main-thread task, a
// page that moves, a blinking caret) notes activity, and the frame's pacing
// waits longer once nothing has for a while. Any thread.
void WIN_note_activity();
std::uint64_t WIN_quiet_us();   // microseconds since the last activity
void WIN_set_quiet_us(std::uint64_t us);   // tests: as though the last activity was us ago
// Main thread: waits up to ms for the X connection or a watched folder to
// have something (returns at once when Xlib holds queued events), or for a
// signal; handles nothing. ms <= 0 returns at once.
void WIN_wait_for_events(int ms);

// One round of the main loop, the body of every modal loop. The application
// installs its round (pre-event step, event pump, frame) at start-up; until
// then a round is one pass of the event pump.
void ZAZOVO_event_proc_once();
void WIN_set_round(void (*round)());

// The application's hook for a chosen menu command; menus have no commands
// in this application, so it does nothing.
void APP_handlemenu(int cmd);

// Tests only: as before start-up (no quit, delegate, watches, X connection
// or web page opener); the installed round stays.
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
    int (*queued_events)() = nullptr;   // events Xlib has read but not handed out; null: none
};
// Main thread, at start-up; a value-initialised pump restores "no connection".
void WIN_set_x_pump(const WIN_x_pump& pump);
