// The run-install step against a scripted engine: the page of every result,
// the disc request, the error and cancel questions, the folder a cancel may
// remove, the analytics preferences file and the printed statistics.
#include "FILE_ops.h"
#include "UTL_installer.h"
#include "UTL_log.h"
#include "UTL_translate.h"
#include "WIN_services.h"
#include "ins_engine_run.h"
#include "ins_globals.h"
#include "ins_frame.h"
#include "ins_run_engine.h"
#include "ins_step_run.h"
#include "ins_stop_signals.h"
#include "mnw.h"
#include "wizard.h"

#include "../install/modal_ui_fake.h"
#include "../install/sample_run_util.h"
#include "ins_hd_writer.h"
#include "xtim.h"
#include "UTL_app_info.h"
#include "ZAZOVO_alert.h"
#include "engine_globals_guard.h"
#include "lock_holder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The presenter lambda captures nothing, so the title reaches the test through this global. It is
// cleared before an opening, so that a title found afterwards belongs to that opening.
std::string s_alert_title;   // the last alert's first line

using halden_test::read_file;
using halden_test::write_file;

// What the engine answers in one call of install_files, and what its rate
// and error queries give until the next call.
struct engine_frame {
    // Running by default, so a frame with nothing set means that the engine goes on.
    int result = ins_run_running;
    std::vector<std::pair<std::string, float>> rates;
    float done = 0, total = 0;
    int next = 0, progress = 0;   // where the call leaves the feed and show indices
};

// For tests that care about the result alone. Both indices stay 0, so such a frame also puts the
// feed back at the first file.
engine_frame frame_of(int result)
{
    engine_frame f;
    f.result = result;
    return f;
}

// Plays the engine's part from a script. A test queues frames, each install_files call takes the
// front one and keeps it in now, and the rate query answers from now until the next call. The
// counters tell a test how far the step went. Errors are not part of a frame: they are set
// directly and stay until a query clears them.
class scripted_engine : public ins_run_engine {
public:
    // Notes what it was asked and gives the prepared answer; 0 stands for a choice the user
    // cancelled, which keeps the step from opening.
    int choose_files(int ask) override
    {
        asked = ask;
        return choose_answer;
    }
    // Counts the call before it can fail, so a failed attempt shows too. On success it makes a
    // real folder, since the tests of cancelling and locking look at the disk.
    err_code_t make_dirs() override
    {
        ++make_dirs_calls;
        if (make_dirs_error) return make_dirs_error;
        std::filesystem::create_directories(dest_dir_path + "Resources");
        return err_ok;
    }
    void delete_files() override { ++delete_calls; }
    int install_files(int& next, int disc, int& progress) override
    {
        ++install_calls;
        discs.push_back(disc);
        // A script that has run out goes on as a plain running frame without rates. A test can
        // therefore draw more frames than it queued, and the run does not end by itself.
        if (!frames.empty()) {
            now = frames.front();
            frames.pop_front();
        } else {
            now = engine_frame{};
        }
        next = now.next;
        progress = now.progress;
        // A finished run leaves one real file, by which a test can tell a completed folder from a
        // removed one.
        if (now.result == ins_run_done) write_file(dest_dir_path + "Resources/a.dat", "a");
        return now.result;
    }
    void install_files_kill() override { ++kills; }
    err_code_t install_files_get_error(std::string& msg, bool clear) override
    {
        msg = error_text;
        // Saved before the clearing, so the caller still receives the code that is being wiped.
        const err_code_t e = error;
        if (clear) {
            error = err_ok;
            error_text.clear();
        }
        return e;
    }
    void install_get_download_stats(dl_stats& out) override { out = stats; }
    void install_get_download_rates(std::vector<std::pair<std::string, float>>& rates, float& done,
                                    float& total) override
    {
        // Adds to the caller's list and does not empty it first, so a list used for two queries
        // would hold the servers twice.
        rates.insert(rates.end(), now.rates.begin(), now.rates.end());
        done = now.done;
        total = now.total;
    }

    std::deque<engine_frame> frames;
    engine_frame now;
    // asked starts at -1, a value that differs from the 1 the step passes, so a check for 1 fails
    // if choose_files was not called.
    int choose_answer = 1, asked = -1;
    err_code_t make_dirs_error = err_ok;
    int make_dirs_calls = 0, delete_calls = 0, install_calls = 0, kills = 0;
    std::vector<int> discs;
    err_code_t error = err_ok;
    std::string error_text;
    dl_stats stats;
};

// A neighbour for the run step. It proposes itself, so it never moves on, and the tests need just
// its address to see where the wizard went.
class plain_step : public wizard_func {
public:
    using wizard_func::wizard_func;
    wizard_target go(wizard_screen&) override { return this; }
};

// Filled by position: the five texts of the cancel question, the titles of the running page and of
// the disc page, the first and last lines of the error question, then the two buttons of that
// question with their explanations. The page and question tests below compare with these words.
any_run_install_msgs update_texts()
{
    return {"Are you sure you want to stop?", "Stop", "the update.", "Continue", "the update process.", "Updating",
            "Insert a Disc", "An error occurred during update:", "You can continue or stop.", "Cancel",
            "the update.", "Continue", "the update."};
}

// The panel's buttons as the engine's question lays them out.
constexpr std::pair<float, float> k_first_button{96, 56}, k_second_button{96, 31}, k_closed{-1, -1};

// Puts the run step between two plain steps, with a scripted engine behind it and a fake for the
// questions, and works in a temporary folder. A test calls make, opens the step with wizard_open,
// queues engine frames and clicks, then draws frames and looks at the step each one proposes:
// step_ to stay, before_ or after_ to leave.
class RunInstall : public testing::Test {
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        saved_home_ = home ? home : "";
        // Code that looks up HOME during a test now finds the temporary folder, so what it keeps
        // there starts empty for each test.
        setenv("HOME", (dir_ / "home").c_str(), 1);
        std::filesystem::create_directories(dir_ / "home/.halden");
        // Keeps its final slash, because file names are appended to this path by plain
        // concatenation.
        dest_dir_path = dir_ / "inst/";
        sim_info.clear();
        sim_info.data_source = ins_data_src_mirrors;
        for (const char* path : {"Resources/a.dat", "Resources/b.dat"}) {
            file_history_struct h;
            file_version_struct v;
            v.path = path;
            // The list is empty for the first file and not for the second, so a.dat starts at 0
            // and b.dat at 0.5 of the progress bar.
            // RunningFramesShowProgressAndTheFileBeingInstalled reads that 0.5 back.
            v.progress_start = sim_info.histories.empty() ? 0.0f : 0.5f;
            h.versions.push_back(v);
            sim_info.histories.push_back(h);
        }
        stg = stg_class();
        current_disk = -1;
        mnw.new_disc = 0;
        ui_.width = 800;
        ui_.pass_of_click = 2;
    }
    void TearDown() override
    {
        // A HOME that was not set has been saved as an empty text; setenv would leave the variable
        // defined, so it is removed instead.
        if (saved_home_.empty())
            unsetenv("HOME");
        else
            setenv("HOME", saved_home_.c_str(), 1);
        mnw.new_disc = 0;
        UTL_translate_clear();
        g_wizard = nullptr;   // the steps opened here die with the test
    }

    // before, the run step, after
    any_run_install* make(int fresh, ins_install_type type = ins_install_update)
    {
        // Adds to whatever wizard_ already holds, so a test that calls this once per row clears
        // wizard_.steps first. The texts are those of an update even when type is a new
        // installation.
        before_ = wizard_.add_step(std::make_unique<plain_step>(&wizard_, "Before"));
        step_ = wizard_.add_step(std::make_unique<any_run_install>(&wizard_, fresh, update_texts(), type, &engine_));
        after_ = wizard_.add_step(std::make_unique<plain_step>(&wizard_, "After"));
        return step_;
    }
    wizard_target frame(wizard_screen& screen)
    {
        // Starts from a blank screen, so that a text left from the frame before cannot pass for
        // one this frame wrote.
        screen = wizard_screen();
        return step_->go(screen);
    }
    wizard_target frame()
    {
        wizard_screen screen;
        return frame(screen);
    }
    // Queued before the frame or transition that asks, because the question runs to its end inside
    // that call and the test has no turn in between.
    void answer(std::pair<float, float> click) { ui_.clicks.push_back(click); }
    // The question's last pass drew this text.
    bool drew(const std::string& text) const
    {
        // Compares whole texts: a question whose wording differs by one character counts as not
        // drawn.
        for (const auto& t : ui_.texts)
            if (t.text == text) return true;
        return false;
    }

    // The order of these members matters, as they are destroyed from the last to the first. The
    // wizard goes before the engine its run step points to, the fake is uninstalled before it
    // dies, and the globals are restored before the folder goes. The guards also take their copies
    // here, before SetUp changes anything.
    halden_test::temp_dir dir_;
    halden_test::engine_globals_guard globals_;
    halden_test::restore_on_exit<stg_class> stg_{stg};
    halden_test::restore_on_exit<int> current_{current_disk};
    halden_test::restore_on_exit<int> wanted_{want_file_disk};
    std::string saved_home_;
    fake_modal_ui ui_;
    scoped_modal_ui installed_{&ui_};
    scripted_engine engine_;
    wizard_collection wizard_{nullptr};
    // Borrowed from wizard_, which owns the steps; clearing wizard_.steps leaves these three
    // dangling until make is called again.
    wizard_func* before_ = nullptr;
    any_run_install* step_ = nullptr;
    wizard_func* after_ = nullptr;
};

// ---------------------------------------------------------------------------
// The page while the engine runs

TEST(RunInstallTexts, RatesGiveTheSummaryAndOneParagraphPerServer)
{
    // A negative rate marks a server in a time-out: it is still counted as a server but adds
    // nothing to the speed. With 50 and -1 the speed is 50, and 6000 left gives 120 seconds, shown
    // as 2 minutes. The words cut fractions off: 500 left at 100.5 is about 4.98 seconds, shown as
    // 4 at a speed of 100, while seconds_left keeps the exact value. At speed 0 the time is 0, not
    // a division by zero.
    struct row {
        const char* name;
        std::vector<std::pair<std::string, float>> rates;
        float done, total;
        std::string text;
        float seconds;
    };
    const std::string unable = "Unable to download. Please check your internet connection.\nThe installer will try to "
                               "download again shortly.\nPress the Back button to cancel installation.\n";
    const row rows[] = {
        {"a disc: no readers", {}, 0, 0, "Installing files from DVD.", 0},
        {"one server contacting, one in a time-out", {{"alpha", 0}, {"beta", -1}}, 100, 1000,
         "About 0 seconds left in the install, downloading at 0 kilobytes/second from 2 download servers."
         "\n\nContacting alpha.\n\nUnable to download from server beta.",
         0},
        {"every server in a time-out", {{"alpha", -1}, {"beta", -1}}, 100, 1000,
         unable + "\n\nUnable to download from server alpha.\n\nUnable to download from server beta.", 0},
        {"one server downloading", {{"alpha", 100.5f}}, 500, 1000,
         "About 4 seconds left in the install, downloading at 100 kilobytes/second from 1 download server."
         "\n\nDownloading at 100 kilobytes/second from alpha.",
         500 / 100.5f},
        {"everything downloaded", {{"alpha", 10}, {"beta", 30}}, 1000, 1000,
         "About 0 seconds left in the install, downloading at 40 kilobytes/second from 2 download servers."
         "\n\nDownloading at 10 kilobytes/second from alpha.\n\nDownloading at 30 kilobytes/second from beta.",
         0},
        {"time-outs do not count towards the rate", {{"alpha", 50}, {"beta", -1}}, 0, 6000,
         "About 2 minutes left in the install, downloading at 50 kilobytes/second from 2 download servers."
         "\n\nDownloading at 50 kilobytes/second from alpha.\n\nUnable to download from server beta.",
         120},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const ins_progress_text out = ins_describe_rates(r.rates, r.done, r.total);
        EXPECT_EQ(r.text, out.text);
        EXPECT_FLOAT_EQ(r.seconds, out.seconds_left);
    }
}

// All rows run through one opened step, as frames of a single run. Measured downloads win over the
// recorded share: 250 of 1000 gives 0.25 although b.dat starts at 0.5. With nothing measured the
// share is used, and an index of 2, the size of the file list, gives a full bar.
TEST_F(RunInstall, RunningFramesShowProgressAndTheFileBeingInstalled)
{
    make(0);
    ASSERT_EQ(step_, wizard_open(step_));
    EXPECT_EQ(1, engine_.asked);   // modified files are put to the user
    // The folders are made twice in one opening and files are deleted once. One making comes
    // before the deleting: in the next test a failed make_dirs leaves delete_calls at 0.
    EXPECT_EQ(2, engine_.make_dirs_calls);
    EXPECT_EQ(1, engine_.delete_calls);

    struct row {
        const char* name;
        engine_frame engine;
        float progress;
        std::string progress_text;
    };
    const row rows[] = {
        {"first file, nothing measured", {ins_run_running, {}, 0, 0, 0, 0}, 0, "Installing: Resources/a.dat"},
        {"second file: its recorded share", {ins_run_running, {}, 0, 0, 1, 1}, 0.5f, "Installing: Resources/b.dat"},
        {"downloads measured", {ins_run_running, {{"alpha", 5}}, 250, 1000, 1, 1}, 0.25f,
         "Installing: Resources/b.dat"},
        {"every reader in a time-out", {ins_run_no_reader, {{"alpha", -1}}, 250, 1000, 2, 2}, 0.25f,
         "Finishing up..."},
        {"past the last entry", {ins_run_running, {}, 0, 0, 2, 2}, 1, "Finishing up..."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        engine_.frames.push_back(r.engine);
        wizard_screen screen;
        EXPECT_EQ(wizard_target(step_), frame(screen));
        EXPECT_EQ("Updating", screen.title);
        EXPECT_EQ(before_, screen.back);
        // No way on while the engine runs; the step moves on by itself when the run ends.
        EXPECT_TRUE(screen.next.is_none());
        EXPECT_FLOAT_EQ(r.progress, screen.progress);
        EXPECT_EQ(r.progress_text, screen.progress_text);
        // The exact words are pinned by RatesGiveTheSummaryAndOneParagraphPerServer, so here it is
        // enough that the page passes them on.
        EXPECT_EQ(ins_describe_rates(r.engine.rates, r.engine.done, r.engine.total).text, screen.text);
    }
    EXPECT_TRUE(step_->running);
    EXPECT_EQ(0, engine_.kills);
}

// One step is opened three times, stopped one stage later each time: at the choice of files, at
// the folders, and not at all. The counters add up over the openings, so a 0 also covers the
// openings before it.
TEST_F(RunInstall, OpenStaysBeforeWhenTheChoiceIsCancelledOrFoldersFail)
{
    make(1);
    engine_.choose_answer = 0;
    EXPECT_EQ(before_, wizard_open(step_));
    EXPECT_EQ(0, engine_.make_dirs_calls);

    engine_.choose_answer = 1;
    engine_.make_dirs_error = make_err(err_domain_errno, EACCES);
    EXPECT_EQ(before_, wizard_open(step_));
    EXPECT_EQ(0, engine_.delete_calls);

    // The same step opens once the obstacle is gone, so a refused opening leaves nothing behind
    // that blocks the next.
    engine_.make_dirs_error = err_ok;
    EXPECT_EQ(step_, wizard_open(step_));
    std::vector<std::string> known;
    UTL_locate_all_haldens(known);
    EXPECT_EQ(std::vector<std::string>{dest_dir_path}, known);   // before any file is written
}

// ---------------------------------------------------------------------------
// The end of a run

TEST_F(RunInstall, CompletionWritesTheAnalyticsFileOnlyForANewInstallation)
{
    // The preference is written as 2 for allowed and 1 for not allowed, so a refusal is recorded
    // too, while an update writes no file at all, whatever the setting.
    struct row {
        const char* name;
        int fresh;
        int allowed;
        const char* file;   // null: none
    };
    const row rows[] = {
        {"new, analytics allowed", 1, 1, "I\n10 version\n_send_analytics 2\n"},
        {"new, analytics not allowed", 1, 0, "I\n10 version\n_send_analytics 1\n"},
        {"update", 0, 1, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Without this the file of an earlier row would still be there when the update row checks
        // that none exists.
        std::filesystem::remove_all(dest_dir_path);
        wizard_.steps.clear();
        make(r.fresh, r.fresh ? ins_install_new : ins_install_update);
        stg.analytics_allowed = r.allowed;
        ASSERT_EQ(step_, wizard_open(step_));
        // The first frame has to stay on the page and the second to move on, so the run ends on
        // the engine's word and not on being opened.
        engine_.frames = {frame_of(ins_run_running), frame_of(ins_run_done)};
        EXPECT_EQ(wizard_target(step_), frame());
        EXPECT_EQ(wizard_target(after_), frame());
        EXPECT_FALSE(step_->running);
        const std::string prefs = dest_dir_path + "Output/preferences/Halden Analytics.prf";
        if (r.file)
            EXPECT_EQ(r.file, read_file(prefs));
        else
            EXPECT_FALSE(std::filesystem::exists(prefs));
    }
}

TEST(RunInstallFiles, AProxyAddsItsLine)
{
    struct row {
        const char* name;
        const char* proxy;
        const char* line;
    };
    // In the second row the line end must be written as a backslash and an n. Written as it is, it
    // would start a line of its own, and the file would hold a second _send_analytics that
    // contradicts the first.
    const row rows[] = {
        {"a plain host", "proxy.example:3128", "_proxy_host proxy.example:3128\n"},
        {"a line end stays inside the value", "evil\n_send_analytics 1", "_proxy_host evil\\n_send_analytics 1\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        halden_test::temp_dir dir;
        ins_write_analytics_prefs(dir.path(), true, r.proxy);
        EXPECT_EQ(std::string("I\n10 version\n_send_analytics 2\n") + r.line,
                  read_file(dir / "Output/preferences/Halden Analytics.prf"));
    }
}

TEST_F(RunInstall, ANetInstallPrintsItsStatisticsAndADiscInstallNone)
{
    // The same run and the same numbers for both sources, so the source alone decides whether
    // anything is printed.
    for (int source : {int(ins_data_src_mirrors), int(ins_data_src_disc)}) {
        SCOPED_TRACE(source);
        wizard_.steps.clear();
        make(0);
        sim_info.data_source = source;
        sim_info.product_edition = 3;
        // Given in the order of the printed lines, from the file count to the retries. 493.8 has
        // no exact float, which is why the rate is expected as 493.799988 with six decimals.
        engine_.stats = {12, 40, 1234.5f, 2.5f, 493.8f, 10.25f, 1};
        ASSERT_EQ(step_, wizard_open(step_));
        engine_.frames = {frame_of(ins_run_done)};
        // Captured from here, after the opening, so the expected text is the output of the
        // finishing frame alone.
        testing::internal::CaptureStdout();
        EXPECT_EQ(wizard_target(after_), frame());
        const std::string out = testing::internal::GetCapturedStdout();
        if (source == ins_data_src_disc) {
            EXPECT_EQ("", out);
        } else {
            EXPECT_EQ("Files: 12\nChunks: 40\nTotal kbytes: 1234.500000\nDL Time: 2.500000\nDL Rate: 493.799988\n"
                      "DL deviation: 10.250000\nRetries: 1\nSource: 1\nProduct: 3\nComplete: yes\nFatal Errors: 0\n",
                      out);
        }
    }
}

// ---------------------------------------------------------------------------
// Discs

class RunInstallDiscs : public RunInstall {
protected:
    // Runs after the base SetUp, which clears sim_info and fills the histories changed here. Both
    // files lie on disc 1 while disc 0 is in use, so the run needs a change of disc. The mount
    // table is a file in the temporary folder and the fixed folders are emptied, so the machine's
    // own drives play no part.
    void SetUp() override
    {
        RunInstall::SetUp();
        sim_info.release_name = "Halden_10_DVD";
        for (file_history_struct& h : sim_info.histories) h.newest().disc = 1;
        sim_info.data_source = ins_data_src_disc;
        sim_info.disc_root = dir_ / "first/";
        current_disk = 0;
        UTL_set_mount_table(dir_ / "mtab");
        UTL_set_fixed_mount_folders({});
        write_file(dir_ / "mtab", "");
    }
    void TearDown() override
    {
        // The disc search is reset before the base goes on, so that later tests do not inherit the
        // mount table set up here.
        UTL_reset_disc_search();
        key_file.clear();
        RunInstall::TearDown();
    }
    // Stands for putting a disc in. Both kinds have the release folder, and with_file decides
    // whether b.dat, the file the run waits for, is on it. The table is written anew, so the disc
    // before counts as taken out. new_disc is raised last, when the folder and the table are ready
    // to be looked at.
    void mount(const std::string& name, bool with_file)
    {
        const std::string root = dir_ / name;
        std::filesystem::create_directories(root + "/Halden_10_DVD/Resources");
        if (with_file) write_file(root + "/Halden_10_DVD/Resources/b.dat", "b");
        write_file(dir_ / "mtab", "/dev/sr0 " + root + " iso9660 ro 0 0\n");
        mnw.new_disc = 1;
    }
};

TEST_F(RunInstallDiscs, TheNextDiscIsAskedForAndOnlyTheRightOneResumes)
{
    make(1, ins_install_new);
    ASSERT_EQ(step_, wizard_open(step_));
    // The frame leaves the index at 1, which is b.dat on disc 1. Discs count from 0 inside and
    // from 1 on the page, hence number 2 in the text.
    engine_.frames = {{ins_run_next_disc, {}, 0, 0, 1, 1}};
    wizard_screen screen;
    EXPECT_EQ(wizard_target(step_), frame(screen));
    EXPECT_EQ(1, want_file_disk);
    EXPECT_TRUE(sim_info.disc_root.empty());   // ejected
    const std::string ask = "Please insert DVD number 2, then wait a few moments for the DVD to be recognized by "
                            "your computer.";
    EXPECT_EQ("Insert a Disc", screen.title);
    EXPECT_EQ(ask, screen.text);

    for (int i = 0; i < 2; ++i) EXPECT_EQ(wizard_target(step_), frame(screen));   // nothing mounted
    // This disc has the right release folder but not the file that is wanted, so the name of the
    // folder is not enough to go on.
    mount("wrong", false);
    EXPECT_EQ(wizard_target(step_), frame(screen));
    EXPECT_EQ(ask, screen.text);
    EXPECT_TRUE(step_->waiting_for_disc);
    EXPECT_EQ(0, current_disk);
    // Still the one call that asked for the disc: the engine rests while the page waits.
    EXPECT_EQ(1, engine_.install_calls);

    mount("right", true);
    EXPECT_EQ(wizard_target(step_), frame(screen));   // the frame that finds it does nothing else
    EXPECT_FALSE(step_->waiting_for_disc);
    EXPECT_EQ(1, engine_.install_calls);
    // Queued after the frame that found the disc; had that frame called the engine, it would have
    // drawn a default frame and the count above would be 2.
    engine_.frames = {{ins_run_running, {}, 0, 0, 1, 1}};
    EXPECT_EQ(wizard_target(step_), frame(screen));
    EXPECT_EQ("Installing files from DVD.", screen.text);
    // The engine is told the number of the disc in use, 0 before the change and 1 after it.
    EXPECT_EQ((std::vector<int>{0, 1}), engine_.discs);
    EXPECT_EQ(dir_ / "right/", sim_info.disc_root);
}

// ---------------------------------------------------------------------------
// The error question

TEST_F(RunInstall, TheErrorQuestionStopsOrGoesOn)
{
    // Closing the question without a button counts as a stop, the same as the first button.
    struct row {
        const char* name;
        std::pair<float, float> click;
        bool stops;
    };
    const row rows[] = {
        {"stop", k_first_button, true},
        {"go on", k_second_button, false},
        {"closed another way", k_closed, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        wizard_.steps.clear();
        // wizard_ outlives the rows, so the error recorded by one row would otherwise satisfy the
        // checks of the next.
        wizard_.error_code = err_ok;
        wizard_.error_text.clear();
        // Assigned in place once the old step is gone: the address stays the same, and make hands
        // it to the new step.
        engine_ = scripted_engine();
        make(0);
        engine_.stats.file_count = 3;
        ASSERT_EQ(step_, wizard_open(step_));
        engine_.error = make_err(err_domain_errno, EIO);
        engine_.error_text = "bad data from alpha";
        // The error is already set during the running frame, yet the step stays even in the rows
        // that stop: the question waits for ins_run_halted.
        engine_.frames = {frame_of(ins_run_running), frame_of(ins_run_halted)};
        answer(r.click);
        EXPECT_EQ(wizard_target(step_), frame());
        testing::internal::CaptureStdout();
        const wizard_target left = frame();
        const std::string out = testing::internal::GetCapturedStdout();

        // Put together from the first line, the engine's message with a full stop added, and the
        // last line, with an empty line between them.
        EXPECT_TRUE(drew("An error occurred during update:\n\nbad data from alpha.\n\nYou can continue or stop."));
        EXPECT_EQ(1, step_->fatal_errors);
        EXPECT_EQ(make_err(err_domain_errno, EIO), wizard_.error_code);   // recorded either way, for the last page
        EXPECT_EQ("bad data from alpha", wizard_.error_text);
        EXPECT_EQ(err_ok, engine_.error);                 // and cleared in the engine
        if (r.stops) {
            // A stop after an error leads forward, to the step that follows, and not back as a
            // cancel does.
            EXPECT_EQ(wizard_target(after_), left);
            EXPECT_EQ(1, engine_.kills);
            EXPECT_FALSE(step_->running);
            EXPECT_NE(std::string::npos, out.find("Complete: no\nFatal Errors: 1\n")) << out;
        } else {
            EXPECT_EQ(wizard_target(step_), left);
            EXPECT_EQ(0, engine_.kills);
            EXPECT_EQ("", out);
            engine_.frames = {frame_of(ins_run_running)};
            EXPECT_EQ(wizard_target(step_), frame());
            // One running frame, one halted, and one more after the answer: 3 calls show that the
            // same run went on.
            EXPECT_EQ(3, engine_.install_calls);   // resumed
        }
    }
}

// ---------------------------------------------------------------------------
// Cancelling

TEST_F(RunInstall, BackAndQuitAskTheCancelQuestion)
{
    // Both ways out have to ask the same question, and "go on" has to refuse either. The outcomes
    // differ when the user stops: back opens the step before, quit reports quit.
    struct row {
        const char* name;
        bool quit;
        std::pair<float, float> click;
        wizard_outcome outcome;
    };
    const row rows[] = {
        {"back, stop", false, k_first_button, wizard_outcome::opened},
        {"back, go on", false, k_second_button, wizard_outcome::refused},
        {"back, closed another way", false, k_closed, wizard_outcome::opened},
        {"quit, stop", true, k_first_button, wizard_outcome::quit},
        {"quit, go on", true, k_second_button, wizard_outcome::refused},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        wizard_.steps.clear();
        engine_ = scripted_engine();
        make(0);
        ASSERT_EQ(step_, wizard_open(step_));
        // One frame is drawn so that there is a run to cancel;
        // ACancelRemovesOnlyAFolderThisRunMade does the same before it goes back.
        EXPECT_EQ(wizard_target(step_), frame());
        answer(r.click);
        wizard_outcome outcome;
        if (r.quit) {
            outcome = wizard_quit_asked(step_) ? wizard_outcome::quit : wizard_outcome::refused;
        } else {
            wizard_acted acted;
            // Plays a press on GO BACK: the proposal stays step_, and acted carries the step the
            // user wants.
            acted.back = before_;
            outcome = wizard_transition(step_, step_, acted).outcome;
        }
        EXPECT_EQ(r.outcome, outcome);
        EXPECT_TRUE(drew("Are you sure you want to stop?"));
        const bool stopped = outcome != wizard_outcome::refused;
        // The engine is killed once when the user stops and left alone when the user goes on,
        // where the step must also still be running.
        EXPECT_EQ(stopped ? 1 : 0, engine_.kills);
        EXPECT_EQ(!stopped, step_->running);
        EXPECT_TRUE(std::filesystem::exists(dest_dir_path + "Resources"));   // an update keeps what it wrote
    }
}

// A stop signal (or the desktop's close) ends the main loop while a question
// is up: the question must end too, as a stop, or the program never stops.
TEST_F(RunInstall, TheProgramsEndClosesAnOpenQuestionAsAStop)
{
    // No click is queued, so the quit request is the one thing that can end the question. It comes
    // on the third pass, after the base has done its part of that pass.
    struct quitting_ui : fake_modal_ui {
        void event_proc_once() override
        {
            fake_modal_ui::event_proc_once();
            if (passes == 3) WIN_quit_app();
        }
    } ui;
    scoped_modal_ui installed(&ui);
    make(0);
    ASSERT_EQ(step_, wizard_open(step_));
    EXPECT_EQ(wizard_target(step_), frame());
    // The call returns when the question has ended, and 1 means that the step may be left, as
    // after a stop.
    EXPECT_EQ(1, step_->check_can_close(ins_btn_quit));
    // The question ends on the pass that brought the request, without another one.
    EXPECT_EQ(3, ui.passes);
    // The request is kept by the program, not by this test; left standing, it would end the
    // questions of later tests as well.
    WIN_reset_quit();
}

TEST_F(RunInstall, LeavingByItselfAsksNothing)
{
    make(0);
    ASSERT_EQ(step_, wizard_open(step_));
    engine_.frames = {frame_of(ins_run_done)};
    const wizard_target proposal = frame();
    // No acted is passed, so this is the step moving on by its own proposal. A pass count of 0
    // shows that no question was opened.
    EXPECT_EQ(wizard_outcome::opened, wizard_transition(step_, proposal).outcome);
    EXPECT_EQ(0, ui_.passes);
    EXPECT_EQ(0, engine_.kills);   // a finished run has nothing to cancel
}

TEST_F(RunInstall, ACancelRemovesOnlyAFolderThisRunMade)
{
    halden_log_stop();   // an empty ring: the lines below are this test's
    halden_log_start();
    const std::string outside = dir_ / "outside/";
    std::filesystem::create_directories(outside);
    write_file(outside + "keep.txt", "mine");

    struct row {
        const char* name;
        bool existed;
    };
    // The log is emptied once, before the loop, so the order of the rows matters: the first
    // expects 0 lines of the refusal, the second 1. With the rows swapped, the line would still be
    // there for the row that expects none.
    for (const row& r : {row{"made by this run", false}, row{"there before", true}}) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(dest_dir_path);
        if (r.existed) {
            std::filesystem::create_directories(dest_dir_path);
            write_file(dest_dir_path + "notes.txt", "the user's");
        }
        wizard_.steps.clear();
        engine_ = scripted_engine();
        make(1, ins_install_new);
        ASSERT_EQ(step_, wizard_open(step_));
        // a link inside to a folder outside: the delete must not follow it
        std::filesystem::create_directory_symlink(outside, dest_dir_path + "Resources/linked");
        EXPECT_EQ(wizard_target(step_), frame());
        answer(k_first_button);
        wizard_acted acted;
        acted.back = before_;
        EXPECT_EQ(wizard_outcome::opened, wizard_transition(step_, step_, acted).outcome);

        // The folder has to be there afterwards exactly when it was there before.
        EXPECT_EQ(!r.existed, !std::filesystem::exists(dest_dir_path));
        if (r.existed) {
            EXPECT_EQ("the user's", read_file(dest_dir_path + "notes.txt"));
        }
        EXPECT_EQ("mine", read_file(outside + "keep.txt"));
        EXPECT_EQ(r.existed ? 1 : 0, halden_test::log_lines_with("did not make it on its own"));
    }
}

// Another copy of the installer writes the folder: refused before anything
// is made, deleted or listed, for an update and a new installation alike;
// and once that copy is gone (killed, even) the folder is free again.
TEST_F(RunInstall, AFolderAnotherCopyWritesIsRefusedBeforeAnythingIsWritten)
{
    // Keeps the title instead of showing the alert, so the refusal can be read by the test.
    ZAZOVO_set_alert_presenter([](const std::string& title, const std::string&, const std::string&,
                                  const std::string&, ZAZOVO_alert_mode_t, const char*, int) {
        s_alert_title = title;
    });
    system_info_writable.window_ready = true;
    struct row {
        const char* name;
        int fresh;
    };
    for (const row& r : {row{"update", 0}, row{"new installation", 1}}) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(dest_dir_path);
        std::filesystem::create_directories(dest_dir_path);
        write_file(dest_dir_path + "half.dat", "the other copy's");
        UTL_forget_halden(dest_dir_path);   // the row before listed it
        wizard_.steps.clear();
        engine_ = scripted_engine();
        s_alert_title.clear();
        make(r.fresh, r.fresh ? ins_install_new : ins_install_update);
        // Takes the folder's lock as another copy would. The assertion matters: without the lock
        // held, the opening below would have nothing to be refused for.
        halden_test::lock_holder other(dest_dir_path);
        ASSERT_TRUE(other.held());

        EXPECT_EQ(before_, wizard_open(step_));
        // Both counts at 0 place the check of the lock before the first change to the folder, and
        // the file read back below confirms it on disk.
        EXPECT_EQ(0, engine_.make_dirs_calls);
        EXPECT_EQ(0, engine_.delete_calls);
        const std::string said = "The folder " + dest_dir_path + " is being installed or updated by another copy of the installer";
        // rfind with position 0 can match at the start alone, so this checks how the title begins
        // and leaves the rest of it open.
        EXPECT_EQ(0u, s_alert_title.rfind(said, 0)) << s_alert_title;
        std::vector<std::string> known;
        UTL_locate_all_haldens(known);
        EXPECT_TRUE(known.empty());
        EXPECT_EQ("", ins_stop_fresh_folder());
        EXPECT_EQ("the other copy's", read_file(dest_dir_path + "half.dat"));

        // Lets the lock go; the same step must then open without an alert.
        other.end();
        s_alert_title.clear();
        EXPECT_EQ(step_, wizard_open(step_));
        EXPECT_EQ("", s_alert_title);
        // there before this run: never this run's to remove
        EXPECT_EQ("", ins_stop_fresh_folder());
        // Ends this opening before the next row deletes the folder and needs its lock for another
        // lock_holder.
        step_->close();
    }
    ZAZOVO_set_alert_presenter(nullptr);
    system_info_writable.window_ready = false;
}

// While a run writes, every other copy finds the folder busy; a new
// installation's folder is locked before anything is in it, and the lock
// goes when the run is over.
TEST_F(RunInstall, TheRunHoldsTheFolderForAsLongAsItWrites)
{
    // The -1 is no engine result: it sends the row to the branch that closes the step in the
    // middle of the run.
    struct row {
        const char* name;
        int last;   // how the run ends
    };
    for (const row& r : {row{"completed", ins_run_done}, row{"cancelled", -1}}) {
        SCOPED_TRACE(r.name);
        // The folder must be missing at the opening, or it would not count as this run's own, and
        // the cancelled row would keep it.
        std::filesystem::remove_all(dest_dir_path);
        wizard_.steps.clear();
        engine_ = scripted_engine();
        make(1, ins_install_new);
        ASSERT_EQ(step_, wizard_open(step_));
        EXPECT_EQ(dest_dir_path, ins_stop_fresh_folder());   // this run's own: a stop removes it
        // A second holder must fail to get the lock. It is a temporary that ends with the
        // statement, so it cannot get in the way of the checks that follow.
        EXPECT_FALSE(halden_test::lock_holder(dest_dir_path).held());
        EXPECT_EQ(wizard_target(step_), frame());
        EXPECT_FALSE(halden_test::lock_holder(dest_dir_path).held());
        if (r.last == ins_run_done) {
            engine_.frames = {frame_of(ins_run_done)};
            EXPECT_EQ(wizard_target(after_), frame());
            EXPECT_TRUE(std::filesystem::exists(dest_dir_path + "Resources/a.dat"));
        } else {
            step_->close();
            EXPECT_FALSE(std::filesystem::exists(dest_dir_path));
        }
        // However the run ended, a later stop must find nothing to remove: a completed
        // installation is kept, and a cancelled one is already gone.
        EXPECT_EQ("", ins_stop_fresh_folder());
        // Only the completed row leaves a folder to lock; there, a new holder getting the lock
        // shows that the run has released it.
        if (std::filesystem::exists(dest_dir_path)) {
            EXPECT_TRUE(halden_test::lock_holder(dest_dir_path).held());
        }
    }
}

// The step proposes after_ here and not before_, so this checks that the folder is removed on that
// way out as well as on a cancel. SetUp does not create the folder, so it is this run's own.
TEST_F(RunInstall, AStoppedNewInstallationAfterAnErrorIsRemovedToo)
{
    make(1, ins_install_new);
    ASSERT_EQ(step_, wizard_open(step_));
    engine_.frames = {frame_of(ins_run_halted)};
    answer(k_first_button);
    EXPECT_EQ(wizard_target(after_), frame());
    EXPECT_FALSE(std::filesystem::exists(dest_dir_path));
}

// What the step knows about who made the folder has to last from one opening to the next. Judged
// afresh at the second opening, the folder would count as there before, and the cancel would leave
// it behind.
TEST_F(RunInstall, AFolderMadeByAnEarlierOpeningStaysThisRuns)
{
    make(1, ins_install_new);
    ASSERT_EQ(step_, wizard_open(step_));
    step_->close();                      // left before the first frame: nothing ran
    EXPECT_TRUE(std::filesystem::exists(dest_dir_path));
    ASSERT_EQ(step_, wizard_open(step_));   // the folder exists now, but this run made it
    EXPECT_EQ(wizard_target(step_), frame());
    step_->close();
    EXPECT_FALSE(std::filesystem::exists(dest_dir_path));
}

} // namespace

// ---------------------------------------------------------------------------
// A stop signal during a real download

namespace {

bool any_part_file(const std::string& folder)
{
    // The directory iterator throws on a missing folder, and a folder that is gone holds no part
    // files either.
    if (!std::filesystem::exists(folder)) return false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (ins_is_part_file_name(entry.path().filename().string(), nullptr)) return true;
    return false;
}

// Uses the real engine and a local server. The run happens in a forked child, because the stop
// ends the whole process; the parent then checks the exit code and what is left on disk. The
// destination is set before the fork, so both processes mean the same folder.
TEST(RunInstallStop, AStopSignalStopsTheRunInOrderAndExitsWithItsNumber)
{
    halden_test::temp_dir dir;
    halden_test::engine_globals_guard globals;
    prepare_sample_run(dir, "7", "30", ins_data_src_mirrors);
    halden_test::mirror_server server(dir / "served");
    ASSERT_TRUE(server.set_rule("/10.50r1/*", R"({"rate": 4000})"));   // slow enough to be caught mid-file
    std::filesystem::create_directories(dir / "tmp");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Gives the child a temporary folder of its own, which the parent can check for leftovers
        // without meeting those of other programs.
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        // The child leaves by _exit in all its failures, so neither the rest of the tests nor the
        // destructors of the parent's folder and server run in it. The codes tell the failures
        // apart: 2 for the temporary folder, 3 for a run that ended or took over 60 seconds, 4 for
        // a stop that returned.
        if (ins_temp_path_setup() != err_ok) _exit(2);
        server_list.mirrors = {{server.host(), "/", "Loopback"}};
        ins_catch_stop_signals();
        int next = 0, progress = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // until the first kilobytes have arrived: the slowed files are then mid-way
        for (float done = 0; done <= 0;) {
            xtim.xtim_update();
            const int r = install_files(next, -1, progress);
            // Running, with or without a reader, is the one state in which waiting makes sense;
            // any other result means that the run is over before the signal could meet it.
            if ((r != ins_run_running && r != ins_run_no_reader) || std::chrono::steady_clock::now() > limit)
                _exit(3);
            std::vector<std::pair<std::string, float>> rates;
            float total = 0;
            install_get_download_rates(rates, done, total);
        }
        raise(SIGTERM);            // noted, not acted on, until the frame looks
        ins_app_update_or_stop();  // ends the process
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // False if the signal itself had killed the child. The signal has to be caught and turned into
    // an orderly exit, with 128 plus its number as the code: 143 for a SIGTERM of 15.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(128 + SIGTERM, WEXITSTATUS(status));
    // The files were under way when the signal came, so their partly written forms must have been
    // removed before the exit.
    EXPECT_FALSE(any_part_file(dest_dir_path));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));   // the private temporary folder is gone
}

} // namespace
