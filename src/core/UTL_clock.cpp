/*
 * Serves time from two replaceable function pointers, looked up afresh on every call, so
 * installing or removing a clock takes effect at the next reading. Without them, application time
 * is counted from the monotonic clock and frame time is a constant. A separate helper splits
 * seconds into hours, minutes and seconds.
 */
#include "UTL_clock.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<float (*)()> g_app_time{nullptr};
std::atomic<float (*)()> g_frame_time{nullptr};

float seconds_since_first_call()
{
    // The first call fixes the zero point, so it returns about 0 however long the process has run.
    // Subtracting as integers keeps the microseconds exact until the final narrowing to float.
    static const std::int64_t first = UTL_monotonic_us();
    return float(double(UTL_monotonic_us() - first) / 1000000.0);
}

} // namespace

int64_t UTL_monotonic_us()
{
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

float UTL_app_time()
{
    if (auto clock = g_app_time.load()) return clock();
    return seconds_since_first_call();
}

float UTL_frame_time()
{
    if (auto clock = g_frame_time.load()) return clock();
    return 0.02f;
}

void UTL_hrs_min_sec(float seconds, float* hours, float* minutes, float* secs)
{
    // The casts cut toward zero, which gives negative times negative parts. For 3725.5, h is 1, m
    // is 62 - 60 = 2 and 5.5 seconds remain.
    double s = seconds;
    double h = double(static_cast<long long>(s / 3600.0));
    double m = double(static_cast<long long>(s / 60.0)) - h * 60.0;
    *hours = float(h);
    *minutes = float(m);
    *secs = float(s - h * 3600.0 - m * 60.0);
}

void UTL_set_app_clock(float (*app_time)(), float (*frame_time)())
{
    // These are two separate stores, so a reader on another thread may briefly see one new clock
    // beside one old.
    g_app_time.store(app_time);
    g_frame_time.store(frame_time);
}
