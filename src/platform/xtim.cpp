/*
 * Advances the application clock by one step per frame. xtim_update takes the real time first,
 * then derives the frame and simulated times, the time of day and date, and last the tick flags,
 * mouse timing and pulse colours, since later stages use earlier results. The calendar functions
 * work with years of 365 days. Wall and monotonic time are read through replaceable function
 * pointers, so set_clocks changes the source for every reader here.
 */
#include "xtim.h"

#include "UTL_clock.h"
#include "UTL_thread.h"
#include "UTL_translate.h"
#include "colr.h"
#include "WIN_app_hooks.h"
#include "mnw.h"
#include "WIN_x11_events.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <sys/time.h>

xtim_class xtim;

namespace {

// float nearest 1/999.9 less one unit in the last place, float nearest 1/19.9
constexpr float k_min_dt = 0.0010000999f;
constexpr float k_max_dt = 0.050251257f;
constexpr int k_days_in_month[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr float k_tick_intervals[9] = {10.0f, 5.0f, 2.0f, 1.0f, 0.5f, 0.2f, 0.1f, 0.05f, 0.025f};
// Same order as k_tick_intervals: one index selects the interval, the flag and the last firing
// time.
constexpr int xtim_class::* k_sim_ticks[9] = {
    &xtim_class::sim_tick_10s,   &xtim_class::sim_tick_5s,    &xtim_class::sim_tick_2s,
    &xtim_class::sim_tick_1s,    &xtim_class::sim_tick_500ms, &xtim_class::sim_tick_200ms,
    &xtim_class::sim_tick_100ms, &xtim_class::sim_tick_50ms,  &xtim_class::sim_tick_25ms};
constexpr int xtim_class::* k_real_ticks[9] = {
    &xtim_class::real_tick_10s,   &xtim_class::real_tick_5s,    &xtim_class::real_tick_2s,
    &xtim_class::real_tick_1s,    &xtim_class::real_tick_500ms, &xtim_class::real_tick_200ms,
    &xtim_class::real_tick_100ms, &xtim_class::real_tick_50ms,  &xtim_class::real_tick_25ms};

std::atomic<std::uint64_t (*)()> g_wall_clock{nullptr};
std::atomic<std::uint64_t (*)()> g_mono_clock{nullptr};
std::atomic<bool> g_init_taken{false};
std::atomic<std::uint64_t> g_init_call{0};

std::uint64_t system_wall_us()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return std::uint64_t(tv.tv_sec) * 1000000u + std::uint64_t(tv.tv_usec);
}

std::uint64_t wall_us()
{
    // Loaded once, so the null test and the call use the same pointer even if set_clocks runs in
    // between.
    auto clock = g_wall_clock.load();
    return clock ? clock() : system_wall_us();
}

time_t wall_seconds()
{
    return time_t(wall_us() / 1000000u);
}

// 0-based day of the year of a calendar date, every year 365 days long
int day_of_year_of(const tm& t)
{
    // February has 28 days here, so 29 February and 1 March both give 59 (31 + 29 - 1 and 31 + 28
    // + 1 - 1).
    int days = 0;
    for (int m = 0; m < t.tm_mon && m < 12; ++m) days += k_days_in_month[m];
    return days + t.tm_mday - 1;
}

// Only values beyond span are reduced, so span itself can be returned. The loops suit values a few
// spans away at most.
float wrap_into(float value, float span)
{
    while (value < 0.0f) value += span;
    while (value > span) value -= span;
    return value;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the clock record

void xtim_class::xtim_update()
{
    frame_count += 1;
    if (frame_count == 1) start_time = double(microsecs()) / 1000000.0;
    // Subtracts in double and narrows afterwards, which keeps the small difference precise.
    const float now = float(double(microsecs()) / 1000000.0 - start_time);
    real_time.store(now, std::memory_order_relaxed);
    const float raw = now - last_time;
    last_time = now;

    frame_dt = std::clamp(raw, k_min_dt, k_max_dt);
    // With fixed_step and a nonzero step_per_frame, each frame adds a whole second times the
    // speed, whatever the size of step_per_frame. Without fixed_step, speed 0 must be caught
    // before the clamp, which would otherwise still add the minimum step.
    if (fixed_step)
        sim_dt = std::fabs(sim_speed) * (step_per_frame != 0.0f ? 1.0f : frame_dt);
    else if (sim_speed == 0.0f)
        sim_dt = 0.0f;
    else
        sim_dt = std::clamp(sim_speed * raw, k_min_dt, k_max_dt);
    smoothed_dt = 0.875f * smoothed_dt + 0.125f * raw;
    accum = std::max(0.0f, accum + sim_dt * accum_rate);
    // The flag is still the one set by the previous update, as ticks are worked out further down.
    // swap_time was gathered over about one second, so it serves as a fraction: 0.25 with a
    // smoothed frame of 0.016 s gives 0.012 s.
    if (real_tick_1s) {
        cpu_dt = (1.0f - swap_time) * smoothed_dt;
        swap_time = 0.0f;
    }

    sim_time += sim_dt;
    zulu_secs = wrap_into(zulu_secs + sim_dt, 86400.0f);
    if (hour_clock_on) hour_clock = wrap_into(hour_clock + sim_dt, 3600.0f);

    const time_t secs = wall_seconds();
    tm local{};
    localtime_r(&secs, &local);
    year = local.tm_year + 1900 - 2000;
    month = local.tm_mon + 1;
    day_of_month = local.tm_mday;

    // A gap over 2 s is closed at once; a smaller one shrinks by the share sim_dt each frame, so 1
    // s apart at sim_dt 0.02 moves by 0.02 s. A stopped simulation is not pulled.
    if (real_time_sync && sim_speed != 0.0f) {
        const float real = real_time_zulu_secs_since_midnight();
        if (std::fabs(real - zulu_secs) > 2.0f)
            zulu_secs = real;
        else
            zulu_secs = (1.0f - sim_dt) * zulu_secs + sim_dt * real;
        day_of_year = float(real_days_since_jan_1());
    }
    local_secs = zulu_secs;

    // The first update has no earlier time to compare with, so it must not count as crossing
    // midnight.
    if (!prev_locl_set) {
        prev_locl_set = true;
        prev_locl_time = local_secs;
    }
    // Midnight shows as a jump between the last and the first four minutes of the day. Adding 365
    // keeps the remainder from going negative: day 364 goes on to 0, and day 0 goes back to 364.
    if (prev_locl_time > 86160.0f && local_secs < 240.0f)
        day_of_year = float((int(day_of_year) + 1 + 365) % 365);
    else if (prev_locl_time < 240.0f && local_secs > 86160.0f)
        day_of_year = float((int(day_of_year) - 1 + 365) % 365);
    prev_locl_time = local_secs;

    every_frame = 1;
    for (int k = 0; k < 9; ++k) {
        int& sim_flag = this->*k_sim_ticks[k];
        sim_flag = 0;
        // The last firing becomes the present time, so missed intervals are not made up: a 60 ms
        // frame fires the 25 ms tick once.
        if (std::fabs(sim_time - sim_last_fire[k]) > k_tick_intervals[k]) {
            sim_last_fire[k] = sim_time;
            sim_flag = 1;
        }
        int& real_flag = this->*k_real_ticks[k];
        real_flag = 0;
        if (std::fabs(now - real_last_fire[k]) > k_tick_intervals[k]) {
            real_last_fire[k] = now;
            real_flag = 1;
        }
    }

    update_mouse_timing(now);
    set_pulse_colours();
}

void xtim_class::update_mouse_timing(float now)
{
    if (!dclick_read) {
        dclick_read = true;
        dclick_step = WIN_get_double_click_time();
    }
    // The order matters: the double-click test needs the previous press time, so the new one is
    // stored only afterwards. Release is handled after press, so a button that does both in one
    // frame ends up not held.
    for (int b = 0; b < 2; ++b) {
        mnw.mouse_held_quarter[b] = mnw.mouse_held[b] && now > mnw.mouse_down_time[b] + 0.25f;
        mnw.mouse_held_second[b] = mnw.mouse_held[b] && now > mnw.mouse_down_time[b] + 1.0f;
        // mouse_down_time still holds the previous press here
        mnw.mouse_double_click[b] = mnw.mouse_down_now[b] && mnw.mouse_down_time[b] + dclick_step > now;
        mnw.mouse_click[b] = mnw.mouse_up_now[b] && mnw.mouse_down_time[b] + 0.25f > now;
        if (mnw.mouse_down_now[b]) {
            mnw.last_mouse_activity = now;
            mnw.mouse_held[b] = 1;
            mnw.mouse_down_time[b] = now;
            if (auto unfocus = WIN_get_app_hooks().unfocus_any) unfocus();
        }
        if (mnw.mouse_up_now[b]) {
            mnw.mouse_held[b] = 0;
            mnw.mouse_held_quarter[b] = 0;
        }
    }
    // Compares with the previous update, so a drift of less than half a unit per frame does not
    // count as activity.
    if (std::fabs(mnw.mouse_x - mx) > 0.5f || std::fabs(mnw.mouse_y - my) > 0.5f) mnw.last_mouse_activity = now;
    mx = mnw.mouse_x;
    my = mnw.mouse_y;
}

void xtim_class::set_pulse_colours() const
{
    // Swings between 0.8 and 1.0 about 1.6 times a second.
    const float p = std::sin(real_time.load(std::memory_order_relaxed) * 10.0f) * 0.1f + 0.9f;
    colr.col_assign(100, p, p, p);
    colr.col_assign(101, p, 0.5f * p, 0.0f);
    colr.col_assign(102, p, 0.3f * p, 0.3f * p);
    colr.col_assign(103, 0.3f * p, 0.3f * p, p);
    colr.col_assign(104, 0.2f * p, 0.8f * p, 0.2f * p);
    colr.col_assign(105, 0.7f * p, 0.7f * p, 0.2f * p);
    colr.pulse = p;
}

// ---------------------------------------------------------------------------
// [SECTION] calendar and time of day

void xtim_class::xtim_hrs_min_sec(float seconds, float* hours, float* minutes, float* secs)
{
    UTL_hrs_min_sec(seconds, hours, minutes, secs);
}

void xtim_class::calculate_month_day(int day, int* month_out, int* day_out)
{
    int m = 0;
    // Day 59 loses 31 and then 28, leaving 0 in month 2, which is 1 March. Stopping at December
    // keeps the index inside the table.
    while (m < 11 && day >= k_days_in_month[m]) {
        day -= k_days_in_month[m];
        ++m;
    }
    *month_out = m;
    *day_out = day + 1;
}

void xtim_class::current_month_day(int* month_out, int* day_out) const
{
    calculate_month_day(int(day_of_year), month_out, day_out);
}

int xtim_class::real_days_since_jan_1()
{
    const time_t secs = wall_seconds();
    tm utc{};
    gmtime_r(&secs, &utc);
    return day_of_year_of(utc);
}

float xtim_class::real_time_zulu_secs_since_midnight()
{
    const time_t secs = wall_seconds();
    tm utc{};
    gmtime_r(&secs, &utc);
    return float(utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec);
}

int xtim_class::get_time_zone_hrs_offset_from_gmt(float, float longitude) const
{
    // The first argument plays no part; longitude -75 with no correction gives -5.
    return int(std::round(longitude / 15.0f + tz_correction));
}

std::string month_name(int m)
{
    static const char* const k_names[12] = {
        UTL_TRANSLATABLE("Jan "), UTL_TRANSLATABLE("Feb "), UTL_TRANSLATABLE("Mar "), UTL_TRANSLATABLE("Apr "),
        UTL_TRANSLATABLE("May "), UTL_TRANSLATABLE("Jun "), UTL_TRANSLATABLE("Jul "), UTL_TRANSLATABLE("Aug "),
        UTL_TRANSLATABLE("Sep "), UTL_TRANSLATABLE("Oct "), UTL_TRANSLATABLE("Nov "), UTL_TRANSLATABLE("Dec ")};
    if (m == 12) m = 0;
    if (m < 0 || m > 11) return std::string();
    return UTL_translate_string(k_names[m]);
}

// ---------------------------------------------------------------------------
// [SECTION] clocks

std::uint64_t xtim_class::microsecs()
{
    const std::uint64_t now = wall_us();
    bool expected = false;
    // Only one caller wins the exchange and sets the zero point, so that call returns 0.
    if (g_init_taken.compare_exchange_strong(expected, true)) g_init_call.store(now);
    return now - g_init_call.load();
}

std::uint64_t xtim_class::monotonic_us()
{
    if (auto clock = g_mono_clock.load()) return clock();
    return std::uint64_t(UTL_monotonic_us());
}

int xtim_class::del_time(std::uint64_t& stamp)
{
    const std::uint64_t now = monotonic_us();
    // The int holds gaps of up to about 35 minutes. A stamp that starts at 0 needs one call whose
    // result is thrown away.
    int d = int(now - stamp);
    stamp = now;
    return d;
}

void xtim_class::set_clocks(std::uint64_t (*wall)(), std::uint64_t (*mono)())
{
    g_wall_clock.store(wall);
    g_mono_clock.store(mono);
    // Cleared after the new clock is in place, so the next microsecs() takes its zero point from
    // that clock.
    g_init_taken.store(false);
}
