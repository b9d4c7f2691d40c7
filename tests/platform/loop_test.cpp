// The main loop run on scripted events: the X connection seam hands each
// round's events to the input record, the installer's update is a test
// function, and the test sees the frame's steps from its side: its own
// update and tasks, and what the frame drew and deleted on the recording GL
// table.
#include "OGL_font_table.h"
#include "OGL_legacy.h"
#include "OGL_sub_vbo.h"
#include "OGL_text.h"
#include "TEX_obj.h"
#include "THREAD_layer.h"
#include "UTL_runloop.h"
#include "WIN_app.h"
#include "ZAZOVO_alert.h"
#include "ZAZOVO_frame.h"
#include "clock_fixture.h"
#include "colr.h"
#include "drawn_text.h"
#include "gl_recorder.h"
#include "mbar.h"
#include "mnw.h"
#include "sheet_fixture.h"
#include "tman.h"
#include "wins.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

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

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // an X connection with nothing to read: select reports nothing, the
        // queued events are handled all the same
        ASSERT_EQ(0, pipe(g_pipe));
        g_pump_calls = 0;
        WIN_app_reset();
        WIN_set_x_pump(WIN_x_pump{scripted_fd, scripted_events});
        ZAZOVO_frame_reset();
        ZAZOVO_set_app_update(test_update);
        UTL_runloop_init();
        if (!THREAD_is_inited()) THREAD_init();
        TEX_obj::init_texes();
        g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
        OGL_legacy_forget_programs();   // made again on this recording, under names of its own
        mbar.reset();
        mbar.mbar_nuke_menus(1);
        wins.window_w = 1024;
        wins.window_h = 768;
        wins.start_win(0);
        gl.gl.clear();
    }
    void TearDown() override
    {
        ZAZOVO_frame_reset();
        WIN_app_reset();
        UTL_runloop_shutdown();
        close(g_pipe[0]);
        close(g_pipe[1]);
        g_update = nullptr;
        g_script.clear();
        mbar.reset();
        mbar.mbar_nuke_menus(1);
        g_vbo.kill();
    }

    // What the frame did, in order, as the test sees it: its own marks
    // (made by the update and the tasks it queues) and the GL calls that show
    // the frame's other steps: the movie step's end of the frame (without a
    // window, the constant colour put back to white) and the deletion of
    // textures that other threads released.
    void mark(const char* what) { marks.push_back({gl.gl.calls().size(), what}); }
    void forget_seen()
    {
        marks.clear();
        gl.gl.clear();
    }
    std::vector<std::string> seen() const
    {
        const std::string frame_end = halden_test::gl_call("glVertexAttrib4f", 2u, 1.0f, 1.0f, 1.0f, 1.0f);
        std::vector<std::string> out;
        size_t next_mark = 0;
        const std::vector<std::string>& calls = gl.gl.calls();
        for (size_t i = 0; i <= calls.size(); ++i) {
            for (; next_mark < marks.size() && marks[next_mark].first == i; ++next_mark)
                out.push_back(marks[next_mark].second);
            if (i == calls.size()) break;
            if (calls[i] == frame_end) out.push_back("frame end");
            if (calls[i].rfind("glDeleteTextures(", 0) == 0) out.push_back("texture deleted");
        }
        return out;
    }
    // A texture another thread released: the frame deletes its name.
    static void release_a_texture_on_a_worker()
    {
        constexpr int k_ref = 460;
        auto* px = static_cast<unsigned char*>(std::malloc(16));   // the table takes it
        tman.load_texture_mem_idx(k_ref, 0x2, px, 2, 2, 1, "released");
        std::thread([] { tman.unload_texture(k_ref); }).join();
    }
    // The texts drawn since the last look, in order.
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const halden_test::drawn_line& l : halden_test::drawn_text(gl.gl, *font_from_enum(font_std), 0, 0))
            out.push_back(l.text);
        gl.gl.clear();
        return out;
    }
    // "File" in the bar, open, with its item "Open".
    static void open_a_bar_menu()
    {
        mbar.mbar_create_menu(0, 0, "File");
        mbar.mbar_append_menu_item(0, 0, 5, "Open");
        mbar.open_menu = 0;
    }

    halden_test::fake_clocks clock;
    halden_test::gl_recorded_context gl;   // frames end through the frame end, screens set viewports
    halden_test::sheets_guard sheets;      // the menus' frames are cut from the interface sheet
    std::vector<std::pair<size_t, std::string>> marks;
};

struct marking_task : UTL_runloop_task {
    std::function<void()> run;
    explicit marking_task(std::function<void()> r) : run(std::move(r)) {}
    void do_runloop_work() override
    {
        run();
        delete this;
    }
    const char* get_runloop_name() override { return "marking_task"; }
};

} // namespace

TEST_F(MainLoop, QuitInsideTheUpdateFinishesThatFrameThenEnds)
{
    g_update = [&] {
        mark("update");
        UTL_runloop_queue(new marking_task([&] { mark("task"); }));
        release_a_texture_on_a_worker();
        WIN_quit_app();
    };
    WIN_run_app(ZAZOVO_pre_event_proc, ZAZOVO_post_event_proc);
    EXPECT_EQ((std::vector<std::string>{"update", "frame end", "task", "texture deleted"}), seen());
    EXPECT_EQ(1, g_pump_calls);
    EXPECT_TRUE(WIN_is_app_done());
}

TEST_F(MainLoop, RunAfterQuitRunsNoFrame)
{
    g_update = [&] { mark("update"); };
    WIN_quit_app();
    WIN_run_app(ZAZOVO_pre_event_proc, ZAZOVO_post_event_proc);
    EXPECT_TRUE(seen().empty());
    EXPECT_EQ(0, g_pump_calls);
}

// The first round of the run starts the screen once.
TEST_F(MainLoop, StartUpScreenBecomesScreenZeroOnce)
{
    wins.cur_id = -1;
    wins.last_started_id = 12345;
    ZAZOVO_event_proc_once();
    EXPECT_EQ(0, wins.cur_id);
    EXPECT_EQ(0, wins.last_started_id);
    wins.last_started_id = 777;   // no further switch marks it
    ZAZOVO_event_proc_once();
    ZAZOVO_event_proc_once();
    EXPECT_EQ(777, wins.last_started_id);
    EXPECT_EQ(3, g_pump_calls);
}

TEST_F(MainLoop, PseudoWindowSkipsTheUpdateAndTheMenuBarButDrawsTheOpenMenu)
{
    int updates = 0;
    g_update = [&] { ++updates; };
    ZAZOVO_event_proc_once();   // the first round starts the screen, which closes menus
    open_a_bar_menu();
    texts();
    ZAZOVO_event_proc_once();
    EXPECT_EQ((std::vector<std::string>{"File", "Open"}), texts()) << "screen 0: the bar, then the menu";

    wins.start_win(995);
    mbar.open_menu = 0;
    ZAZOVO_event_proc_once();
    EXPECT_EQ(2, updates);
    EXPECT_EQ((std::vector<std::string>{"Open"}), texts());

    // an update that opens a pseudo-window draws no menu bar in that frame
    wins.start_win(0);
    g_update = [&] {
        ++updates;
        wins.start_win(997);
        mbar.open_menu = 0;
    };
    ZAZOVO_event_proc_once();
    EXPECT_EQ(3, updates);
    EXPECT_EQ((std::vector<std::string>{"Open"}), texts());
}

TEST_F(MainLoop, TasksWaitWhileTheAlertIsUp)
{
    ZAZOVO_event_proc_once();
    wins.start_win(wins_alert_id);
    UTL_runloop_queue(new marking_task([&] { mark("task"); }));
    release_a_texture_on_a_worker();
    forget_seen();
    ZAZOVO_event_proc_once();
    ZAZOVO_event_proc_once();
    EXPECT_EQ((std::vector<std::string>{"frame end", "texture deleted", "frame end"}), seen());
    wins.start_win(0);
    forget_seen();
    ZAZOVO_event_proc_once();
    EXPECT_EQ((std::vector<std::string>{"frame end", "task"}), seen());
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
        ZAZOVO_alert("Worker trouble", "It broke.", "", "", ZAZOVO_alert_notice, __FILE__, __LINE__);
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

namespace {
std::vector<std::string> g_pauses;
void note_sleep(int ms)
{
    g_pauses.push_back("sleep " + std::to_string(ms));
}
void note_wait(int ms)
{
    g_pauses.push_back("wait " + std::to_string(ms));
}
int one_queued_event()
{
    return 1;
}
double seconds_of(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
} // namespace

// While anything moves the frame sleeps what it was asked; once nothing has
// for two seconds it waits at least half a second for the next event instead.
TEST_F(MainLoop, FramePauseSleepsWhileActiveAndWaitsOnceQuiet)
{
    struct row {
        std::uint64_t quiet_us;
        int asked;
        std::vector<std::string> pauses;
    };
    const row rows[] = {
        {0, 20, {"sleep 20"}},        {0, 0, {}},           {0, -4, {}},
        // the quiet time is read from the real clock: a second short, so a stalled machine cannot cross the 2 s
        {1000000, 20, {"sleep 20"}},  {2100000, 20, {"wait 500"}}, {2100000, -4, {"wait 500"}},
        {60000000, 700, {"wait 700"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.quiet_us << " us quiet, " << r.asked << " ms asked");
        g_pauses.clear();
        WIN_set_quiet_us(r.quiet_us);
        ZAZOVO_frame_pause(r.asked, note_sleep, note_wait);
        EXPECT_EQ(r.pauses, g_pauses);
    }
}

// A standing alert skips the installer's update and its pacing: the frame
// paces itself, rather than redrawing as fast as the driver can swap.
TEST_F(MainLoop, FramesUnderAPseudoWindowArePacedToo)
{
    wins.start_win(wins_alert_id);
    ZAZOVO_event_proc_once();
    EXPECT_GE(seconds_of([] {
                  for (int i = 0; i < 3; ++i) ZAZOVO_event_proc_once();
              }),
              0.09);
}

TEST_F(MainLoop, TasksAndScreenChangesAreActivityAndEventsEndAQuietWait)
{
    ZAZOVO_event_proc_once();
    WIN_set_quiet_us(10000000);
    UTL_runloop_queue(new marking_task([] {}));
    ZAZOVO_event_proc_once();
    EXPECT_LT(WIN_quiet_us(), 1000000u);

    WIN_set_quiet_us(10000000);
    ZAZOVO_event_proc_once();
    EXPECT_GE(WIN_quiet_us(), 10000000u);   // a frame like the last is no activity
    wins.start_win(wins_alert_id);
    ZAZOVO_event_proc_once();
    EXPECT_LT(WIN_quiet_us(), 1000000u);

    // something to read on the X connection, or events Xlib already holds, end the wait at once
    ASSERT_EQ(1, write(g_pipe[1], "x", 1));
    EXPECT_LT(seconds_of([] { WIN_wait_for_events(20000); }), 5.0);
    char byte;
    ASSERT_EQ(1, read(g_pipe[0], &byte, 1));
    WIN_set_x_pump(WIN_x_pump{scripted_fd, scripted_events, one_queued_event});
    EXPECT_LT(seconds_of([] { WIN_wait_for_events(20000); }), 5.0);
    WIN_set_x_pump(WIN_x_pump{scripted_fd, scripted_events});
    EXPECT_GE(seconds_of([] { WIN_wait_for_events(60); }), 0.05);   // nothing comes: the whole wait
}
