// UTL_convex_hull: the hull front-ends. See the header for the data shapes.
// [SECTION] the single stage
// [SECTION] trimming
// [SECTION] the two stages
#include "UTL_convex_hull.h"

#include "Chull3D.h"

#include <sys/types.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr double k_grid = 1024.0;
constexpr double k_cell = 0.0009765625; // 1 / k_grid

float plane_value(const float* plane, const float* p)
{
    return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the single stage

void UTL_create_ch_brute_force(const std::vector<float>& points, std::vector<float>& planes,
                               std::vector<float>& triangles)
{
    planes.clear();
    triangles.clear();
    if (points.size() < 9) return;

    std::vector<std::array<long long, 3>> kept;
    std::vector<float> snapped;
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        const std::array<long long, 3> cell = {static_cast<long long>(double(points[i]) * k_grid),
                                               static_cast<long long>(double(points[i + 1]) * k_grid),
                                               static_cast<long long>(double(points[i + 2]) * k_grid)};
        bool seen = false;
        for (const auto& k : kept)
            if (k == cell) {
                seen = true;
                break;
            }
        if (seen) continue;
        kept.push_back(cell);
        for (long long c : cell) snapped.push_back(static_cast<float>(double(c) * k_cell));
    }

    float* xyz = nullptr;
    int* corners = nullptr;
    int nv = 0, nf = 0;
    {
        Chull3D hull(snapped.data(), static_cast<int>(snapped.size() / 3));
        hull.compute();
        if (!hull.get_convex_hull(&xyz, &nv, &corners, &nf)) return;
    }
    const std::unique_ptr<float, void (*)(void*)> own_xyz(xyz, &std::free);
    const std::unique_ptr<int, void (*)(void*)> own_corners(corners, &std::free);

    // the hull's faces run counter-clockwise from outside: reversed, their
    // right-hand normals point in
    triangles.reserve(size_t(nf) * 9);
    for (int f = 0; f < nf; ++f)
        for (int k = 2; k >= 0; --k) {
            const float* c = xyz + 3 * corners[3 * f + k];
            triangles.insert(triangles.end(), c, c + 3);
        }

    planes.reserve(size_t(nf) * 4);
    for (size_t t = 0; t < triangles.size(); t += 9) {
        const float* p0 = &triangles[t];
        const float* p1 = p0 + 3;
        const float* p2 = p0 + 6;
        const float ux = p1[0] - p0[0], uy = p1[1] - p0[1], uz = p1[2] - p0[2];
        const float vx = p2[0] - p0[0], vy = p2[1] - p0[1], vz = p2[2] - p0[2];
        const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        planes.insert(planes.end(), {nx, ny, nz, -(nx * p0[0] + ny * p0[1] + nz * p0[2])});
    }
}

// ---------------------------------------------------------------------------
// [SECTION] trimming

void UTL_trim_to_inside_hull(const std::vector<float>& planes, std::vector<float>& points, bool keep_inside)
{
    // one pass that moves the survivors down keeps them in order
    size_t out = 0;
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        const float* p = &points[i];
        bool keep;
        if (keep_inside) {
            keep = true;
            for (size_t k = 0; k + 3 < planes.size() && keep; k += 4) keep = plane_value(&planes[k], p) >= 0.0f;
        } else {
            keep = false;
            for (size_t k = 0; k + 3 < planes.size() && !keep; k += 4) keep = plane_value(&planes[k], p) <= 0.0f;
            // no planes: nothing to be outside of, every point is erased
        }
        if (!keep) continue;
        if (out != i)
            for (int c = 0; c < 3; ++c) points[out + c] = points[i + c];
        out += 3;
    }
    points.resize(out);
}

// ---------------------------------------------------------------------------
// [SECTION] the two stages

void UTL_create_ch_two_stage(const std::vector<float>& points, std::vector<float>& planes,
                             std::vector<float>& triangles)
{
    size_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (size_t i = 3; i + 2 < points.size(); i += 3)
        for (int a = 0; a < 3; ++a) {
            if (points[i + a] < points[lo[a] + a]) lo[a] = i;
            if (points[i + a] > points[hi[a] + a]) hi[a] = i;
        }
    const bool spans_all_axes = points.size() >= 3 && lo[0] != hi[0] && lo[1] != hi[1] && lo[2] != hi[2];
    if (!spans_all_axes) {
        UTL_create_ch_brute_force(points, planes, triangles);
        return;
    }

    std::vector<float> seed;
    for (size_t at : {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]})
        seed.insert(seed.end(), points.begin() + at, points.begin() + at + 3);
    UTL_create_ch_brute_force(seed, planes, triangles);

    std::vector<float> rest = points;
    UTL_trim_to_inside_hull(planes, rest, false);
    rest.insert(rest.end(), seed.begin(), seed.end());
    std::printf("Would have done %zd, really doing %zd.\n", static_cast<ssize_t>(points.size()),
                static_cast<ssize_t>(rest.size()));
    UTL_create_ch_brute_force(rest, planes, triangles);
}
