// The installation run driven frame by frame in this process against the
// loopback mirror: what install_files answers when there is nothing to do,
// when every reader sits out a penalty, and how a run in flight is killed.
#include "UTL_http.h"
#include "UTL_installer.h"
#include "UTL_log.h"
#include "UTL_thread.h"
#include "ins_analytics.h" // with the run's header: one statistics record for both
#include "ins_engine.h"
#include "ins_engine_run.h"
#include "WIN_app.h"
#include "engine_globals_guard.h"
#include "ins_globals.h"
#include "ins_hd_writer.h"
#include "mirror_fixture.h"
#include "sample_run_util.h"
#include "test_support.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using halden_test::make_sample_release;
using halden_test::mirror_server;
using halden_test::run_command;
using halden_test::shell_quote;
using halden_test::temp_dir;

class RunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        halden_log_stop();
        halden_log_start();
        prepare_sample_run(dir, "5", "40", ins_data_src_mirrors);
    }
    void TearDown() override
    {
        install_files_kill();
        ins_set_url_timing(ins_url_timing());
        ins_set_readers_per_mirror(8);
    }
    void serve_from(const mirror_server& server)
    {
        server_list.mirrors = {{server.host(), "/", "Loopback"}};
    }
    // frames until the answer is not 0 (or the time is up: -1)
    int run_frames(int& next, int& progress, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            xtim.xtim_update();
            const int r = install_files(next, -1, progress);
            if (r != ins_run_running) return r;
            std::this_thread::yield();
        }
        return -1;
    }
    static int log_count(const std::string& needle) { return halden_test::log_lines_with(needle); }

    temp_dir dir;
    halden_test::engine_globals_guard globals; // restored before dir goes
};

TEST_F(RunTest, NothingToInstallIsDoneAtOnce)
{
    for (auto& h : sim_info.histories) h.newest().install = 0;
    server_list.mirrors = {{"127.0.0.1:9", "/", "nowhere"}};
    int next = 0, progress = 0;
    EXPECT_EQ(ins_run_done, install_files(next, -1, progress));
    EXPECT_FALSE(install_files_running());
    EXPECT_EQ(int(sim_info.histories.size()), next);
    EXPECT_EQ(int(sim_info.histories.size()), progress);
}

TEST_F(RunTest, ARunInstallsEveryFileAndReportsItsStatistics)
{
    mirror_server server(dir / "served");
    serve_from(server);
    int next = 0, progress = 0;
    ASSERT_EQ(ins_run_done, run_frames(next, progress));
    EXPECT_FALSE(install_files_running());
    EXPECT_EQ(int(sim_info.histories.size()), progress);
    dl_stats stats;
    install_get_download_stats(stats);
    EXPECT_EQ(int(sim_info.histories.size()), stats.file_count);
    EXPECT_LT(stats.chunk_count, stats.file_count); // the packed folder is one download
    EXPECT_EQ(0, stats.retry_count);
    EXPECT_GT(stats.total_kb, 0);
    EXPECT_EQ(0, ins_part_file::live()) << "every placed part file is closed by the run's end";
    EXPECT_EQ("", run_command("diff -r --no-dereference -x Output " + shell_quote(dir / "source") +
                              " " + shell_quote(dest_dir_path) + " || true"));
}

TEST_F(RunTest, NetworkFailureWhileEveryReaderSitsOutAPenalty)
{
    mirror_server server(dir / "served");
    serve_from(server);
    ASSERT_TRUE(server.set_rule("/10.50r1/README.txt.zip", R"({"stall": 2, "times": 1})"));
    ins_url_timing timing;
    timing.first_time_out = 1.0f;
    timing.stall_limit_us = 300000;
    ins_set_url_timing(timing);
    ins_set_readers_per_mirror(1); // the one reader of the mirror fails

    int next = 0, progress = 0;
    xtim.xtim_update();
    ASSERT_EQ(ins_run_running, install_files(next, -1, progress));
    // the reader hands its failure on, then sits out its penalty: collect then
    std::vector<std::pair<std::string, float>> rates;
    float done = 0, total = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        rates.clear();
        install_get_download_rates(rates, done, total);
        ASSERT_EQ(1u, rates.size());
    } while (rates[0].second != -1.0f && std::chrono::steady_clock::now() < end);
    EXPECT_EQ("Loopback", rates[0].first);
    EXPECT_GT(total, 0);

    int r = ins_run_running;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (r == ins_run_running && std::chrono::steady_clock::now() < limit)
        r = install_files(next, -1, progress);
    ASSERT_EQ(ins_run_no_reader, r);
    std::string msg;
    EXPECT_TRUE(UTL_http_is_error_bad_net(install_files_get_error(msg, true))) << msg;
    // later frames go on once the penalty is over
    ASSERT_EQ(ins_run_done, run_frames(next, progress));
    EXPECT_EQ(2, server.request_count("/10.50r1/README.txt.zip"));
    EXPECT_EQ("", run_command("diff -r --no-dereference -x Output " + shell_quote(dir / "source") +
                              " " + shell_quote(dest_dir_path) + " || true"));
}

TEST_F(RunTest, KillWithWorkInFlightEndsWithoutLoggingCancellations)
{
    mirror_server server(dir / "served");
    serve_from(server);
    ASSERT_TRUE(server.set_rule("/10.50r1/*", R"({"rate": 2000})"));
    int next = 0, progress = 0;
    xtim.xtim_update();
    ASSERT_EQ(ins_run_running, install_files(next, -1, progress));
    ASSERT_TRUE(install_files_running());

    EXPECT_EQ(1, install_files_kill());
    EXPECT_FALSE(install_files_running());
    EXPECT_EQ(0, log_count("Error processing"));
    EXPECT_EQ(0, ins_part_file::live());
    EXPECT_EQ(1, install_files_kill()); // nothing left to do
}

// A system short of threads, as at a thread or memory limit: refuses every
// second start, or every one.
std::atomic<int> s_thread_starts{0};
int refuse_every_second(pthread_t* thread, const pthread_attr_t* attr, void* (*fn)(void*), void* arg)
{
    if (s_thread_starts.fetch_add(1) % 2 == 1) return EAGAIN;
    return pthread_create(thread, attr, fn, arg);
}
int refuse_all(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

struct thread_starts_refused {
    explicit thread_starts_refused(UTL_thread_start_fn fn)
    {
        s_thread_starts = 0;
        UTL_thread_set_start_fn(fn);
    }
    ~thread_starts_refused() { UTL_thread_set_start_fn(nullptr); }
};

// Readers, and decompressor threads, that cannot start leave the work to
// those that did: the run completes.
TEST_F(RunTest, ThreadsTheSystemRefusesLeaveTheirWorkToTheOthers)
{
    if (UTL_count_processors() < 2) GTEST_SKIP() << "one decompressor thread: the writer's would be refused";
    mirror_server server(dir / "served");
    serve_from(server);
    int next = 0, progress = 0;
    xtim.xtim_update();
    {
        thread_starts_refused refused(refuse_every_second);
        ASSERT_EQ(ins_run_running, install_files(next, -1, progress));
        EXPECT_LT(2, s_thread_starts.load()) << "the refusals were never asked";
    }
    ASSERT_EQ(ins_run_done, run_frames(next, progress));
    EXPECT_LE(1, log_count("Net Read: 0 of 1 workers started: "));
    EXPECT_EQ("", run_command("diff -r --no-dereference -x Output " + shell_quote(dir / "source") +
                              " " + shell_quote(dest_dir_path) + " || true"));
}

// With no thread at all the run halts with the system's answer instead of
// waiting for ever.
TEST_F(RunTest, NoThreadAtAllHaltsTheRun)
{
    mirror_server server(dir / "served");
    serve_from(server);
    int next = 0, progress = 0;
    xtim.xtim_update();
    thread_starts_refused refused(refuse_all);
    EXPECT_EQ(ins_run_halted, install_files(next, -1, progress));
    EXPECT_FALSE(install_files_running());
    std::string msg;
    EXPECT_EQ(make_err(err_domain_errno, EAGAIN), install_files_get_error(msg, true));
    EXPECT_EQ(0, server.request_count("/10.50r1/README.txt.zip"));
}

} // namespace

namespace {

TEST(RunDisc, AskForTheNextDiscOnceThisOneIsDone)
{
    temp_dir dir;
    halden_test::engine_globals_guard globals;
    halden_test::make_sample_release({"--generate", dir / "source", "--seed", "9", "--files", "30",
                                      "--out", dir / "served", "--disc", dir / "disc"});
    dest_dir_path = dir / "inst/";
    temp_path = dir / "tmp/"; // the disc's manifest is unpacked there
    std::filesystem::create_directories(temp_path);
    sim_info.clear();
    sim_info.disc_root = dir / "disc/";
    key_file = "dvd_version.txt";
    ASSERT_EQ(0, UTL_read_dvd_directory(sim_info, temp_path));
    set_install_filter(1, 1, 1);
    for (auto& h : sim_info.histories) h.newest().install = 1;
    // the last file lies on the second disc (the same folder serves both)
    const int last = int(sim_info.histories.size()) - 1;
    file_version_struct& on_second = sim_info.histories[size_t(last)].newest();
    ASSERT_NE(ins_pack_folder, on_second.packaging);
    on_second.disc = 1;
    ASSERT_EQ(err_ok, make_dirs());

    int next = 0, progress = 0, r = ins_run_running;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (r == ins_run_running && std::chrono::steady_clock::now() < end)
        r = install_files(next, 0, progress);
    EXPECT_EQ(ins_run_next_disc, r);
    EXPECT_EQ(last, next);
    EXPECT_TRUE(install_files_running());
    r = ins_run_running;
    while (r == ins_run_running && std::chrono::steady_clock::now() < end)
        r = install_files(next, 1, progress);
    EXPECT_EQ(ins_run_done, r);
    EXPECT_EQ(last + 1, progress);
    EXPECT_EQ("", run_command("diff -r --no-dereference -x Output " + shell_quote(dir / "source") +
                              " " + shell_quote(dest_dir_path) + " || true"));
}

TEST(TooOld, NewFormatAlertsOpensTheDownloadPageAndQuits)
{
    WIN_reset_quit();
    testing::internal::CaptureStdout();
    new_format(1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("This demo installer is too old; "));
    EXPECT_NE(std::string::npos, out.find("/_lookup_10_/new_demo_installer_330.html"));
    EXPECT_TRUE(WIN_is_app_done());
    WIN_reset_quit();
}

} // namespace

namespace {

TEST_F(RunTest, AProgramEndingMidRunDoesNotHang)
{
    mirror_server server(dir / "served");
    serve_from(server);
    const pid_t child = fork();
    ASSERT_LE(0, child);
    if (child == 0) {
        // as start-up does: libcurl and its TLS library are set up before any
        // worker uses them, so their own exit handlers run after the drain
        UTL_net_startup();
        int next = 0, progress = 0;
        install_files(next, -1, progress);
        // nobody collects: let the writer fill the result queue (32) and block
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int written = 0; written < 34 && std::chrono::steady_clock::now() < until;) {
            written = 0;
            for (const auto& e : std::filesystem::recursive_directory_iterator(dest_dir_path))
                written += e.is_regular_file() ? 1 : 0;
        }
        std::exit(install_files_running() ? 0 : 3); // the static state tears itself down
    }
    int status = 0;
    pid_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // polling a child, not a thread
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the program did not end";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

} // namespace
