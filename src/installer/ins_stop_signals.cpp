// ins_stop_signals: the signal handlers and the stop in order.
#include "ins_stop_signals.h"

#include "UTL_log.h"
#include "UTL_stop_signal.h"
#include "WIN_app_hooks.h"
#include "WIN_services.h"
#include "ins_checksum.h"
#include "ins_engine_run.h"
#include "ins_globals.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

struct sigaction s_noting_handler {};   // the one that notes the signal for the frame

// Notes the signal as before, and ends the main loop and every modal loop
// (a question may be up), so the stop comes at once wherever the program waits.
void on_stop_signal(int sig)
{
    if (s_noting_handler.sa_handler) s_noting_handler.sa_handler(sig);
    WIN_quit_app();
}

[[noreturn]] void stop_in_order(int status)
{
    // the stages cancel and drain: no part file stays behind
    (void)install_files_kill();
    checksum_directory_kill();
    halden_log_flush();
    ins_temp_path_remove();
    std::fflush(nullptr);
    // threads may still run (transfers, the pool): no static destructors
    std::quick_exit(status);
}

void on_display_lost()
{
    halden_log_write(halden_log_error, "INS", "Stopped: the X display is gone");
    stop_in_order(1);
}

} // namespace

void ins_catch_stop_signals()
{
    UTL_stop_signals_catch();
    sigaction(SIGTERM, nullptr, &s_noting_handler);
    struct sigaction chained = s_noting_handler;
    chained.sa_handler = on_stop_signal;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &chained, nullptr);
    WIN_app_hooks hooks = WIN_get_app_hooks();
    hooks.display_lost = on_display_lost;
    WIN_set_app_hooks(hooks);
}

void ins_stop_if_signalled()
{
    const int sig = UTL_stop_signal_pending();
    if (!sig) return;
    halden_log_write(halden_log_warn, "INS", "Stopped by signal %d", sig);
    stop_in_order(128 + sig);
}
