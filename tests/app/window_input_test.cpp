// The main window's input handlers: window pixels to interface units, the
// quick-click rule of releases, the close boxes, wheel and keys, recording,
// and the replay of recorded events frame by frame.
#include "display_fixture.h"

#include "UTL_interaction.h"
#include "mbar.h"
#include "sheet_fixture.h"
#include "keys.h"
#include "mnw.h"
#include "window_input.h"
#include "xtim.h"

#include <memory>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Builds by hand an entry like those the window's handlers record: params holds a handler's raw
// arguments and type its number, 0 press, 1 release, 2 move, 3 wheel, 4 key down, 5 key up.
interaction event(float time, int type, std::vector<float> params)
{
    interaction e;
    e.time = time;
    e.type = type;
    e.params = std::move(params);
    e.source = window_input_source;
    return e;
}

class X11WindowInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZAZOVO_setres(1);
        w_ = wmgr_get_main_window();
        ASSERT_NE(w_, nullptr);
        wins.start_win(0);
        mnw = {};
        // The tests place presses and events around this moment: a press at 9.5 is half a second
        // old, an event at 10.5 still lies ahead.
        xtim.real_time = 10.0f;
        sheets_ = std::make_unique<sheets_guard>();   // the close boxes are drawn from the sheet
    }
    void TearDown() override
    {
        // The recorder is one instance shared by the tests, so a recording or playback left
        // running would reach into the next one; -1 marks both as idle.
        interaction_recorder* r = interaction_recorder::instance();
        r->playback_end = -1.0f;
        r->record_start = -1.0f;
        r->interactions.clear();
        xtim.real_time = 0.0f;
        wins.cur_id = 0;
        mnw = {};
        sheets_.reset();
        mbar.open_menu = -1;
    }
    // the window pixel of an interface point of the current panel
    void press_at_interface(float x, float y)
    {
        // Inverts the handlers' conversion: the panel origin is added back and y is flipped, since
        // interface y grows upward. With the origin at 10,20 the point 90,480 becomes pixel
        // 100,100. The 600 ties it to a window of that height.
        halden_window::mouse_down(w_, int(x + wins.panel_x), int(600 - (y + wins.panel_y)), 0);
    }

    // Constructed before SetUp and destroyed after TearDown, so it encloses both the ZAZOVO_setres
    // call and the cleanup.
    window_settings_guard guard_;
    halden_window* w_ = nullptr;
    std::unique_ptr<sheets_guard> sheets_;
};

} // namespace

TEST_F(X11WindowInput, PixelsBecomeInterfaceUnitsLessThePanelOrigin)
{
    ASSERT_EQ((std::vector<int>{0, 0, 800, 600}),
              std::vector<int>(w_->global_bounds, w_->global_bounds + 4));
    wins.panel_x = 10;
    wins.panel_y = 20;
    wins.last_started_id = 7;
    // Pixel 100,100 is 100,500 on the desktop, as y is 600 - 100; less the origin 10,20 that is
    // 90,480 on the panel.
    halden_window::mouse_down(w_, 100, 100, 0);
    EXPECT_FLOAT_EQ(90, mnw.mouse_x);
    EXPECT_FLOAT_EQ(480, mnw.mouse_y);
    EXPECT_FLOAT_EQ(100, mnw.mouse_whole_x) << "whole units keep the desktop values";
    EXPECT_FLOAT_EQ(500, mnw.mouse_whole_y);
    EXPECT_EQ(1, mnw.mouse_down_now[0]);
    EXPECT_EQ(0, mnw.mouse_down_now[1]);
    EXPECT_EQ(7, wins.pointer_screen);

    halden_window::mouse_up(w_, 0, 600, 1);   // the bottom-left corner
    EXPECT_FLOAT_EQ(-10, mnw.mouse_x);
    EXPECT_FLOAT_EQ(-20, mnw.mouse_y);
    EXPECT_EQ(1, mnw.mouse_up_now[1]);

    w_->drawable_width = 0;   // every x is the middle of the span
    halden_window::mouse_move(w_, 123, 300);
    EXPECT_FLOAT_EQ(400, mnw.mouse_whole_x);
    EXPECT_FLOAT_EQ(300, mnw.mouse_whole_y);
    // With no height to scale by, y becomes the middle of 0 to 600 as well; row 77 would otherwise
    // give 523.
    w_->drawable_height = 0;
    halden_window::mouse_move(w_, 123, 77);
    EXPECT_FLOAT_EQ(300, mnw.mouse_whole_y);
    w_->drawable_width = 800;
    w_->drawable_height = 600;

    // The first press left its flag set, so both are cleared for the sum below to show that button
    // 7 touches neither.
    mnw.mouse_down_now[0] = mnw.mouse_down_now[1] = 0;
    halden_window::mouse_down(w_, 5, 5, 7);   // a button the record has no entry for
    EXPECT_EQ(0, mnw.mouse_down_now[0] + mnw.mouse_down_now[1]);
}

TEST_F(X11WindowInput, AQuickClickLeavesTheMenuOpen)
{
    // dx and dy are the press point's offset from the release point, which is 100,500 on the
    // desktop; released tells whether the popup takes the release.
    struct row {
        float down_time, dx, dy;
        int released;
    };
    // Held 0.5 s and moved 2.9 units on each axis is still a click. Held 1.1 s is not, even
    // without movement, and neither is an offset of exactly 3 on one axis, so that limit is
    // exclusive.
    for (row r : {row{9.5f, 2.9f, -2.9f, 0}, row{8.9f, 0, 0, 1}, row{9.5f, 3, 0, 1},
                  row{9.5f, 0, -3, 1}}) {
        SCOPED_TRACE(r.down_time + r.dx * 100 + r.dy * 10000);
        mnw.mouse_down_time[0] = r.down_time;
        mnw.press_x = 100 + r.dx;
        mnw.press_y = 500 + r.dy;
        // a popup whose one row lies under the release point
        mbar.mbar_nuke_menus(1);
        int selection = 0, scroll = 0;
        mbar.mbar_fill_popup(100, 503, 100, {"row"}, &selection, &scroll);
        // A release that picks the row copies the popup's owner to picked_owner, so 5 there means
        // taken and 0 means ignored.
        mbar.popup_owner = 5;
        mbar.picked_owner = 0;
        halden_window::mouse_up(w_, 100, 100, 0);
        EXPECT_EQ(r.released ? 5 : 0, mbar.picked_owner);
    }
}

TEST_F(X11WindowInput, APressOnABarTitleReachesTheMenuBarOnce)
{
    // A title press toggles its menu: one that reached the menu bar twice
    // would open the menu and close it again.
    mbar.mbar_nuke_menus(1);
    // A title set up by hand in the top 18 units of the window: 0 to 60 across and 582 to 600 up.
    // Pixel 20,5 is 20,595 and falls inside it.
    mbar_class::menu_struct& file = mbar.menus[0];
    file.title = "File";
    file.left = 0;
    file.right = 60;
    file.bottom = int16_t(wins.window_h - 18);
    file.top = int16_t(wins.window_h);
    halden_window::mouse_down(w_, 20, 5, 0);
    EXPECT_EQ(0, mbar.open_menu) << "the first press opens the menu";
    xtim.real_time = 12.0f;
    halden_window::mouse_down(w_, 20, 5, 0);
    EXPECT_EQ(-1, mbar.open_menu) << "the second closes it";
    mbar.mbar_nuke_menus(1);
}

TEST_F(X11WindowInput, ThePanelsCloseBoxesReturnToScreenZero)
{
    struct row {
        int screen;
        bool from_right;
        float x, y_below_top;
        int after;
    };
    // Screen 993 closes from its top left corner, but not 300 units along or 25 below the top; 998
    // closes from the right. 994 ignores a press at the same spot, and screen 0 stays where it is.
    for (row r : {row{993, false, 10, 5, 0}, row{998, true, 10, 19, 0}, row{993, false, 300, 5, 993},
                  row{993, false, 10, 25, 993}, row{994, false, 10, 5, 994},
                  row{0, false, 10, 5, 0}}) {
        SCOPED_TRACE(r.screen);
        wins.start_win(r.screen);
        press_at_interface(r.from_right ? wins.panel_w - r.x : r.x, wins.panel_h - r.y_below_top);
        EXPECT_EQ(r.after, wins.cur_id);
    }
}

TEST_F(X11WindowInput, WheelStepsAndKeysReachTheRecord)
{
    // Steps add up with their sign until the record is cleared: 1 + 1 - 1 leaves 1.
    halden_window::mouse_wheel(w_, 10, 10, 0, 1);
    halden_window::mouse_wheel(w_, 10, 10, 0, 1);
    halden_window::mouse_wheel(w_, 10, 10, 0, -1);
    EXPECT_EQ(1, mnw.wheel_clicks);

    halden_window::key_press_down(w_, 'k', 75, 8);
    EXPECT_EQ(1, mnw.key_down_now);
    EXPECT_EQ(1, mnw.key_held);
    EXPECT_EQ('k', mnw.typed_char);
    halden_window::key_press_up(w_, 'k', 75, 16);
    EXPECT_EQ(0, mnw.key_held);

    wins.start_win(993);
    halden_window::key_press_down(w_, 27, 27, 8);   // Escape closes a closable screen
    EXPECT_EQ(0, wins.cur_id);
}

TEST_F(X11WindowInput, ARecordingKeepsTheHandlersArgumentsBeforeConversion)
{
    interaction_recorder* r = interaction_recorder::instance();
    r->interactions.clear();
    r->start_recording_internal("unused.txt");
    halden_window::mouse_down(w_, 1, 2, 1);
    halden_window::mouse_up(w_, 3, 4, 0);
    halden_window::mouse_move(w_, 5, 6);
    halden_window::mouse_wheel(w_, 7, 8, 0, -1);
    halden_window::key_press_down(w_, 97, 65, 9);
    halden_window::key_press_up(w_, 97, 65, 16);
    r->record_start = -1.0f;
    halden_window::mouse_move(w_, 9, 9);   // not recording any more
    // The seventh call, made after record_start went negative, must add nothing; the assertion
    // also keeps the loop below within the vector.
    ASSERT_EQ(6u, r->interactions.size());
    const std::vector<std::vector<float>> params = {{1, 2, 1}, {3, 4, 0},  {5, 6},
                                                    {7, 8, 0, -1}, {97, 65, 9}, {97, 65, 16}};
    // The handlers were called in the order of their type numbers, so the index doubles as the
    // expected type.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(i, r->interactions[size_t(i)].type);
        EXPECT_EQ(params[size_t(i)], r->interactions[size_t(i)].params);
        EXPECT_EQ(window_input_source, r->interactions[size_t(i)].source);
    }
}

TEST_F(X11WindowInput, ReplayPacesPressesCountsBusyFramesAndIgnoresLiveMoves)
{
    std::string printed;
    {
        stdout_capture out;
        // a press and a release due together: two frames
        w_->start_playback({event(10, 0, {100, 100, 0}), event(10, 1, {100, 100, 0})});
        // A press ends the frame's replay even with the release already due, so the interface sees
        // the button go down in one frame and up in the next.
        w_->playback_per_frame();
        EXPECT_EQ(1, mnw.mouse_down_now[0]);
        EXPECT_EQ(0, mnw.mouse_up_now[0]);
        w_->playback_per_frame();
        EXPECT_EQ(1, mnw.mouse_up_now[0]);

        // two due events print nothing, three the count line; the early
        // margin is 0.01 s and later events wait
        w_->start_playback({event(10, 4, {'a', 65, 8}), event(10.009f, 5, {'a', 65, 16})});
        w_->playback_per_frame();
        // The mark splits the captured text: the expected string begins with it, which proves that
        // the frames before printed nothing.
        std::printf("--\n");
        // At time 10 the first three are due and the one at 10.5 waits. The unknown type 9 is
        // reported, yet still counts as played. The average is event time less clock time: (-1 -
        // 0.5 + 0) / 3 = -0.5.
        w_->start_playback({event(9, 2, {10, 10}), event(9.5f, 9, {}), event(10, 3, {10, 10, 0, 1}),
                            event(10.5f, 4, {'b', 66, 8})});
        w_->playback_per_frame();
        EXPECT_EQ(1u, w_->pending_interactions.size());
        w_->stop_playback();
        EXPECT_TRUE(w_->pending_interactions.empty());
        printed = out.text();
    }
    EXPECT_EQ("--\nUnknown interaction type: 9Played 3 interactions this frame.\n\n"
              "Avg. delta t: -0.500000\n",
              printed);
    EXPECT_FLOAT_EQ(10, mnw.mouse_whole_x) << "the replayed move and wheel step";
    EXPECT_EQ(1, mnw.wheel_clicks);

    interaction_recorder* r = interaction_recorder::instance();
    r->playback_end = 20.0f;   // a playback runs: live moves are ignored, presses are not
    halden_window::mouse_move(w_, 300, 300);
    EXPECT_FLOAT_EQ(10, mnw.mouse_whole_x);
    halden_window::mouse_down(w_, 300, 300, 1);
    EXPECT_FLOAT_EQ(300, mnw.mouse_whole_x);
    EXPECT_EQ(1, mnw.mouse_down_now[1]);
}

TEST_F(X11WindowInput, APlaybackRunsOnUntilTheLastDueEventIsReplayed)
{
    interaction_recorder* r = interaction_recorder::instance();
    r->interactions = {event(0, 0, {50, 50, 0}), event(0, 1, {50, 50, 0})};
    {
        stdout_capture out;
        // Scheduling shifts the recorded times to one second from now: 10 + 1 + 0 = 11, which is
        // also where the playback ends.
        r->begin_scheduled_playback();   // both due at 11
    }
    ASSERT_FLOAT_EQ(11, r->playback_end);
    // The clock is already past playback_end, so an end judged by time alone would drop both
    // events. The press plays first, and the waiting release keeps the playback in progress for
    // one more frame.
    xtim.real_time = 11.5f;   // no frame fell within the margin before 11
    r->per_frame();
    EXPECT_EQ(1, mnw.mouse_down_now[0]);
    EXPECT_TRUE(r->playback_in_progress());
    r->per_frame();
    EXPECT_EQ(1, mnw.mouse_up_now[0]);
    EXPECT_FALSE(r->playback_in_progress());
    r->per_frame();
    EXPECT_EQ(-1.0f, r->playback_end);
}
