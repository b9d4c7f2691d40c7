/*
 * Checks the normals written for separate triangles and quads, for quad strips and for indexed
 * triangle meshes, along with a plain fill with the up vector. Each test lays out positions, has
 * the routine write normals into the same storage, and compares them component by component within
 * a small tolerance. Faces without area are expected to give straight up, so every expected normal
 * has unit length. The indexed mesh differs from the others in that faces not pointing upward add
 * nothing to its vertices.
 */
#include "mesh_normals.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using vec3 = std::array<float, 3>;

// No component of a unit normal can reach 7, so a float that was never written cannot pass for a
// computed one.
constexpr float k_sentinel = 7.0f;
constexpr float k_tol = 1e-5f;
constexpr float k_s = 0.38268343f; // sin 22.5 degrees: half way between up and 45 degrees towards -x
constexpr float k_c = 0.92387953f;
// Sine and cosine of 45 degrees. Averaging up with a face tilted 45 degrees gives (0, 1) +
// (-0.7071, 0.7071) = (-0.7071, 1.7071), whose length is 1.8478; dividing by it yields (-k_s,
// k_c).
constexpr float k_h = 0.70710678f;

void expect_vec(const float* got, vec3 want)
{
    EXPECT_NEAR(want[0], got[0], k_tol);
    EXPECT_NEAR(want[1], got[1], k_tol);
    EXPECT_NEAR(want[2], got[2], k_tol);
}

// Interleaved vertices of six floats, position then normal, normals preset
// to a sentinel so every write shows.
constexpr int k_stride = 6;
std::vector<float> interleave(const std::vector<vec3>& corners)
{
    std::vector<float> v;
    for (const vec3& c : corners) v.insert(v.end(), {c[0], c[1], c[2], k_sentinel, k_sentinel, k_sentinel});
    return v;
}

struct face_case {
    const char* name;
    int group; // 3 triangles, 4 quads
    std::vector<vec3> corners;
    vec3 normal;
};

TEST(MeshNormals, FacesOfTrianglesAndQuads)
{
    // The expected direction is (C - A) x (B - A). For the first case that is (0, 0, 1) x (1, 0,
    // 0) = (0, 1, 0), and swapping B and C flips the sign. Two equal corners make the product
    // zero, which has no direction, so the result falls back to up. A quad uses its first three
    // corners only.
    const face_case cases[] = {
        {"triangle facing up", 3, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 0}},
        {"reversed triangle faces down", 3, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, -1, 0}},
        {"upright triangle", 3, {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {-1, 0, 0}},
        {"two equal corners face up", 3, {{0, 5, 0}, {0, 5, 0}, {0, 0, 1}}, {0, 1, 0}},
        {"first and last corners equal", 3, {{2, 3, 4}, {1, 0, 0}, {2, 3, 4}}, {0, 1, 0}},
        {"quad ignores its fourth corner", 4, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {9, -9, 9}}, {0, 1, 0}},
        {"quad with two equal corners faces up", 4, {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 1, 0}}, {0, 1, 0}},
        {"large triangle is still unit", 3, {{0, 0, 0}, {0, 1000, 0}, {0, 0, 1000}}, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // the face twice: every group of the run gets its own normal
        std::vector<vec3> run = c.corners;
        run.insert(run.end(), c.corners.begin(), c.corners.end());
        std::vector<float> v = interleave(run);
        const int count = int(run.size());
        if (c.group == 3)
            OGL_calc_tri_normals(v.data(), v.data() + 3, count, k_stride);
        else
            OGL_calc_quad_normals(v.data(), v.data() + 3, count, k_stride);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            expect_vec(&v[i * k_stride], run[i]); // positions untouched
            expect_vec(&v[i * k_stride + 3], c.normal);
        }
    }
}

TEST(MeshNormals, UpFillWritesOnlyTheNormalsFloats)
{
    std::vector<float> v(24, k_sentinel);
    OGL_up_normals(v.data(), 0, 8);
    EXPECT_EQ(std::vector<float>(24, k_sentinel), v);

    OGL_up_normals(v.data(), 3, 8);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        // Only floats 0 to 2 of each group of eight may change, and float 1 becomes 1: index 9
        // holds 1, while index 11 keeps the sentinel.
        const bool written = i % 8 < 3;
        EXPECT_EQ(written ? (i % 8 == 1 ? 1.0f : 0.0f) : k_sentinel, v[i]);
    }
}

// A strip along +x whose profile in x-y is given; pair k is (x, y, 1) then
// (x, y, 0), so a flat strip faces up.
struct strip_case {
    const char* name;
    std::vector<std::array<float, 2>> profile;
    std::vector<vec3> pair_normals;
};

TEST(MeshNormals, QuadStripSmoothsEachPair)
{
    // In the fold, the second face's normal has a dot product of about -0.98 with the first one's.
    // The two look in opposite directions, so the shared pair keeps the first face's normal
    // instead of a blend, and the last pair takes the second's.
    const strip_case cases[] = {
        {"one quad", {{0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1, 0}}},
        {"gentle bend averages the two faces", {{0, 0}, {1, 0}, {2, 1}}, {{0, 1, 0}, {-k_s, k_c, 0}, {-k_h, k_h, 0}}},
        // the middle pairs average plain face normals, never a carried average
        {"two bends", {{0, 0}, {1, 0}, {2, 1}, {3, 1}}, {{0, 1, 0}, {-k_s, k_c, 0}, {-k_s, k_c, 0}, {0, 1, 0}}},
        {"folding back keeps the earlier face", {{0, 0}, {1, 0}, {0, 0.2f}}, {{0, 1, 0}, {0, 1, 0}, {-0.19611613f, -0.98058068f, 0}}},
        {"flat quad after a degenerate one", {{0, 0}, {0, 0}, {1, 0}}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<vec3> run;
        for (const auto& p : c.profile) {
            run.push_back({p[0], p[1], 1});
            run.push_back({p[0], p[1], 0});
        }
        std::vector<float> v = interleave(run);
        OGL_calc_quad_strip_normals(v.data(), v.data() + 3, int(run.size()), k_stride);
        for (size_t i = 0; i < run.size(); ++i) {
            SCOPED_TRACE(i);
            // Both vertices of a pair share one normal, so vertices 2 and 3 are checked against
            // pair 1.
            expect_vec(&v[i * k_stride + 3], c.pair_normals[i / 2]);
        }
    }
}

// An indexed mesh whose vertices keep the normal at float 4 (a spare float
// between position and normal shows the offset is honoured).
class MeshNormalsIndexed : public testing::Test {
protected:
    static constexpr int k_offset = 4;
    void add(vec3 p)
    {
        store_.push_back({p[0], p[1], p[2], k_sentinel, k_sentinel, k_sentinel, k_sentinel});
    }
    // Call this after the last add: push_back may move the elements of store_, which would leave
    // earlier pointers dangling.
    std::vector<float*> pointers()
    {
        std::vector<float*> out;
        for (auto& v : store_) out.push_back(v.data());
        return out;
    }
    std::vector<std::array<float, 7>> store_;
};

TEST_F(MeshNormalsIndexed, UpwardFacesAverageWithEqualWeights)
{
    struct vertex_row {
        const char* name;
        vec3 pos;
        vec3 normal;
    };
    const vertex_row rows[] = {
        {"shared by a large flat and a small tilted face", {0, 0, 0}, {-k_s, k_c, 0}},
        {"large flat face only", {10, 0, 0}, {0, 1, 0}},
        {"large flat face only", {0, 0, 10}, {0, 1, 0}},
        {"small tilted face only", {0, 0, -1}, {-k_h, k_h, 0}},
        {"small tilted face only", {1, 1, 0}, {-k_h, k_h, 0}},
        {"downward face only", {20, 0, 0}, {0, 1, 0}},
        {"downward face only", {20, 0, 1}, {0, 1, 0}},
        {"downward face only", {21, 0, 0}, {0, 1, 0}},
        {"upright face only", {30, 0, 0}, {0, 1, 0}},
        {"upright face only", {30, 1, 0}, {0, 1, 0}},
        {"upright face only", {30, 0, 1}, {0, 1, 0}},
        {"in no triangle", {40, 5, 40}, {0, 1, 0}},
        {"in a face without area only", {50, 0, 0}, {0, 1, 0}},
    };
    for (const auto& r : rows) add(r.pos);
    // Triangle 0, 1, 2 has a hundred times the legs of an ordinary small one, yet at vertex 0 it
    // counts the same as the tilted 0, 3, 4. The closing 0, 2, 1 is the first triangle reversed;
    // it faces down and must be skipped, or it would cancel the flat face there and leave only the
    // tilt. Vertex 11 is used by no triangle, and 12, 12, 12 has no area.
    const std::vector<int> tris = {0, 1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 12, 12, 12, 0, 2, 1};
    std::vector<float*> verts = pointers();
    OGL_calc_tri_mesh_normals(verts.data(), verts.data() + verts.size(), tris.data(), tris.data() + tris.size(), 0,
                              k_offset);
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        SCOPED_TRACE(i);
        expect_vec(verts[i] + k_offset, rows[i].normal);
        EXPECT_EQ(k_sentinel, verts[i][3]);
    }
}

TEST_F(MeshNormalsIndexed, EmptyRangesChangeNothing)
{
    add({0, 0, 0});
    std::vector<float*> verts = pointers();
    const int tris[3] = {0, 0, 0};
    // Both ranges are half-open and empty here, although a real vertex and index lie behind them,
    // so even the fallback to up must not be written.
    OGL_calc_tri_mesh_normals(verts.data(), verts.data(), tris, tris, 0, k_offset);
    EXPECT_EQ(k_sentinel, store_[0][4]);
    EXPECT_EQ(k_sentinel, store_[0][5]);
    EXPECT_EQ(k_sentinel, store_[0][6]);
}

} // namespace
