// Whether a hull front-end's output is the convex hull of the points it was
// given, judged apart from the hull's own arithmetic: the points as the
// front-ends snap them, in integers on the 1/1024 grid (exact while the
// coordinates stay below 2^30; past that only the surface's shape is
// checked). Shared by the convex-hull fuzz target and the hull tests.
#pragma once

#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace hull_check {

using cell = std::array<long long, 3>;

// The cell of a float already on the grid: times 1024 it is an integer.
inline cell cell_of(const float* p)
{
    return {static_cast<long long>(double(p[0]) * 1024.0), static_cast<long long>(double(p[1]) * 1024.0),
            static_cast<long long>(double(p[2]) * 1024.0)};
}

// The distinct points the hull is built from: each coordinate truncated to
// the grid, then rounded to a float as the front-ends do.
inline std::vector<cell> snapped_cells(const std::vector<float>& points)
{
    std::set<cell> seen;
    std::vector<cell> out;
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        float p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<float>(double(static_cast<long long>(double(points[i + k]) * 1024.0)) / 1024.0);
        const cell c = cell_of(p);
        if (seen.insert(c).second) out.push_back(c);
    }
    return out;
}

inline bool small(const std::vector<cell>& cells)
{
    for (const cell& c : cells)
        for (long long v : c)
            if (std::llabs(v) >= (1ll << 40)) return false;
    return true;
}

using wide = __int128;

inline std::array<wide, 3> cross(const cell& a, const cell& b, const cell& c)
{
    const wide u[3] = {wide(b[0]) - a[0], wide(b[1]) - a[1], wide(b[2]) - a[2]};
    const wide v[3] = {wide(c[0]) - a[0], wide(c[1]) - a[1], wide(c[2]) - a[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// The sign of ((b - a) x (c - a)) . (p - a); cells below 2^40.
inline int side(const cell& a, const cell& b, const cell& c, const cell& p)
{
    const auto n = cross(a, b, c);
    const wide d = n[0] * (wide(p[0]) - a[0]) + n[1] * (wide(p[1]) - a[1]) + n[2] * (wide(p[2]) - a[2]);
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

inline bool all_collinear(const std::vector<cell>& cells)
{
    for (size_t i = 2; i < cells.size(); ++i) {
        // the line through the first point and the first one apart from it
        const auto n = cross(cells[0], cells[1], cells[i]);
        if (n[0] != 0 || n[1] != 0 || n[2] != 0) return false;
    }
    return true;
}

// "" when the output is empty or a valid hull, else what is wrong with it.
// An empty output's cause (refused, collinear, too few points) is the
// caller's to judge.
inline std::string fault(const std::vector<float>& points, const std::vector<float>& planes,
                         const std::vector<float>& triangles)
{
    if (triangles.size() % 9 != 0) return "a triangle is not whole";
    if (planes.size() % 4 != 0 || planes.size() / 4 != triangles.size() / 9) return "not one plane per triangle";
    if (triangles.empty()) return "";
    const std::vector<cell> cells = snapped_cells(points);
    const bool exact = small(cells);
    std::map<cell, int> id;
    for (size_t i = 0; i < cells.size(); ++i) id.emplace(cells[i], int(i));

    std::vector<std::array<int, 3>> tris;
    for (size_t t = 0; t < triangles.size(); t += 9) {
        std::array<int, 3> tri;
        for (int k = 0; k < 3; ++k) {
            const auto it = id.find(cell_of(&triangles[t + 3 * k]));
            if (it == id.end()) return "a corner is not one of the points";
            tri[k] = it->second;
        }
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2]) return "a triangle repeats a corner";
        if (exact && cross(cells[tri[0]], cells[tri[1]], cells[tri[2]]) == std::array<wide, 3>{0, 0, 0})
            return "a triangle without area";
        tris.push_back(tri);
    }

    if (tris.size() == 2) {
        // a flat hull: one triangle both ways round, every point in its plane
        const auto& a = tris[0];
        const auto& b = tris[1];
        const std::set<int> ca(a.begin(), a.end()), cb(b.begin(), b.end());
        if (ca != cb) return "two triangles that are not one flat hull";
        if (exact) {
            const auto na = cross(cells[a[0]], cells[a[1]], cells[a[2]]);
            const auto nb = cross(cells[b[0]], cells[b[1]], cells[b[2]]);
            if (na[0] != -nb[0] || na[1] != -nb[1] || na[2] != -nb[2])
                return "a flat hull's two sides do not face away from each other";
            for (const cell& p : cells)
                if (side(cells[a[0]], cells[a[1]], cells[a[2]], p) != 0) return "a flat hull of points off its plane";
        }
        return "";
    }

    // closed and oriented: every edge once each way
    std::map<std::pair<int, int>, int> directed;
    std::set<int> corners;
    for (const auto& t : tris)
        for (int k = 0; k < 3; ++k) {
            ++directed[{t[k], t[(k + 1) % 3]}];
            corners.insert(t[k]);
        }
    for (const auto& [e, n] : directed) {
        if (n != 1) return "an edge runs the same way in two triangles";
        if (!directed.count({e.second, e.first})) return "an edge with one triangle";
    }
    const long long euler = (long long)corners.size() - (long long)directed.size() / 2 + (long long)tris.size();
    if (euler != 2) return "Euler characteristic " + std::to_string(euler);

    // inward normals: no point on the outer side of any triangle
    if (exact)
        for (const auto& t : tris)
            for (const cell& p : cells)
                if (side(cells[t[0]], cells[t[1]], cells[t[2]], p) < 0) return "a point outside the hull";
    return "";
}

} // namespace hull_check
