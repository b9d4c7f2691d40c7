/*
 * Drives the frame profiler with a clock that moves only when a test advances it, so the printed
 * durations are exact. A per_event call with 0 sets a mark inside a frame, and one with 1 ends the
 * frame and adds a line to history. The line's head takes its time, OGL and CPU figures from xtim,
 * which frame_values fills beforehand. The profiler records while mnw.profile_frames is on, and
 * its last mark carries over into the next frame.
 */
#include "clock_fixture.h"
#include "mnw.h"
#include "prof.h"
#include "xtim.h"

#include <gtest/gtest.h>

using halden_test::fake_clocks;

namespace {
void frame_values(float real_time, float smoothed, float cpu)
{
    xtim.real_time = real_time;
    xtim.smoothed_dt = smoothed;
    xtim.cpu_dt = cpu;
}
} // namespace

TEST(FrameProfiler, IdleWhileTheSwitchIsOff)
{
    fake_clocks clock;
    prof_class p;
    p.per_event("evt1", 0);
    clock.advance(0.01);
    p.per_event("", 1);
    EXPECT_TRUE(p.history.empty());
}

TEST(FrameProfiler, LineHeadAndSegmentsAboveOneMillisecond)
{
    fake_clocks clock;
    mnw.profile_frames = 1;
    prof_class p;
    p.per_event("", 1); // starts the frame stopwatch
    p.history.clear();

    clock.advance_us(2500);
    p.per_event("evt1", 0); // the first mark ever starts its stopwatch: no segment
    clock.advance_us(3000);
    p.per_event("evt2", 0);
    clock.advance_us(1999);
    p.per_event("evt3", 0); // 1 ms: no segment
    // Since the frame began 2500 + 3000 + 1999 + 25501 microseconds have passed, 33000 together,
    // which the line shows as 33.
    clock.advance_us(25501);
    frame_values(5.256f, 0.0333f, 0.02f);
    p.per_event("", 1);
    ASSERT_EQ(1u, p.history.size());
    EXPECT_EQ("time= 5.26  frame=  33  OGL=  0.033, CPU=  0.020   evt1->evt2=   3    ", p.history[0]);
}

TEST(FrameProfiler, FirstSegmentNamesTheOneSpaceMark)
{
    fake_clocks clock;
    mnw.profile_frames = 1;
    prof_class p;
    p.per_event("evt1", 0);
    clock.advance_us(5000);
    p.per_event("evt2", 0);
    p.per_event("", 1);
    ASSERT_EQ(1u, p.history.size());
    EXPECT_NE(std::string::npos, p.history[0].find("   evt1->evt2=   5    "));

    // the next frame's first segment measures from the last mark of this one
    p.history.clear();
    clock.advance_us(4000);
    p.per_event("evt1", 0);
    p.per_event("", 1);
    EXPECT_NE(std::string::npos, p.history[0].find("evt2->evt1=   4    "));
}

TEST(FrameProfiler, HistoryDropsItsOlderHalfPastSixHundredLines)
{
    fake_clocks clock;
    mnw.profile_frames = 1;
    prof_class p;
    for (int i = 0; i < 601; ++i) {
        frame_values(float(i), 0, 0);
        p.per_event("", 1);
    }
    ASSERT_EQ(301u, p.history.size());
    EXPECT_EQ(0u, p.history.front().find("time=300.00"));
    EXPECT_EQ(0u, p.history.back().find("time=600.00"));
}
