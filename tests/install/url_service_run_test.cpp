// End to end through the download-URL service: a sample release served by the
// loopback mirror, whose service signs every file's address, installed frame
// by frame; then the service unreachable once, failing, and unreachable for
// good while the run is cancelled.
#include "UTL_http.h"
#include "UTL_installer.h"
#include "UTL_log.h"
#include "UTL_runloop.h"
#include "engine_globals_guard.h"
#include "ins_engine.h"
#include "ins_engine_run.h"
#include "ins_globals.h"
#include "ins_url_service.h"
#include "mirror_fixture.h"
#include "sample_run_util.h"
#include "test_support.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using halden_test::mirror_server;
using halden_test::run_command;
using halden_test::shell_quote;
using halden_test::temp_dir;
using steady = std::chrono::steady_clock;

class ServiceRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        UTL_net_startup();
        // the stages report service failures to the main thread's run loop,
        // which start-up makes; the run's end drains it (engine_globals_guard)
        UTL_runloop_init();
        halden_log_stop();
        halden_log_start();
        prepare_sample_run(dir, "11", "60", ins_data_src_url_service);
        if (HasFatalFailure()) return;
        server = std::make_unique<mirror_server>(dir / "served");
        ASSERT_TRUE(server->running());
        UTL_set_url_service_address(server->base_url() + "url-service");
    }
    void TearDown() override
    {
        install_files_kill();
        ins_set_url_signer_hooks(ins_url_signer_hooks());
        UTL_set_url_service_address("");
    }
    // frames until the answer is neither running nor 4 (or the time is up: -1)
    int run_frames(int& next, int& progress, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto end = steady::now() + limit;
        while (steady::now() < end) {
            xtim.xtim_update();
            const int r = install_files(next, -1, progress);
            if (r != ins_run_running && r != ins_run_no_reader) return r;
            std::this_thread::yield();
        }
        return -1;
    }
    std::string tree_difference()
    {
        return run_command("diff -r --no-dereference -x Output " + shell_quote(dir / "source") +
                           " " + shell_quote(dest_dir_path) + " || true");
    }

    temp_dir dir;
    halden_test::engine_globals_guard globals; // restored before dir goes
    std::unique_ptr<mirror_server> server;
};

TEST_F(ServiceRun, EveryFileComesThroughItsSignedAddressAndTheTreeIsReproduced)
{
    int next = 0, progress = 0;
    xtim.xtim_update();
    ASSERT_EQ(ins_run_running, install_files(next, -1, progress));
    std::vector<std::pair<std::string, float>> rates;
    float done = 0, total = 0;
    install_get_download_rates(rates, done, total);
    ASSERT_EQ(1u, rates.size());
    EXPECT_EQ("Download service", rates[0].first);

    ASSERT_EQ(ins_run_done, run_frames(next, progress));
    EXPECT_EQ("", tree_difference());
    dl_stats stats;
    install_get_download_stats(stats);
    EXPECT_EQ(int(sim_info.histories.size()), stats.file_count);
    EXPECT_EQ(0, stats.retry_count);
    // fewer than 200 downloads: one exchange, unless a frame came late
    const int asked = server->request_count("/url-service");
    EXPECT_GE(asked, 1);
    EXPECT_LE(asked, stats.chunk_count);
}

// The service's addresses are fetched over as many kept connections as a
// mirror's: one answer that stalls holds up none of the other files.
TEST_F(ServiceRun, OneStalledDownloadHoldsUpNoOtherFile)
{
    std::string stalled;
    for (const auto& e : std::filesystem::directory_iterator(dir / "served/10.50r1/Resources"))
        if (e.is_regular_file() && e.path().filename().string().rfind("packed", 0) != 0) {
            stalled = "/10.50r1/Resources/" + e.path().filename().string();
            break;
        }
    ASSERT_FALSE(stalled.empty());
    ASSERT_TRUE(server->set_rule(stalled, R"({"stall": 50, "times": 1})"));
    int next = 0, progress = 0;
    const int others = int(sim_info.histories.size()) - 1;
    dl_stats stats;
    const auto end = steady::now() + std::chrono::seconds(40); // within the stall
    do {
        xtim.xtim_update();
        const int r = install_files(next, -1, progress);
        ASSERT_TRUE(r == ins_run_running || r == ins_run_no_reader) << r;
        install_get_download_stats(stats);
        std::this_thread::yield();
    } while (stats.file_count < others && steady::now() < end);
    EXPECT_EQ(others, stats.file_count) << "the other files waited behind the stalled one";
    EXPECT_EQ(1, server->request_count(stalled));
}

TEST_F(ServiceRun, TheDriverFetchesTheManifestAndTheFilesThroughTheService)
{
    const std::string target = dir / "driven/";
    const std::string out = run_command(
        shell_quote(std::string(HALDEN_BINARY_DIR) + "/install_driver") + " --to=" +
        shell_quote(target) + " --lookup=" + server->host() + " --frame_ms=1" +
        " --pref:url_service_address=" + shell_quote(server->base_url() + "url-service") + " 2>&1");
    EXPECT_NE(std::string::npos, out.find("result: done")) << out;
    EXPECT_EQ("", run_command("diff -r --no-dereference -x Output " + shell_quote(dir / "source") +
                              " " + shell_quote(target) + " || true"));
    // the manifest's address, then the files'
    EXPECT_GE(server->request_count("/url-service"), 2);
}

TEST_F(ServiceRun, AnUnreachableServiceIsAskedAgainAfterItsWait)
{
    ins_url_signer_hooks hooks;
    hooks.penalty_seconds = 0.2f;   // the installer's 30 seconds, shortened
    ins_set_url_signer_hooks(hooks);
    ASSERT_TRUE(server->set_rule("/url-service", R"({"drop": 1, "times": 1})"));
    int next = 0, progress = 0;
    ASSERT_EQ(ins_run_done, run_frames(next, progress));
    EXPECT_EQ("", tree_difference());
    EXPECT_GE(server->request_count("/url-service"), 2);
    dl_stats stats;
    install_get_download_stats(stats);
    EXPECT_GE(stats.retry_count, 1);
}

TEST_F(ServiceRun, AFailingServiceHaltsTheRunWithItsCode)
{
    ASSERT_TRUE(server->set_rule("/url-service", R"({"status": 500})"));
    int next = 0, progress = 0;
    ASSERT_EQ(ins_run_halted, run_frames(next, progress));
    std::string msg;
    EXPECT_EQ(0x80000002u, uint32_t(install_files_get_error(msg, true)));
    EXPECT_EQ("Error 8:2", msg);
    EXPECT_EQ(1, install_files_kill());
}

TEST_F(ServiceRun, CancellingEndsTheThirtySecondWaitAtOnce)
{
    ASSERT_TRUE(server->set_rule("/url-service", R"({"drop": 1})"));
    int next = 0, progress = 0;
    xtim.xtim_update();
    ASSERT_EQ(ins_run_running, install_files(next, -1, progress));
    // wait until the stage sits out its wait: the service row shows no rate
    std::vector<std::pair<std::string, float>> rates;
    float done = 0, total = 0;
    const auto end = steady::now() + std::chrono::seconds(30);
    do {
        install_files(next, -1, progress);
        rates.clear();
        install_get_download_rates(rates, done, total);
        ASSERT_EQ(1u, rates.size());
    } while (rates[0].second != -1.0f && steady::now() < end);
    ASSERT_EQ(-1.0f, rates[0].second);

    const auto start = steady::now();
    EXPECT_EQ(1, install_files_kill());
    EXPECT_LT(steady::now() - start, std::chrono::seconds(10)) << "the kill waited out the 30 s";
    EXPECT_FALSE(install_files_running());
    EXPECT_EQ(1, server->request_count("/url-service"));
}

} // namespace
