// Wall-clock timing shared by the benchmarks: seconds on the steady clock,
// and the best of several rounds (the least disturbed by the shared machine).
#pragma once
#include <algorithm>
#include <chrono>

inline double bench_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class F>
double bench_best_of(int rounds, F&& f)
{
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const double t0 = bench_now();
        f();
        best = std::min(best, bench_now() - t0);
    }
    return best;
}
