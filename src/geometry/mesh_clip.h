// mesh_clip: cuts an indexed triangle mesh against clip regions. A region is
// a plane whose effect is limited to a sphere: a triangle with no corner in
// the sphere is left alone, otherwise its part on the negative side of the
// plane goes. A cut vertex is made once per edge and region and shared by
// the triangles on both sides of the edge, so a closed mesh opens only along
// the cuts; its attributes (the floats after the position) are interpolated.
// Input vertices are never written; new ones come from the caller's pool and
// live as long as it. Nothing is reported.
// [SECTION] regions and the cut cache
// [SECTION] clipping
#pragma once
#include "UTL_memory.h"

#include <compare>
#include <map>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] regions and the cut cache
// Region r is floats 8r .. 8r + 7 of the caller's array: the plane a, b, c, d
// (value a*x + b*y + c*z + d, kept where not below -0.01), the sphere's
// centre and its squared radius.
constexpr int clip_region_floats = 8;

// A cut vertex's key: the edge's vertex indices, smaller first, so both
// triangles along the edge find it, and the region.
struct cut_src {
    int lo;
    int hi;
    int region;
    auto operator<=>(const cut_src&) const = default;
};
using cut_cache = std::map<cut_src, int>;

// A polygon under clipping: (vertex index, side class) pairs.
using clip_poly = std::vector<std::pair<int, int>>;

// ---------------------------------------------------------------------------
// [SECTION] clipping
// Clips every complete triangle (a trailing one or two indices are dropped),
// replaces indices with the result and, when a triangle changed, compacts.
// stride is at least 3 and every index lies inside verts.
void clip_mesh(std::vector<float*>& verts, int stride, std::vector<int>& indices, const float* regions,
               int region_count, UTL_lazy_mempool* pool);

// Side class of vertex item.first into item.second: -1 below -0.01, +1 above
// 0.01, 0 on the plane (the band's ends and a value that is not a number
// included).
void test_clip_vert(std::pair<int, int>& item, const float* plane, const std::vector<float*>& verts);
// True when vertex item.first lies farther from the sphere's centre than its
// radius (sphere: centre, then squared radius).
bool test_cull_vert(const std::pair<int, int>& item, const float* sphere, const std::vector<float*>& verts);

// The vertex where the edge first -> second crosses the plane, made (and
// appended to verts) unless the cache has it for this edge and region.
int find_make_cut(int first, int second, std::vector<float*>& verts, UTL_lazy_mempool* pool, int stride,
                  const float* plane, int region, cut_cache& cache);

// Clips poly in place region after region; true when a cut was made or a
// corner removed.
bool clip_polygon(clip_poly& poly, std::vector<float*>& verts, UTL_lazy_mempool* pool, int stride,
                  cut_cache& cache, const float* regions, int region_count);

// Appends what survives of triangle tri through out (an appending iterator
// of ints) as a fan from its first surviving corner, which keeps the
// winding; true when the triangle changed.
template <class Out>
bool clip_triangle(const int* tri, Out out, std::vector<float*>& verts, UTL_lazy_mempool* pool, int stride,
                   cut_cache& cache, const float* regions, int region_count)
{
    clip_poly poly{{tri[0], 0}, {tri[1], 0}, {tri[2], 0}};
    const bool changed = clip_polygon(poly, verts, pool, stride, cache, regions, region_count);
    for (size_t k = 2; k < poly.size(); ++k) {
        *out++ = poly[0].first;
        *out++ = poly[k - 1].first;
        *out++ = poly[k].first;
    }
    return changed;
}
