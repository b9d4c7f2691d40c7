// UTL_convex_hull: the hull front-ends. See the header for the data shapes.
// [SECTION] the single stage
// [SECTION] trimming
// [SECTION] the two stages
#include "UTL_convex_hull.h"

#include "Chull3D.h"

#include <sys/types.h>

#include <array>
#include <cmath>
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

// A coordinate's grid cell is a long long: |x| * 1024 must stay below 2^63,
// which NaN and the infinities never do.
bool all_snappable(const std::vector<float>& points)
{
    for (size_t i = 0; i + 2 < points.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            if (!(std::fabs(double(points[i + k])) < 9007199254740992.0)) { // 2^53
                std::printf("Some vertex coordinates are out of range\n");
                return false;
            }
    return true;
}

std::array<long long, 3> grid_cell(const float* p)
{
    return {static_cast<long long>(double(p[0]) * k_grid), static_cast<long long>(double(p[1]) * k_grid),
            static_cast<long long>(double(p[2]) * k_grid)};
}

void put_cell(const std::array<long long, 3>& cell, std::vector<float>& out)
{
    for (long long c : cell) out.push_back(static_cast<float>(double(c) * k_cell));
}

// Strictly inside every triangle (corners clockwise seen from outside), by
// the hull's exact sign; a flat or empty hull has no inside.
bool strictly_inside(const std::vector<float>& triangles, const float* p)
{
    if (triangles.size() < 3 * 9) return false;
    for (size_t t = 0; t + 8 < triangles.size(); t += 9)
        if (Chull3D::orientation(&triangles[t], &triangles[t + 3], &triangles[t + 6], p) >= 0) return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the single stage

void UTL_create_ch_brute_force(const std::vector<float>& points, std::vector<float>& planes,
                               std::vector<float>& triangles)
{
    planes.clear();
    triangles.clear();
    if (points.size() < 9 || !all_snappable(points)) return;

    std::vector<std::array<long long, 3>> kept;
    std::vector<float> snapped;
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        const std::array<long long, 3> cell = grid_cell(&points[i]);
        bool seen = false;
        for (const auto& k : kept)
            if (k == cell) {
                seen = true;
                break;
            }
        if (seen) continue;
        kept.push_back(cell);
        put_cell(cell, snapped);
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
    if (points.size() < 9 || !all_snappable(points)) {
        planes.clear();
        triangles.clear();
        return;
    }
    // Both stages see the points as the hull will: a point strictly inside
    // the seed hull before snapping can land on or outside it after.
    std::vector<float> snapped;
    snapped.reserve(points.size() - points.size() % 3);
    for (size_t i = 0; i + 2 < points.size(); i += 3) put_cell(grid_cell(&points[i]), snapped);

    size_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (size_t i = 3; i + 2 < snapped.size(); i += 3)
        for (int a = 0; a < 3; ++a) {
            if (snapped[i + a] < snapped[lo[a] + a]) lo[a] = i;
            if (snapped[i + a] > snapped[hi[a] + a]) hi[a] = i;
        }
    const bool spans_all_axes = lo[0] != hi[0] && lo[1] != hi[1] && lo[2] != hi[2];
    if (!spans_all_axes) {
        UTL_create_ch_brute_force(snapped, planes, triangles);
        return;
    }

    std::vector<float> seed;
    for (size_t at : {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]})
        seed.insert(seed.end(), snapped.begin() + at, snapped.begin() + at + 3);
    UTL_create_ch_brute_force(seed, planes, triangles);

    // The seed's planes are rounded to floats and could call a point just
    // outside the seed hull inside; the triangles with the exact sign cannot.
    std::vector<float> rest;
    for (size_t i = 0; i + 2 < snapped.size(); i += 3)
        if (!strictly_inside(triangles, &snapped[i])) rest.insert(rest.end(), &snapped[i], &snapped[i] + 3);
    rest.insert(rest.end(), seed.begin(), seed.end());
    std::printf("Would have done %zd, really doing %zd.\n", static_cast<ssize_t>(points.size()),
                static_cast<ssize_t>(rest.size()));
    UTL_create_ch_brute_force(rest, planes, triangles);
}
