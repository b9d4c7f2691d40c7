// Three small controls: the image radio group sharing one int, the swipe
// rocker's commands past its ends, and the wind dial's compass angles and
// controller steps.
#include "sized_leaf.h"
#include "theme_fixture.h"

#include "gui_image_radio_button.h"
#include "gui_swipe_rocker.h"
#include "gui_wind_dial.h"
#include "TEX_obj.h"
#include "gui_widget_tree.h"

#include "recording_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace widgets_test;
using halden_test::recording_controller;

namespace {

class Controls : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        // The sizes matter: the minimum sizes below are worked out from this art, so changing a
        // picture here changes the expected numbers.
        picture("frame.png", 30, 30, "#ff0000");
        picture("map.png", 64, 64, "#00ff00");
        picture("rocker.png", 100, 40, "#808080");
        picture("face.png", 60, 60, "#808080");
        picture("needle.png", 8, 140, "#ffffff");
    }
    // Stands in for the owner of the controls: it keeps values by id and logs commands. It is
    // shared by all rows of a test, so the loops reset what they check.
    recording_controller provider;
};

} // namespace

TEST_F(Controls, ImageRadioGroupSharesOneInt)
{
    int selection = 0;
    gui_widget group(nullptr, 0);
    std::vector<gui_image_radio_button*> buttons;
    for (int i = 0; i < 3; ++i) {
        // Button i stands for the value 11 + i, and its picture is the 32 by 20 region at the
        // corner of map.png, which gives the minimum size of 16 by 10 below.
        buttons.push_back(new gui_image_radio_button(&group, "frame.png", 75, 11 + i, &selection, "map.png", 0, 0,
                                                     32, 20));
        // The buttons are 30 wide with gaps of 10, so buttons[1] covers 40 to 70 and x = 75 falls
        // in the gap before the next one.
        buttons.back()->set_bounds(40 * i, 0, 40 * i + 30, 30);
    }
    EXPECT_EQ((std::array<int, 2>{16, 10}), min_size(*buttons[0], 30)) << "half the region";
    EXPECT_EQ(gui_flag_drag_out_v, buttons[0]->get_flags());

    struct row {
        const char* name;
        float up_x, up_y;
        int after;
    };
    // The edge row, 70.9 by 30.5, lies less than a point beyond the bounds of 70 by 30 and still
    // counts as on the button. The last row keeps 0, so a press by itself must not leave the int
    // changed.
    const row rows[] = {
        {"released on it", 55, 15, 12},
        {"released on its edge", 70.9f, 30.5f, 12},
        {"released outside", 75, 15, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Back to a value no button has, so a row can't pass on what the row before it chose.
        selection = 0;
        EXPECT_EQ(gui_ate_it, buttons[1]->click_down(55, 15, 0, 1));
        buttons[1]->click_up(r.up_x, r.up_y, 0);
        EXPECT_EQ(r.after, selection);
    }

    selection = 12;
    for (auto* b : buttons) {
        rect bounds;
        b->get_bounds(bounds.data());
        b->draw(&ctx, bounds.data(), bounds.data());
    }
    // the frame is drawn over the second button only
    const unsigned frame_tex = gui_get_resource_tex_obj("frame.png")->gl_name;
    const auto& draws = drawn();
    // Starting from reversed limits lets the first vertex replace both. If the frame is never
    // drawn they stay at 1000 and -1000, and the checks fail.
    int frame_left = 1000, frame_right = -1000;
    for (const auto& d : draws)
        if (d.textures_2d[0] == frame_tex)
            for (const auto& v : d.vertices) {
                frame_left = std::min(frame_left, int(v.position[0]));
                frame_right = std::max(frame_right, int(v.position[0]));
            }
    EXPECT_EQ(40, frame_left);
    EXPECT_EQ(70, frame_right);
}

TEST_F(Controls, RockerSendsACommandOnlyPastAnEnd)
{
    struct row {
        const char* name;
        bool vertical;
        float down, up;   // along the axis; the rocker spans 100..200
        const char* sent;
    };
    // A command needs two things: the release beyond an end and enough travel. From 185 to 205
    // ends outside but moves only 20, and from 150 to 190 moves 40 but ends inside, so neither
    // sends. The right and top ends send 1, the left and bottom ends 2.
    const row rows[] = {
        {"60 past the right end", false, 150, 260, "btn_command_received 1"},
        {"10 inside the right end", false, 150, 190, nullptr},
        {"past the left end", false, 150, 80, "btn_command_received 2"},
        {"past the end after only 20 points", false, 185, 205, nullptr},
        {"past the top end", true, 150, 230, "btn_command_received 1"},
        {"past the bottom end", true, 150, 70, "btn_command_received 2"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        provider.enabled = false;   // never asked
        gui_swipe_rocker rocker(nullptr, "rocker.png", 9, 1, 2, &provider, false, r.vertical);
        rocker.set_bounds(100, 100, 200, 200);
        // The provider outlives each rocker, so its log is emptied to hold only this row's
        // command.
        provider.log.clear();
        // The coordinate across the axis stays at 150, the middle of the rocker, so only movement
        // along the axis can decide the result.
        EXPECT_EQ(gui_ate_it, rocker.click_down(r.vertical ? 150 : r.down, r.vertical ? r.down : 150, 0, 1));
        rocker.click_up(r.vertical ? 150 : r.up, r.vertical ? r.up : 150, 0);
        EXPECT_EQ(r.sent ? std::vector<std::string>{r.sent} : std::vector<std::string>{}, provider.log);
    }
    // This provider comes from the heap and has no other owner in the test; it goes with true
    // where the loop passes false for the fixture's own provider.
    gui_swipe_rocker rocker(nullptr, "rocker.png", 9, 1, 2, new recording_controller, true, false);
    // The art is 100 by 40, and the height asked for is half of its 40.
    EXPECT_EQ((std::array<int, 2>{100, 20}), min_size(rocker, 100));
}

TEST_F(Controls, WindDialPointsByCompassAndStepsWithoutWrapping)
{
    constexpr int id = 4;
    gui_wind_dial dial(id, "face.png", "needle.png", "", &provider, nullptr);
    dial.set_bounds(0, 0, 100, 100);   // the centre: 50, 50
    struct drag_row {
        const char* name;
        float x, y;
        float want;
    };
    // Angles are taken from the centre, clockwise from up, with y growing upward: 90, 50 lies 40
    // to the right and gives 90, while 50, 10 lies 40 below and gives 180.
    const drag_row drags[] = {
        {"right", 90, 50, 90},
        {"below", 50, 10, 180},
        {"above", 50, 90, 359},
        {"half a degree left of up", 50 - 40 * std::sin(0.5f * 3.14159265f / 180), 50 + 40 * std::cos(0.5f * 3.14159265f / 180), 358.5f},
        {"left: a step of 359 leaves it a degree short", 10, 50, 269},
    };
    EXPECT_EQ(gui_ate_it, dial.click_down(50, 90, 0, 1));
    for (const drag_row& r : drags) {
        SCOPED_TRACE(r.name);
        dial.click_drag(r.x, r.y, 0);
        // Read after every drag without a release, so the dial must write its value while the drag
        // goes on. The tolerance covers the rounding of the trigonometry.
        EXPECT_NEAR(r.want, provider.values[id], 1e-3);
    }
    dial.click_up(50, 90, 0);

    struct step_row {
        const char* name;
        controller_button button;
        int flags;
        float before;
        bool taken;
        float after;
    };
    // A fresh press moves the heading by 1 and a repeat, which has neither flag, by 5. The sum is
    // stored as it is, so 360 becomes 361. A release or another button is not taken and leaves the
    // value alone.
    const step_row steps[] = {
        {"up pressed, no wrap", cb_up, cb_flag_pressed, 360, true, 361},
        {"down pressed", cb_down, cb_flag_pressed, 1, true, 0},
        {"up repeated", cb_up, 0, 100, true, 105},
        {"down repeated", cb_down, 0, 100, true, 95},
        {"released", cb_up, cb_flag_released, 100, false, 100},
        {"another button", cb_left, cb_flag_pressed, 100, false, 100},
    };
    for (const step_row& r : steps) {
        SCOPED_TRACE(r.name);
        provider.values[id] = r.before;
        EXPECT_EQ(r.taken, dial.handle_controller_input(r.button, r.flags));
        EXPECT_EQ(r.after, provider.values[id]);
    }
    // The needle picture is 8 by 140; half its longer side, 70, is asked for both ways because the
    // needle turns.
    EXPECT_EQ((std::array<int, 2>{70, 70}), min_size(dial, 100)) << "half the needle's art";
}

// The needle turns by one remainder of 180 - v: a heading of any size draws
// at once (steps of 360 never ended past about 1e10, and took millions of
// turns from 1e6), and NaN or an infinity points as 0 does.
TEST_F(Controls, WindDialTurnsAHeadingOfAnySize)
{
    // The turn is 180 minus the heading, brought into 0 up to 360: for 270 that is -90, which
    // becomes 270. The many turns row is 1000170, which a float holds exactly, so 90 is still the
    // exact answer.
    const struct {
        const char* name;
        float heading, turn;
    } rows[] = {
        {"north", 0, 180},          {"east", 90, 90},        {"south", 180, 0},
        {"west", 270, 270},         {"a full turn", 360, 180}, {"below zero", -90, 270},
        {"many turns on", 360 * 2778 + 90, 90},
        {"NaN", std::nanf(""), 180}, {"infinity", INFINITY, 180}, {"minus infinity", -INFINITY, 180},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_FLOAT_EQ(r.turn, gui_wind_dial::needle_angle(r.heading));
    }
    // Only the range is checked here: near 1e10 neighbouring floats are 1024 apart, more than two
    // whole turns, so no particular angle would mean anything.
    for (float huge : {1e10f, -1e10f, 3e38f, 1e7f}) {
        SCOPED_TRACE(huge);
        const float a = gui_wind_dial::needle_angle(huge);
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 360.0f);
    }

    constexpr int id = 4;
    gui_wind_dial dial(id, "face.png", "needle.png", "", &provider, nullptr);
    const int b[4] = {0, 0, 100, 100};
    dial.set_bounds(b);
    for (float v : {1e10f, INFINITY, std::nanf(""), -3e38f}) {
        SCOPED_TRACE(v);
        provider.values[id] = v;
        dial.draw(&ctx, b, b);
        for (const halden_test::gl_draw& d : drawn())
            for (const halden_test::gl_vertex& p : d.vertices) {
                EXPECT_TRUE(std::isfinite(p.position[0]) && std::isfinite(p.position[1]));
                // The limit of 80 leaves room for the corners of the 100 by 100 bounds, which lie
                // about 70.7 from the centre.
                EXPECT_LE(std::hypot(p.position[0] - 50, p.position[1] - 50), 80.0f) << "the needle turns about the centre";
            }
        // Forgets this value's draws and starts the context again, so the next pass checks only
        // its own vertices.
        rc.gl.clear();
        ctx.start_using_ctx();
    }
}
