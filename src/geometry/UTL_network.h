// UTL_network: a thin raster network (the pixel list the erosion leaves)
// becomes geographic line segments: every chain of pixels between two nodes,
// simplified, in longitude and latitude through the earth model, tagged with
// the smallest raster value along the chain.
#pragma once

#include "UTL_geoid.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

struct Point2 {
    double x = 0, y = 0;
    bool operator==(const Point2&) const = default;
};

struct Segment2 {
    Point2 p1, p2; // start, end
};

// Appends one segment per pair of consecutive simplified points of every
// chain, x the longitude and y the latitude in degrees. bounds: x0, y0, x1, y1,
// the plane coordinates of column 0 and row 0 and of column w and row h, in
// the geoid radius's unit. Pixels outside the raster count as empty; a
// raster of more than INT_MAX pixels is refused by the release assertion.
void UTL_build_network(const std::vector<int>& pts, int w, int h, const uint8_t* buf, const float* bounds,
                       const UTL_geoid* geoid, float height, std::vector<std::pair<Segment2, int>>& out);

// Locks no point.
struct is_locked {
    bool operator()(const Point2&) const { return false; }
};

// The distance to the chord through two points: measure(a, b) gives the
// function of a point.
struct measure {
    struct chord {
        double a, b, c;
        double operator()(const Point2& p) const { return std::fabs(a * p.x + b * p.y + c); }
    };
    chord operator()(const Point2& first, const Point2& last) const
    {
        double a = first.y - last.y, b = last.x - first.x;
        double c = (last.y - first.y) * first.x - first.y * (last.x - first.x);
        const double len = std::sqrt(a * a + b * b);
        if (len != 0) {
            a /= len;
            b /= len;
            c /= len;
        }
        if (a == 0)
            b = b > 0 ? 1 : -1;
        else if (b == 0)
            a = a > 0 ? 1 : -1;
        return {a, b, c};
    }
};

// Simplifies the points from first to last inclusive and writes the kept ones
// to out, without the point at last (the caller adds it). A locked interior
// point is always kept. tolerance should be above 0: at 0 or below, every
// point off a chord is kept (collinear ones still go).
template <class It, class Out, class Lock, class Measure>
void douglas_peuker(It first, It last, Out& out, double tolerance, Lock lock, Measure dist_to)
{
    while (first != last) {
        if (first->x == last->x && first->y == last->y) {
            // a closed chain: the chord says nothing, so split it in the middle
            if (last - first == 1) return;
            const It mid = first + (last - first) / 2;
            douglas_peuker(first, mid, out, tolerance, lock, dist_to);
            first = mid;
            continue;
        }
        const auto dist = dist_to(*first, *last);
        double best = 0;
        It far = last;
        for (It it = first + 1; it != last; ++it) {
            if (lock(*it)) {
                far = it;
                best = tolerance;
                break;
            }
            const double d = dist(*it);
            if (d > best) {
                best = d;
                far = it;
            }
        }
        // far == last: nothing off the chord, which a tolerance of 0 or less
        // would split again for ever
        if (best >= tolerance && far != last) {
            douglas_peuker(first, far, out, tolerance, lock, dist_to);
            first = far;
            continue;
        }
        *out++ = *first;
        return;
    }
}
