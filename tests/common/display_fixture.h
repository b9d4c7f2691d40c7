// Helpers for tests that open real windows on the X display (Xvfb under
// make test): standard output caught around a call, a function run in a
// child process whose exit status and output are returned, and the console
// set-up and take-down with the settings put back.
#pragma once

// before the X headers, whose macros (None, Bool ...) clash with its names
#include <gtest/gtest.h>

#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "UTL_monitor.h"
#include "ZAZOVO_screen_res.h"
#include "window_mgr.h"
#include "wins.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace halden_test {

// Everything the process writes to standard output while it lives.
class stdout_capture {
public:
    stdout_capture()
    {
        std::fflush(stdout);
        char name[] = "/tmp/halden_stdout_XXXXXX";
        fd_ = mkstemp(name);
        path_ = name;
        saved_ = dup(1);
        dup2(fd_, 1);
    }
    ~stdout_capture() { restore(); }
    std::string text()
    {
        restore();
        std::string out;
        char buf[4096];
        lseek(fd_, 0, SEEK_SET);
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
        return out;
    }

private:
    void restore()
    {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        saved_ = -1;
        unlink(path_.c_str());
    }
    int fd_ = -1, saved_ = -1;
    std::string path_;
};

struct child_result {
    int status = -1;   // exit status; -1 when killed by a signal
    std::string out;   // standard output and standard error
};

// Runs fn in a child with a display connection of its own; the child exits 0
// when fn returns.
inline child_result run_in_child(const std::function<void()>& fn)
{
    std::fflush(stdout);
    std::fflush(stderr);
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        // the parent's connection and windows must not be talked over
        wmgr_forget_after_fork();
        fn();
        std::fflush(stdout);
        _exit(0);
    }
    close(fds[1]);
    child_result r;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The same with the child's log restarted and written to log_path, for
// checking what a fatal alert leaves in the log.
inline child_result run_in_child_with_log(const std::string& log_path, const std::function<void()>& fn)
{
    return run_in_child([&] {
        halden_log_stop();
        halden_log_start();
        halden_log_open(log_path);
        fn();
    });
}

inline void set_cmdline(std::vector<const char*> args)
{
    args.insert(args.begin(), "halden-installer");
    cmdline = UTL_cmdline();
    cmdline.init_unix(int(args.size()), args.data());
}

// Puts the window settings, the monitor environment and the command line back.
class window_settings_guard {
public:
    window_settings_guard() = default;
    ~window_settings_guard()
    {
        // a test's stand-in queries may already be gone, and no test changes the real mode
        UTL_set_monitor_queries(nullptr);
        wins_is_full_screen = 0;
        wmgr_reset();
        wins_x_res_wind = 800;
        wins_y_res_wind = 600;
        wins_x_res_full = wins_y_res_full = wins_hz_full = wins_is_full_screen = 0;
        cons_int_for_prefs_only = reno_alias_req = reno_use_vsync = 0;
        UTL_set_synthetic_monitor_environment(0, nullptr);
        WIN_x11_reset();
        set_cmdline({});
    }
};

inline std::string window_id(WIN_ogl_window* w)
{
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(w->window));
    return id;
}

} // namespace halden_test
