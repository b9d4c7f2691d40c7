/*
 * Checks where an alert goes for each mode, thread and stage of start-up: standard output, the
 * presenter, the log, the main thread's queue or the end of the process. Tests that return capture
 * output and read the log in place. Tests that end the process run in death-test children and
 * leave files behind, which the parent then reads. Hooks and the window flag are global, so the
 * fixture resets them after each test.
 */
#include "THREAD_layer.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_exception.h"
#include "UTL_log.h"
#include "UTL_thread.h"
#include "ZAZOVO_alert.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The alert entry with the thread layer up and the log writing into a
// private file; platform hooks back to their defaults afterwards.
class Alert : public testing::Test {
protected:
    // The log is stopped first so that it starts afresh, and it is open before the threads start.
    void SetUp() override
    {
        halden_log_stop();
        halden_log_start();
        halden_log_open(log_path_);
        THREAD_init();
    }
    // Threads end before the log stops, because their shutdown writes a line to it.
    void TearDown() override
    {
        THREAD_shutdown();
        ZAZOVO_set_alert_presenter(nullptr);
        ZAZOVO_set_alert_stop(nullptr);
        system_info_writable.window_ready = false;
        halden_log_stop();
        halden_log_close();
    }
    // Flushing first brings lines still waiting in the log into the file before it is read.
    std::string log_text()
    {
        halden_log_flush();
        return halden_test::read_file(log_path_);
    }

    // Declared before log_path_, which is built from it; members are initialised in order of
    // declaration.
    halden_test::temp_dir dir_;
    std::string log_path_ = dir_ / "log.txt";
};

struct shown {
    std::string title, text;
    ZAZOVO_alert_mode_t mode;
};
// A plain function serves as presenter and can capture nothing, so what it receives is kept in a
// global.
std::vector<shown> g_shown;
void record_presenter(const std::string& title, const std::string& text, const std::string&,
                      const std::string&, ZAZOVO_alert_mode_t mode, const char*, int)
{
    g_shown.push_back({title, text, mode});
}

// Raises one alert on a worker thread; returns the worker's exit value,
// which is null when the alert ended the thread.
void* raise_alert(void* mode)
{
    ZAZOVO_alert("Worker trouble", "disk full", "", "", *static_cast<int*>(mode), __FILE__,
                   __LINE__);
    // Static, so its address is still good after the worker has ended; any non-null result means
    // the alert returned.
    static int went_on = 1;
    return &went_on;
}

// The worker gets a pointer to this function's own parameter, which holds because the join comes
// before the return.
void* raise_on_worker(int mode)
{
    unsigned long t = 0, a = 0, b = 0;
    UTL_thread_create(raise_alert, &mode, &t, &a, &b);
    return UTL_thread_join(&t, nullptr);
}

// Title and text are followed by two empty lines, one for each of the unused third and fourth
// lines.
const char k_text_form[] = "Corvane Error:\nWorker trouble\ndisk full\n\n\nSorry.\n";

} // namespace

TEST(AlertCarrier, DefaultAndCopies)
{
    exce_class empty;
    EXPECT_EQ(ZAZOVO_alert_assert, empty.mode);
    EXPECT_STREQ("no exception", empty.file);
    EXPECT_EQ(0, empty.line);
    EXPECT_EQ("", empty.title);

    auto original = std::make_unique<exce_class>("a", "b", "c", "d", "f.cpp", 7, 1);
    exce_class copy(*original);
    exce_class assigned;
    assigned = *original;
    // The source is destroyed before the comparisons, so a copy that merely pointed at its strings
    // would be caught.
    original.reset();
    for (const exce_class* e : {&copy, &assigned}) {
        EXPECT_EQ("a", e->title);
        EXPECT_EQ("b", e->text);
        EXPECT_EQ("c", e->line3);
        EXPECT_EQ("d", e->line4);
        EXPECT_STREQ("f.cpp", e->file);
        EXPECT_EQ(7, e->line);
        EXPECT_EQ(1, e->mode);
    }
}

TEST_F(Alert, TextFormBeforeTheWindowIsReady)
{
    struct row { const char* name; ZAZOVO_alert_mode_t mode; bool logged; };
    const row rows[] = {
        {"mode 0 shows and returns", 0, false},
        {"mode 1 shows, logs and returns", 1, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The log grows across the rows, so each row looks only at what was added past this
        // length.
        size_t before = log_text().size();
        testing::internal::CaptureStdout();
        exce_class("Worker trouble", "disk full", "", "", "src/install/x.cpp", 12, r.mode).Report();
        EXPECT_EQ(k_text_form, testing::internal::GetCapturedStdout());
        std::string logged = log_text().substr(before);
        if (!r.logged) {
            EXPECT_EQ("", logged);
            continue;
        }
        // The logged block opens and closes with this rule, a plus and 79 dashes. The source path
        // loses its folders: src/install/x.cpp at 12 is logged as (x.cpp:12).
        const std::string rule = "E/SYS: +" + std::string(79, '-') + "\n";
        EXPECT_NE(std::string::npos, logged.find(rule + "0:00:00.000 E/SYS: | Worker trouble\n"));
        EXPECT_NE(std::string::npos, logged.find("E/SYS: | (x.cpp:12)\n" "0:00:00.000 " + rule));
    }
}

TEST_F(Alert, PresenterShowsInsteadOfPrinting)
{
    // Entries outlive a test, so the list is emptied before counting.
    g_shown.clear();
    ZAZOVO_set_alert_presenter(record_presenter);
    testing::internal::CaptureStdout();
    // A presenter alone is not enough: until window_ready is set the alert is printed and the
    // presenter is not called.
    ZAZOVO_ALERT("Early", "before the window", "", "", 0);
    EXPECT_EQ("Corvane Error:\nEarly\nbefore the window\n\n\nSorry.\n",
              testing::internal::GetCapturedStdout());
    EXPECT_TRUE(g_shown.empty());

    system_info_writable.window_ready = true;
    testing::internal::CaptureStdout();
    ZAZOVO_ALERT("Shown", "in the window", "", "", 1);
    ZAZOVO_ALERT("", "", "", "", 1);   // nothing to show, still logged
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // Two alerts were raised but one was presented; the blank one left just its empty line in the
    // log.
    ASSERT_EQ(1u, g_shown.size());
    EXPECT_EQ("in the window", g_shown[0].text);
    EXPECT_NE(std::string::npos, log_text().find("E/SYS: | \n"));
}

TEST_F(Alert, WorkerAlertsAreHandedToTheMainThread)
{
    EXPECT_EQ(1, THREAD_is_main_thread());
    struct row { const char* name; int mode; bool worker_goes_on; bool queued; };
    const row rows[] = {
        {"mode 0 is dropped", 0, true, false},
        {"mode 1 waits for the main thread", 1, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        testing::internal::CaptureStdout();
        void* result = raise_on_worker(r.mode);
        EXPECT_EQ("", testing::internal::GetCapturedStdout());   // nothing shown on the worker
        EXPECT_EQ(r.worker_goes_on, result != nullptr);

        testing::internal::CaptureStdout();
        // This check leaves the mode-1 alert queued, so the next one, which takes every kind, can
        // still show it. A mode-0 alert shows up in neither.
        THREAD_check_exception(0);   // fatal ones only
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
        testing::internal::CaptureStdout();
        THREAD_check_exception(1);
        EXPECT_EQ(r.queued ? k_text_form : "", testing::internal::GetCapturedStdout());
    }
}

TEST_F(Alert, FatalWorkerAlertEndsTheWorkerAndWaitsForTheMainThread)
{
    EXPECT_EQ(nullptr, raise_on_worker(3));   // the worker did not go on
    // The pending alert is discarded here. After the restart a full check prints nothing, which
    // shows that it did not survive into the new thread layer.
    THREAD_shutdown();                        // drops it unseen
    EXPECT_NE(std::string::npos, log_text().find("Clean exit from threads.\n"));
    THREAD_init();
    testing::internal::CaptureStdout();
    THREAD_check_exception(1);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

namespace {
// The stop hook takes no arguments, so the path is global. It writes a file because a death-test
// child cannot change the parent's memory.
std::string g_stop_marker;
void write_stop_marker()
{
    halden_test::write_file(g_stop_marker, "stopped in order\n");
}
// Raises a second alert while the first is still being presented, which must end the process
// instead of nesting further.
void alert_again(const std::string&, const std::string&, const std::string&, const std::string&,
                 ZAZOVO_alert_mode_t, const char*, int)
{
    ZAZOVO_ALERT("Second", "while showing", "", "", 1);
}
} // namespace

// A worker's mode-2 alert reaches the main thread's per-frame check, which
// stops in order and reports failure.
TEST_F(Alert, WorkerStopAlertEndsTheProcessInOrder)
{
    // The fast style forks at the statement, so the child inherits the marker path and log set up
    // in this process.
    GTEST_FLAG_SET(death_test_style, "fast");
    g_stop_marker = dir_ / "stopped";
    // Exit status 1 can come only from the alert path. If the worker goes on, or the check
    // returns, the child leaves with 42 and the test fails.
    EXPECT_EXIT(
        {
            ZAZOVO_set_alert_stop(write_stop_marker);
            if (raise_on_worker(2) == nullptr) THREAD_check_exception(1);
            std::_Exit(42);   // not reached when the alert did its job
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ("stopped in order\n", halden_test::read_file(g_stop_marker));
    std::string log = halden_test::read_file(log_path_);
    EXPECT_NE(std::string::npos, log.find("E/SYS: | Worker trouble\n"));
}

TEST_F(Alert, FatalOnMainThreadAndNestedAlertsExitWithOne)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(ZAZOVO_ALERT("Assertion failed", "x > 0", "", "", 3), testing::ExitedWithCode(1),
                "");
    // The first alert has mode 1, which alone would return; the one raised inside its presenter
    // causes the exit.
    EXPECT_EXIT(
        {
            ZAZOVO_set_alert_presenter(alert_again);
            system_info_writable.window_ready = true;
            ZAZOVO_ALERT("First", "", "", "", 1);
            std::_Exit(42);
        },
        testing::ExitedWithCode(1), "");
    std::string log = halden_test::read_file(log_path_);
    // This is the nested alert's text, so it was logged before the process ended.
    EXPECT_NE(std::string::npos, log.find("E/SYS: | while showing\n"));
}

// The command line is process-wide and keeps its options, so the test run
// happens in a child.
TEST_F(Alert, TestRunsOnlyLogAndExitAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    g_stop_marker = dir_ / "stopped";
    const std::string out = dir_ / "stdout";
    static const char* k_qa_argv[] = {"halden", "--qa_script"};
    // Standard output is sent to a file that the parent can read. Status 43 means the redirection
    // failed and 42 that both alerts returned; the expected 1 comes from the mode-2 alert.
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(43);
            cmdline.init_unix(2, k_qa_argv);
            ZAZOVO_set_alert_stop(write_stop_marker);
            ZAZOVO_ALERT("Quiet", "", "", "", 1);
            ZAZOVO_ALERT("Quiet stop", "", "", "", 2);
            std::_Exit(42);
        },
        testing::ExitedWithCode(1), "");
    // Neither alert printed anything, yet both are in the log, so the mode-1 alert returned and
    // let the second one run.
    EXPECT_EQ("", halden_test::read_file(out));
    EXPECT_EQ("", halden_test::read_file(g_stop_marker));   // no orderly stop in test runs
    std::string log = halden_test::read_file(log_path_);
    EXPECT_NE(std::string::npos, log.find("E/SYS: | Quiet\n"));
    EXPECT_NE(std::string::npos, log.find("E/SYS: | Quiet stop\n"));
}
