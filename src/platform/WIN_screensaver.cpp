// WIN_screensaver: the inhibitor thread, the X screensaver and DPMS queries,
// and the two session-bus services reached through libdbus by name.
#include "WIN_screensaver.h"

#include "LIN_dl.h"
#include "WIN_ogl_window.h"

#include <X11/extensions/dpms.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <system_error>
#include <thread>

// ---------------------------------------------------------------------------
// [SECTION] the X side

namespace {

xscr_data g_xscr;

// the stop signal; once set it stays set
unsigned char quit_flag = 0;
std::mutex quit_flag_mutex;
std::condition_variable quit_flag_cond;
std::thread g_inhibitor;

WIN_dpms_ops g_dpms;

int dpms_info(Display* display, CARD16* level, BOOL* on)
{
    return g_dpms.info ? g_dpms.info(display, level, on) : DPMSInfo(display, level, on);
}

int dpms_timeouts(Display* display, CARD16* standby, CARD16* suspend, CARD16* off)
{
    return g_dpms.timeouts ? g_dpms.timeouts(display, standby, suspend, off)
                           : DPMSGetTimeouts(display, standby, suspend, off);
}

// the interval becomes half the timeout t when that is shorter
void lower_interval_to_half(int& interval, int t)
{
    const int candidate = t > 2 ? t / 2 : 1;
    if (interval > candidate || interval < 0) interval = candidate;
}

void at_most_30(int& interval)
{
    if (interval > 30 || interval < 0) interval = 30;
}

void x_screensaver_inhibitor(void*)
{
    xscr_data& data = g_xscr;
    std::printf("XS inhibitor thread (timeout %d seconds).\n", data.interval);
    std::fflush(stdout);
    int failures = 0;
    std::unique_lock<std::mutex> lock(quit_flag_mutex);
    do {   // the first round goes out however soon the stop comes
        lock.unlock();
        x_screensaver_round(data, failures);
        lock.lock();
        const auto until = std::chrono::system_clock::now() + std::chrono::seconds(data.interval);
        quit_flag_cond.wait_until(lock, until, [] { return quit_flag != 0; });
    } while (!quit_flag);
    lock.unlock();
    std::printf("Finishing the inhibitor thread.\n");
    std::fflush(stdout);
}

} // namespace

const xscr_data& WIN_screensaver_params()
{
    return g_xscr;
}

void WIN_set_dpms_ops(const WIN_dpms_ops* ops)
{
    g_dpms = ops ? *ops : WIN_dpms_ops{};
}

void x_screensaver_round(xscr_data& data, int& failures)
{
    if (data.display) {
        std::printf("Sending inhibit command to xorg screenSaver.\n");
        XResetScreenSaver(data.display);
        XFlush(data.display);
    }
    if (data.xscreensaver) {
        std::printf("Sending inhibit to XScreenSaver.\n");
        std::fflush(stdout);
        if (std::system("xscreensaver-command -deactivate > /dev/null") == 0) {
            failures = 0;
        } else if (++failures > 3) {
            std::printf("Failure count too high, stop trying.\n");
            data.xscreensaver = false;
        }
    }
    std::fflush(stdout);
}

bool xscreensaver_inhibit()
{
    g_xscr = xscr_data{};
    std::fflush(stdout);   // the command's own output comes after ours
    if (std::system("xscreensaver-command -version") == 0) {
        g_xscr.xscreensaver = true;
        at_most_30(g_xscr.interval);
        std::printf("XscreenSaver found!\n");
    }
    if (!dpy) {
        std::printf("Can't open display!\n");
        return false;
    }

    int timeout = 0, cycle = 0, prefer_blanking = 0, allow_exposures = 0;
    if (!XGetScreenSaver(dpy, &timeout, &cycle, &prefer_blanking, &allow_exposures)) {
        std::printf("Xorg screensaver query failed.\n");
        timeout = 0;
    }
    if (timeout != 0) {
        std::printf("Xorg screensaver active with timeout %d seconds.\n", timeout);
        if (timeout > 0) lower_interval_to_half(g_xscr.interval, timeout);
        g_xscr.display = dpy;
    }

    CARD16 level = 0;
    BOOL on = 0;
    if (!dpms_info(dpy, &level, &on)) {
        std::printf("Can't query DPMS info.\n");
    } else if (on) {
        std::printf("DPMS active.\n");
        CARD16 standby = 0, suspend = 0, off = 0;
        if (dpms_timeouts(dpy, &standby, &suspend, &off)) {
            std::printf("DPMS timeouts: %d standby, %d suspend, %d off.\n", standby, suspend, off);
            for (int t : {int(standby), int(suspend), int(off)})
                if (t != 0) lower_interval_to_half(g_xscr.interval, t);
        } else {
            std::printf("Can't query DPMS timeouts, using 60 seconds default.\n");
            at_most_30(g_xscr.interval);
        }
        if (timeout > 0) lower_interval_to_half(g_xscr.interval, timeout);
        g_xscr.display = dpy;
    }

    if (!g_xscr.display && !g_xscr.xscreensaver) return false;
    if (g_xscr.interval <= 0 || g_inhibitor.joinable()) return false;
    std::fflush(stdout);
    try {
        g_inhibitor = std::thread(x_screensaver_inhibitor, nullptr);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] the D-Bus side

namespace {

typedef unsigned dbus_bool_t;
struct DBusConnection;
struct DBusMessage;
// libdbus's public error record, field for field
struct DBusError {
    const char* name;
    const char* message;
    unsigned dummy1 : 1, dummy2 : 1, dummy3 : 1, dummy4 : 1, dummy5 : 1;
    void* padding1;
};
constexpr int DBUS_BUS_SESSION = 0;
constexpr int DBUS_TYPE_INVALID = 0;
constexpr int DBUS_TYPE_BOOLEAN = 'b';
constexpr int DBUS_TYPE_UINT32 = 'u';
constexpr int DBUS_TYPE_STRING = 's';
constexpr unsigned DBUS_NAME_FLAG_REPLACE_EXISTING = 2;
constexpr int DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER = 1;
constexpr unsigned gss_inh_flags = 12;   // inhibit suspending (4) and the session going idle (8)

dbus_bool_t (*p_dbus_error_is_set)(const DBusError*);
void (*p_dbus_error_free)(DBusError*);
void (*p_dbus_error_init)(DBusError*);
DBusConnection* (*p_dbus_bus_get)(int type, DBusError*);
void (*p_dbus_connection_set_exit_on_disconnect)(DBusConnection*, dbus_bool_t);
int (*p_dbus_bus_request_name)(DBusConnection*, const char* name, unsigned flags, DBusError*);
DBusMessage* (*p_dbus_message_new_method_call)(const char* destination, const char* path, const char* iface,
                                               const char* method);
dbus_bool_t (*p_dbus_message_append_args)(DBusMessage*, int first_type, ...);
dbus_bool_t (*p_dbus_message_get_args)(DBusMessage*, DBusError*, int first_type, ...);
void (*p_dbus_message_unref)(DBusMessage*);
void (*p_dbus_connection_unref)(DBusConnection*);
DBusMessage* (*p_dbus_connection_send_with_reply_and_block)(DBusConnection*, DBusMessage*, int timeout_ms,
                                                            DBusError*);
void (*p_dbus_shutdown)();

const LIN_dl_function dbus_functions[] = {
    {"dbus_error_is_set", LIN_dl_slot(p_dbus_error_is_set), true},
    {"dbus_error_free", LIN_dl_slot(p_dbus_error_free), true},
    {"dbus_error_init", LIN_dl_slot(p_dbus_error_init), true},
    {"dbus_bus_get", LIN_dl_slot(p_dbus_bus_get), true},
    {"dbus_connection_set_exit_on_disconnect", LIN_dl_slot(p_dbus_connection_set_exit_on_disconnect), true},
    {"dbus_bus_request_name", LIN_dl_slot(p_dbus_bus_request_name), true},
    {"dbus_message_new_method_call", LIN_dl_slot(p_dbus_message_new_method_call), true},
    {"dbus_message_append_args", LIN_dl_slot(p_dbus_message_append_args), true},
    {"dbus_message_get_args", LIN_dl_slot(p_dbus_message_get_args), true},
    {"dbus_message_unref", LIN_dl_slot(p_dbus_message_unref), true},
    {"dbus_connection_unref", LIN_dl_slot(p_dbus_connection_unref), true},
    {"dbus_connection_send_with_reply_and_block", LIN_dl_slot(p_dbus_connection_send_with_reply_and_block), true},
    {"dbus_shutdown", LIN_dl_slot(p_dbus_shutdown), true},
    {nullptr, nullptr, false},
};

const char* const k_dbus_locations[] = {"libdbus-1.so.3", nullptr};
std::vector<std::string> g_dbus_test_names;
std::vector<const char*> g_dbus_test_locations;

void* dbus_lib = nullptr;
DBusConnection* dbus_conn = nullptr;
bool cleanup_dbus_conn = false;   // a connection is held
DBusError dbus_err;               // shared by every call

#define REPORT_DBUS_ERROR() report_dbus_error(__FILE__, __LINE__)

// Prints and frees the shared error when one is set; true when it was.
bool report_dbus_error(const char* file, int line)
{
    if (!p_dbus_error_is_set(&dbus_err)) return false;
    std::printf("Error '%s' (%s, line %d).\n", dbus_err.message, file, line);
    p_dbus_error_free(&dbus_err);
    return true;
}

// Sends the call and waits for its answer; null (the error reported) on failure.
DBusMessage* call(DBusMessage* message)
{
    DBusMessage* reply = p_dbus_connection_send_with_reply_and_block(dbus_conn, message, -1, &dbus_err);
    p_dbus_message_unref(message);
    if (REPORT_DBUS_ERROR()) {
        if (reply) p_dbus_message_unref(reply);
        return nullptr;
    }
    return reply;
}

} // namespace

void WIN_set_dbus_library_names(const std::vector<std::string>& names)
{
    g_dbus_test_names = names;
    g_dbus_test_locations.clear();
    for (const std::string& n : g_dbus_test_names) g_dbus_test_locations.push_back(n.c_str());
    if (!g_dbus_test_locations.empty()) g_dbus_test_locations.push_back(nullptr);
}

bool dbus_init()
{
    p_dbus_error_init(&dbus_err);
    dbus_conn = p_dbus_bus_get(DBUS_BUS_SESSION, &dbus_err);
    if (REPORT_DBUS_ERROR()) return false;
    if (!dbus_conn) {
        std::printf("No connection.\n");
        return false;
    }
    cleanup_dbus_conn = true;
    p_dbus_connection_set_exit_on_disconnect(dbus_conn, 0);
    const int reply = p_dbus_bus_request_name(dbus_conn, "screensaver.inhibitor.test",
                                              DBUS_NAME_FLAG_REPLACE_EXISTING, &dbus_err);
    if (REPORT_DBUS_ERROR()) return false;
    if (reply != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
        std::printf("Name already registered.\n");
        return false;
    }
    return true;
}

bool gnome_screensaver_inhibit()
{
    DBusMessage* inhibit = p_dbus_message_new_method_call("org.gnome.SessionManager", "/org/gnome/SessionManager",
                                                          "org.gnome.SessionManager", "Inhibit");
    if (!inhibit) {
        REPORT_DBUS_ERROR();
        return false;
    }
    const char* app = "Screensaver Inhibitor";
    const char* reason = "Disable screensaver when Halden runs.";
    unsigned toplevel = 0, flags = gss_inh_flags;
    p_dbus_message_append_args(inhibit, DBUS_TYPE_STRING, &app, DBUS_TYPE_UINT32, &toplevel, DBUS_TYPE_STRING,
                               &reason, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
    DBusMessage* reply = call(inhibit);
    if (!reply) return false;
    unsigned cookie = 0;
    const bool read = p_dbus_message_get_args(reply, &dbus_err, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
    p_dbus_message_unref(reply);
    if (!read) {
        std::printf("Request failed.\n");
        if (REPORT_DBUS_ERROR()) return false;
    }

    DBusMessage* query = p_dbus_message_new_method_call("org.gnome.SessionManager", "/org/gnome/SessionManager",
                                                        "org.gnome.SessionManager", "IsInhibited");
    if (!query) {
        REPORT_DBUS_ERROR();
        return false;
    }
    p_dbus_message_append_args(query, DBUS_TYPE_UINT32, &flags, DBUS_TYPE_INVALID);
    reply = call(query);
    if (!reply) return false;
    dbus_bool_t inhibited = 0;
    const bool answered = p_dbus_message_get_args(reply, &dbus_err, DBUS_TYPE_BOOLEAN, &inhibited, DBUS_TYPE_INVALID);
    p_dbus_message_unref(reply);
    if (!answered) {
        std::printf("Request failed.\n");
        if (REPORT_DBUS_ERROR()) return false;
    }
    if (inhibited) {
        std::printf("Gnome Screensaver inhibited.\n");
        return true;
    }
    std::printf("Gnome Screensaver not inhibited.\n");
    return false;
}

bool freedesktop_screensaver_inhibit()
{
    DBusMessage* inhibit = p_dbus_message_new_method_call("org.freedesktop.ScreenSaver", "/ScreenSaver",
                                                          "org.freedesktop.ScreenSaver", "Inhibit");
    if (!inhibit) {
        REPORT_DBUS_ERROR();
        return false;
    }
    const char* app = "Screensaver Inhibitor";
    const char* reason = "Disable screensaver while Halden runs.";
    p_dbus_message_append_args(inhibit, DBUS_TYPE_STRING, &app, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID);
    DBusMessage* reply = call(inhibit);
    if (!reply) return false;
    unsigned cookie = 0;
    const bool read = p_dbus_message_get_args(reply, &dbus_err, DBUS_TYPE_UINT32, &cookie, DBUS_TYPE_INVALID);
    p_dbus_message_unref(reply);
    if (read) {
        std::printf("Freedesktop screensaver inhibited.\n");
        return true;
    }
    std::printf("Request failed.\n");
    REPORT_DBUS_ERROR();
    return false;
}

void dbus_cleanup()
{
    if (cleanup_dbus_conn) {
        p_dbus_connection_unref(dbus_conn);
        p_dbus_shutdown();
        dbus_conn = nullptr;
        cleanup_dbus_conn = false;
    }
    if (dbus_lib) {
        dlclose(dbus_lib);
        dbus_lib = nullptr;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] starting and stopping

bool inhibit_screensaver()
{
    const bool x_side = xscreensaver_inhibit();
    if (x_side) std::printf("Xorg screensaver inhibited\n");

    dbus_lib = LIN_dl_load(g_dbus_test_locations.empty() ? k_dbus_locations : g_dbus_test_locations.data(),
                           dbus_functions);
    if (!dbus_lib) {
        std::printf("Can't load dbus functions!\n");
        return x_side;
    }
    if (!dbus_init()) {
        std::printf("Can't initialize DBUS connection.\n");
        dbus_cleanup();
        return x_side;
    }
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
    if (g_inhibitor.joinable()) {
        {
            std::lock_guard<std::mutex> lock(quit_flag_mutex);
            quit_flag = 1;
        }
        quit_flag_cond.notify_all();
        std::printf("Signaled the inhibitor thread to stop.\n");
        std::fflush(stdout);
        g_inhibitor.join();
        std::printf("Inhibitor thread finished.\n");
    }
    dbus_cleanup();
    std::fflush(stdout);
}
