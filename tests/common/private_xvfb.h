// Programs the tests start and own: a program run without a shell whose
// standard input is a pipe the object holds (closing it is the polite stop),
// and an X server of the test's own, for what must not share the display of
// the other tests (keyboard focus, the screensaver timeout).
#pragma once

#include "test_support.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace halden_test {

// A program started without a shell, its standard input a pipe the object
// holds; ended by closing the pipe (or SIGTERM) and waited for.
class spawned {
public:
    spawned(std::vector<std::string> args, const std::string& output, int extra_fd = -1)
    {
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0) return;
        in_ = in[1];
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        if (extra_fd >= 0) posix_spawn_file_actions_adddup2(&fa, extra_fd, extra_fd);   // keeps it open
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
    }
    ~spawned() { stop(false); }
    void stop(bool terminate)
    {
        if (in_ >= 0) close(in_);
        in_ = -1;
        if (pid_ <= 0) return;
        if (terminate) kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int in_ = -1;
};

// An X server of the test's own whose screensaver fires after `minutes`
// (0: never), with no window manager.
class private_xvfb {
public:
    explicit private_xvfb(int minutes = 0)
    {
        int fds[2];
        if (pipe(fds) != 0) return;
        server_ = std::make_unique<spawned>(
            // -noreset: a server whose last client left resets and refuses the
            // next one for a moment, and each case here connects anew
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-s", std::to_string(minutes),
                                     "-noreset", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
            dir_ / "xvfb.txt", fds[1]);
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n > 0) name_ = ":" + std::to_string(std::atoi(buf));
    }
    ~private_xvfb()
    {
        if (server_) server_->stop(true);
    }
    const std::string& name() const { return name_; }   // empty when it did not start

private:
    temp_dir dir_;
    std::unique_ptr<spawned> server_;
    std::string name_;
};

} // namespace halden_test
