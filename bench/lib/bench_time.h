// Wall-clock timing shared by the benchmarks: seconds on the steady clock,
// and the best of several rounds (the least disturbed by the shared machine).
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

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

// One row of $HALDEN_BENCH_RESULTS, when it is set: the comparison's name,
// our seconds, theirs and the ratio (above 1: ours faster).
inline void bench_result_row(const char* name, double ours, double theirs)
{
    if (const char* results = std::getenv("HALDEN_BENCH_RESULTS"); results && *results)
        if (FILE* f = std::fopen(results, "a")) {
            std::fprintf(f, "%s\t%.6f\t%.6f\t%.3f\t-\n", name, ours, theirs, theirs / ours);
            std::fclose(f);
        }
}
