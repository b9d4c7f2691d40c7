/*
 * Switches screens with start_win on the global wins and checks the panel rectangle, the title and
 * the input state that the switch leaves in wins, mnw and mbar. Those globals outlive a test, so
 * each test sets the window size and any state it relies on before it switches. The recording
 * context must exist before OGL_pix_specs and the switch.
 */
#include "gl_recorder.h"
#include "OGL_viewport.h"
#include "mbar.h"
#include "mnw.h"
#include "wins.h"

#include <gtest/gtest.h>

TEST(ScreenSwitcher, PanelsAreCentredInTheWindow)
{
    struct row {
        const char* name;
        int window_w, window_h, id;
        float x, y, w, h;
    };
    // The panel offset is half the leftover space, held at 0 or above: (1920 - 420) / 2 = 750. At
    // 3200 x 1200 half the width is used, (1600 - 420) / 2 = 590, while 3600 x 1200, exactly 3 to
    // 1, centres over the full width at 1590. In the odd row 701 / 2 = 350.5 becomes 351.
    const row rows[] = {
        {"alert in full HD", 1920, 1080, 994, 750, 410, 420, 260},
        {"two screens side by side", 3200, 1200, 994, 590, 470, 420, 260},
        {"three screens wide is not halved", 3600, 1200, 994, 1590, 470, 420, 260},
        {"window smaller than the panel", 300, 200, 994, 0, 0, 420, 260},
        {"odd leftover rounds half away from zero", 1001, 601, 995, 351, 218, 300, 166},
        {"normal screen fills the window", 1280, 1024, 0, 0, 0, 1280, 1024},
        {"unlisted pseudo-window fills the window", 1280, 1024, 1007, 0, 0, 1280, 1024},
        {"start-up screen", 1280, 1024, -1, 128, 128, 1024, 768},
    };
    halden_test::gl_recorded_context gl;   // a switch sets the whole-window viewport
    OGL_pix_specs(0);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        wins_class& w = wins;
        w.window_w = r.window_w;
        w.window_h = r.window_h;
        w.start_win(r.id);
        EXPECT_EQ(r.id, w.cur_id);
        EXPECT_EQ(r.id, w.last_started_id);
        EXPECT_EQ(r.x, w.panel_x);
        EXPECT_EQ(r.y, w.panel_y);
        EXPECT_EQ(r.w, w.panel_w);
        EXPECT_EQ(r.h, w.panel_h);
    }
}

TEST(ScreenSwitcher, TitlesOfPseudoWindowsAndTheStartUpScreenKeepsIt)
{
    halden_test::gl_recorded_context gl;   // a switch sets the whole-window viewport
    OGL_pix_specs(0);
    wins_class& w = wins;
    w.window_w = 1024;
    w.window_h = 768;
    w.start_win(999);
    EXPECT_EQ("Open", mnw.win_title);
    w.start_win(-1);
    EXPECT_EQ("Open", mnw.win_title);
    EXPECT_EQ(1024, w.panel_w);
    EXPECT_EQ(768, w.panel_h);
    w.start_win(994);
    EXPECT_EQ("BE ADVISED", mnw.win_title);
    // Id 0 sets no title either, so the text of the last pseudo-window stays.
    w.start_win(0);
    EXPECT_EQ("BE ADVISED", mnw.win_title);
}

TEST(ScreenSwitcher, SwitchingClosesMenusAndReleasesButtons)
{
    halden_test::gl_recorded_context gl;   // a switch sets the whole-window viewport
    OGL_pix_specs(0);
    wins_class& w = wins;
    w.window_w = 1920;
    w.window_h = 1080;
    mbar.mbar_nuke_menus(1);
    // These values differ from -1 and 0, so the checks below pass only if the switch resets them.
    mbar.open_menu = 2;
    mbar.menus[mbar_popup].left = mbar.menus[mbar_popup].top = 40;
    mnw.mouse_held[0] = mnw.mouse_held[1] = 1;
    mnw.mouse_down_now[0] = 1;
    mnw.wheel_clicks = 3;
    w.start_win(994);
    EXPECT_EQ(-1, mbar.open_menu);
    EXPECT_EQ(-1, mbar.menus[mbar_popup].left) << "the popup's frame is reset";
    EXPECT_EQ(-1, mbar.menus[mbar_popup].top);
    EXPECT_EQ(0, mnw.mouse_held[0]);
    EXPECT_EQ(0, mnw.mouse_held[1]);
    EXPECT_EQ(0, mnw.mouse_down_now[0]);
    EXPECT_EQ(0, mnw.wheel_clicks);
}
