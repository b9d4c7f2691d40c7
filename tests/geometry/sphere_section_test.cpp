// The sphere-section mesh recorded into draw lists in memory storage (no GL):
// grid indexing, the degenerate rows and columns, the local frame at known
// points, the eastward colour, texture coordinates and the corner normals.
#include "OGL_sphere_section.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double k_radius = 6378137.0;
constexpr double k_deg = 0.017453292519943278;
// Counted in floats: 3 + 3 + 4 + 2. The readers in mesh cut the data by it, so a list of another
// layout would be split at the wrong places; the first test checks the layout bits.
constexpr int k_stride = 12;   // position, normal, colour, texture pair

// The reference longitude goes in twice, in radians and in degrees, and the latitude as sine and
// cosine; the four must describe the same point.
UTL_geoid geoid_at(double lat, double lon)
{
    UTL_geoid g;
    g.radius = k_radius;
    g.ref_lon_rad = lon * k_deg;
    g.ref_lat_sin = std::sin(lat * k_deg);
    g.ref_lat_cos = std::cos(lat * k_deg);
    g.ref_lon_deg = float(lon);
    return g;
}

using vec3 = std::array<float, 3>;

// The vertices and indices of one list, read from its finalised group.
struct mesh {
    std::vector<float> v;
    std::vector<uint32_t> idx;
    int mode = 0, layout = 0;

    int count() const { return int(v.size()) / k_stride; }
    vec3 pos(int i) const { return {v[size_t(i) * k_stride], v[size_t(i) * k_stride + 1], v[size_t(i) * k_stride + 2]}; }
    vec3 normal(int i) const { return {at(i, 3), at(i, 4), at(i, 5)}; }
    std::array<float, 4> colour(int i) const { return {at(i, 6), at(i, 7), at(i, 8), at(i, 9)}; }
    std::array<float, 2> st(int i) const { return {at(i, 10), at(i, 11)}; }
    // Float f of vertex i: at(2, 10) reads v[34], the first texture coordinate of vertex 2.
    float at(int i, int f) const { return v[size_t(i) * k_stride + size_t(f)]; }
};

// Consumes the list. It is finished before its group, since a group without a finished list
// finalises to null, and both buffers are copied out before the list is destroyed. The caller must
// not touch l afterwards.
mesh finish(xdl* l)
{
    xdl_finish(l, nullptr);
    xdl_group* g = xdl_finalize_group(l->group);
    mesh m;
    m.mode = (l->flags >> 8) & 0xff;
    m.layout = l->flags & 15;
    // Offsets and sizes are in bytes, so the offset is added to a byte pointer before the cast,
    // and the byte counts are divided by 4.
    const auto* vf = reinterpret_cast<const float*>(static_cast<const unsigned char*>(g->vertex_buffer.mem) +
                                                   l->vertex_offset);
    m.v.assign(vf, vf + l->vertex_bytes / 4);
    const auto* ix = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(g->index_buffer.mem) +
                                                      l->index_offset);
    m.idx.assign(ix, ix + l->index_bytes / 4);
    xdl_destroy(l);
    return m;
}

// One patch into a new list of its own group.
mesh make(const UTL_geoid& g, std::array<float, 4> patch, int columns, int rows, bool triangles = true,
          float altitude = 0, float* corners = nullptr, std::array<float, 4> tex = {0, 0, 1, 1})
{
    // The null list argument asks for a new list. patch holds longitude and latitude of one
    // corner, then of the opposite one.
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    return finish(OGL_make_sphere_section(group, nullptr, &g, patch.data(), tex.data(), columns, rows, altitude,
                                          triangles, corners));
}

void expect_near3(vec3 want, vec3 got, float tol)
{
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(want[size_t(a)], got[size_t(a)], tol) << "axis " << a;
}

TEST(SphereSection, CellsAreIndexedRowByRowFromTheListsCount)
{
    const UTL_geoid g = geoid_at(0, 0);
    const float patch[4] = {0, 0, 1, 1}, tex[4] = {0, 0, 1, 1};

    // one cell as triangles, then a second one appended to the same list
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* l = OGL_make_sphere_section(group, nullptr, &g, patch, tex, 1, 1, 0, true, nullptr);
    EXPECT_EQ(l, OGL_make_sphere_section(group, l, &g, patch, tex, 1, 1, 0, true, nullptr));
    mesh m = finish(l);
    EXPECT_EQ(4, m.mode);
    EXPECT_EQ(7, m.layout) << "normals, colours and one texture pair";
    EXPECT_EQ(8, m.count());
    // In a cell, 0 and 1 are the first row, 2 and 3 the second. The triangles share the diagonal
    // 0-3, and the appended cell repeats the pattern with 4 added.
    EXPECT_EQ((std::vector<uint32_t>{0, 2, 3, 0, 3, 1, 4, 6, 7, 4, 7, 5}), m.idx);

    // 2 rows of 3 quads: the second row of cells starts at vertex 4
    m = make(g, {0, 0, 3, 2}, 3, 2, false);
    EXPECT_EQ(7, m.mode);
    EXPECT_EQ(12, m.count());
    // Three columns need four vertices per row, so cell (i, j) starts at 4i + j and lists start,
    // start + 4, start + 5, start + 1. The last cell, (1, 2), gives 6, 10, 11, 7.
    EXPECT_EQ((std::vector<uint32_t>{0, 4, 5, 1, 1, 5, 6, 2, 2, 6, 7, 3, 4, 8, 9, 5, 5, 9, 10, 6, 6, 10, 11, 7}),
              m.idx);
}

TEST(SphereSection, KnownPointsInTheLocalFrame)
{
    struct point_case {
        const char* name;
        double ref_lat, ref_lon;
        float lon, lat, altitude;
        vec3 pos, normal;
    };
    const float r = float(k_radius);
    // The origin is the surface point at the reference; x runs east, y up and z south. Seen from
    // the equator the globe's centre is at (0, -r, 0), so a quarter turn east lies at (r, -r, 0)
    // and the north pole at (0, -r, -r).
    const point_case cases[] = {
        {"the reference point", 47.5, 8.5, 8.5f, 47.5f, 0, {0, 0, 0}, {0, 1, 0}},
        {"straight above it", 47.5, 8.5, 8.5f, 47.5f, 1200, {0, 1200, 0}, {0, 1, 0}},
        {"a quarter east on the equator", 0, 0, 90, 0, 0, {r, -r, 0}, {1, 0, 0}},
        {"the north pole from the equator", 0, 0, 0, 90, 0, {0, -r, -r}, {0, 0, -1}},
        {"the south pole from the equator", 0, 0, 0, -90, 0, {0, -r, r}, {0, 0, 1}},
        {"the north pole from lon 30, lat 90", 90, 30, 30, 90, 0, {0, 0, 0}, {0, 1, 0}},
    };
    for (const point_case& c : cases) {
        SCOPED_TRACE(c.name);
        // no rows and no columns: one vertex at the patch's mean, no cells
        const mesh m = make(geoid_at(c.ref_lat, c.ref_lon), {c.lon - 2, c.lat - 1, c.lon + 2, c.lat + 1}, 0, 0,
                            true, c.altitude);
        ASSERT_EQ(1, m.count());
        EXPECT_TRUE(m.idx.empty());
        // Near 6.4 million neighbouring floats are 0.5 apart, so this tolerance is two steps.
        expect_near3(c.pos, m.pos(0), 1.0f);
        expect_near3(c.normal, m.normal(0), 1e-6f);
        // A direction component d is stored as d * 0.5 + 0.5, so 0.5 means zero.
        EXPECT_EQ((std::array<float, 4>{0.5f, 0.5f, 0.5f, 1}), m.colour(0)) << "no columns: no eastward step";
    }

    // the reference point inside a 2 x 2 patch is its middle vertex
    const mesh m = make(geoid_at(47.5, 8.5), {7.5f, 46.5f, 9.5f, 48.5f}, 2, 2, true, 350);
    expect_near3({0, 350, 0}, m.pos(4), 1e-3f);
    expect_near3({0, 1, 0}, m.normal(4), 1e-6f);
}

TEST(SphereSection, DegenerateRowsAndColumnsSitAtTheMean)
{
    const UTL_geoid g = geoid_at(30, 10);
    struct degenerate_case {
        const char* name;
        int columns, rows;
    };
    const degenerate_case cases[] = {{"no rows", 3, 0}, {"no columns", 0, 2}};
    for (const degenerate_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Longitudes 4 to 16 have mean 10 and latitudes 20 to 40 mean 30, the values expected
        // where a count is zero.
        const std::array<float, 4> patch = {4, 20, 16, 40};
        const mesh m = make(g, patch, c.columns, c.rows);
        ASSERT_EQ((c.columns + 1) * (c.rows + 1), m.count());
        EXPECT_TRUE(m.idx.empty());
        for (int i = 0; i <= c.rows; ++i)
            for (int j = 0; j <= c.columns; ++j) {
                // the same point as a single-vertex patch pinned to it
                const float lon = c.columns ? 4.0f + 12.0f * float(j) / float(c.columns) : 10.0f;
                const float lat = c.rows ? 20.0f + 20.0f * float(i) / float(c.rows) : 30.0f;
                EXPECT_EQ(make(g, {lon, lat, lon, lat}, 0, 0).pos(0), m.pos(i * (c.columns + 1) + j))
                    << i << ", " << j;
            }
    }
}

TEST(SphereSection, WestwardPatchStaysBetweenItsLongitudes)
{
    // -89 + (-85.8 * 3) / 3 overshoots -174.8 by a step of float rounding
    const UTL_geoid g = geoid_at(0, -130);
    const mesh m = make(g, {-89.0f, 5, -174.8f, 5}, 3, 0);
    ASSERT_EQ(4, m.count());
    EXPECT_EQ(make(g, {-89.0f, 5, -89.0f, 5}, 0, 0).pos(0), m.pos(0));
    // The comparison is exact, so a last column that overshoots the patch edge by one float step
    // fails here.
    EXPECT_EQ(make(g, {-174.8f, 5, -174.8f, 5}, 0, 0).pos(0), m.pos(3));
    for (int j = 1; j < 4; ++j) EXPECT_LT(m.pos(j)[0], m.pos(j - 1)[0]) << "x falls westward, vertex " << j;
}

TEST(SphereSection, ColourPointsEastAndTextureSpreadsOverTheGrid)
{
    const UTL_geoid g = geoid_at(45, 0);
    const mesh m = make(g, {-1, 44, 1, 46}, 3, 2, true, 0, nullptr, {0.25f, 0.5f, 0.75f, 1.5f});
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 3; ++j) {
            SCOPED_TRACE(testing::Message() << i << ", " << j);
            const int at = i * 4 + j;
            const std::array<float, 4> c = m.colour(at);
            EXPECT_EQ(1.0f, c[3]);
            if (j < 3) {   // toward the next vertex of the row
                const vec3 a = m.pos(at), b = m.pos(at + 1);
                const vec3 d = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
                const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[size_t(k)] / len * 0.5f + 0.5f, c[size_t(k)], 1e-4f);
            } else {   // one step past the patch, still east
                // The last column has no next vertex to measure against, so the test asks just for
                // an x component above 0.98, which is stored as 0.99.
                EXPECT_GT(c[0], 0.99f);
            }
            EXPECT_FLOAT_EQ(0.25f + 0.5f * float(j) / 3.0f, m.st(at)[0]);
            EXPECT_FLOAT_EQ(0.5f + 1.0f * float(i) / 2.0f, m.st(at)[1]);
        }
}

TEST(SphereSection, CornerNormalsFillTheirSlotsOnce)
{
    const UTL_geoid g = geoid_at(20, 40);
    struct corner_case {
        const char* name;
        int columns, rows;
        std::array<int, 4> vertex;   // the vertex behind each slot, -1 left alone
    };
    // The slots stand for first row start, last row start, first row end and last row end: 0, 8, 3
    // and 11 with four vertices per row. A slot that would repeat a vertex because rows or columns
    // are zero stays untouched.
    const corner_case cases[] = {
        {"3 x 2", 3, 2, {0, 8, 3, 11}},
        {"no rows", 3, 0, {0, -1, 3, -1}},
        {"no columns", 0, 2, {0, 2, -1, -1}},
        {"one vertex", 0, 0, {0, -1, -1, -1}},
    };
    for (const corner_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<float, 12> corners;
        // A unit normal cannot have a component of 99, so a slot that was not written stands out.
        corners.fill(99);
        const mesh m = make(g, {35, 15, 45, 25}, c.columns, c.rows, false, 10, corners.data());
        for (int s = 0; s < 4; ++s) {
            const vec3 got = {corners[size_t(s) * 3], corners[size_t(s) * 3 + 1], corners[size_t(s) * 3 + 2]};
            const int v = c.vertex[size_t(s)];
            const vec3 want = v < 0 ? vec3{99, 99, 99} : m.normal(v);
            EXPECT_EQ(want, got) << "slot " << s;
        }
    }
}

} // namespace
