// WIN_screensaver: the inhibitor thread, the X screensaver and DPMS queries,
// and the two session-bus services reached through libdbus by name.
#include "WIN_say.h"
#include "WIN_screensaver.h"

#include "LIN_dl.h"
#include "UTL_source_loc.h"
#include "WIN_launch.h"
#include "WIN_ogl_window.h"

#include <X11/extensions/dpms.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <system_error>
#include <string_view>
#include <thread>

// ---------------------------------------------------------------------------
// [SECTION] the X side

namespace {

// The X side's state; WIN_screensaver_reset puts it back.
struct x_side_state {
    // Filled by xscreensaver_inhibit before the thread starts; the thread then works on this same
    // object, not on a copy.
    xscr_data xscr;
    unsigned char quit_flag = 0;   // the stop signal; once set it stays set for the thread
    // Guards quit_flag, so that setting it cannot fall between the thread's check of the flag and
    // its going to sleep.
    std::mutex quit_flag_mutex;
    std::condition_variable quit_flag_cond;
    // joinable() is the test for a thread that still has to be joined; it stays true after the
    // thread's function has returned, until join.
    std::thread inhibitor;
    WIN_dpms_ops dpms;
};
x_side_state g_x;

// The choice is made for each query on its own, so one can be replaced while the other still asks
// the server.
int dpms_info(Display* display, CARD16* level, BOOL* on)
{
    return g_x.dpms.info ? g_x.dpms.info(display, level, on) : DPMSInfo(display, level, on);
}

int dpms_timeouts(Display* display, CARD16* standby, CARD16* suspend, CARD16* off)
{
    return g_x.dpms.timeouts ? g_x.dpms.timeouts(display, standby, suspend, off)
                           : DPMSGetTimeouts(display, standby, suspend, off);
}

// the interval becomes half the timeout t when that is shorter
void lower_interval_to_half(int& interval, int t)
{
    // 600 gives 300 and 5 gives 2; 1 and 2 both give 1, so the wait between rounds cannot shrink
    // to zero.
    const int candidate = t > 2 ? t / 2 : 1;
    // A negative interval means none is known yet, so the first timeout sets it; later ones can
    // only lower it. Timeouts of 600, 900 and 1200 in turn give 300, which then stays.
    if (interval > candidate || interval < 0) interval = candidate;
}

// For a mechanism that is present but whose timeout is unknown: 30 is half of an assumed 60
// seconds. A shorter interval found earlier is kept.
void at_most_30(int& interval)
{
    if (interval > 30 || interval < 0) interval = 30;
}

void x_screensaver_inhibitor(void*)
{
    // A reference, so that when a round switches xscreensaver off the next round sees it.
    xscr_data& data = g_x.xscr;
    WIN_say("XS inhibitor thread (timeout %d seconds).\n", data.interval);
    std::fflush(stdout);
    // Lives across the rounds, because x_screensaver_round counts failures in a row.
    int failures = 0;
    std::unique_lock<std::mutex> lock(g_x.quit_flag_mutex);
    do {   // the first round goes out however soon the stop comes
        // The round runs unlocked: it waits for a shell command, and WIN_enable_screensaver needs
        // the mutex to set the flag. The lock must be held again before wait_until, which gives it
        // up while asleep.
        lock.unlock();
        x_screensaver_round(data, failures);
        lock.lock();
        const auto until = std::chrono::system_clock::now() + std::chrono::seconds(data.interval);
        // The condition is tested before sleeping, so a stop signalled during the round ends the
        // wait at once although its notification found nobody waiting. It also sends a spurious
        // wake-up back to sleep until the deadline.
        g_x.quit_flag_cond.wait_until(lock, until, [] { return g_x.quit_flag != 0; });
    } while (!g_x.quit_flag);
    lock.unlock();
    WIN_say("Finishing the inhibitor thread.\n");
    std::fflush(stdout);
}

} // namespace

// Refers to the live state, so a later xscreensaver_inhibit or reset shows through a reference
// kept by the caller.
const xscr_data& WIN_screensaver_params()
{
    return g_x.xscr;
}

// The table is copied, so the caller's need not outlive the call.
void WIN_set_dpms_ops(const WIN_dpms_ops* ops)
{
    g_x.dpms = ops ? *ops : WIN_dpms_ops{};
}

void x_screensaver_round(xscr_data& data, int& failures)
{
    if (data.display) {
        WIN_say("Sending inhibit command to xorg screenSaver.\n");
        XResetScreenSaver(data.display);
        // Xlib buffers requests; without the flush the reset could sit in the buffer while the
        // thread sleeps through its interval.
        XFlush(data.display);
    }
    if (data.xscreensaver) {
        WIN_say("Sending inhibit to XScreenSaver.\n");
        std::fflush(stdout);
        if (WIN_run_shell("xscreensaver-command -deactivate > /dev/null") == 0) {
            // One success clears the count, so scattered failures do not add up.
            failures = 0;
        } else if (++failures > 3) {
            // Failures 1 to 3 are tolerated and the fourth in a row lands here. Only the command
            // stops; the X server's timer is still reset in later rounds.
            WIN_say("Failure count too high, stop trying.\n");
            data.xscreensaver = false;
        }
    }
    std::fflush(stdout);
}

bool xscreensaver_inhibit()
{
    // Drops the last call's findings, so an interval or display from then cannot mix with what is
    // found now.
    g_x.xscr = xscr_data{};
    std::fflush(stdout);   // the command's own output comes after ours
    // A zero result from the command is the whole test for XScreenSaver being there.
    if (WIN_run_shell("xscreensaver-command -version") == 0) {
        g_x.xscr.xscreensaver = true;
        // XScreenSaver's own timeout is not asked for, so 30 seconds stands unless a shorter half
        // comes from the queries below.
        at_most_30(g_x.xscr.interval);
        WIN_say("XscreenSaver found!\n");
    }
    if (!WIN_x11.dpy) {
        WIN_say("Can't open display!\n");
        return false;
    }

    int timeout = 0, cycle = 0, prefer_blanking = 0, allow_exposures = 0;
    if (!XGetScreenSaver(WIN_x11.dpy, &timeout, &cycle, &prefer_blanking, &allow_exposures)) {
        WIN_say("Xorg screensaver query failed.\n");
        // A failed query then counts as a disabled screensaver, which the server reports as 0.
        timeout = 0;
    }
    if (timeout != 0) {
        WIN_say("Xorg screensaver active with timeout %d seconds.\n", timeout);
        if (timeout > 0) lower_interval_to_half(g_x.xscr.interval, timeout);
        g_x.xscr.display = WIN_x11.dpy;
    }

    CARD16 level = 0;
    BOOL on = 0;
    if (!dpms_info(WIN_x11.dpy, &level, &on)) {
        WIN_say("Can't query DPMS info.\n");
    } else if (on) {
        WIN_say("DPMS active.\n");
        // The DPMS timeouts are in seconds, and 0 means that stage is disabled, so zeros are
        // passed over below. Standby 0, suspend 40 and off 600 bring the interval to 20.
        CARD16 standby = 0, suspend = 0, off = 0;
        if (dpms_timeouts(WIN_x11.dpy, &standby, &suspend, &off)) {
            WIN_say("DPMS timeouts: %d standby, %d suspend, %d off.\n", standby, suspend, off);
            for (int t : {int(standby), int(suspend), int(off)})
                if (t != 0) lower_interval_to_half(g_x.xscr.interval, t);
        } else {
            WIN_say("Can't query DPMS timeouts, using 60 seconds default.\n");
            at_most_30(g_x.xscr.interval);
        }
        if (timeout > 0) lower_interval_to_half(g_x.xscr.interval, timeout);
        // Set for DPMS as well, so the rounds reset the server even when its screensaver timeout
        // is 0.
        g_x.xscr.display = WIN_x11.dpy;
    }

    if (!g_x.xscr.display && !g_x.xscr.xscreensaver) return false;
    // An interval of zero or less would make each wait end at once and the thread spin. Assigning
    // over a thread that is still joinable would call std::terminate, so a second start is
    // refused.
    if (g_x.xscr.interval <= 0 || g_x.inhibitor.joinable()) return false;
    std::fflush(stdout);
    try {
        // The constructor throws std::system_error when the system cannot create a thread; that
        // counts as not started.
        g_x.inhibitor = std::thread(x_screensaver_inhibitor, nullptr);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] the D-Bus side

namespace {

// As wide as libdbus's own type. The library writes a whole one through the pointer it is given,
// so a C++ bool must not take its place.
typedef unsigned dbus_bool_t;
struct DBusConnection;
struct DBusMessage;
// libdbus's public error record, field for field
struct DBusError {
    // The library fills this record through a pointer, so the order and types of the members are
    // fixed. Its strings are released by error_free, not by us.
    const char* name;
    const char* message;
    unsigned dummy1 : 1, dummy2 : 1, dummy3 : 1, dummy4 : 1, dummy5 : 1;
    void* padding1;
};
// These values are part of libdbus's interface and are repeated here because its headers are not
// included; nothing checks them when the library loads.
constexpr int DBUS_BUS_SESSION = 0;
constexpr int DBUS_TYPE_INVALID = 0;
constexpr int DBUS_TYPE_BOOLEAN = 'b';
constexpr int DBUS_TYPE_UINT32 = 'u';
constexpr int DBUS_TYPE_STRING = 's';
constexpr unsigned DBUS_NAME_FLAG_REPLACE_EXISTING = 2;
constexpr int DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER = 1;
constexpr unsigned gss_inh_flags = 12;   // inhibit suspending (4) and the session going idle (8)

// libdbus, reached by name at run time.
struct dbus_api {
    // Null until LIN_dl_load fills the slots. The functions below call them without a test, so
    // loading has to come first.
    dbus_bool_t (*error_is_set)(const DBusError*) = nullptr;
    void (*error_free)(DBusError*) = nullptr;
    void (*error_init)(DBusError*) = nullptr;
    DBusConnection* (*bus_get)(int type, DBusError*) = nullptr;
    void (*connection_set_exit_on_disconnect)(DBusConnection*, dbus_bool_t) = nullptr;
    int (*bus_request_name)(DBusConnection*, const char* name, unsigned flags, DBusError*) = nullptr;
    DBusMessage* (*message_new_method_call)(const char* destination, const char* path, const char* iface,
                                            const char* method) = nullptr;
    // The variable part is pairs of a type code and the address of a value, closed by
    // DBUS_TYPE_INVALID. The compiler cannot check that the two agree.
    dbus_bool_t (*message_append_args)(DBusMessage*, int first_type, ...) = nullptr;
    dbus_bool_t (*message_get_args)(DBusMessage*, DBusError*, int first_type, ...) = nullptr;
    void (*message_unref)(DBusMessage*) = nullptr;
    void (*connection_unref)(DBusConnection*) = nullptr;
    DBusMessage* (*connection_send_with_reply_and_block)(DBusConnection*, DBusMessage*, int timeout_ms,
                                                         DBusError*) = nullptr;
    void (*shutdown)() = nullptr;
};
dbus_api g_dbus;

// Each row ties an exported name to the slot that receives its address. A pointer added to
// dbus_api needs a row here too, or it stays null.
const LIN_dl_function dbus_functions[] = {
    {"dbus_error_is_set", LIN_dl_slot(g_dbus.error_is_set), true},
    {"dbus_error_free", LIN_dl_slot(g_dbus.error_free), true},
    {"dbus_error_init", LIN_dl_slot(g_dbus.error_init), true},
    {"dbus_bus_get", LIN_dl_slot(g_dbus.bus_get), true},
    {"dbus_connection_set_exit_on_disconnect", LIN_dl_slot(g_dbus.connection_set_exit_on_disconnect), true},
    {"dbus_bus_request_name", LIN_dl_slot(g_dbus.bus_request_name), true},
    {"dbus_message_new_method_call", LIN_dl_slot(g_dbus.message_new_method_call), true},
    {"dbus_message_append_args", LIN_dl_slot(g_dbus.message_append_args), true},
    {"dbus_message_get_args", LIN_dl_slot(g_dbus.message_get_args), true},
    {"dbus_message_unref", LIN_dl_slot(g_dbus.message_unref), true},
    {"dbus_connection_unref", LIN_dl_slot(g_dbus.connection_unref), true},
    {"dbus_connection_send_with_reply_and_block", LIN_dl_slot(g_dbus.connection_send_with_reply_and_block), true},
    {"dbus_shutdown", LIN_dl_slot(g_dbus.shutdown), true},
    {nullptr, nullptr, false},
};

const char* const k_dbus_locations[] = {"libdbus-1.so.3", nullptr};
// The D-Bus side's state; WIN_screensaver_reset puts it back.
struct dbus_state {
    // Owns the characters that test_locations points into, so the two must change together.
    std::vector<std::string> test_names;
    std::vector<const char*> test_locations;
    void* lib = nullptr;
    DBusConnection* conn = nullptr;
    bool cleanup_conn = false;   // a connection is held
    // libdbus expects an unset error on entry, so each error has to be reported and freed before
    // the next call that takes it.
    DBusError err{};             // shared by every call
};
dbus_state g_bus;

// A macro, so that the file and line are those of the failing call and not of the reporting
// function.
#define REPORT_DBUS_ERROR() report_dbus_error(UTL_SOURCE_HERE)

// Prints and frees the shared error when one is set; true when it was.
bool report_dbus_error(std::string_view file, int line)
{
    if (!g_dbus.error_is_set(&g_bus.err)) return false;
    // A string_view need not end in a null character, hence the explicit length.
    WIN_say("Error '%s' (%.*s, line %d).\n", g_bus.err.message, int(file.size()), file.data(), line);
    g_dbus.error_free(&g_bus.err);
    return true;
}

// Sends the call and waits for its answer; null (the error reported) on failure.
DBusMessage* call(DBusMessage* message)
{
    // A timeout of -1 asks libdbus for its default. The calling thread is blocked meanwhile.
    DBusMessage* reply = g_dbus.connection_send_with_reply_and_block(g_bus.conn, message, -1, &g_bus.err);
    // The caller's reference is given up here whether or not the call worked, so callers must not
    // touch the message afterwards.
    g_dbus.message_unref(message);
    if (REPORT_DBUS_ERROR()) {
        if (reply) g_dbus.message_unref(reply);
        return nullptr;
    }
    return reply;
}

} // namespace

void WIN_set_dbus_library_names(const std::vector<std::string>& names)
{
    g_bus.test_names = names;
    g_bus.test_locations.clear();
    // The pointers are taken after the copy is complete, since adding strings could move them.
    for (const std::string& n : g_bus.test_names) g_bus.test_locations.push_back(n.c_str());
    // The closing null goes in only when there are names: an empty list is the sign to use
    // k_dbus_locations.
    if (!g_bus.test_locations.empty()) g_bus.test_locations.push_back(nullptr);
}

bool dbus_init()
{
    g_dbus.error_init(&g_bus.err);
    g_bus.conn = g_dbus.bus_get(DBUS_BUS_SESSION, &g_bus.err);
    if (REPORT_DBUS_ERROR()) return false;
    if (!g_bus.conn) {
        WIN_say("No connection.\n");
        return false;
    }
    // Noted before the steps that can still fail, so that dbus_cleanup releases the connection
    // when the name is refused.
    g_bus.cleanup_conn = true;
    // On a shared bus connection libdbus would otherwise end the whole process when the bus goes
    // away.
    g_dbus.connection_set_exit_on_disconnect(g_bus.conn, 0);
    const int reply = g_dbus.bus_request_name(g_bus.conn, "screensaver.inhibitor.test",
                                              DBUS_NAME_FLAG_REPLACE_EXISTING, &g_bus.err);
    if (REPORT_DBUS_ERROR()) return false;
    if (reply != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        WIN_say("Name already registered.\n");
        return false;
    }
    return true;
}

// Asks for the inhibition, then asks the session manager whether one with the same flags is in
// force; the second answer decides. False sends inhibit_screensaver on to the freedesktop service.
bool gnome_screensaver_inhibit()
{
    DBusMessage* inhibit = g_dbus.message_new_method_call("org.gnome.SessionManager", "/org/gnome/SessionManager",
                                                          "org.gnome.SessionManager", "Inhibit");
    if (!inhibit) {
        REPORT_DBUS_ERROR();
        return false;
    }
    const char* app = "Screensaver Inhibitor";
    const char* reason = "Disable screensaver when Halden runs.";
    unsigned toplevel = 0, flags = gss_inh_flags;
    g_dbus.message_append_args(inhibit, DBUS_TYPE_STRING, &app, DBUS_TYPE_UINT32, &toplevel, DBUS_TYPE_STRING,
                               &reason, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
    DBusMessage* reply = call(inhibit);
    if (!reply) return false;
    // The cookie is read to see that the reply has the expected form and is then dropped; ending
    // the inhibition relies on closing the connection.
    unsigned cookie = 0;
    const bool read = g_dbus.message_get_args(reply, &g_bus.err, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
    g_dbus.message_unref(reply);
    if (!read) {
        WIN_say("Request failed.\n");
        if (REPORT_DBUS_ERROR()) return false;
    }

    DBusMessage* query = g_dbus.message_new_method_call("org.gnome.SessionManager", "/org/gnome/SessionManager",
                                                        "org.gnome.SessionManager", "IsInhibited");
    if (!query) {
        REPORT_DBUS_ERROR();
        return false;
    }
    g_dbus.message_append_args(query, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
    reply = call(query);
    if (!reply) return false;
    dbus_bool_t inhibited = 0;
    const bool answered = g_dbus.message_get_args(reply, &g_bus.err, DBUS_TYPE_BOOLEAN, &inhibited, DBUS_TYPE_INVALID);
    g_dbus.message_unref(reply);
    if (!answered) {
        WIN_say("Request failed.\n");
        if (REPORT_DBUS_ERROR()) return false;
    }
    if (inhibited) {
        WIN_say("Gnome Screensaver inhibited.\n");
        return true;
    }
    WIN_say("Gnome Screensaver not inhibited.\n");
    return false;
}

// Unlike the GNOME call there is no second question: a reply with a readable cookie counts as
// success.
bool freedesktop_screensaver_inhibit()
{
    DBusMessage* inhibit = g_dbus.message_new_method_call("org.freedesktop.ScreenSaver", "/ScreenSaver",
                                                          "org.freedesktop.ScreenSaver", "Inhibit");
    if (!inhibit) {
        REPORT_DBUS_ERROR();
        return false;
    }
    const char* app = "Screensaver Inhibitor";
    const char* reason = "Disable screensaver while Halden runs.";
    g_dbus.message_append_args(inhibit, DBUS_TYPE_STRING, &app, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID);
    DBusMessage* reply = call(inhibit);
    if (!reply) return false;
    unsigned cookie = 0;
    const bool read = g_dbus.message_get_args(reply, &g_bus.err, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
    g_dbus.message_unref(reply);
    if (read) {
        WIN_say("Freedesktop screensaver inhibited.\n");
        return true;
    }
    WIN_say("Request failed.\n");
    REPORT_DBUS_ERROR();
    return false;
}

// Each half runs only for what is held, so it can be called after a partial start or twice.
// Afterwards the g_dbus pointers lead into an unloaded library and must not be used until the next
// load.
void dbus_cleanup()
{
    if (g_bus.cleanup_conn) {
        g_dbus.connection_unref(g_bus.conn);
        // Has to come before dlclose, as the function lives in the library being closed.
        g_dbus.shutdown();
        g_bus.conn = nullptr;
        g_bus.cleanup_conn = false;
    }
    if (g_bus.lib) {
        dlclose(g_bus.lib);
        g_bus.lib = nullptr;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] starting and stopping

bool inhibit_screensaver()
{
    // Both sides are tried; this result is what remains to be returned when D-Bus brings nothing.
    const bool x_side = xscreensaver_inhibit();
    if (x_side) WIN_say("Xorg screensaver inhibited\n");

    g_bus.lib = LIN_dl_load(g_bus.test_locations.empty() ? k_dbus_locations : g_bus.test_locations.data(),
                           dbus_functions);
    if (!g_bus.lib) {
        WIN_say("Can't load dbus functions!\n");
        return x_side;
    }
    if (!dbus_init()) {
        WIN_say("Can't initialize DBUS connection.\n");
        dbus_cleanup();
        return x_side;
    }
    // On success the connection and library stay open, because the inhibition lasts only as long
    // as the connection. WIN_enable_screensaver closes them later.
    if (gnome_screensaver_inhibit() || freedesktop_screensaver_inhibit()) return true;
    dbus_cleanup();
    return x_side;
}

void WIN_disable_screensaver()
{
    inhibit_screensaver();
}

void WIN_enable_screensaver()
{
    if (g_x.inhibitor.joinable()) {
        {
            // The inner block frees the mutex before join; held across it, the thread could not
            // wake from its wait and both would hang.
            std::lock_guard<std::mutex> lock(g_x.quit_flag_mutex);
            g_x.quit_flag = 1;
        }
        g_x.quit_flag_cond.notify_all();
        WIN_say("Signaled the inhibitor thread to stop.\n");
        std::fflush(stdout);
        // Can take as long as a shell command the thread is still waiting for.
        g_x.inhibitor.join();
        WIN_say("Inhibitor thread finished.\n");
    }
    // Outside the thread's test, since D-Bus may hold an inhibition with no thread running.
    dbus_cleanup();
    std::fflush(stdout);
}

void WIN_screensaver_reset()
{
    // Must come first: once the thread is joined nothing else reads this state, and the plain
    // writes below need no lock.
    WIN_enable_screensaver();
    g_x.xscr = xscr_data{};
    g_x.quit_flag = 0;
    g_x.dpms = WIN_dpms_ops{};
    g_bus.test_names.clear();
    g_bus.test_locations.clear();
    g_bus.err = DBusError{};
}
