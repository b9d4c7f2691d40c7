#include "xtim.h"

#include <algorithm>
#include <ctime>
#include <sys/time.h>

xtim_class xtim;

namespace {
// float nearest 1/999.9 less one unit in the last place, float nearest 1/19.9
constexpr float k_min_dt = 0.0010000999f;
constexpr float k_max_dt = 0.050251257f;
} // namespace

void xtim_class::xtim_update()
{
    static double start_time = 0.0;
    static float last_time = 0.0f;
    frame_count += 1;
    if (frame_count == 1) start_time = microsecs() / 1000000.0;
    float now = static_cast<float>(microsecs() / 1000000.0 - start_time);
    real_time.store(now);
    float raw = now - last_time;
    last_time = now;
    frame_dt = std::clamp(raw, k_min_dt, k_max_dt);
    smoothed_dt = 0.875f * smoothed_dt + 0.125f * raw;
}

void xtim_class::xtim_hrs_min_sec(float seconds, float* hours, float* minutes, float* secs)
{
    double s = seconds;
    double h = static_cast<double>(static_cast<long long>(s / 3600.0));
    double m = static_cast<double>(static_cast<long long>(s / 60.0)) - h * 60.0;
    *hours = static_cast<float>(h);
    *minutes = static_cast<float>(m);
    *secs = static_cast<float>(s - h * 3600.0 - m * 60.0);
}

std::uint64_t xtim_class::microsecs()
{
    static const std::uint64_t init_call = [] {
        timeval tv{};
        gettimeofday(&tv, nullptr);
        return static_cast<std::uint64_t>(tv.tv_sec) * 1000000u + static_cast<std::uint64_t>(tv.tv_usec);
    }();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<std::uint64_t>(tv.tv_sec) * 1000000u + static_cast<std::uint64_t>(tv.tv_usec) -
           init_call;
}

int xtim_class::del_time(std::uint64_t& stamp)
{
    timespec ts{};
    std::uint64_t now = 0;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) == 0)
        now = static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
    int d = static_cast<int>(now - stamp);
    stamp = now;
    return d;
}
