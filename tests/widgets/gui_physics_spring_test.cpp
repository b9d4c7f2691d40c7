// The spring by its invariants over many steps: where it comes to rest, that
// it never overshoots a target, how an edge stops or pulls it, and wrapping.
#include <gtest/gtest.h>

#include "gui_physics_spring.h"

#include <cmath>
#include <limits>

namespace {

// Each step in these tests advances by this one frame time, and the expected positions are
// computed from it.
constexpr float k_dt = 1.0f / 30.0f;

} // namespace

TEST(Spring, AnimatingToATargetRestsThereWithoutPassingIt)
{
    gui_physics_spring s("scroll", 0, 0);
    // A target becomes a velocity: 100 x friction, which decays to a total travel of velocity /
    // friction = 100. The predicted rest is therefore exact before any step has run.
    s.animate_to_value(100);
    EXPECT_FLOAT_EQ(100.0f, s.get_predicted_resting_value());

    // the first step moves by velocity (1 - f) / friction with velocity 100 x friction
    const float friction = 3.0775976f;
    ASSERT_TRUE(s.do_physics_per_frame(0, 200, k_dt));
    // The factor f is exp(-3.0775976 / 30), about 0.9025, so the first frame covers about 9.75 of
    // the 100.
    EXPECT_FLOAT_EQ(100.0f * (1.0f - std::exp(-friction * k_dt)), s.get_value_now());

    float last = s.get_value_now();
    for (int i = 1; i < 1000; ++i) {
        s.do_physics_per_frame(0, 200, k_dt);
        // ASSERT ends the test at the first bad step, so the log names the frame where the motion
        // turned back or passed the target.
        ASSERT_GE(s.get_value_now(), last) << "step " << i;
        ASSERT_LE(s.get_value_now(), 100.0f) << "step " << i;
        last = s.get_value_now();
    }
    EXPECT_NEAR(100.0f, last, 1e-3f);
}

TEST(Spring, RubberBandEdgesPullBackAndSnapWithinAQuarter)
{
    // The two flags choose the edge behaviour: 1, 0 pulls back elastically as here, 0, 0 stops
    // hard at an edge, and 0, 1 wraps around.
    gui_physics_spring s("drawer", 1, 0);
    s.jump_to_value_and_stop(60);
    s.set_velocity(30, 0);   // moving outward
    bool snapped = false;
    float last = 60.0f;
    for (int i = 0; i < 300 && !snapped; ++i) {
        // Taken before the step, because the snap depends on the distance at the start of a frame:
        // from 50.2 the next value must be exactly 50.
        const float before = s.get_value_now();
        s.do_physics_per_frame(0, 50, k_dt);
        const float now = s.get_value_now();
        ASSERT_LT(now, last) << "pulled back from the first step on, step " << i;
        ASSERT_GE(now, 50.0f) << "never past the edge, step " << i;
        if (before - 50.0f <= 0.25f) {
            EXPECT_EQ(50.0f, now) << "within a quarter of the edge it is put on it";
            EXPECT_EQ(50.0f, s.get_predicted_resting_value()) << "and stopped";
            snapped = true;
        }
        last = now;
    }
    // Without this the test would pass even if 300 frames never came within a quarter of the edge.
    EXPECT_TRUE(snapped);
    EXPECT_FALSE(s.do_physics_per_frame(0, 50, k_dt));
}

TEST(Spring, HardEdgesStopAtOnce)
{
    struct row {
        const char* name;
        float start, velocity, settled;
    };
    const row rows[] = {
        {"above", 60, 30, 50},
        {"below", -7, -30, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        gui_physics_spring s("list", 0, 0);
        s.jump_to_value_and_stop(r.start);
        s.set_velocity(r.velocity, 0);
        EXPECT_TRUE(s.do_physics_per_frame(0, 50, k_dt));
        EXPECT_EQ(r.settled, s.get_value_now());
        // The prediction is value + velocity / friction, so it equals the value only when the
        // velocity is gone.
        EXPECT_EQ(r.settled, s.get_predicted_resting_value()) << "velocity 0";
    }
}

TEST(Spring, WrapsIntoACircularRange)
{
    struct row {
        const char* name;
        float start, lo, hi, wrapped;
    };
    // A value on a whole turn lands on the edge it came from: 720 gives 360, -360 gives 0. In "far
    // beyond", floats are 256 apart, so taking off 360 at a time would lose the answer; 3.6e9 is
    // ten million turns, and 512 - 360 leaves 152.
    const row rows[] = {
        {"one turn over", 370, 0, 360, 10},
        {"one turn under", -90, 0, 360, 270},
        {"on the top edge", 720, 0, 360, 360},
        {"on the bottom edge", -360, 0, 360, 0},
        {"far beyond", 3.6e9f + 512, 0, 360, 152},
        {"empty range", 42, 5, 5, 5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        gui_physics_spring s("dial", 0, 1);
        s.jump_to_value_and_stop(r.start);
        s.do_physics_per_frame(r.lo, r.hi, k_dt);
        EXPECT_FLOAT_EQ(r.wrapped, s.get_value_now());
    }
}

TEST(Spring, AimsAndFlings)
{
    gui_physics_spring s("dial", 0, 1);
    s.jump_to_value_and_stop(10);
    s.animate_to_value_wrap(350, -180, 180);
    EXPECT_FLOAT_EQ(-10.0f, s.get_predicted_resting_value()) << "the short way: d = -20";
    s.animate_to_value_wrap(350, 0, 0);
    EXPECT_FLOAT_EQ(350.0f, s.get_predicted_resting_value()) << "no range: straight there";

    for (float v : {37.0f, -512.0f, 0.4f, 1000.0f}) {
        gui_physics_spring fling("fling", 0, 0);
        fling.jump_to_value_and_stop(3);
        fling.set_velocity(v, 10);
        const float rest = fling.get_predicted_resting_value();
        // remainder gives the signed distance to the nearest multiple of 10, so a rest at 19.9999
        // counts as close, where fmod would give 9.9999. Unadjusted, 37 would rest at 3 + 37 /
        // 3.0776, about 15.02.
        EXPECT_NEAR(0.0f, std::remainder(rest, 10.0f), 1e-3f) << v << " rests at " << rest;
    }

    gui_physics_spring still("still", 0, 0);
    still.jump_to_value_and_stop(25);
    still.set_velocity(40, 0);
    // The result tells only whether the value changed. The velocity is dropped either way;
    // otherwise the rest would be about 38.
    EXPECT_FALSE(still.jump_to_value_and_stop(25));
    EXPECT_EQ(25.0f, still.get_predicted_resting_value()) << "stopped all the same";
    EXPECT_TRUE(still.jump_to_value_and_stop(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(still.jump_to_value_and_stop(std::numeric_limits<float>::quiet_NaN())) << "a NaN always changes";
}
