// The window manager with real windows: the desktop layout, mapping desktop
// rectangles to the screen, console placement and the fit to monitor 0,
// size reports, and playback reaching only windows that still live.
#include "display_fixture.h"

#include "OGL_context.h"
#include "OGL_extensions.h"
#include "UTL_interaction.h"
#include "UTL_log.h"
#include "test_support.h"
#include "WIN_app.h"
#include "xtim.h"

#include <fstream>
#include <iterator>

using namespace halden_test;

namespace {

// Bounds are two corners, not a corner and a size: 800 by 600 at 5,6 reads 5, 6, 805, 606. A
// vector lets the checks compare and print all four at once.
std::vector<int> bounds_of(const int* b)
{
    return {b[0], b[1], b[2], b[3]};
}

std::vector<int> global_of(halden_window* w)
{
    int g[4];
    wmgr_window_get_global_bounds(w, g);
    return bounds_of(g);
}

// The vector must hold four values, since the window manager gets a bare pointer to them.
std::vector<int> map_to_os(std::vector<int> global)
{
    int os[4];
    wmgr_map_global_to_os_bounds(global.data(), os);
    return bounds_of(os);
}

// Four numbers a monitor, x, y, width and height: two screens of 1280 by 1024, the second starting
// where the first ends.
const int k_two_monitors[] = {0, 0, 1280, 1024, 1280, 0, 1280, 1024};

} // namespace

TEST(X11WindowManager, WindowsLieSideBySideOnTheDesktopAndMapBackToTheScreen)
{
    window_settings_guard guard;
    UTL_set_synthetic_monitor_environment(2, k_two_monitors);
    ZAZOVO_setres(1);
    halden_window* main_window = wmgr_get_main_window();
    ASSERT_NE(main_window, nullptr);

    const int second_rect[4] = {0, 0, 640, 480};
    // Just the address of this variable matters: it serves as the window's hint and must come back
    // unchanged.
    int owner = 0;
    halden_window* second = wmgr_create_new_window(wmgr_mode_windowed, second_rect, 0, &owner, 1);
    EXPECT_EQ(glXGetCurrentDrawable(), ZAZOVO_get_main_win()->window) << "console 0 stays current";
    EXPECT_EQ(2, wmgr_count_windows());
    // With two windows the valid indices are 0 and 1; one past the end and a negative index both
    // give null.
    EXPECT_EQ(nullptr, wmgr_get_nth_window(2));
    EXPECT_EQ(nullptr, wmgr_get_nth_window(-1));
    EXPECT_EQ(-1, wmgr_window_get_legacy_index(second));
    void* hint = nullptr;
    int floating = 0;
    wmgr_window_get_hint_and_floating(second, &hint, &floating);
    EXPECT_EQ(&owner, hint);
    EXPECT_EQ(1, floating);

    EXPECT_EQ((std::vector<int>{0, 0, 800, 600}), global_of(main_window));
    // The second window starts at the main window's right edge, 800 + 640 = 1440, and keeps its
    // own height. The desktop is the box around both, so its height is the taller one's 600.
    EXPECT_EQ((std::vector<int>{800, 0, 1440, 480}), global_of(second));
    int desktop[4];
    wmgr_get_global_desktop(desktop);
    EXPECT_EQ((std::vector<int>{0, 0, 1440, 600}), bounds_of(desktop));

    // Moving the window on the screen changes what global points map to, not the global layout
    // itself.
    const int placed[4] = {100, 50, 900, 650};
    wmgr_window_set_window_position(main_window, placed);
    EXPECT_EQ((std::vector<int>{0, 0, 800, 600}), global_of(main_window)) << "windowed starts at the origin";
    struct map_case {
        const char* name;
        std::vector<int> global, os;
    };
    // Global points become window points, then gain the window's place on the screen, 100,50 for
    // the main one: 10,20 gives 110,70. The clamp turns -50 to 900 into 0 to 800, hence 100 to
    // 900. The second window subtracts its global 800 first. At 2000 to 2100 both edges clamp to
    // 800, so the result has no width.
    const map_case cases[] = {
        {"inside", {10, 20, 110, 220}, {110, 70, 210, 270}},
        {"past the window: clamped to it", {-50, 20, 900, 220}, {100, 70, 900, 270}},
        {"on the second window", {900, 10, 1000, 110}, {100, 10, 200, 110}},
        {"off every window: through the main window", {2000, 0, 2100, 100}, {900, 50, 900, 150}},
    };
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.os, map_to_os(c.global));
    }

    wmgr_window_destroy(second);
    // Destroying null is allowed and leaves the count alone.
    wmgr_window_destroy(nullptr);
    EXPECT_EQ(1, wmgr_count_windows());
    wmgr_get_global_desktop(desktop);
    EXPECT_EQ((std::vector<int>{0, 0, 800, 600}), bounds_of(desktop));
}

TEST(X11WindowManager, SizeReportsKeepBoundsAndRecomputeOnlyOnANewSize)
{
    window_settings_guard guard;
    ZAZOVO_setres(1);
    halden_window* w = wmgr_get_main_window();
    ASSERT_NE(w, nullptr);
    wins.desktop_scale = 2.0f;   // a recomputation would halve the global bounds

    // The size is the one the window already has, so the new position is stored but the global
    // bounds stay at 800 by 600 instead of becoming 400 by 300.
    halden_window::reshaped(w, 5, 6, 800, 600);
    EXPECT_EQ((std::vector<int>{5, 6, 805, 606}), bounds_of(w->window_bounds));
    EXPECT_EQ((std::vector<int>{0, 0, 800, 600}), global_of(w));

    // A new size does recompute: 700 / 2 = 350 and 500 / 2 = 250 in global units, while window_w
    // and window_h stay in pixels.
    halden_window::reshaped(w, 5, 6, 700, 500);
    EXPECT_EQ((std::vector<int>{0, 0, 350, 250}), global_of(w));
    EXPECT_EQ(700, wins.window_w);
    EXPECT_EQ(500, wins.window_h);
    EXPECT_EQ(700, wins_x_res_wind) << "a window the user resized keeps its size";
    EXPECT_EQ(500, wins_y_res_wind);

    wins_is_full_screen = 1;
    halden_window::reshaped(w, 0, 0, 640, 480);
    EXPECT_EQ(700, wins_x_res_wind) << "full screen leaves the windowed size alone";
    wins_is_full_screen = 0;
    wins.desktop_scale = 1.0f;

    const int moved[4] = {10, 10, 810, 610};
    w->set_monitor_for_fullscreen(-1);   // windowed: nothing
    EXPECT_EQ((std::vector<int>{0, 0, 640, 480}), bounds_of(w->window_bounds));
    // The stored bounds follow at once, with no round of the event loop in between.
    w->set_window_position(moved);
    EXPECT_EQ((std::vector<int>{10, 10, 810, 610}), bounds_of(w->window_bounds));
}

// A window the user made far larger than the screen keeps the page and the
// panels on the part of it the screen shows, and gets the usual placement
// back once it fits again.
TEST(X11WindowManager, APageStaysOnTheScreenOfAWindowLargerThanIt)
{
    window_settings_guard guard;
    const int monitor[] = {0, 0, 1280, 1024};
    UTL_set_synthetic_monitor_environment(1, monitor);
    ZAZOVO_setres(1);
    halden_window* w = wmgr_get_main_window();
    ASSERT_NE(w, nullptr);
    struct row {
        const char* name;
        int x, y, width, height;
        float offset_x, offset_y; // where the 1024 x 768 page sits, from the lower left
        float panel_x, panel_y;   // where a 420 x 260 alert panel sits
    };
    // The page is centred across the visible part and sits against its top; the panel is centred
    // both ways. In the second row the screen shows x from 3000 to 4280 and y from 4976 to 6000 of
    // the window. The page is at 3000 + (1280 - 1024) / 2 = 3128 and 6000 - 768 = 5232, the panel
    // at 3000 + 430 = 3430 and 4976 + 382 = 5358.
    const row rows[] = {
        {"far larger, at the origin", 0, 0, 8000, 8000, 128, 7232, 430, 7358},
        {"far larger, moved left and up", -3000, -2000, 8000, 8000, 3128, 5232, 3430, 5358},
        {"wider only", 0, 0, 4000, 900, 128, 132, 430, 320},
        {"fits: as ever", 10, 10, 1100, 800, 38, 32, 340, 270},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        halden_window::reshaped(w, r.x, r.y, r.width, r.height);
        EXPECT_EQ(r.offset_x, wins.offset_x);
        EXPECT_EQ(r.offset_y, wins.offset_y);
        // The panel's place is worked out when its screen starts, so this must come after the size
        // report.
        wins.start_win(wins_alert_id);
        EXPECT_EQ(r.panel_x, wins.panel_x);
        EXPECT_EQ(r.panel_y, wins.panel_y);
        wins.start_win(0);
        halden_window::reshaped(w, 0, 0, 800, 600); // the next row's size is new
    }
}

TEST(X11Consoles, AWindowLargerThanTheMonitorFallsBackTo1024By768)
{
    window_settings_guard guard;
    const int monitor[] = {0, 0, 1600, 1200};
    UTL_set_synthetic_monitor_environment(1, monitor);
    temp_dir dir;
    halden_log_open(dir / "log.txt");
    // Just the width is too large, 1920 against 1600, while 1080 would fit in 1200: one side over
    // the limit is enough for the fallback.
    wins_x_res_wind = 1920;
    wins_y_res_wind = 1080;
    ZAZOVO_setres(1);
    halden_log_close();
    // the GL probe's report follows it
    const std::string log = read_file(dir / "log.txt");
    // Position 0 means that the message opens the log, ahead of anything the start writes later.
    EXPECT_EQ(0u, log.find("The window was last: 1920,1080 and my monitor is 1600,1200.  Setting window to "
                           "1024x768 it fits on screen.\n"))
        << log;
    ASSERT_NE(ZAZOVO_get_main_win(), nullptr);
    // Asks the X server for the real size, so the check does not rest on the program's own record,
    // which is read below.
    const std::string info = run_command("xwininfo -id " + window_id(ZAZOVO_get_main_win()));
    EXPECT_NE(std::string::npos, info.find("Width: 1024\n")) << info;
    EXPECT_NE(std::string::npos, info.find("Height: 768\n")) << info;
    int w = 0, h = 0;
    ZAZOVO_get_window_size(&w, &h);
    EXPECT_EQ(1024, w);
    EXPECT_EQ(768, h);
}

TEST(X11Consoles, TheSecondConsoleSitsAgainstTheFirst)
{
    window_settings_guard guard;
    UTL_set_synthetic_monitor_environment(2, k_two_monitors);
    // Offset and second console must both be set before ZAZOVO_setres, which places the windows as
    // it opens them.
    set_cmdline({"--monitor_offset_x=200"});
    cons_int_for_prefs_only = 1;
    ZAZOVO_setres(1);
    ASSERT_NE(cons.window[0], nullptr);
    ASSERT_NE(cons.window[1], nullptr);
    EXPECT_EQ((std::vector<int>{200, 0, 1000, 600}), bounds_of(cons.window[0]->window_bounds));
    // The second window begins at the first one's right edge, 200 + 800 = 1000. That is still on
    // monitor 0, which ends at 1280, yet its full screen monitor is 1.
    EXPECT_EQ((std::vector<int>{1000, 0, 1800, 600}), bounds_of(cons.window[1]->window_bounds));
    EXPECT_EQ(1, cons.window[1]->full_screen_monitor);
    EXPECT_EQ(1, ZAZOVO_get_ios_sec_mon());
    EXPECT_EQ(0, cons.cur);
    EXPECT_EQ(ZAZOVO_get_main_win(), ZAZOVO_get_cur_win());
    v10_window_config_prefs prefs{};
    ZAZOVO_get_prefs_for_current_config(&prefs);
    EXPECT_EQ(1, prefs.sec_mon_inuse);

    ZAZOVO_switch_to(1);
    EXPECT_EQ(cons.window[1]->native_window, ZAZOVO_get_cur_win());
    EXPECT_EQ(glXGetCurrentDrawable(), cons.window[1]->native_window->window);
    // The console being closed is the current one, so the current window and the GL drawable must
    // both go back to console 0; otherwise later drawing would aim at a destroyed window.
    ZAZOVO_set_ios_sec_mon(0);
    EXPECT_EQ(nullptr, cons.window[1]);
    EXPECT_EQ(glXGetCurrentDrawable(), ZAZOVO_get_main_win()->window);
    EXPECT_EQ(1, cons.get_num_cons());
    EXPECT_EQ(ZAZOVO_get_main_win(), ZAZOVO_get_cur_win());
}

TEST(X11Consoles, StopWithoutStartChangesNothing)
{
    window_settings_guard guard;
    // An argument of 0 is the stop; here it comes with no window open.
    ZAZOVO_setres(0);
    EXPECT_EQ(0, wmgr_count_windows());
    EXPECT_EQ(nullptr, ZAZOVO_get_cur_win());
}

namespace {

// The GL entry point is a plain function pointer and can carry no state, so the spy keeps its
// findings in these globals.
std::vector<unsigned> g_deleted_queries;
GLXContext g_deleted_in = nullptr;
PFNGLDELETEQUERIESPROC g_real_delete_queries = nullptr;

// Notes the names and the context current at the time of the call, then passes the call on so that
// the names are really deleted.
void spy_delete_queries(GLsizei n, const GLuint* names)
{
    g_deleted_queries.insert(g_deleted_queries.end(), names, names + n);
    g_deleted_in = glXGetCurrentContext();
    g_real_delete_queries(n, names);
}

} // namespace

// Query names belong to the context that made them: a window deletes its own,
// in its own context, and the context current before stays current.
TEST(X11WindowManager, AWindowDeletesItsQueryNamesInItsOwnContext)
{
    window_settings_guard guard;
    ZAZOVO_setres(1);
    const GLXContext main_context = glXGetCurrentContext();
    const int rect[4] = {0, 0, 320, 200};
    halden_window* second = wmgr_create_new_window(wmgr_mode_windowed, rect, 0, nullptr, 0);
    ASSERT_NE(second, nullptr);
    // Names and context are copied now because the window is gone by the time they are compared.
    const std::vector<unsigned> made(std::begin(second->gl_context->query_names),
                                     std::end(second->gl_context->query_names));
    const GLXContext second_context = second->native_window->context;
    ASSERT_EQ(main_context, glXGetCurrentContext());

    g_deleted_queries.clear();
    g_real_delete_queries = glExt.glDeleteQueries;
    // The real pointer has to be saved before this, as the spy calls through it. It is put back
    // right after the destruction, so later deletions bypass the spy.
    glExt.glDeleteQueries = &spy_delete_queries;
    wmgr_window_destroy(second);
    glExt.glDeleteQueries = g_real_delete_queries;

    // Equal vectors mean that each name was deleted once, in the order the window held them.
    EXPECT_EQ(made, g_deleted_queries);
    EXPECT_EQ(second_context, g_deleted_in);
    EXPECT_EQ(main_context, glXGetCurrentContext()) << "the main window's context stays current";
    EXPECT_EQ(1, wmgr_count_windows());
}

// A window registers with the interaction recorder; a destroyed one is never
// reached again by a playback.
TEST(X11WindowPlayback, OnlyLiveWindowsReplay)
{
    window_settings_guard guard;
    ZAZOVO_setres(1);
    halden_window* main_window = wmgr_get_main_window();
    const int rect[4] = {0, 0, 320, 200};
    halden_window* gone = wmgr_create_new_window(wmgr_mode_windowed, rect, 0, nullptr, 0);
    interaction_recorder* recorder = interaction_recorder::instance();
    wmgr_window_destroy(gone);
    // The pointer no longer refers to a window, so its address is compared and nothing is read
    // through it.
    for (interaction_recording_source* s : recorder->sources) EXPECT_NE(static_cast<void*>(s), static_cast<void*>(gone));

    auto event = [](int type, std::vector<float> params) {
        interaction e;
        e.time = 0.0f;
        e.type = type;
        e.params = std::move(params);
        e.source = window_input_source;
        return e;
    };
    xtim.real_time = 10.0f;
    // All three were recorded at time 0, so with the clock at 10 they fall due together at 11.
    recorder->interactions = {event(2, {5, 5}), event(0, {5, 5, 0}), event(1, {5, 5, 0})};
    std::string printed;
    {
        stdout_capture out;
        recorder->begin_scheduled_playback();
        EXPECT_EQ(3u, main_window->pending_interactions.size());
        // Exactly the due time, which is why the average delay printed at the end is zero.
        xtim.real_time = 11.0f;
        recorder->per_frame();   // the move and the press: a press ends the frame
        EXPECT_EQ(1u, main_window->pending_interactions.size());
        recorder->per_frame();
        EXPECT_EQ(0u, main_window->pending_interactions.size());
        recorder->stop_playback();
        printed = out.text();
    }
    xtim.real_time = 0.0f;
    EXPECT_NE(std::string::npos, printed.find("Sending 3 interactions to subsystem 3\n")) << printed;
    // Counts the hand-over lines: a single one means that the main window alone received events.
    EXPECT_EQ(1, [&] {
        int n = 0;
        for (size_t at = printed.find("Sending"); at != std::string::npos; at = printed.find("Sending", at + 1)) ++n;
        return n;
    }()) << printed;
    EXPECT_NE(std::string::npos, printed.find("Avg. delta t: 0.000000\n")) << printed;
}

// The event pump reaches the X connection: size reports and the desktop's
// close request arrive through one round of it.
TEST(X11WindowManager, EventPumpDeliversSizeReportsAndTheCloseRequest)
{
    window_settings_guard guard;
    ZAZOVO_setres(1);
    halden_window* w = wmgr_get_main_window();
    ASSERT_NE(w, nullptr);
    WIN_ogl_window_set_size(w->native_window, 700, 500);
    // Waits until the server has handled the resize, so its report is already there for the single
    // round of the event loop; without this the round could run too early.
    XSync(WIN_x11.dpy, False);
    WIN_event_loop(0);
    EXPECT_EQ(700, w->drawable_width);
    EXPECT_EQ(500, w->drawable_height);
    EXPECT_EQ(700, wins.window_w);

    XEvent close{};
    // The message a window manager sends when the user closes a window: type WM_PROTOCOLS, 32-bit
    // data, and the WM_DELETE_WINDOW atom first. With an empty event mask the server delivers it
    // to the client that created the window.
    close.xclient.type = ClientMessage;
    close.xclient.window = w->native_window->window;
    close.xclient.message_type = XInternAtom(WIN_x11.dpy, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(WIN_x11.dpy, "WM_DELETE_WINDOW", False));
    XSendEvent(WIN_x11.dpy, w->native_window->window, False, NoEventMask, &close);
    XSync(WIN_x11.dpy, False);
    // The request has been sent but not yet handled; it takes a round of the event loop to set the
    // flag.
    EXPECT_FALSE(WIN_is_app_done());
    WIN_event_loop(0);
    EXPECT_TRUE(WIN_is_app_done());
    // The quit flag outlasts this test, so it is cleared for those that follow.
    WIN_reset_quit();
}
