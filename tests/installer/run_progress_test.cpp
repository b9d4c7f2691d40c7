// The run-install step's page with the real engine against the loopback
// mirror sending one large file slowly, the way a user on a slow line sees
// it: while that file downloads the shown rate is what the mirror sends,
// the bar and the text move, and the line under the bar names the file.
#include "UTL_http.h"
#include "UTL_installer.h"
#include "ins_engine.h"
#include "ins_engine_run.h"
#include "ins_globals.h"
#include "ins_step_run.h"
#include "wizard.h"

#include "engine_globals_guard.h"
#include "mirror_fixture.h"
#include "test_support.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using halden_test::make_sample_release;
using halden_test::mirror_server;
using halden_test::run_command;
using halden_test::shell_quote;
using steady = std::chrono::steady_clock;

class plain_step : public wizard_func {
public:
    using wizard_func::wizard_func;
    wizard_target go(wizard_screen&) override { return this; }
};

// One frame of the page, as it was shown.
struct shown {
    double seconds;      // since the first frame
    float progress;
    std::string progress_text;
    std::string text;
    float rate;          // kilobytes/second of the summary line; -1 when it has none
};

float summary_rate(const std::string& text)
{
    static const std::regex rate(R"(downloading at ([0-9]+) kilobytes?/second)");
    std::smatch m;
    return std::regex_search(text, m, rate) ? std::stof(m[1].str()) : -1.0f;
}

TEST(RunProgress, ALargeFileFromASlowMirrorMovesTheRateTheBarAndTheText)
{
    halden_test::temp_dir dir;
    halden_test::engine_globals_guard globals;
    halden_test::restore_on_exit<int> disc{current_disk};
    current_disk = -1; // the net: no disc in the drive
    UTL_net_startup();
    // a few small files, and one large one that sorts first, so the files
    // after it are done long before it is
    make_sample_release({"--generate", dir / "source", "--seed", "21", "--files", "12", "--size-range",
                         "1000:4000"});
    const std::string big = "A big model.dat";
    {
        std::mt19937 rng(3);
        std::string bytes(900000, '\0');
        for (char& c : bytes) c = char(rng());
        std::ofstream(dir / ("source/" + big), std::ios::binary) << bytes;
    }
    make_sample_release({"--source", dir / "source", "--packed", "Resources/packed shaders", "--out",
                         dir / "served"});
    run_command("cd " + shell_quote(dir.path()) + " && unzip -q -o served/10.50r1/directory.txt.zip");
    ASSERT_EQ(0, UTL_read_directory(dir / "directory.txt", sim_info, ins_data_src_mirrors));
    sim_info.release_name = "10.50r1";
    dest_dir_path = dir / "inst/";
    set_install_filter(1, 1, 1);
    for (auto& h : sim_info.histories) h.newest().install = 1;
    ASSERT_EQ(err_ok, make_dirs());
    ASSERT_EQ(big, sim_info.histories.front().newest().path);

    constexpr double k_bytes_per_second = 150000;
    mirror_server server(dir / "served");
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(server.set_rule("/10.50r1/" + big + ".zip", R"({"rate": 150000})"));
    server_list.mirrors = {{server.host(), "/", "Slow"}};

    wizard_collection wizard{nullptr};
    wizard.add_step(std::make_unique<plain_step>(&wizard, "Before"));
    any_run_install* step = wizard.add_step(std::make_unique<any_run_install>(
        &wizard, 0,
        any_run_install_msgs{"Stop?", "Stop", "", "Continue", "", "Updating", "", "", "", "", "", "", ""},
        ins_install_update));
    wizard_func* after = wizard.add_step(std::make_unique<plain_step>(&wizard, "After"));

    std::vector<shown> frames;
    const auto start = steady::now();
    wizard_target target;
    do {
        xtim.xtim_update();
        wizard_screen screen;
        target = step->go(screen);
        const double t = std::chrono::duration<double>(steady::now() - start).count();
        frames.push_back({t, screen.progress, screen.progress_text, screen.text, summary_rate(screen.text)});
        ASSERT_LT(t, 60) << "the run did not end: " << screen.progress_text << " " << screen.progress << "\n" << screen.text;
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // the installer's frame pace
    } while (target == wizard_target(step));
    ASSERT_EQ(wizard_target(after), target);
    EXPECT_EQ("", run_command("diff -r --no-dereference -x Output " + shell_quote(dir / "source") + " " +
                              shell_quote(dest_dir_path) + " || true"));

    // the run moved the large download's bytes in its wall time: the truth
    const double seconds = frames.back().seconds;
    const double big_bytes = double(std::filesystem::file_size(dir / ("served/10.50r1/" + big + ".zip")));
    const double truth_kbps = big_bytes / 1000.0 / seconds;
    ASSERT_GT(seconds, big_bytes / k_bytes_per_second * 0.7) << "the mirror did not slow the file down";

    // the frames while only the large file downloads: the small ones are
    // done within the first seconds, and the last half second is its end
    std::vector<const shown*> window;
    for (const shown& f : frames)
        if (f.seconds >= 2.0 && f.seconds <= seconds - 0.5) window.push_back(&f);
    ASSERT_GE(window.size(), 20u);
    // each frame names the large file and shows a rate within a factor of
    // two of the truth; the first frame that does not is reported
    std::set<std::string> texts;
    const shown* wrong_file = nullptr;
    const shown* wrong_rate = nullptr;
    for (const shown* f : window) {
        if (!wrong_file && f->progress_text != "Installing: " + big) wrong_file = f;
        if (!wrong_rate && (f->rate < truth_kbps / 2 || f->rate > truth_kbps * 2)) wrong_rate = f;
        texts.insert(f->text);
    }
    EXPECT_EQ(nullptr, wrong_file) << "at " << wrong_file->seconds << " s: " << wrong_file->progress_text;
    EXPECT_EQ(nullptr, wrong_rate) << "at " << wrong_rate->seconds << " s, " << truth_kbps
                                   << " kB/s received: " << wrong_rate->text;
    // the bar follows the bytes: it covers at least a third of the large
    // file's share meanwhile (its share is nearly all of the bar)
    EXPECT_GT(window.back()->progress - window.front()->progress,
              0.33f * float((window.back()->seconds - window.front()->seconds) / seconds))
        << window.front()->progress << " to " << window.back()->progress;
    EXPECT_GE(texts.size(), 3u) << "the time left and the rate stood still";
}

} // namespace
