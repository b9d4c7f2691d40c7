#include "WIN_app.h"

#include "UTL_log.h"
#include "UTL_string.h"
#include "UTL_thread.h"
#include "WIN_say.h"
#include "mnw.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <sys/select.h>

namespace {
// What the main loop keeps for the run.
struct app_state {
    halden_app_delegate* delegate = nullptr;
    WIN_watch_paths watch_paths;
    WIN_device_watch watch;                 // opened by the first delegate
    WIN_x_pump x_pump{};                    // installed by the X11 window code
};
app_state g_app;
std::atomic<void (*)()> g_round{nullptr};   // installed by the application, kept for the process
std::atomic<std::uint64_t> g_activity_us{0}; // the clock at the last activity

// The X connection and the watches in one select's sets; the highest descriptor, -1: none.
int event_sources(fd_set* read_set, fd_set* except_set)
{
    FD_ZERO(read_set);
    FD_ZERO(except_set);
    int highest = -1;
    const int x_fd = g_app.x_pump.connection_fd ? g_app.x_pump.connection_fd() : -1;
    if (x_fd >= 0) {
        FD_SET(x_fd, read_set);
        highest = x_fd;
    }
    return std::max(highest, g_app.watch.add_to(read_set, except_set));
}

void delegate_new_dvd(void*)
{
    mnw.new_disc = 1;
}

void delegate_new_joy(void*)
{
    mnw.new_input_device = 1;
}

int delegate_log(void*, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = stl_vprintf(format, args);
    va_end(args);
    halden_log_text(text);
    return int(text.size());
}

void dvd_to_delegate(void*)
{
    WIN_note_activity();
    const halden_app_delegate* d = g_app.delegate;
    if (d && d->got_new_dvd) d->got_new_dvd(d->user);
}

void joy_to_delegate(void*)
{
    WIN_note_activity();
    const halden_app_delegate* d = g_app.delegate;
    if (d && d->got_new_joy) d->got_new_joy(d->user);
}

// C's fprintf in the shape of a log function, for when no delegate is installed
int print_to_file(void* user, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = std::vfprintf(static_cast<FILE*>(user), format, args);
    va_end(args);
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the main loop

void WIN_run_app(WIN_pre_event_t pre, WIN_post_event_t post)
{
    while (!WIN_is_app_done()) WIN_event_loop_once(pre, post);
}

void WIN_event_loop_once(WIN_pre_event_t pre, WIN_post_event_t post)
{
    WIN_event_loop(pre());
    post();
}

void ZAZOVO_event_proc_once()
{
    if (auto round = g_round.load()) {
        round();
        return;
    }
    WIN_event_loop(0);
}

void WIN_set_round(void (*round)())
{
    g_round = round;
}

void APP_handlemenu(int)
{
}

void WIN_event_loop(int)
{
    fd_set read_set, except_set;
    const int highest = event_sources(&read_set, &except_set);
    int ready = 0;
    if (highest >= 0) {
        timeval zero{0, 0};
        ready = select(highest + 1, &read_set, nullptr, &except_set, &zero);
    }
    // queued X events are handled whatever select says: Xlib may hold some already read
    if (g_app.x_pump.handle_queued_events) g_app.x_pump.handle_queued_events();
    if (ready > 0)
        g_app.watch.handle(&read_set, &except_set, WIN_watch_sink{dvd_to_delegate, joy_to_delegate, nullptr});
}

void WIN_note_activity()
{
    g_activity_us.store(std::uint64_t(UTL_monotonic_us()), std::memory_order_relaxed);
}

std::uint64_t WIN_quiet_us()
{
    const std::uint64_t now = std::uint64_t(UTL_monotonic_us()), last = g_activity_us.load(std::memory_order_relaxed);
    return now > last ? now - last : 0;
}

void WIN_set_quiet_us(std::uint64_t us)
{
    const std::uint64_t now = std::uint64_t(UTL_monotonic_us());
    g_activity_us.store(now > us ? now - us : 0, std::memory_order_relaxed);
}

void WIN_wait_for_events(int ms)
{
    if (ms <= 0) return;
    if (g_app.x_pump.queued_events && g_app.x_pump.queued_events() > 0) return;
    fd_set read_set, except_set;
    const int highest = event_sources(&read_set, &except_set);
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    // a signal ends the wait early (EINTR), so a stop request is seen at once
    (void)select(highest + 1, &read_set, nullptr, &except_set, &wait);
}

void WIN_app_reset()
{
    if (g_app.watch.is_open()) g_app.watch.close();
    WIN_reset_quit();
    g_app.delegate = nullptr;
    g_app.watch_paths = WIN_watch_paths{};
    g_app.x_pump = WIN_x_pump{};
    WIN_set_open_url(nullptr);
}

// ---------------------------------------------------------------------------
// [SECTION] the application delegate

halden_app_delegate* WIN_make_app_delegate()
{
    static halden_app_delegate made{&made, delegate_new_dvd, delegate_new_joy, delegate_log};
    return &made;
}

void WIN_set_app_deleate(halden_app_delegate* delegate)
{
    if (!g_app.watch.is_open()) g_app.watch.open(g_app.watch_paths);
    g_app.delegate = delegate;
}

void WIN_set_watch_paths(const WIN_watch_paths& paths)
{
    g_app.watch_paths = paths;
    if (g_app.watch.is_open()) {
        g_app.watch.close();
        g_app.watch.open(g_app.watch_paths);
    }
}

WIN_log_func_t WIN_get_log_func()
{
    return g_app.delegate ? g_app.delegate->log_func : print_to_file;
}

void* WIN_get_log_self()
{
    return g_app.delegate ? g_app.delegate->user : static_cast<void*>(stderr);
}

// ---------------------------------------------------------------------------
// [SECTION] the X connection seam

void WIN_set_x_pump(const WIN_x_pump& pump)
{
    g_app.x_pump = pump;
}
