// mesh_clip: plane-and-sphere clipping of indexed triangle meshes with
// shared cut vertices; see the header.
#include "mesh_clip.h"

#include "mesh_index.h"

#include <algorithm>
#include <iterator>

namespace {

// Half-width of the band in plane values, which are distances only for a unit normal: with a
// normal of length 2 the band reaches 0.005 to each side.
constexpr float k_on_plane = 0.01f;

float plane_value(const float* plane, const float* p)
{
    return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
}

} // namespace

void test_clip_vert(std::pair<int, int>& item, const float* plane, const std::vector<float*>& verts)
{
    const float v = plane_value(plane, verts[item.first]);
    item.second = v < -k_on_plane ? -1 : v > k_on_plane ? 1 : 0;
}

bool test_cull_vert(const std::pair<int, int>& item, const float* sphere, const std::vector<float*>& verts)
{
    const float* p = verts[item.first];
    const float dx = p[0] - sphere[0], dy = p[1] - sphere[1], dz = p[2] - sphere[2];
    // Squares are compared, so no root is needed; a vertex exactly on the sphere counts as inside.
    return dx * dx + dy * dy + dz * dz > sphere[3];
}

int find_make_cut(int first, int second, std::vector<float*>& verts, UTL_lazy_mempool* pool, int stride,
                  const float* plane, int region, cut_cache& cache)
{
    const cut_src key{std::min(first, second), std::max(first, second), region};
    if (const auto it = cache.find(key); it != cache.end()) return it->second;

    float* n = static_cast<float*>(pool->allocate(stride * int(sizeof(float))));
    const int index = int(verts.size());
    verts.push_back(n);
    const float* p = verts[first];
    const float* q = verts[second];
    const float e[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    // The divisor equals q's plane value minus p's, so it must not be 0; clip_polygon ensures this
    // by passing only edges whose ends lie on opposite sides. Values -1 at p and 3 at q give t = 1
    // / 4.
    const float t = -plane_value(plane, p) / (plane[0] * e[0] + plane[1] * e[1] + plane[2] * e[2]);
    for (int i = 0; i < 3; ++i) n[i] = p[i] + t * e[i];

    // Attributes follow the position along the edge's longest axis; the
    // clamp keeps rounding from carrying them past either end.
    const int g = longest_coord(e, 3);
    for (int j = 3; j < stride; ++j) {
        if (q[g] == p[g]) {
            n[j] = (p[j] + q[j]) * 0.5f;
            continue;
        }
        // With the axis running from 0 to 4 and the cut at 1, an attribute going from 10 to 30
        // becomes 10 + 20 * 1 / 4 = 15.
        const float v = p[j] + (q[j] - p[j]) * (n[g] - p[g]) / (q[g] - p[g]);
        n[j] = std::clamp(v, std::min(p[j], q[j]), std::max(p[j], q[j]));
    }
    cache.emplace(key, index);
    return index;
}

bool clip_polygon(clip_poly& poly, std::vector<float*>& verts, UTL_lazy_mempool* pool, int stride,
                  cut_cache& cache, const float* regions, int region_count)
{
    bool changed = false;
    for (int r = 0; r < region_count; ++r) {
        // Fewer than three corners have no area left: cutting such a remnant
        // again could only grow a sliver with a repeated corner.
        if (poly.size() < 3) break;
        const float* region = regions + clip_region_floats * r;
        const float* sphere = region + 4;
        // The corners tested are the current ones, cuts of earlier regions included. A sphere that
        // touches only the inside of the polygon does not trigger a cut.
        if (std::all_of(poly.begin(), poly.end(), [&](const auto& v) { return test_cull_vert(v, sphere, verts); }))
            continue;
        // The classes still belong to the previous region, so every corner is classed anew.
        for (auto& v : poly) test_clip_vert(v, region, verts);
        for (size_t i = 0; i < poly.size();) {
            const size_t next = (i + 1) % poly.size();
            // Only classes -1 and 1 multiply to -1; a corner on the plane already serves as the
            // boundary. Corners 0, 1, 2 with classes 1, -1, 1 become 0, c, 1, d, 2, and dropping 1
            // leaves the quad 0, c, d, 2.
            if (poly[i].second * poly[next].second == -1) {
                const int cut = find_make_cut(poly[i].first, poly[next].first, verts, pool, stride, region, r, cache);
                poly.insert(poly.begin() + std::ptrdiff_t(i) + 1, {cut, 0});
                changed = true;
                // Steps over the new corner, whose class 0 keeps both halves of the edge from
                // being cut again.
                i += 2;
            } else {
                ++i;
            }
        }
        // The remaining corners keep their order, and so the winding.
        const auto gone = std::remove_if(poly.begin(), poly.end(), [](const auto& v) { return v.second == -1; });
        if (gone != poly.end()) {
            poly.erase(gone, poly.end());
            changed = true;
        }
    }
    return changed;
}

void clip_mesh(std::vector<float*>& verts, int stride, std::vector<int>& indices, const float* regions,
               int region_count, UTL_lazy_mempool* pool)
{
    // One cache serves the whole call. Its indices stay valid because verts only grows until the
    // compaction at the end.
    cut_cache cache;
    std::vector<int> result;
    result.reserve(indices.size());
    bool changed = false;
    for (size_t k = 0; k + 2 < indices.size(); k += 3)
        changed |= clip_triangle(indices.data() + k, std::back_inserter(result), verts, pool, stride, cache,
                                 regions, region_count);
    indices.swap(result);
    if (!indices.empty() && changed) mesh_compact(verts, indices);
}
