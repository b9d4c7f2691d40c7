// xtim: the application clock. xtim.real_time is the seconds since the first
// xtim_update of the run, recomputed once per frame by the main thread, so
// everything logged between two frames carries the same time.
// Other threads read real_time without a lock, hence the atomic.
#pragma once

#include <atomic>
#include <cstdint>

class xtim_class {
public:
    int first_frame = 1;              // cleared by the frame step after the first update
    std::uint64_t frame_count = 0;    // number of xtim_update calls
    float frame_dt = 0.02f;           // real frame time, clamped
    float smoothed_dt = 0.0f;         // smoothed unclamped frame time
    std::atomic<float> real_time{0.0f};

    void xtim_update();   // main thread, once per frame

    // Whole hours, whole minutes within the hour and the remaining seconds
    // (with fraction) of a time in seconds; never fails.
    static void xtim_hrs_min_sec(float seconds, float* hours, float* minutes, float* secs);
    // Microseconds of the wall clock since the first call.
    static std::uint64_t microsecs();
    // Monotonic microseconds now minus stamp; stores now in stamp.
    static int del_time(std::uint64_t& stamp);
};

extern xtim_class xtim;
