// The swipe detectors, fed as a widget's click handlers would, on a clock
// the tests set.
#include <gtest/gtest.h>

#include "gui_swipe_detector.h"
#include "xtim.h"

namespace {

// The inform calls carry no time of their own, so the fixture pins the global frame step at 0.1 s
// and the clock at 10 s. Both are put back afterwards because xtim is shared with other tests.
class swipe_detector_test : public testing::Test {
protected:
    void SetUp() override
    {
        saved_dt_ = xtim.frame_dt;
        saved_time_ = xtim.real_time;
        xtim.frame_dt = 0.1f;
        xtim.real_time = 10.0f;
    }
    void TearDown() override
    {
        xtim.frame_dt = saved_dt_;
        xtim.real_time = saved_time_;
    }
    float saved_dt_ = 0, saved_time_ = 0;
};

TEST_F(swipe_detector_test, FlickVerdicts)
{
    gui_swipe_gesture_detector d;
    // 0.1 s frames: 30 points is 300 per second
    d.inform_click_down(0, 0, 0, 1);
    d.inform_click_drag(30, 10, 0);
    d.inform_click_drag(60, 20, 0);
    EXPECT_TRUE(d.is_a_h_swipe());
    EXPECT_FALSE(d.is_a_v_swipe());
    EXPECT_EQ(d.swipe_dir(), 1);
    d.inform_click_drag(90, 40, 0);   // 200 of drift
    // This step is level, yet the verdict stays false: drift from an earlier step is not forgotten
    // as soon as it stops.
    d.inform_click_drag(120, 40, 0);  // the drift stops
    EXPECT_FALSE(d.is_a_h_swipe());

    d.inform_click_down(0, 0, 0, 1);
    d.inform_click_drag(-30, 0, 0);
    EXPECT_TRUE(d.is_a_h_swipe());
    EXPECT_EQ(d.swipe_dir(), -1);
    d.inform_click_drag(-20, 0, 0);   // reverses
    EXPECT_FALSE(d.is_a_h_swipe());

    d.inform_click_down(0, 0, 0, 1);
    d.inform_click_drag(0.9f, 0, 0);   // 9 points per second
    EXPECT_FALSE(d.is_a_h_swipe());

    d.inform_click_down(0, 0, 0, 1);
    d.inform_click_drag(0, 30, 0);
    d.inform_click_down(500, 500, 1, 1);   // button 1 changes nothing
    // Taken as button 0, this would be a move 30 points back and spoil the vertical swipe, as the
    // reversal above did.
    d.inform_click_drag(0, 0, 1);
    EXPECT_TRUE(d.is_a_v_swipe());
    EXPECT_EQ(d.swipe_dir(), 1);
}

TEST_F(swipe_detector_test, DragDirection)
{
    gui_swipe_drag_gesture_detector d;
    d.inform_click_down(100, 100, 0, 1);
    xtim.real_time = 10.05f;
    d.inform_click_drag(110, 100, 0);   // 10 points within 0.1 s
    EXPECT_FALSE(d.is_a_h_swipe(false));
    xtim.real_time = 10.2f;
    // Measured from the press, not from the last drag: 106 is 6 points right of 100, although the
    // pointer has just moved 4 points left.
    d.inform_click_drag(106, 100, 0);   // 6 points later on
    EXPECT_TRUE(d.is_a_h_swipe(true));
    EXPECT_FLOAT_EQ(d.angle(), 90);

    struct dcase {
        float dx, dy, angle;
        bool v, v_strict, h;
    };
    // Angles run from 0 along positive y towards positive x, so (10, 17.32) is 30 degrees. That
    // slant passes as vertical only when the strict flag is off.
    const dcase cases[] = {
        {0, 20, 0, true, true, false},
        {10, 17.320508f, 30, true, false, false},
        {-20, 0, 270, false, false, true},
    };
    for (const dcase& c : cases) {
        xtim.real_time = 20.0f;
        // A new press resets both the origin and the start time; the drag half a second later is
        // well past the 0.1 s in which no verdict is given.
        d.inform_click_down(100, 100, 0, 1);
        xtim.real_time = 20.5f;
        d.inform_click_drag(100 + c.dx, 100 + c.dy, 0);
        EXPECT_NEAR(d.angle(), c.angle, 0.01f);
        EXPECT_EQ(d.is_a_v_swipe(false), c.v) << c.angle;
        EXPECT_EQ(d.is_a_v_swipe(true), c.v_strict) << c.angle;
        EXPECT_EQ(d.is_a_h_swipe(false), c.h) << c.angle;
    }
    // The last case left a horizontal swipe standing, so the second check below shows that
    // cancelling clears it.
    d.cancel_gesture();
    EXPECT_FALSE(d.is_a_v_swipe(false));
    EXPECT_FALSE(d.is_a_h_swipe(false));
}

} // namespace
