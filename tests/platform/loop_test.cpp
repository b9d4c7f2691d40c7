// The main loop run on scripted events: the X connection seam hands each
// round's events to the input record, the installer's update is a test
// function, and the frame reports its steps through the trace.
#include "THREAD_layer.h"
#include "UTL_runloop.h"
#include "WIN_app.h"
#include "ZAZOVO_alert.h"
#include "ZAZOVO_frame.h"
#include "colr.h"
#include "clock_fixture.h"
#include "gl_recorder.h"
#include "mnw.h"
#include "wins.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

using steps_t = std::vector<std::string>;

// One round's events, applied by the pump.
std::deque<std::function<void()>> g_script;
int g_pump_calls = 0;
int g_pipe[2] = {-1, -1};
std::function<void()> g_update;

int scripted_fd()
{
    return g_pipe[0];
}

void scripted_events()
{
    ++g_pump_calls;
    if (g_script.empty()) return;
    g_script.front()();
    g_script.pop_front();
}

void test_update()
{
    if (g_update) g_update();
}

struct counting_task : UTL_runloop_task {
    int* ran;
    explicit counting_task(int* r) : ran(r) {}
    void do_runloop_work() override
    {
        ++*ran;
        delete this;
    }
    const char* get_runloop_name() override { return "counting_task"; }
};

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // an X connection with nothing to read: select reports nothing, the
        // queued events are handled all the same
        ASSERT_EQ(0, pipe(g_pipe));
        g_pump_calls = 0;
        WIN_set_x_pump(WIN_x_pump{scripted_fd, scripted_events});
        ZAZOVO_set_app_update(test_update);
        ZAZOVO_set_frame_trace(&trace);
        UTL_runloop_init();
        wins.window_w = 1024;
        wins.window_h = 768;
    }
    void TearDown() override
    {
        ZAZOVO_set_frame_trace(nullptr);
        ZAZOVO_set_app_update(nullptr);
        WIN_set_x_pump(WIN_x_pump{});
        UTL_runloop_shutdown();
        close(g_pipe[0]);
        close(g_pipe[1]);
        g_update = nullptr;
        g_script.clear();
        WIN_reset_quit();
    }
    bool ran(const char* step) const { return std::find(trace.begin(), trace.end(), step) != trace.end(); }

    halden_test::fake_clocks clock;
    halden_test::gl_recorded_context gl;   // frames end through the frame end, screens set viewports
    steps_t trace;
};

} // namespace

TEST_F(MainLoop, QuitInsideTheUpdateFinishesThatFrameThenEnds)
{
    int tasks = 0;
    int updates = 0;
    g_update = [&] {
        ++updates;
        UTL_runloop_queue(new counting_task(&tasks));
        WIN_quit_app();
    };
    WIN_run_app(ZAZOVO_pre_event_proc, ZAZOVO_post_event_proc);
    EXPECT_EQ(1, updates);
    EXPECT_EQ(1, tasks); // queued by the update, run by the same frame
    EXPECT_EQ((steps_t{"time", "keys", "focus ring", "app update", "menu bar", "menus", "movie", "tasks",
                       "textures"}),
              trace);
    EXPECT_TRUE(WIN_is_app_done());
}

TEST_F(MainLoop, RunAfterQuitRunsNoFrame)
{
    WIN_quit_app();
    WIN_run_app(ZAZOVO_pre_event_proc, ZAZOVO_post_event_proc);
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(0, g_pump_calls);
}

// The first round of the run starts the screen once; a fresh process (the
// thread-safe death-test style runs the test anew) has had no round yet.
TEST_F(MainLoop, StartUpScreenBecomesScreenZeroOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            wins.cur_id = -1;
            wins.last_started_id = 12345;
            ZAZOVO_event_proc_once();
            bool ok = wins.cur_id == 0 && wins.last_started_id == 0;
            wins.last_started_id = 777; // no further switch marks it
            ZAZOVO_event_proc_once();
            ZAZOVO_event_proc_once();
            ok = ok && wins.last_started_id == 777 && g_pump_calls == 3;
            std::fprintf(stderr, ok ? "started once\n" : "wrong start\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "started once");
}

TEST_F(MainLoop, PseudoWindowSkipsTheUpdateButDrawsMenus)
{
    int updates = 0;
    g_update = [&] { ++updates; };
    ZAZOVO_event_proc_once();
    wins.start_win(995);
    trace.clear();
    ZAZOVO_event_proc_once();
    EXPECT_EQ(1, updates);
    EXPECT_FALSE(ran("app update"));
    EXPECT_FALSE(ran("menu bar"));
    EXPECT_TRUE(ran("menus"));
    EXPECT_TRUE(ran("tasks"));

    // an update that opens a pseudo-window draws no menu bar in that frame
    wins.start_win(0);
    g_update = [&] { wins.start_win(997); };
    trace.clear();
    ZAZOVO_event_proc_once();
    EXPECT_TRUE(ran("app update"));
    EXPECT_FALSE(ran("menu bar"));
    EXPECT_TRUE(ran("menus"));
}

TEST_F(MainLoop, TasksWaitWhileTheAlertIsUp)
{
    int tasks = 0;
    ZAZOVO_event_proc_once();
    wins.start_win(wins_alert_id);
    UTL_runloop_queue(new counting_task(&tasks));
    ZAZOVO_event_proc_once();
    ZAZOVO_event_proc_once();
    EXPECT_EQ(0, tasks);
    EXPECT_TRUE(ran("movie"));
    EXPECT_TRUE(ran("textures"));
    wins.start_win(0);
    ZAZOVO_event_proc_once();
    EXPECT_EQ(1, tasks);
}

TEST_F(MainLoop, ScriptedPressIsTimedAndClearedNextRound)
{
    g_script.push_back([] {
        mnw.mouse_down_now[0] = 1;
        mnw.return_pressed = 1;
    });
    ZAZOVO_event_proc_once();
    EXPECT_EQ(1, mnw.mouse_held[0]);
    EXPECT_EQ(1, mnw.mouse_down_now[0]);
    clock.advance(0.1);
    g_script.push_back([] { mnw.mouse_up_now[0] = 1; });
    ZAZOVO_event_proc_once();
    EXPECT_EQ(0, mnw.mouse_down_now[0]); // cleared by the pre-event step
    EXPECT_EQ(0, mnw.return_pressed);
    EXPECT_EQ(1, mnw.mouse_click[0]);
    EXPECT_EQ(0, mnw.mouse_held[0]);
}

TEST_F(MainLoop, WorkerAlertsAreShownByTheFrameButNotUnderTheAlert)
{
    THREAD_init();
    wins.start_win(wins_alert_id);
    std::thread worker([] {
        __ZAZOVO_alert("Worker trouble", "It broke.", "", "", ZAZOVO_alert_notice, __FILE__, __LINE__);
    });
    worker.join();

    testing::internal::CaptureStdout();
    ZAZOVO_event_proc_once();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    wins.start_win(0);
    testing::internal::CaptureStdout();
    ZAZOVO_event_proc_once();
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Worker trouble\nIt broke."));
}

TEST(AppUpdate, EveryFrameStartsWithSlot120White)
{
    float saved[3];
    std::copy(colr.rgb[120], colr.rgb[120] + 3, saved);
    colr.col_assign(120, 0.2f, 0.3f, 0.4f);
    APP_update();
    EXPECT_EQ(1.0f, colr.rgb[120][0]);
    EXPECT_EQ(1.0f, colr.rgb[120][1]);
    EXPECT_EQ(1.0f, colr.rgb[120][2]);
    colr.col_assign(120, saved[0], saved[1], saved[2]);
}
