// UTL_clock: the time the floors below the window layer read. The log prefix,
// the run loop, the command registry, the network and the install engine need
// "seconds since start-up" and "this frame's length", which the window layer's
// clock (xtim) keeps. That clock installs itself here; without it (headless
// tools, core-only tests) the process's own monotonic clock stands in.
#pragma once

#include <cstdint>

// Microseconds of the monotonic clock (never set back); 0 when the clock fails.
int64_t UTL_monotonic_us();

// Seconds since start-up: the application clock once installed, else seconds
// since the first call. Any thread.
float UTL_app_time();
// Length of the current frame in seconds: the application clock's once
// installed, else 0.02 (a 50 Hz frame).
float UTL_frame_time();

// Whole hours, whole minutes within the hour and the remaining seconds
// (with fraction) of a time in seconds; negative times give negative parts.
void UTL_hrs_min_sec(float seconds, float* hours, float* minutes, float* secs);

// The application clock's readers; null restores the stand-ins.
void UTL_set_app_clock(float (*app_time)(), float (*frame_time)());
