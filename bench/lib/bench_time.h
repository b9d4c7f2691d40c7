// Wall-clock timing shared by the benchmarks: seconds on the steady clock,
// the best of several rounds (the least disturbed by the shared machine),
// and the quick mode's sizes.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

inline double bench_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// HALDEN_BENCH_QUICK set (scripts/run-bench --quick, ctest -L bench): each
// comparison once on tiny data, only to see that it runs to its end.
inline bool bench_quick()
{
    const char* quick = std::getenv("HALDEN_BENCH_QUICK");
    return quick && *quick && *quick != '0';
}

// The full run's value, or the quick run's.
template <class T>
T bench_pick(T full, T quick)
{
    return bench_quick() ? quick : full;
}

// The best of ROUNDS runs of f; one run when quick.
template <class F>
double bench_best_of(int rounds, F&& f)
{
    if (bench_quick()) rounds = 1;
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

