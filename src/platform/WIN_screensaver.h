// WIN_screensaver: keeping the desktop from blanking the screen, with every
// mechanism found: the X server's screensaver and DPMS (their timer reset at
// half the shortest timeout), the XScreenSaver daemon (asked to deactivate at
// the same interval) on a thread of its own, and the session bus's GNOME
// session manager, else the freedesktop screensaver, whose inhibition lasts
// while the bus connection is held. D-Bus is opened at run time; the program
// runs without it. Best effort: every failure is printed and skipped.
// Nothing in the installer's flows calls it.
// [SECTION] starting and stopping
// [SECTION] the X side
// [SECTION] the D-Bus side
// [SECTION] stand-ins for what tests cannot reach
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] starting and stopping
// Main thread; the X side uses the window layer's display connection.
void WIN_disable_screensaver();
// True when a D-Bus service took the inhibition, else whether the X-side
// inhibitor thread started.
bool inhibit_screensaver();
// Stops and joins the inhibitor thread when one runs, then lets the D-Bus
// connection and library go (which ends the services' inhibitions).
void WIN_enable_screensaver();

// ---------------------------------------------------------------------------
// [SECTION] the X side
// The inhibitor thread's parameters.
struct xscr_data {
    Display* display = nullptr;   // reset every round; null: the X server needs no resetting
    int interval = -1;            // seconds between rounds; -1 until a timeout is known
    bool xscreensaver = false;    // XScreenSaver answers "xscreensaver-command"
};
// Finds the timeouts and starts the thread; true when it started.
bool xscreensaver_inhibit();
const xscr_data& WIN_screensaver_params();   // what the last xscreensaver_inhibit found
// One round of the thread: reset the X screensaver, ask XScreenSaver to
// deactivate; more than 3 failures in a row and XScreenSaver is left alone.
void x_screensaver_round(xscr_data& data, int& failures);

// ---------------------------------------------------------------------------
// [SECTION] the D-Bus side
bool dbus_init();   // connects to the session bus and takes the inhibitor's name
bool gnome_screensaver_inhibit();
bool freedesktop_screensaver_inhibit();
void dbus_cleanup();

// ---------------------------------------------------------------------------
// [SECTION] stand-ins for what tests cannot reach
// The DPMS queries (Xvfb has no DPMS); null entries, or null, use the server's.
// Non-zero on success, as DPMSInfo and DPMSGetTimeouts answer.
struct WIN_dpms_ops {
    int (*info)(Display* display, unsigned short* power_level, unsigned char* on) = nullptr;
    int (*timeouts)(Display* display, unsigned short* standby, unsigned short* suspend,
                    unsigned short* off) = nullptr;
};
void WIN_set_dpms_ops(const WIN_dpms_ops* ops);
// The D-Bus library names tried; empty restores "libdbus-1.so.3".
void WIN_set_dbus_library_names(const std::vector<std::string>& names);
// Stops what runs, then forgets every finding and stand-in: the state of a
// fresh process, for test fixtures.
void WIN_screensaver_reset();
