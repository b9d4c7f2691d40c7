// xtim: the application clock. Once a frame the main thread calls
// xtim_update: the real time since the first update, the clamped and smoothed
// frame times, a simulated clock with its time of day and day of the year,
// periodic tick flags, the timing of mouse presses for the buttons and the
// pulsing interface colours. Everyone else reads the fields.
// xtim.real_time is also read by other threads (the log prefix, the install
// pipeline) without a lock, hence a relaxed atomic: one value per frame,
// nothing ordered by it.
// [SECTION] the clock record
// [SECTION] calendar and time of day
// [SECTION] clocks
#pragma once

#include "cmnd.h"

#include <atomic>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] the clock record
class xtim_class : public cmnd_handler {
public:
    int first_frame = 1;              // cleared by the frame step after the first application update
    std::uint64_t frame_count = 0;    // number of xtim_update calls
    int start_random = 0;             // start-up stores rand() % 16581376; nothing reads it
    int fixed_step = 0;               // setting: simulated time advances by a fixed step
    float sim_speed = 1.0f;           // setting: multiplier of simulated time
    float step_per_frame = 0.0f;      // setting used with fixed_step; movie capture reads it
    int year = 0;                     // local calendar year - 2000
    int month = 0;                    // local month, 1..12
    int day_of_month = 0;
    float frame_dt = 0.02f;           // real frame time, clamped
    float smoothed_dt = 0.0f;         // smoothed unclamped real frame time
    float sim_dt = 0.02f;             // simulated time of this frame
    float swap_time = 0.0f;           // buffer-swap seconds since the last one-second real tick
    float cpu_dt = 0.0f;              // frame time without the swap share, once a real second
    std::atomic<float> real_time{0.0f};   // seconds since the first update
    float sim_time = 0.0f;            // sum of sim_dt
    float zulu_secs = 82800.0f;       // simulated UTC time of day, 0..86400
    float accum = 0.0f;               // never below 0
    float accum_rate = 0.0f;          // setting: rate of accum per simulated second
    float hour_clock = 0.0f;          // simulated seconds within the hour while hour_clock_on
    float local_secs = 57600.0f;      // equal to zulu_secs after every update
    int real_time_sync = 0;           // setting: pull the simulated clock to the system clock
    float tz_correction = 0.0f;       // setting: hours added to the time-zone offset
    float day_of_year = 90.0f;        // simulated, 0-based (0 = 1 January)
    int hour_clock_on = 0;            // setting
    int every_frame = 0;              // 1 after every update

    // Tick flags: set for exactly one update when their clock moved on by more
    // than the interval since the last firing.
    int sim_tick_10s = 0, sim_tick_5s = 0, sim_tick_2s = 0, sim_tick_1s = 0, sim_tick_500ms = 0,
        sim_tick_200ms = 0, sim_tick_100ms = 0, sim_tick_50ms = 0, sim_tick_25ms = 0;
    int real_tick_10s = 0, real_tick_5s = 0, real_tick_2s = 0, real_tick_1s = 0, real_tick_500ms = 0,
        real_tick_200ms = 0, real_tick_100ms = 0, real_tick_50ms = 0, real_tick_25ms = 0;

    // Main thread, once a frame: reads the clocks, the mouse flags of mnw,
    // writes the mouse timing of mnw and the pulse colours 100-105.
    void xtim_update();

    // -----------------------------------------------------------------------
    // [SECTION] calendar and time of day
    // Whole hours, whole minutes within the hour and the remaining seconds
    // (with fraction) of a time in seconds; negative times give negative parts.
    static void xtim_hrs_min_sec(float seconds, float* hours, float* minutes, float* secs);
    // 0-based month and 1-based day of a 0-based day of a 365-day year; the
    // caller keeps day within 0..364 (days up to 30 give month 0).
    static void calculate_month_day(int day, int* month, int* day_of_month);
    void current_month_day(int* month, int* day_of_month) const;   // of day_of_year
    static int real_days_since_jan_1();                 // UTC date of the system clock
    static float real_time_zulu_secs_since_midnight();  // UTC time of day of the system clock
    // longitude / 15 + tz_correction, rounded half away from zero.
    int get_time_zone_hrs_offset_from_gmt(float unused, float longitude) const;
    float zulu_from_locl(float) const { return local_secs; }
    float locl_from_zulu(float) const { return zulu_secs; }

    // -----------------------------------------------------------------------
    // [SECTION] clocks
    // Microseconds of the wall clock since the first call.
    static std::uint64_t microsecs();
    // Monotonic microseconds now minus stamp (as an int); stores now in stamp.
    static int del_time(std::uint64_t& stamp);
    // Monotonic microseconds; 0 when the clock cannot be read.
    static std::uint64_t monotonic_us();

    // Tests: the wall clock (microseconds since 1970) and the monotonic clock
    // (microseconds); null restores the system's. Changing the wall clock
    // restarts microsecs() from 0.
    static void set_clocks(std::uint64_t (*wall_us)(), std::uint64_t (*mono_us)());

private:
    void update_mouse_timing(float now);
    void set_pulse_colours() const;

    // kept between updates (program lifetime for the global)
    double start_time = 0.0;
    float last_time = 0.0f;
    bool prev_locl_set = false;
    float prev_locl_time = 0.0f;
    bool dclick_read = false;
    float dclick_step = 0.0f;
    float sim_last_fire[9] = {};    // clock value at the last firing of each tick
    float real_last_fire[9] = {};
    float mx = 999.0f, my = 999.0f;   // mouse position of the previous update
};

extern xtim_class xtim;

// The translated short month name ("Jan " ... "Dec ") of 0..11; 12 gives
// January again, anything else the empty text.
std::string month_name(int month);
