// Timers on the interface clock: the tests set xtim's time and run frames.
#include <gtest/gtest.h>

#include "gui_timer.h"
#include "xtim.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

// Counts its firings and can run a function on each, which lets a test act from inside the pass
// over the timers.
class counting_timer : public gui_timer {
public:
    explicit counting_timer(float interval, std::function<void()> on_fire = {})
        : gui_timer(interval), on_fire(std::move(on_fire))
    {
    }
    void timer_fired() override
    {
        // Counted before the function runs, so the function already sees this firing.
        ++fired;
        if (on_fire) on_fire();
    }

    int fired = 0;
    std::function<void()> on_fire;
};

class Timers : public testing::Test {
protected:
    // The registry and the clock are global, so both are put back, or the next test would inherit
    // them.
    void TearDown() override
    {
        gui_timer::reset();
        xtim.real_time = 0.0f;
    }
    // One frame: the clock is set first, because the pass reads it to tell which timers are due.
    static void frame_at(float now)
    {
        xtim.real_time = now;
        gui_timer::timers_per_frame();
    }
};

TEST_F(Timers, FiresOnTheIntervalAndCatchesUpOneIntervalPerFrame)
{
    counting_timer t(0.5f);
    xtim.real_time = 10.0f;
    t.timer_start();

    frame_at(10.4f);
    EXPECT_EQ(0, t.fired);
    frame_at(10.7f);
    EXPECT_EQ(1, t.fired);
    // The last time moves on by the interval, 10.0 to 10.5, and not to the frame's 10.7, so
    // lateness doesn't add up.
    EXPECT_FLOAT_EQ(10.5f, t.get_last_fire_time());

    // 11.0, 11.5 and 12.0 are all due, and each pass fires only one of them, even with the clock
    // standing still.
    frame_at(12.0f);   // three intervals behind
    frame_at(12.0f);
    frame_at(12.0f);
    EXPECT_EQ(4, t.fired);
    frame_at(12.0f);
    EXPECT_EQ(4, t.fired);
    EXPECT_FLOAT_EQ(12.0f, t.get_last_fire_time());
}

TEST_F(Timers, StartingARunningTimerKeepsItsTime)
{
    counting_timer t(1.0f);
    xtim.real_time = 10.0f;
    t.timer_start();
    xtim.real_time = 10.8f;
    t.timer_start();
    EXPECT_FLOAT_EQ(10.0f, t.get_last_fire_time());
    // Due at 10.0 + 1.0; had the second start counted, it would be 11.8 and this frame would fire
    // nothing.
    frame_at(11.0f);
    EXPECT_EQ(1, t.fired);
}

TEST_F(Timers, ScheduleForSetsTheIntervalFromNow)
{
    struct schedule_case { const char* name; float when, interval; int fired_next_frame; };
    // From 10.0, a time of 12.0 gives an interval of 2; 5.0 would give -5 and is held at 0, so it
    // fires in the next frame.
    const schedule_case cases[] = {
        {"in the future", 12.0f, 2.0f, 0},
        {"in the past", 5.0f, 0.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        counting_timer t(0.5f);
        xtim.real_time = 10.0f;
        t.schedule_for(c.when);
        EXPECT_FLOAT_EQ(c.interval, t.get_interval());
        EXPECT_TRUE(t.is_running());
        frame_at(10.02f);
        EXPECT_EQ(c.fired_next_frame, t.fired);
    }
}

TEST_F(Timers, ATimerDestroyedByAnotherInThePassDoesNotFire)
{
    // Both are due; the registry runs them by address, so whichever comes
    // first destroys the other.
    std::unique_ptr<counting_timer> a, b;
    int fired = 0;
    a = std::make_unique<counting_timer>(0.0f, [&] { ++fired; b.reset(); });
    b = std::make_unique<counting_timer>(0.0f, [&] { ++fired; a.reset(); });
    xtim.real_time = 1.0f;
    a->timer_start();
    b->timer_start();
    frame_at(1.0f);
    EXPECT_EQ(1, fired);
    // The survivor is still registered, and the destroyed timer has taken itself off the list in
    // the middle of the pass.
    EXPECT_EQ(1u, get_timer_list().size());
}

TEST_F(Timers, AStoppedTimerDoesNotFire)
{
    counting_timer t(0.5f);
    xtim.real_time = 0.0f;
    t.timer_start();
    t.timer_stop();
    // Far beyond the 0.5 at which it would have been due.
    frame_at(5.0f);
    EXPECT_EQ(0, t.fired);
    EXPECT_FALSE(t.is_running());
}

} // namespace
