// ins_stop_signals: the signal handlers and the stop in order.
#include "ins_stop_signals.h"

#include "FILE_errors.h"
#include "FILE_ops.h"
#include "UTL_installer.h"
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
#include <utility>

namespace {

struct sigaction s_noting_handler {};   // the one that notes the signal for the frame

struct stop_state {
    std::string fresh_folder;   // a new installation this run made, not yet whole
    bool window_lost = false;   // the main window was destroyed under the program
};
stop_state s_stop;

// Notes the signal as before, and ends the main loop and every modal loop
// (a question may be up), so the stop comes at once wherever the program waits.
void on_stop_signal(int sig)
{
    if (s_noting_handler.sa_handler) s_noting_handler.sa_handler(sig);
    WIN_quit_app();
}

// Once the stages have drained: nothing writes into the folder any more.
void remove_fresh_folder()
{
    const std::string folder = std::exchange(s_stop.fresh_folder, std::string());
    if (folder.empty()) return;
    if (err_code_t e = recursive_delete_folder(folder)) {
        halden_log_write(halden_log_error, "INS", "Recursive delete on %s failed: %s", folder.c_str(),
                         error_str(e).c_str());
        return;   // still listed: the next start can finish or remove it
    }
    UTL_forget_halden(folder);
    halden_log_write(halden_log_warn, "INS", "Removed the unfinished new installation %s", folder.c_str());
}

[[noreturn]] void stop_in_order(int status)
{
    // the stages cancel and drain: no part file stays behind
    (void)install_files_kill();
    checksum_directory_kill();
    remove_fresh_folder();
    halden_log_flush();
    ins_temp_path_remove();
    std::fflush(nullptr);
    // threads may still run (transfers, the pool): no static destructors
    std::quick_exit(status);
}

// Nothing can be drawn any more, and no question asked: the next frame stops.
void on_window_lost()
{
    s_stop.window_lost = true;
    WIN_quit_app();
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
    hooks.window_lost = on_window_lost;
    WIN_set_app_hooks(hooks);
}

void ins_stop_if_signalled()
{
    if (const int sig = UTL_stop_signal_pending()) {
        halden_log_write(halden_log_warn, "INS", "Stopped by signal %d", sig);
        stop_in_order(128 + sig);
    }
    if (s_stop.window_lost) {
        halden_log_write(halden_log_error, "INS", "Stopped: the window was destroyed");
        stop_in_order(1);
    }
}

void ins_stop_note_fresh_folder(const std::string& folder)
{
    s_stop.fresh_folder = folder;
}

const std::string& ins_stop_fresh_folder()
{
    return s_stop.fresh_folder;
}
