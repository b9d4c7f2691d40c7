/*
 * Steps an xtim_class through scripted time: a test advances the fake clock, calls xtim_update
 * once per frame and checks the fields it left. Mouse timing and pulse colours are written to the
 * globals mnw and colr, so those checks read there and not in the local object. Input flags and
 * clock steps must be in place before the update that is to see them.
 */
#include "clock_fixture.h"
#include "colr.h"
#include "mnw.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using halden_test::fake_clocks;

TEST(TimeKeeping, FirstFrameAndLongFramesAreClamped)
{
    fake_clocks clock;
    xtim_class t;
    t.xtim_update();
    EXPECT_EQ(0.0f, t.real_time.load());
    EXPECT_EQ(0.0010000999f, t.frame_dt);
    EXPECT_EQ(0.0010000999f, t.sim_dt);
    EXPECT_EQ(1u, t.frame_count);

    const float smoothed_before = t.smoothed_dt;
    clock.advance(0.2);
    t.xtim_update();
    EXPECT_EQ(0.050251257f, t.frame_dt);
    EXPECT_EQ(0.050251257f, t.sim_dt);
    // Smoothing takes 1/8 of the raw frame, 0.125 * 0.2 = 0.025, and not of the clamped 0.05;
    // real_time below also moves by the full 0.2.
    EXPECT_NEAR(0.875f * smoothed_before + 0.025f, t.smoothed_dt, 1e-6);
    EXPECT_NEAR(0.2f, t.real_time.load(), 1e-6);
}

TEST(TimeKeeping, SpeedZeroStopsTheSimulatedClockAndItsSync)
{
    fake_clocks clock;
    xtim_class t;
    t.sim_speed = 0.0f;
    t.real_time_sync = 1;
    for (int i = 0; i < 10; ++i) {
        clock.advance(0.03);
        t.xtim_update();
    }
    EXPECT_EQ(0.0f, t.sim_dt);
    EXPECT_EQ(0.0f, t.sim_time);
    // The clock still stands at its starting 23:00 (23 * 3600 = 82800), although real time moved
    // and the sync was on.
    EXPECT_EQ(82800.0f, t.zulu_secs);
    EXPECT_EQ(90.0f, t.day_of_year);
}

TEST(TimeKeeping, AnHourAtThirtyFramesASecondPassesMidnight)
{
    fake_clocks clock;
    xtim_class t;
    t.xtim_update();
    double real = 0;
    // The two-hour limit ends the loop if the day never changes; the checks below then fail
    // instead of the test hanging.
    while (t.day_of_year == 90.0f && real < 2 * 3600) {
        clock.advance_us(33333);
        real += 0.033333;
        t.xtim_update();
    }
    EXPECT_EQ(91.0f, t.day_of_year);
    EXPECT_LT(t.zulu_secs, 1.0f);
    EXPECT_EQ(t.zulu_secs, t.local_secs);
    // about an hour: the float clock near 86400 steps in 1/128 s
    EXPECT_GT(real, 0.9 * 3600);
    // At 1/128 s steps a 0.033333 s frame adds 4/128 = 0.03125 s, so the simulated hour takes
    // about 3840 real seconds, which is why the limits are this wide.
    EXPECT_LT(real, 1.2 * 3600);
}

TEST(TimeKeeping, DayOfYearWrapsBothWaysAtMidnight)
{
    fake_clocks clock;
    xtim_class t;
    t.day_of_year = 364.5f;
    t.zulu_secs = 86399.99f;
    t.xtim_update(); // the first update only notes the time of day
    t.zulu_secs = 86399.99f;
    clock.advance(0.03);
    t.xtim_update();
    EXPECT_EQ(0.0f, t.day_of_year);

    // The clock has just passed midnight, so a jump to 86300 counts as a small step back into the
    // day before, and day 0 becomes 364.
    t.zulu_secs = 86300.0f; // back across midnight
    clock.advance(0.03);
    t.xtim_update();
    EXPECT_EQ(364.0f, t.day_of_year);
}

TEST(TimeKeeping, CalendarHelpers)
{
    struct month_case {
        int day, month, day_of_month;
    };
    // Days and months count from 0, days of the month from 1, with no leap day: 31 + 28 = 59 is 1
    // March. A negative day stays in month 0 as day + 1, so -3 gives -2.
    for (month_case c : {month_case{0, 0, 1}, month_case{31, 1, 1}, month_case{364, 11, 31},
                         month_case{59, 2, 1}, month_case{-3, 0, -2}}) {
        SCOPED_TRACE(c.day);
        int m = -1, d = -1;
        xtim_class::calculate_month_day(c.day, &m, &d);
        EXPECT_EQ(c.month, m);
        EXPECT_EQ(c.day_of_month, d);
    }

    struct hms_case {
        float in, h, m, s;
    };
    // Parts are cut toward zero and each keeps the sign: -61 is 0 h, -1 min, -1 s.
    for (hms_case c : {hms_case{3725.5f, 1, 2, 5.5f}, hms_case{-61, 0, -1, -1}, hms_case{0, 0, 0, 0}}) {
        SCOPED_TRACE(c.in);
        float h, m, s;
        xtim_class::xtim_hrs_min_sec(c.in, &h, &m, &s);
        EXPECT_EQ(c.h, h);
        EXPECT_EQ(c.m, m);
        EXPECT_FLOAT_EQ(c.s, s);
    }

    EXPECT_EQ("Jan ", month_name(0));
    EXPECT_EQ("Dec ", month_name(11));
    EXPECT_EQ(month_name(0), month_name(12));
    EXPECT_EQ("", month_name(13));
    EXPECT_EQ("", month_name(-1));

    xtim_class t;
    // A zone is 15 degrees wide and the nearest one is taken: -112.5 / 15 = -7.5 gives -8, and 7.4
    // / 15 = 0.49 gives 0. tz_correction is added afterwards.
    EXPECT_EQ(-8, t.get_time_zone_hrs_offset_from_gmt(0, -112.5f));
    EXPECT_EQ(0, t.get_time_zone_hrs_offset_from_gmt(0, 7.4f));
    t.tz_correction = 1;
    EXPECT_EQ(1, t.get_time_zone_hrs_offset_from_gmt(0, 7.4f));

    // The fraction is dropped, not rounded: 31.7 is day 31, the first of month 1.
    t.day_of_year = 31.7f;
    int m, d;
    t.current_month_day(&m, &d);
    EXPECT_EQ(1, m);
    EXPECT_EQ(1, d);

    fake_clocks clock(1772368496); // 2026-03-01 12:34:56 UTC
    EXPECT_EQ(59, xtim_class::real_days_since_jan_1());
    EXPECT_EQ(12 * 3600 + 34 * 60 + 56, xtim_class::real_time_zulu_secs_since_midnight());
}

TEST(TimeKeeping, MouseClickDoubleClickAndHeldTiming)
{
    fake_clocks clock;
    xtim_class t;
    // Plays one frame; the down and up flags hold for that frame alone, so a button stays held
    // through later frames with both at 0.
    auto frame = [&](double seconds, int down, int up) {
        clock.advance(seconds);
        mnw.mouse_down_now[0] = down;
        mnw.mouse_up_now[0] = up;
        t.xtim_update();
    };
    frame(0, 0, 0);
    frame(1.0, 1, 0); // press at 1.0
    EXPECT_EQ(1, mnw.mouse_held[0]);
    EXPECT_EQ(0, mnw.mouse_double_click[0]);
    frame(0.2, 0, 1); // released after 0.2 s: a click
    EXPECT_EQ(1, mnw.mouse_click[0]);
    EXPECT_EQ(0, mnw.mouse_held[0]);
    frame(0.02, 1, 0); // second press within 0.25 s of the first
    EXPECT_EQ(1, mnw.mouse_double_click[0]);
    // The second press came at 1.22 s; this frame is at 1.72 s, held 0.5 s, which is past a
    // quarter but short of a second.
    frame(0.5, 0, 0);
    EXPECT_EQ(1, mnw.mouse_held_quarter[0]);
    EXPECT_EQ(0, mnw.mouse_held_second[0]);
    frame(0.6, 0, 0); // held 1.1 s
    EXPECT_EQ(1, mnw.mouse_held_quarter[0]);
    EXPECT_EQ(1, mnw.mouse_held_second[0]);
    frame(0.1, 0, 1); // a late release is no click
    EXPECT_EQ(0, mnw.mouse_click[0]);
    EXPECT_EQ(0, mnw.mouse_held_quarter[0]);
    frame(1.0, 1, 0); // a press long after the last is no double click
    EXPECT_EQ(0, mnw.mouse_double_click[0]);
    EXPECT_FLOAT_EQ(t.real_time.load(), mnw.last_mouse_activity);

    const float before = mnw.last_mouse_activity;
    mnw.mouse_x += 0.4f; // a small move is no activity
    // The button is still held here, and holding it does not renew the activity time either.
    frame(0.1, 0, 0);
    EXPECT_EQ(before, mnw.last_mouse_activity);
    mnw.mouse_x += 0.6f;
    frame(0.1, 0, 0);
    EXPECT_FLOAT_EQ(t.real_time.load(), mnw.last_mouse_activity);
}

TEST(TimeKeeping, PulseColoursAndTicks)
{
    fake_clocks clock;
    xtim_class t;
    t.xtim_update();
    EXPECT_EQ(0, t.real_tick_1s);
    clock.advance(1.01);
    t.xtim_update();
    EXPECT_EQ(1, t.real_tick_1s);
    // A tick is a flag and not a count: many 25 ms periods went by in this one update, yet it
    // reads 1.
    EXPECT_EQ(1, t.real_tick_25ms);
    EXPECT_EQ(0, t.real_tick_2s);
    EXPECT_EQ(1, t.every_frame);
    clock.advance(0.01);
    t.xtim_update();
    EXPECT_EQ(0, t.real_tick_1s); // a tick lasts one update

    // Computed from real_time after the last update, the same time the colours were made from. The
    // pulse stays within 0.8 to 1.0; at 1.02 s it is about 0.83, which makes slot 101 about (0.83,
    // 0.415, 0).
    const float p = std::sin(t.real_time.load() * 10.0f) * 0.1f + 0.9f;
    struct slot {
        int index;
        float r, g, b;
    };
    for (slot s : {slot{100, p, p, p}, slot{101, p, 0.5f * p, 0}, slot{102, p, 0.3f * p, 0.3f * p},
                   slot{103, 0.3f * p, 0.3f * p, p}, slot{104, 0.2f * p, 0.8f * p, 0.2f * p},
                   slot{105, 0.7f * p, 0.7f * p, 0.2f * p}}) {
        SCOPED_TRACE(s.index);
        EXPECT_FLOAT_EQ(s.r, colr.rgb[s.index][0]);
        EXPECT_FLOAT_EQ(s.g, colr.rgb[s.index][1]);
        EXPECT_FLOAT_EQ(s.b, colr.rgb[s.index][2]);
    }
    EXPECT_FLOAT_EQ(p, colr.pulse);
    // the neighbours keep their default colours: 99 yellow, 106 black
    EXPECT_EQ(1.0f, colr.rgb[99][0]);
    EXPECT_EQ(0.0f, colr.rgb[99][2]);
    EXPECT_EQ(0.0f, colr.rgb[106][0]);
}

// Run under ThreadSanitizer (make tsan): the pipeline reads real_time while
// the main thread updates it.
TEST(TimeKeeping, OtherThreadsReadRealTimeWhileItMoves)
{
    fake_clocks clock;
    xtim_class t;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    float highest = 0;
    std::thread reader([&] {
        while (!stop.load()) {
            float v = t.real_time.load(std::memory_order_relaxed);
            if (v > highest) highest = v;
            reads.fetch_add(1);
        }
    });
    // Runs past 2000 updates if the reader has not yet got a turn, so the test cannot pass without
    // a single concurrent read.
    for (int i = 0; i < 2000 || reads.load() == 0; ++i) {
        clock.advance(0.01);
        t.xtim_update();
    }
    stop = true;
    reader.join();
    // The join makes the plain float highest readable here; until then only the reader touches it.
    EXPECT_GT(reads.load(), 0);
    EXPECT_LE(highest, t.real_time.load());
}
