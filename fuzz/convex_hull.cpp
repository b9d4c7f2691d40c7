// The convex-hull front-ends over points made from the bytes: a valid hull
// (closed, every edge with two triangles, Euler characteristic 2, every point
// inside or on it) or empty outputs for a refused, collinear or too small
// input; never a crash, a hang or a read outside the input.
//   make fuzz && build-fuzz/fuzz/fuzz_convex_hull -max_total_time=60
#include "UTL_convex_hull.h"
#include "hull_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The front-ends report collinear, coplanar and refused input on standard
// output: under the fuzzer that is a line per run. (The replay build renames
// the entry point and never calls this.)
#ifndef LLVMFuzzerTestOneInput
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // the first byte picks the front-end and how the rest becomes coordinates
    const uint8_t plan = data[0];
    const uint8_t* in = data + 1;
    const size_t n = size - 1;
    std::vector<float> points;
    switch ((plan >> 1) & 3) {
    case 0: // any float: not a number, infinite, huge, tiny
        for (size_t i = 0; i + 4 <= n; i += 4) {
            float f;
            std::memcpy(&f, in + i, 4);
            points.push_back(f);
        }
        break;
    case 1: { // a fine lattice of a few grid steps: coplanar and collinear runs everywhere
        const float step = float(1 + ((plan >> 3) & 7)) / 1024.0f;
        for (size_t i = 0; i < n; ++i) points.push_back(float(int8_t(in[i])) * step);
        break;
    }
    case 2: // whole numbers, far from the origin when the plan says so
        for (size_t i = 0; i < n; ++i) points.push_back(float(int8_t(in[i])) + float(plan >> 3) * 4096.0f);
        break;
    default: // two bytes a coordinate, just off the grid's steps either way
        for (size_t i = 0; i + 2 <= n; i += 2) {
            const int16_t v = int16_t(in[i] | in[i + 1] << 8);
            const float off = (plan & 8) ? 1e-4f : -1e-4f;
            points.push_back((float(v) + ((plan & 16) ? off : 0.0f)) / 1024.0f);
        }
        break;
    }
    points.resize(points.size() - points.size() % 3);

    std::vector<float> planes, triangles;
    if (plan & 1)
        UTL_create_ch_two_stage(points, planes, triangles);
    else
        UTL_create_ch_brute_force(points, planes, triangles);

    const std::string fault = hull_check::fault(points, planes, triangles);
    if (!fault.empty()) {
        std::fprintf(stderr, "convex hull of %zu points: %s\n", points.size() / 3, fault.c_str());
        std::abort();
    }
    if (triangles.empty() && points.size() >= 9) {
        bool snappable = true;
        for (float f : points) snappable = snappable && std::fabs(double(f)) < 9007199254740992.0;
        if (snappable) {
            const auto cells = hull_check::snapped_cells(points);
            if (hull_check::small(cells) && !hull_check::all_collinear(cells)) {
                std::fprintf(stderr, "convex hull of %zu points: empty, yet they span a plane\n", points.size() / 3);
                std::abort();
            }
        }
    }
    return 0;
}
