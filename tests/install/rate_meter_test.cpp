// The install page's rate meter on a clock the test drives: a steady sender
// reads as its rate at any frame rate, a burst at the start does not read as
// a rate the sender never keeps up, and a sender that stops falls to 0
// within the window.
#include "ins_rate_meter.h"

#include <gtest/gtest.h>

namespace {

// Feeds a sender of bytes_per_second, sampled every frame seconds, from
// `from` to `to`; returns the last reading and leaves `bytes` at the total.
float feed(ins_rate_meter& meter, double from, double to, double frame, double bytes_per_second,
           long long& bytes)
{
    float rate = 0;
    for (double t = from; t <= to + 1e-9; t += frame) {
        rate = meter.sample(t, bytes);
        bytes += (long long)(bytes_per_second * frame);
    }
    return rate;
}

TEST(RateMeter, ASteadySenderReadsAsItsRateAtAnyFrameRate)
{
    for (double frame : {0.001, 1.0 / 30, 0.2, 1.5}) {
        SCOPED_TRACE(frame);
        ins_rate_meter meter;
        long long bytes = 0;
        EXPECT_EQ(0.0f, meter.sample(0, 0)); // one sample: no interval yet
        const float rate = feed(meter, 0, 30, frame, 256000, bytes);
        EXPECT_NEAR(256.0f, rate, 256 * 0.06);
    }
}

TEST(RateMeter, ABurstAtTheStartReadsLowAndAStoppedSenderFallsToZero)
{
    ins_rate_meter meter;
    meter.sample(0, 0);
    // 64 kB within the first frame: not 4000 kB/s
    EXPECT_LE(meter.sample(0.016, 64000), 64.0f);
    long long bytes = 64000;
    EXPECT_NEAR(100.0f, feed(meter, 0.05, 10, 0.05, 100000, bytes), 5);
    // the sender stops: the window empties within its 4 seconds
    float rate = 0;
    for (double t = 10; t <= 14.5; t += 0.05) rate = meter.sample(t, bytes);
    EXPECT_EQ(0.0f, rate);
}

} // namespace
