// The scan step over real folders: it moves on by itself when the engine's
// scan is done, reports a failed scan on the wizard's last page, and GO BACK
// stops a scan that a new entry starts again from the first entry.
#include "step_fixture.h"

#include "ins_checksum.h"
#include "ins_engine.h"
#include "ins_step_checksum.h"
#include "../install/modal_ui_fake.h"
#include "ins_disk_checks.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

using namespace halden_test;

namespace {

const any_checksum_msgs k_msgs{"Scanning", "Looking at %1:folder%."};

class ChecksumStep : public StepTest {
protected:
    void TearDown() override
    {
        checksum_reset();
        StepTest::TearDown();
    }
    void add_entry(const std::string& path, const std::string& wanted)
    {
        file_history_struct h;
        file_version_struct v;
        v.path = path;
        v.wanted_md5 = wanted;
        v.installed_md5 = "untouched";
        h.versions.push_back(v);
        sim_info.histories.push_back(h);
    }
    file_version_struct& version(size_t slot) { return sim_info.histories[slot].newest(); }
    // Frames until the step leaves (or the limit passes); the frames it stayed.
    int run_until_it_leaves(any_checksum* step)
    {
        int frames = 0;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (;;) {
            last = page(step);
            if (went != wizard_target(step) || std::chrono::steady_clock::now() > limit) return frames;
            ++frames;
        }
    }
    temp_dir dir;
    wizard_screen last;
};

TEST_F(ChecksumStep, AMissingInstallationPassesOnTheFirstFrame)
{
    one_step_wizard<any_checksum> w(any_checksum_config{}, k_msgs);
    dest_dir_path = dir / "not_here/";
    add_entry("a", "0123");
    ASSERT_EQ(w.step, w.step->open());
    EXPECT_EQ(0, run_until_it_leaves(w.step));
    EXPECT_EQ(wizard_target(w.after), went);
    EXPECT_FALSE(w.step->scan_running);
    EXPECT_EQ("NONE", version(0).installed_md5);
    EXPECT_EQ("Scanning", last.title);
    EXPECT_EQ("Looking at " + dir / "not_here/.", last.text);
    EXPECT_TRUE(last.next.is_none());
    EXPECT_EQ(w.before, last.back);
    EXPECT_EQ(1, w.step->skip_back());
}

TEST_F(ChecksumStep, ExistenceOnlyTakesPresentFilesAsUpToDate)
{
    write_file(dir / "here", "whatever is in it");
    dest_dir_path = dir.path();
    add_entry("here", "0123456789abcdef0123456789abcdef");
    add_entry("gone", "0123456789abcdef0123456789abcdef");
    for (int existence_only : {1, 0}) {
        SCOPED_TRACE(existence_only);
        one_step_wizard<any_checksum> w(any_checksum_config{1, 1, 1, existence_only}, k_msgs);
        w.step->open();
        run_until_it_leaves(w.step);
        EXPECT_EQ(wizard_target(w.after), went);
        EXPECT_EQ(existence_only, version(0).up_to_date);
        EXPECT_EQ(0, version(1).up_to_date);
    }
}

// The number counts entries handed to the scan, which runs ahead of the
// results: the first frame already names the queue's worth.
TEST_F(ChecksumStep, ProgressCountsTheEntriesTakenUp)
{
    dest_dir_path = dir.path();
    for (int i = 0; i < 1000; ++i) add_entry("f" + std::to_string(i), "");
    one_step_wizard<any_checksum> w(any_checksum_config{}, k_msgs);
    w.step->open();
    const wizard_screen first = page(w.step);
    ASSERT_EQ(wizard_target(w.step), went);
    EXPECT_GE(w.step->files_started, 128);
    EXPECT_EQ("Scanning " + std::to_string(w.step->files_started) + " of 1000 files.", first.progress_text);
    EXPECT_FLOAT_EQ(w.step->files_started / 1000.0f, first.progress);
    run_until_it_leaves(w.step);
    EXPECT_EQ(wizard_target(w.after), went);
}

// Root reads everything: the unreadable file is met by an unprivileged child.
// It stops no update: it counts as changed, so the release's file replaces it.
TEST_F(ChecksumStep, AnUnreadableFileIsPutBackAndTheScanMovesOn)
{
    chmod(dir.path().c_str(), 0755);
    for (int i = 0; i < 50; ++i) {
        write_file(dir / ("f" + std::to_string(i)), "x");
        add_entry("f" + std::to_string(i), "");
    }
    chmod((dir / "f20").c_str(), 0);
    dest_dir_path = dir.path();
    const err_code_t got = as_nobody([&] {
        one_step_wizard<any_checksum> w(any_checksum_config{}, k_msgs);
        w.step->open();
        run_until_it_leaves(w.step);
        if (went != wizard_target(w.after)) return make_err(err_domain_errno, EPROTO);
        if (w.error_code != err_ok) return w.error_code;
        const file_version_struct& v = version(20);
        if (v.up_to_date != 0 || v.installed_md5 == "untouched") return make_err(err_domain_errno, EBADMSG);
        return err_ok;
    });
    if (child_could_not_run(got)) GTEST_SKIP() << "no unprivileged child: " << error_str(got);
    EXPECT_EQ(err_ok, got) << error_str(got);
}

// GO BACK closes the step mid-scan: the big files in hand are not read to
// their end, and entering again scans from the first entry.
TEST_F(ChecksumStep, GoBackStopsTheScanAndANewEntryStartsOver)
{
    constexpr int files = 16;
    dest_dir_path = dir.path();
    for (int i = 0; i < files; ++i) {
        const std::string path = dir / ("big" + std::to_string(i));
        write_file(path, "");
        ASSERT_EQ(0, truncate(path.c_str(), off_t(1) << 30));   // sparse: no disk used
        add_entry("big" + std::to_string(i), "");
    }
    one_step_wizard<any_checksum> w(any_checksum_config{}, k_msgs);
    g_wizard = w.step;
    w.step->open();
    page(w.step);
    ASSERT_TRUE(w.step->scan_running);
    EXPECT_EQ(files, w.step->files_started);
    wizard_acted acted;
    acted.back = w.before;
    const wizard_transition_result r = wizard_transition(w.step, went, acted);
    EXPECT_EQ(wizard_outcome::opened, r.outcome);
    EXPECT_EQ(w.before, g_wizard);
    EXPECT_FALSE(w.step->scan_running);
    int untouched = 0;
    for (int i = 0; i < files; ++i) untouched += version(size_t(i)).installed_md5 == "untouched";
    EXPECT_GT(untouched, 0);

    for (int i = 0; i < files; ++i) ASSERT_EQ(0, truncate((dir / ("big" + std::to_string(i))).c_str(), 0));
    wizard_open(w.step);
    EXPECT_EQ(0, w.step->files_started);
    run_until_it_leaves(w.step);
    EXPECT_EQ(wizard_target(w.after), went);
    for (int i = 0; i < files; ++i) EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", version(size_t(i)).installed_md5);
}

} // namespace

// ---------------------------------------------------------------------------
// The large-download question, answered by a scripted panel.

namespace {

class HugeDownloads : public testing::Test {
protected:
    void SetUp() override
    {
        sim_info.data_source = ins_data_src_url_service;
        stg.download_kb = 40000000;
        stg.install_kb = 50000000;
    }
    void TearDown() override { ins_disk_checks_reset(); }
    // Asks with the panel answering by the button labelled so (empty: the
    // panel closed another way); true when the function said go on.
    bool ask(const char* label)
    {
        if (*label) ui.label_clicks = {label};
        else ui.clicks = {{-1, -1}};
        scoped_modal_ui scoped(&ui);
        return UTIL_question_huge_dls();
    }
    bool asked() const { return !ui.wins_started.empty(); }
    std::string question() const { return ui.texts.empty() ? "" : ui.texts.front().text; }
    engine_globals_guard globals_;
    restore_on_exit<stg_class> stg_saved_{stg};
    fake_modal_ui ui;
};

constexpr const char* k_change = "Change Scenery";
constexpr const char* k_continue = "Continue Install";

TEST_F(HugeDownloads, OnlyLargeDownloadsFromTheServiceAsk)
{
    struct row {
        const char* name;
        int source;
        float kb;
        bool asks;
    };
    const row rows[] = {
        {"30 GiB of kilobytes", ins_data_src_url_service, 31457280.0f, true},
        // the size is a float: the next one below 31457280 is 31457278
        {"just below", ins_data_src_url_service, std::nextafter(31457280.0f, 0.0f), false},
        {"not a number", ins_data_src_url_service, NAN, true},
        {"mirrors", ins_data_src_mirrors, 1e9f, false},
        {"disc", ins_data_src_disc, 1e9f, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ui = fake_modal_ui();
        sim_info.data_source = r.source;
        stg.download_kb = r.kb;
        EXPECT_TRUE(ask(k_continue));
        EXPECT_EQ(r.asks, asked());
    }
}

TEST_F(HugeDownloads, OnlyContinueInstallGoesOn)
{
    EXPECT_FALSE(ask(k_change));
    ASSERT_FALSE(ui.buttons.empty());
    EXPECT_EQ("Change Scenery", ui.buttons.front().label);
    ui = fake_modal_ui();
    EXPECT_TRUE(ask(k_continue));
    ASSERT_EQ(2u, ui.buttons.size());
    EXPECT_EQ("Continue Install", ui.buttons.back().label);
    ui = fake_modal_ui();
    EXPECT_FALSE(ask(""));   // closed another way
    EXPECT_TRUE(asked());
}

TEST_F(HugeDownloads, TheQuestionNamesTimeAndSpace)
{
    struct row {
        float rate, install_kb;
        std::string want;
    };
    const std::string start = "You have selected a very large amount of scenery to install.\n\n";
    const row rows[] = {
        // 40,000,000 kB at 1 MB/s: 40,000 s
        {1e6f, 1000001, start + "This will take approximately 11 hours to complete, and it will consume 1.0 GB on "
                                "your hard drive."},
        {1e6f, 999999, start + "This will take approximately 11 hours to complete, and it will consume 1000 MB on "
                               "your hard drive."},
        {0, 50000000, start + "It will consume 50.0 GB on your hard drive."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.want);
        ui = fake_modal_ui();
        s_cdn_rate_bytes_sec = r.rate;
        stg.install_kb = r.install_kb;
        ask(k_continue);
        EXPECT_EQ(r.want, question());
    }
}

} // namespace
