#include "mesh_clip.h"

#include "mesh_index.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace {

// Vertices of four floats: position and one attribute.
constexpr int k_stride = 4;
using vertex = std::array<float, k_stride>;

// One region keeping y >= 0 within a sphere of radius 10 around the origin.
constexpr std::array<float, 8> k_keep_up = {0, 1, 0, 0, 0, 0, 0, 100};

class MeshClip : public testing::Test {
protected:
    // Stable storage for the input vertices; cut vertices come from the pool.
    std::vector<float*> make(const std::vector<vertex>& corners)
    {
        store_ = corners;
        std::vector<float*> verts;
        for (auto& v : store_) verts.push_back(v.data());
        return verts;
    }
    std::vector<vertex> store_;
    UTL_lazy_mempool pool_{4096};
};

struct tri_case {
    const char* name;
    std::array<float, 8> region;
    std::vector<vertex> corners; // a triangle 0, 1, 2
    std::vector<int> out;
    bool changed;
    std::vector<vertex> cuts; // new vertices 3, 4, ...
};

TEST_F(MeshClip, TriangleAgainstOneRegion)
{
    const std::array<float, 8> far_sphere = {0, 1, 0, 0, 0, 0, 0, 1};
    const tri_case cases[] = {
        {"all kept", k_keep_up, {{0, 1, 0, 0}, {1, 1, 0, 0}, {0, 2, 1, 0}}, {0, 1, 2}, false, {}},
        {"all below, a corner in the sphere", k_keep_up, {{0, -1, 0, 0}, {1, -1, 0, 0}, {0, -2, 9, 0}}, {}, true, {}},
        {"all below, beyond the sphere", far_sphere, {{0, -5, 0, 0}, {1, -5, 0, 0}, {0, -6, 1, 0}}, {0, 1, 2}, false, {}},
        {"one corner below: two triangles from the first",
         k_keep_up,
         {{0, 1, 0, 0}, {1, -1, 0, 8}, {0, 1, 1, 4}},
         {0, 3, 4, 0, 4, 2},
         true,
         {{0.5f, 0, 0, 4}, {0.5f, 0, 0.5f, 6}}},
        {"first corner below: the closing edge is cut too",
         k_keep_up,
         {{0, -1, 0, 8}, {1, 1, 0, 0}, {0, 3, 1, 0}},
         {3, 1, 2, 3, 2, 4},
         true,
         {{0.5f, 0, 0, 4}, {0, 0, 0.25f, 6}}},
        {"two corners below", k_keep_up, {{0, 1, 0, 0}, {1, -1, 0, 0}, {0, -3, 1, 0}}, {0, 3, 4}, true,
         {{0.5f, 0, 0, 0}, {0, 0, 0.25f, 0}}},
        {"corner at the band's lower end survives uncut", k_keep_up, {{0, -0.01f, 0, 0}, {1, 1, 0, 0}, {0, -1, 1, 2}},
         {0, 1, 3}, true, {{0.5f, 0, 0.5f, 1}}},
        {"corner at the band's upper end survives uncut", k_keep_up, {{0, 0.01f, 0, 0}, {1, 1, 0, 0}, {0, -1, 1, 2}},
         {0, 1, 3}, true, {{0.5f, 0, 0.5f, 1}}},
        {"corners on the plane only", k_keep_up, {{0, 0.005f, 0, 0}, {1, -0.005f, 0, 0}, {0, 0, 1, 0}}, {0, 1, 2},
         false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float*> verts = make(c.corners);
        cut_cache cache;
        std::vector<int> out;
        const int tri[3] = {0, 1, 2};
        EXPECT_EQ(c.changed,
                  clip_triangle(tri, std::back_inserter(out), verts, &pool_, k_stride, cache, c.region.data(), 1));
        EXPECT_EQ(c.out, out);
        ASSERT_EQ(3 + c.cuts.size(), verts.size());
        for (size_t i = 0; i < c.cuts.size(); ++i)
            for (int j = 0; j < k_stride; ++j) EXPECT_NEAR(c.cuts[i][j], verts[3 + i][j], 1e-6f) << i << " " << j;
    }
}

// A triangle with its top edge on the first region's plane and the third
// corner below keeps only that edge; a second region crossing the edge must
// not grow the remnant into a sliver with a repeated corner.
TEST_F(MeshClip, RemnantWithoutAreaIsNotCutAgain)
{
    std::vector<float*> verts = make({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, -1, 1, 0}});
    const std::array<float, 16> regions = {0, 1, 0, 0, 0, 0, 0, 100,     // keep y >= 0
                                           1, 0, 0, -0.5f, 0, 0, 0, 100}; // keep x >= 0.5
    cut_cache cache;
    std::vector<int> out;
    const int tri[3] = {0, 1, 2};
    EXPECT_TRUE(clip_triangle(tri, std::back_inserter(out), verts, &pool_, k_stride, cache, regions.data(), 2));
    EXPECT_EQ(std::vector<int>{}, out);
    EXPECT_EQ(3u, verts.size());
}

TEST_F(MeshClip, CutAttributeStaysBetweenTheEnds)
{
    struct cut_case {
        const char* name;
        vertex p, q;
        std::array<float, 4> plane;
        float attr;
    };
    const cut_case cases[] = {
        {"along the longest axis", {0, 1, 0, 10}, {0, -3, 0, 30}, {0, 1, 0, 0}, 15},
        {"longest axis is not the plane's", {0, 1, 0, 10}, {4, -1, 0, 30}, {0, 1, 0, 0}, 20},
        {"flat along the longest axis: the mean", {2, 2, 2, 2}, {2, 2, 2, 6}, {0, 1, 0, 0}, 4},
        // from far away, rounding puts the cut at x -1.5, past the far end
        {"overshoot is clamped", {-4978827, 0, 0, 0}, {-2, -1, 0, 1}, {5, -5, 0, 6}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float*> verts = make({c.p, c.q});
        cut_cache cache;
        const int cut = find_make_cut(0, 1, verts, &pool_, k_stride, c.plane.data(), 0, cache);
        ASSERT_EQ(2, cut);
        EXPECT_NEAR(c.attr, verts[2][3], 1e-5f);
        EXPECT_GE(verts[2][3], std::min(c.p[3], c.q[3]));
        EXPECT_LE(verts[2][3], std::max(c.p[3], c.q[3]));
        // the edge walked the other way finds the same vertex
        EXPECT_EQ(2, find_make_cut(1, 0, verts, &pool_, k_stride, c.plane.data(), 0, cache));
        EXPECT_EQ(3, find_make_cut(1, 0, verts, &pool_, k_stride, c.plane.data(), 1, cache));
    }
}

TEST_F(MeshClip, TrianglesAlongACutEdgeShareItsVertex)
{
    // a square split on the diagonal 0-2, which crosses y = 0 at the origin
    std::vector<float*> verts = make({{-1, 1, 0, 0}, {-1, -1, 0, 0}, {1, -1, 0, 0}, {1, 1, 0, 0}});
    std::vector<int> indices = {0, 1, 2, 0, 2, 3};
    clip_mesh(verts, k_stride, indices, k_keep_up.data(), 1, &pool_);
    // kept: old 0, the cuts on 0-1, 2-0, 2-3, old 3; in order of first use
    ASSERT_EQ(5u, verts.size());
    EXPECT_EQ(store_[0].data(), verts[0]);
    EXPECT_EQ(store_[3].data(), verts[4]);
    const float at[3][2] = {{-1, 0}, {0, 0}, {1, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(at[i][0], verts[1 + i][0]);
        EXPECT_EQ(at[i][1], verts[1 + i][1]);
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 2, 3, 0, 3, 4}), indices);
}

TEST_F(MeshClip, MeshLevelPassesAndCompaction)
{
    using pos = std::array<float, 3>;
    struct mesh_case {
        const char* name;
        std::vector<int> indices;
        int region_count;
        std::vector<pos> kept; // the vertex list afterwards
        std::vector<int> out;
    };
    const pos unused = {9, 9, 9}, a = {0, 1, 0}, b = {1, -1, 0}, c = {0, 1, 1};
    const mesh_case cases[] = {
        {"no regions: unchanged, trailing pair dropped", {1, 2, 3, 3, 2, 1, 1, 2}, 0, {unused, a, b, c},
         {1, 2, 3, 3, 2, 1}},
        {"no regions: one trailing index dropped", {1, 2, 3, 1}, 0, {unused, a, b, c}, {1, 2, 3}},
        {"clipped: unused vertex gone, renumbered by first use", {1, 2, 3}, 1, {a, {0.5f, 0, 0}, {0.5f, 0, 0.5f}, c},
         {0, 1, 2, 0, 2, 3}},
        {"nothing kept: no compaction", {2, 2, 2}, 1, {unused, a, b, c}, {}},
    };
    for (const auto& m : cases) {
        SCOPED_TRACE(m.name);
        std::vector<float*> verts = make({{9, 9, 9, 0}, {0, 1, 0, 0}, {1, -1, 0, 0}, {0, 1, 1, 0}});
        std::vector<int> indices = m.indices;
        clip_mesh(verts, k_stride, indices, k_keep_up.data(), m.region_count, &pool_);
        EXPECT_EQ(m.out, indices);
        std::vector<pos> kept;
        for (float* p : verts) kept.push_back({p[0], p[1], p[2]});
        EXPECT_EQ(m.kept, kept);
    }
}

// The surface of the cube [-1, 1]^3, each face cut into n x n squares of
// two triangles facing out, welded into an indexed mesh. The attribute is a
// linear function of the position, so every cut vertex can be checked.
float box_attr(const float* p) { return p[0] + 2 * p[1] - 3 * p[2]; }

struct box_mesh {
    std::vector<float> flat; // three vertices per triangle
    std::vector<float*> verts;
    std::vector<int> indices;
};

void make_box(int n, box_mesh& box)
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = -1; side <= 1; side += 2)
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    auto corner = [&](int di, int dj) {
                        float p[3];
                        p[axis] = float(side);
                        p[(axis + 1) % 3] = -1 + 2.0f * float(i + di) / float(n);
                        p[(axis + 2) % 3] = -1 + 2.0f * float(j + dj) / float(n);
                        return vertex{p[0], p[1], p[2], box_attr(p)};
                    };
                    const vertex c00 = corner(0, 0), c10 = corner(1, 0), c01 = corner(0, 1), c11 = corner(1, 1);
                    // (u x v) along the axis points out on the + side: wind so (C - A) x (B - A) faces out
                    const bool flip = side > 0;
                    for (const auto& t : {std::array<vertex, 3>{c00, c10, c11}, std::array<vertex, 3>{c00, c11, c01}})
                        for (int k : {0, flip ? 2 : 1, flip ? 1 : 2}) box.flat.insert(box.flat.end(), t[k].begin(), t[k].end());
                }
    OGL_index(box.flat.data(), int(box.flat.size()) / k_stride, k_stride, 3, box.verts, box.indices);
}

double plane_value(const std::array<float, 8>& r, const float* p)
{
    return double(r[0]) * p[0] + double(r[1]) * p[1] + double(r[2]) * p[2] + r[3];
}

// Clipping a closed mesh opens it only along the cuts: every edge off the
// cuts is used by exactly two triangles, once each way (the winding holds),
// and the edges used once lie on a cut plane and close into loops.
TEST_F(MeshClip, ClosedBoxOpensOnlyAlongTheCuts)
{
    std::mt19937 rng(71);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        box_mesh box;
        make_box(8, box);
        const size_t box_vert_count = box.verts.size();
        ASSERT_EQ(6u * 9 * 9 - 12 * 7 - 8 * 2, box_vert_count); // welded: shared edges and corners once

        // two planes through the inner part of the box, spheres enclosing it
        std::array<std::array<float, 8>, 2> region;
        for (auto& r : region) {
            const float n[3] = {unit(rng), unit(rng), unit(rng)};
            const float at[3] = {0.6f * unit(rng), 0.6f * unit(rng), 0.6f * unit(rng)};
            r = {n[0], n[1], n[2], -(n[0] * at[0] + n[1] * at[1] + n[2] * at[2]), 0.1f, -0.2f, 0.3f, 16};
        }
        std::array<float, 16> regions;
        std::copy(region[0].begin(), region[0].end(), regions.begin());
        std::copy(region[1].begin(), region[1].end(), regions.begin() + 8);

        clip_mesh(box.verts, k_stride, box.indices, regions.data(), 2, &pool_);
        ASSERT_FALSE(box.indices.empty());

        for (float* p : box.verts) {
            for (const auto& r : region) EXPECT_GE(plane_value(r, p), -0.0101);
            EXPECT_NEAR(box_attr(p), p[3], 1e-4f);
        }

        std::map<std::pair<int, int>, int> edges; // directed edge -> uses
        for (size_t t = 0; t < box.indices.size(); t += 3) {
            const int* c = &box.indices[t];
            ASSERT_TRUE(c[0] != c[1] && c[1] != c[2] && c[2] != c[0]);
            for (int k = 0; k < 3; ++k) ++edges[{c[k], c[(k + 1) % 3]}];
            // faces still look out of the box
            const float* a = box.verts[c[0]];
            const float* b = box.verts[c[1]];
            const float* d = box.verts[c[2]];
            double ca[3], ba[3], mid[3];
            for (int k = 0; k < 3; ++k) {
                ca[k] = double(d[k]) - a[k];
                ba[k] = double(b[k]) - a[k];
                mid[k] = (double(a[k]) + b[k] + d[k]) / 3;
            }
            const double nrm[3] = {ca[1] * ba[2] - ca[2] * ba[1], ca[2] * ba[0] - ca[0] * ba[2],
                                   ca[0] * ba[1] - ca[1] * ba[0]};
            EXPECT_GE(nrm[0] * mid[0] + nrm[1] * mid[1] + nrm[2] * mid[2], -1e-9) << "triangle " << t / 3;
        }
        std::map<int, int> loop_balance; // out minus in, over the edges used once
        int open_edges = 0;
        for (const auto& [e, uses] : edges) {
            ASSERT_EQ(1, uses) << e.first << "->" << e.second;
            if (edges.count({e.second, e.first})) continue;
            ++open_edges;
            ++loop_balance[e.first];
            --loop_balance[e.second];
            bool on_a_cut = false;
            for (const auto& r : region)
                on_a_cut |= std::fabs(plane_value(r, box.verts[e.first])) <= 0.0102 &&
                            std::fabs(plane_value(r, box.verts[e.second])) <= 0.0102;
            EXPECT_TRUE(on_a_cut) << e.first << "->" << e.second;
        }
        EXPECT_GT(open_edges, 0);
        for (const auto& [v, balance] : loop_balance) EXPECT_EQ(0, balance) << "vertex " << v;
    }
}

} // namespace
