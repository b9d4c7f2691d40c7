#include "FILE_ops.h"
#include "WIN_launch.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <iterator>
#include <pthread.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using halden_test::read_file;
using halden_test::temp_dir;
using halden_test::write_file;

namespace {

// A helper program that writes its argument count and each argument in
// brackets, one a line, to the file named by HALDEN_ARGS_OUT; the rename
// makes the file appear whole.
class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        script_ = dir_ / "show args";
        out_ = dir_ / "args.txt";
        write_file(script_, "#!/bin/sh\n"
                            "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$HALDEN_ARGS_OUT.tmp\"\n"
                            "mv \"$HALDEN_ARGS_OUT.tmp\" \"$HALDEN_ARGS_OUT\"\n");
        ASSERT_EQ(0, chmod(script_.c_str(), 0755));
        setenv("HALDEN_ARGS_OUT", out_.c_str(), 1);
        setenv("HALDEN_FINISHUP_OUT", (dir_ / "finishup.txt").c_str(), 1);
    }

    // The pid from "Launched PID: %d", waited for; its exit status.
    int wait_for_launched(const std::string& printed)
    {
        int pid = 0;
        EXPECT_EQ(1, std::sscanf(printed.c_str(), "Launched PID: %d", &pid)) << printed;
        int status = -1;
        EXPECT_EQ(pid, waitpid(pid, &status, 0));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // For a program started by a process that has ended meanwhile.
    std::string wait_for_output(const std::string& path)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (access(path.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return read_file(path);
    }

    temp_dir dir_;
    std::string script_;
    std::string out_;
};

void record_finishup(int save)
{
    write_file(std::getenv("HALDEN_FINISHUP_OUT"), std::to_string(save));
}

} // namespace

TEST_F(Launch, ArgumentsArriveExactlyAsGiven)
{
    const char* args[] = {"two words", "", "$HOME", "a;rm -rf x", "'quoted'", "*", "-path", nullptr};
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(WIN_launch_app(script_.c_str(), args));
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, wait_for_launched(printed));
    EXPECT_EQ("7\n[two words]\n[]\n[$HOME]\n[a;rm -rf x]\n['quoted']\n[*]\n[-path]\n", read_file(out_));
}

TEST_F(Launch, NullAndEmptyArgumentListsGiveNone)
{
    const char* empty[] = {nullptr};
    for (const char* const* args : {static_cast<const char* const*>(nullptr), static_cast<const char* const*>(empty)}) {
        SCOPED_TRACE(args ? "empty" : "null");
        unlink(out_.c_str());
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(WIN_launch_app(script_.c_str(), args));
        EXPECT_EQ(0, wait_for_launched(::testing::internal::GetCapturedStdout()));
        EXPECT_EQ("0\n", read_file(out_));
    }
}

namespace {
pid_t g_test_pid = 0;
char g_sentinel[512];

// Writes its mark only in a process other than the test's: a child that ran
// the exit handlers it inherited.
void sentinel_exit_handler()
{
    if (getpid() == g_test_pid || !g_sentinel[0]) return;
    if (FILE* f = std::fopen(g_sentinel, "w")) std::fclose(f);
}
} // namespace

TEST_F(Launch, ProgramThatCannotRunReportsErrnoAndSkipsTheExitHandlers)
{
    static const bool registered = [] {
        g_test_pid = getpid();
        return std::atexit(sentinel_exit_handler) == 0;
    }();
    ASSERT_TRUE(registered);
    const std::string sentinel = dir_ / "exit handler ran";
    std::snprintf(g_sentinel, sizeof g_sentinel, "%s", sentinel.c_str());

    std::string missing = dir_ / "missing";
    ::testing::internal::CaptureStdout();
    std::printf("before the launch\n");   // still in the buffer at the fork
    EXPECT_TRUE(WIN_launch_app(missing.c_str(), nullptr)); // the fork worked
    fflush(stdout);
    int status = -1;
    pid_t child = waitpid(-1, &status, 0); // the only child: its words must be in before the capture ends
    std::string printed = ::testing::internal::GetCapturedStdout();
    g_sentinel[0] = 0;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(2, WEXITSTATUS(status)); // ENOENT as exit status
    EXPECT_NE(std::string::npos, printed.find("Launched PID: " + std::to_string(child) + "\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("Execv error: 2\n")) << printed;
    EXPECT_EQ(0u, printed.find("before the launch\n")) << printed;
    EXPECT_EQ(printed.rfind("before the launch"), printed.find("before the launch")) << "printed twice: " << printed;
    EXPECT_NE(0, access(sentinel.c_str(), F_OK)) << "the failed child ran the test's exit handler";
}

TEST(OpenUrl, AddressReachesTheOpenerAsOneArgument)
{
    halden_test::path_stub opener("xdg-open");
    const std::string url = "http://127.0.0.1/a b?q='x'&r=\"y\";touch /tmp/never";
    LIN_open_url(url);   // waits for the opener
    EXPECT_EQ(std::vector<std::string>{"[" + url + "]"}, opener.calls());
}

TEST(OpenUrl, NoOpenerIsReportedWithItsError)
{
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    temp_dir empty;
    setenv("PATH", empty.path().c_str(), 1);
    ::testing::internal::CaptureStdout();
    LIN_open_url("http://127.0.0.1/x");
    std::string printed = ::testing::internal::GetCapturedStdout();
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ("Open URL http://127.0.0.1/x failed: 2\n", printed);
}

TEST(ComputerName, IsTheHostName)
{
    char want[256] = {};
    ASSERT_EQ(0, gethostname(want, sizeof want - 1));
    char* name = WIN_get_computer_name();
    ASSERT_NE(nullptr, name);
    EXPECT_EQ(std::string(want).substr(0, 63), name);
    free(name);
}

TEST_F(Launch, LaunchAppPassesPathArgumentAndEndsThisProgram)
{
    FILE_set_finishup(record_finishup);
    EXPECT_EXIT(launch_app(script_, "My Install/", 1, 0), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ("2\n[-path]\n[My Install/]\n", wait_for_output(out_));
    EXPECT_EQ("1", read_file(dir_ / "finishup.txt"));

    std::string out2 = dir_ / "args2.txt";
    setenv("HALDEN_ARGS_OUT", out2.c_str(), 1);
    unlink((dir_ / "finishup.txt").c_str());
    EXPECT_EXIT(launch_app(script_ + "/", "", 0, 0), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ("0\n", wait_for_output(out2));
    EXPECT_EQ("0", read_file(dir_ / "finishup.txt"));
    FILE_set_finishup(nullptr);
}

// Asked to wait for the exec, the launch tells a file that does not run
// from a program that does, and launch_app stays in this program for it.
TEST_F(Launch, WaitingForTheExecReportsAFileThatDoesNotRun)
{
    const std::string garbage = dir_ / "not a program";
    write_file(garbage, std::string("\x01\x02 no format a kernel knows\n"));
    ASSERT_EQ(0, chmod(garbage.c_str(), 0755));
    const std::string no_interpreter = dir_ / "no interpreter";
    write_file(no_interpreter, "#!" + (dir_ / "missing shell") + "\n");
    ASSERT_EQ(0, chmod(no_interpreter.c_str(), 0755));
    struct launch_case {
        std::string path;
        bool started;
        int error;
    };
    const launch_case cases[] = {
        {script_, true, 0},
        {garbage, false, ENOEXEC},
        {no_interpreter, false, ENOENT},
        {dir_ / "missing", false, ENOENT},
    };
    for (const launch_case& c : cases) {
        SCOPED_TRACE(c.path);
        unlink(out_.c_str());
        int error = -1;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(c.started, WIN_launch_app(c.path.c_str(), nullptr, &error));
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.error, error);
        if (c.started) {
            EXPECT_EQ(0, wait_for_launched(printed));
        } else {
            // the program never ran: no pid is reported as launched
            EXPECT_EQ(std::string::npos, printed.find("Launched PID")) << printed;
            EXPECT_NE(std::string::npos,
                      printed.find("Launch failed: " + std::to_string(c.error) + " (" + strerror(c.error) + ")\n"))
                << printed;
        }
    }

    FILE_set_finishup(record_finishup);
    errno = 0;
    EXPECT_EQ(-1, launch_app(garbage, "", 1, 0));
    EXPECT_EQ(ENOEXEC, errno);
    EXPECT_NE(0, access((dir_ / "finishup.txt").c_str(), F_OK)) << "no shut-down for a launch that failed";
    FILE_set_finishup(nullptr);
}

TEST_F(Launch, LowLevelFormEndsWithoutShutDownUnlessAsked)
{
    FILE_set_finishup(record_finishup);
    char* argv[] = {const_cast<char*>(script_.c_str()), const_cast<char*>("x"), nullptr};
    EXPECT_EXIT(launch_app_lowlevel(script_.c_str(), argv, 0), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ("1\n[x]\n", wait_for_output(out_));
    EXPECT_NE(0, access((dir_ / "finishup.txt").c_str(), F_OK));

    std::string out2 = dir_ / "args2.txt";
    setenv("HALDEN_ARGS_OUT", out2.c_str(), 1);
    EXPECT_EXIT(launch_app_lowlevel(script_.c_str(), argv, 1), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ("1\n[x]\n", wait_for_output(out2));
    EXPECT_EQ("1", read_file(dir_ / "finishup.txt"));
    FILE_set_finishup(nullptr);
}

namespace {

// This program's signal state at its worst: signals blocked in the thread
// that starts the program and dispositions set to ignore, as a worker thread
// and the socket layer leave them.
class dirty_signal_state {
public:
    explicit dirty_signal_state(bool block_all)
    {
        sigset_t block;
        if (block_all) {
            sigfillset(&block);
        } else {
            sigemptyset(&block);
            for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) sigaddset(&block, sig);
        }
        pthread_sigmask(SIG_BLOCK, &block, &saved_mask_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (size_t i = 0; i < std::size(k_ignored); ++i) sigaction(k_ignored[i], &ignore, &saved_[i]);
        // as an ignored 32 comes down from a parent: the C library's sigaction
        // refuses its own signals, the kernel's call does not
        kernel_action ign{};
        ign.handler = SIG_IGN;
        syscall(SYS_rt_sigaction, k_library_signal, &ign, &saved_library_, sizeof ign.mask);
    }
    ~dirty_signal_state()
    {
        for (size_t i = 0; i < std::size(k_ignored); ++i) sigaction(k_ignored[i], &saved_[i], nullptr);
        syscall(SYS_rt_sigaction, k_library_signal, &saved_library_, nullptr, sizeof saved_library_.mask);
        pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
    }
    dirty_signal_state(const dirty_signal_state&) = delete;
    dirty_signal_state& operator=(const dirty_signal_state&) = delete;

private:
    struct kernel_action {
        void (*handler)(int);
        unsigned long flags;
        void* restorer;
        unsigned long mask;
    };
    static constexpr int k_ignored[] = {SIGPIPE, SIGHUP, SIGUSR2, SIGQUIT};
    static constexpr int k_library_signal = 32;
    kernel_action saved_library_{};
    sigset_t saved_mask_;
    struct sigaction saved_[std::size(k_ignored)];
};

} // namespace

// Every way this program starts another one hands it a clean signal state,
// also when the start is made from a worker thread that blocks everything.
TEST_F(Launch, StartedProgramsGetAnEmptyMaskAndDefaultDispositions)
{
    // The started shell reads its own state with builtins: a command it
    // forked would see the shell in the middle of its fork, where the shell
    // blocks signals itself.
    const std::string status_lines = "while read -r line; do case $line in Sig[BI][lg][kn]:*) echo \"$line\";; esac; "
                                     "done < /proc/self/status > \"$HALDEN_ARGS_OUT.tmp\"; "
                                     "mv \"$HALDEN_ARGS_OUT.tmp\" \"$HALDEN_ARGS_OUT\"";
    write_file(script_, "#!/bin/sh\n" + status_lines + "\n");
    halden_test::path_stub opener("xdg-open", status_lines);

    struct starter {
        const char* name;
        std::function<void()> start; // returns once the program wrote its state
    };
    const std::string script = script_;
    const std::string out = out_;
    auto wait_out = [this, out] { EXPECT_NE("", wait_for_output(out)); };
    const starter starters[] = {
        {"WIN_launch_app",
         [&] {
             int error = -1;
             EXPECT_TRUE(WIN_launch_app(script.c_str(), nullptr, &error));
             wait_out();
         }},
        {"launch_app_lowlevel",
         [&] {
             std::fflush(nullptr);
             const pid_t ends = fork(); // the low-level form ends the process that calls it
             if (ends == 0) {
                 char* argv[] = {const_cast<char*>(script.c_str()), nullptr};
                 launch_app_lowlevel(script.c_str(), argv, 0);
             }
             int status = 0;
             EXPECT_EQ(ends, waitpid(ends, &status, 0));
             wait_out();
         }},
        {"LIN_open_url", [] { LIN_open_url("http://127.0.0.1/"); }},
        {"WIN_run_shell", [&] { EXPECT_EQ(0, WIN_run_shell(("'" + script + "'").c_str())); }},
    };
    for (const starter& s : starters) {
        for (bool worker : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (worker ? " from a worker thread" : " from the main thread"));
            unlink(out_.c_str());
            ::testing::internal::CaptureStdout();
            {
                auto run = [&] {
                    dirty_signal_state dirty(worker);
                    s.start();
                };
                if (worker) {
                    std::thread(run).join();
                } else {
                    run();
                }
            }
            ::testing::internal::GetCapturedStdout();
            EXPECT_EQ("SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n", read_file(out_));
        }
    }
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    } // the programs WIN_launch_app started and did not wait for
}
