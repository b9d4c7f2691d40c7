/*
 * Turns raster lines into segments by walking them pixel by pixel. A walk starts at a listed pixel
 * whose count of set neighbours, diagonals not counted, is other than two, and runs through
 * two-neighbour pixels to the next such node. Its pixels then become plane points, are thinned by
 * douglas_peuker, converted to degrees and appended to out. A set of used node exits, local to the
 * call, keeps a chain from being traced again from its far end.
 */
#include "UTL_network.h"

#include "ZAZOVO_alert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr double k_deg = 57.29577951308238;

// Direction codes: 0 next row, 1 next column, 2 previous row, 3 previous column.
constexpr int k_dx[4] = {0, 1, 0, -1};
constexpr int k_dy[4] = {1, 0, -1, 0};

struct grid {
    int w, h;
    const uint8_t* buf;
    bool set(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && buf[y * w + x] != 0; }
    // Column and row are split before stepping, so a step off the end of a row counts as empty
    // instead of wrapping to the next row. step has no such check and is used only after set_at
    // agrees.
    bool set_at(int i, int d) const { return set(i % w + k_dx[d], i / w + k_dy[d]); }
    int step(int i, int d) const { return i + k_dy[d] * w + k_dx[d]; }
    int neighbours(int i) const
    {
        int n = 0;
        for (int d = 0; d < 4; ++d) n += set_at(i, d);
        return n;
    }
};

// In a raster one column wide, codes 0 and 1 both add 1 to the index; the lowest match wins, which
// is the row step.
int direction(const grid& g, int from, int to)
{
    for (int d = 0; d < 4; ++d)
        if (g.step(from, d) == to) return d;
    return 0;
}

// std::clamp needs its limits in order, and bounds may run downward.
float clamp_between(float v, float e0, float e1) { return std::clamp(v, std::min(e0, e1), std::max(e0, e1)); }

Point2 to_lon_lat(const Point2& p, float height, const UTL_geoid& geo)
{
    const double H = height, R = geo.radius, s = geo.ref_lat_sin, c = geo.ref_lat_cos;
    // At p = (0, 0) and height 0, A is cR and B is -sR, so the latitude comes out as asin(s) and
    // the longitude as ref_lon_deg.
    const double A = H * c + p.y * s + c * R;
    const double B = c * p.y - H * s - s * R;
    const double lat = std::asin(-B / std::sqrt(p.x * p.x + A * A + B * B)) * k_deg;
    double lon = double(std::atan2(float(p.x), float(A))) * k_deg + double(geo.ref_lon_deg);
    // a turn at a time would take for ever from far out (and never ends from
    // an infinity, which becomes NaN here)
    if (std::fabs(lon) > 540) lon = std::fmod(lon, 360.0);
    while (lon < -180) lon += 360;
    while (lon > 180) lon -= 360;
    return {lon, lat};
}

} // namespace

void UTL_build_network(const std::vector<int>& pts, int w, int h, const uint8_t* buf, const float* bounds,
                       const UTL_geoid* geoid, float height, std::vector<std::pair<Segment2, int>>& out)
{
    if (w <= 0 || h <= 0) return;
    // pixels are numbered as ints, as the erosion hands them over
    if (!rel_assert(static_cast<long long>(w) * h <= INT_MAX)) return;
    const grid g{w, h, buf};
    const float x0 = bounds[0], y0 = bounds[1], x1 = bounds[2], y1 = bounds[3];
    // cell sizes taken whole, so bounds running downward still give a positive tolerance
    const float cells = std::fabs(x1 - x0) / float(w) + std::fabs(y1 - y0) / float(h);
    // The floor keeps the tolerance above 0 when the bounds coincide.
    const double tolerance = std::max(double(cells), 1e-9);

    std::set<std::pair<int, int>> visited;
    std::vector<int> chain;
    std::vector<Point2> points, simple;
    for (const int p : pts) {
        if (g.neighbours(p) == 2) continue;
        for (int d = 0; d < 4; ++d) {
            if (visited.count({p, d}) || !g.set_at(p, d)) continue;
            chain.assign({p, g.step(p, d)});
            while (g.neighbours(chain.back()) == 2) {
                const int last = chain.back(), before = chain[chain.size() - 2];
                int next = -1;
                for (const int nd : {3, 1, 2, 0})
                    if (g.set_at(last, nd) && g.step(last, nd) != before) {
                        next = g.step(last, nd);
                        break;
                    }
                if (next < 0) break; // cannot happen with two distinct set neighbours
                chain.push_back(next);
            }
            visited.insert({p, d});
            // The far end is marked with the direction leading back: pixel p and its right
            // neighbour q, both nodes, store (p, 1) and (q, 3).
            visited.insert({chain.back(), direction(g, chain.back(), chain[chain.size() - 2])});

            points.clear();
            int value = 255;
            for (const int k : chain) {
                const float x = w ? clamp_between(x0 + (x1 - x0) / float(w) * float(k % w), x0, x1) : (x0 + x1) / 2;
                const float y = h ? clamp_between(y0 + (y1 - y0) / float(h) * float(k / w), y0, y1) : (y0 + y1) / 2;
                // The row coordinate is negated because to_lon_lat takes y growing southward.
                points.push_back({double(x), -double(y)});
                value = std::min(value, int(buf[k]));
            }
            simple.clear();
            auto into = std::back_inserter(simple);
            // The end passed is the last point itself, not one past it; douglas_peuker reads it
            // but does not write it, hence the push_back after.
            douglas_peuker(points.begin(), points.end() - 1, into, tolerance, is_locked{}, measure{});
            simple.push_back(points.back());
            for (size_t k = 1; k < simple.size(); ++k)
                out.push_back({{to_lon_lat(simple[k - 1], height, *geoid), to_lon_lat(simple[k], height, *geoid)}, value});
        }
    }
}
