// The geometry entry points that take a caller's numbers, fed NaN, the
// infinities, numbers far out and empty input: each gives a defined result
// (checked as far as it is defined) and ends, without touching memory it was
// not given; counts and sizes past what an entry point can hold are refused
// by the release assertion before anything is stored. Under the sanitizer
// build an undefined operation fails here too.
#include <gtest/gtest.h>

#include "rel_assert_check.h"

#include "OGL_sphere_section.h"
#include "SH_sample.h"
#include "UTL_convex_hull.h"
#include "UTL_dem_tree.h"
#include "UTL_network.h"
#include "UTL_raster.h"
#include "UTL_spelling.h"
#include "bathymetry.h"
#include "cspline.h"
#include "mesh_clip.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// A triangle of four-float vertices (position, one attribute) clipped by one
// region; every index of the result names a vertex.
std::vector<int> clip_one(std::array<std::array<float, 4>, 3> corners, std::array<float, 8> region)
{
    // corners is a copy held by this call, so clipping can write through these pointers without
    // changing the triangle a caller shares between rows.
    std::vector<float*> verts;
    for (auto& c : corners) verts.push_back(c.data());
    std::vector<int> indices = {0, 1, 2};
    // The pool has to outlive the use of verts, which may point into it after the clip; only the
    // indices leave the function.
    UTL_lazy_mempool pool(4096);
    clip_mesh(verts, 4, indices, region.data(), 1, &pool);
    for (int i : indices) EXPECT_TRUE(i >= 0 && size_t(i) < verts.size()) << i;
    EXPECT_EQ(0u, indices.size() % 3);
    return indices;
}

// The vertex and index counts a sphere section records.
std::pair<int, int> section_counts(std::array<float, 4> patch, std::array<float, 4> texture, float altitude,
                                   double radius, int columns, int rows)
{
    UTL_geoid g{};
    g.radius = radius;
    g.ref_lat_cos = 1;
    xdl_group* group = xdl_allocate_group(xdl_storage_sys);
    xdl* l = OGL_make_sphere_section(group, nullptr, &g, patch.data(), texture.data(), columns, rows, altitude, true,
                                     nullptr);
    xdl_finish(l, nullptr);
    xdl_finalize_group(l->group);
    // A vertex is 12 floats and an index 4 bytes. Cells share their corners, so a grid of c by r
    // cells has (c + 1)(r + 1) vertices and 6cr indices: 2 by 1 records 6 and 12, 0 by 0 a single
    // vertex and no index.
    const std::pair<int, int> counts{int(l->vertex_bytes / (12 * 4)), int(l->index_bytes / 4)};
    xdl_destroy(l);
    return counts;
}

// The cube's corners with one coordinate replaced, through one hull
// front-end into outputs that held something: what it printed, and whether
// both outputs came back empty.
using hull_front_end = void (*)(const std::vector<float>&, std::vector<float>&, std::vector<float>&);
std::pair<std::string, bool> hull_with(hull_front_end hull, float coordinate)
{
    std::vector<float> points = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    // Float 13 is the y of the fifth corner, (0, 0, 1); the other seven corners stay on the unit
    // cube.
    points[13] = coordinate;
    // Filled beforehand, so empty outputs afterwards prove that the hull cleared them and did not
    // merely return early.
    std::vector<float> planes(4, 1.0f), triangles(9, 1.0f);
    testing::internal::CaptureStdout();
    hull(points, planes, triangles);
    return {testing::internal::GetCapturedStdout(), planes.empty() && triangles.empty()};
}

// A straight run of three pixels between two nodes, through the network builder.
std::vector<std::pair<Segment2, int>> network_of(std::array<float, 4> bounds, float ref_lon_deg, float height)
{
    // Five columns by three rows, with columns 1 to 3 of the middle row set: pixels 5 + 1 to 5 +
    // 3, the 6, 7 and 8 passed below. They form one line, hence the single segment the rows
    // expect.
    const std::vector<uint8_t> buf = {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    UTL_geoid g{};
    g.radius = 6378137.0;
    g.ref_lat_cos = 1;
    g.ref_lon_deg = ref_lon_deg;
    std::vector<std::pair<Segment2, int>> out;
    UTL_build_network({6, 7, 8}, 5, 3, buf.data(), bounds.data(), &g, height, out);
    return out;
}

} // namespace

TEST(HostileNumbers, GeometryEntryPointsEndWithADefinedResult)
{
    struct row {
        const char* name;
        std::function<void()> run;
    };
    const std::array<float, 4> unit_patch = {0, 0, 1, 1}, unit_texture = {0, 0, 1, 1};
    // The first four floats are the plane, here y with offset 0, and the last four a sphere about
    // the origin, whose radius of 100 is large enough to take in the finite triangles.
    const std::array<float, 8> keep_up = {0, 1, 0, 0, 0, 0, 0, 100};
    const std::array<std::array<float, 4>, 3> flat = {{{-1, 0, 0, 0}, {1, 0, 0, 1}, {0, 0, 1, 2}}};
    const row rows[] = {
        // mesh clipping: a value that is not a number counts as on the plane
        {"clip: NaN corner", [&] { EXPECT_EQ(3u, clip_one({{{k_nan, 0, 0, 0}, {1, 1, 0, 1}, {0, 1, 1, 2}}}, keep_up).size()); }},
        {"clip: NaN plane keeps the triangle", [&] { EXPECT_EQ(3u, clip_one(flat, {k_nan, k_nan, k_nan, k_nan, 0, 0, 0, 100}).size()); }},
        {"clip: infinite corner", [&] { clip_one({{{-k_inf, -1, 0, 0}, {1, 1, 0, 1}, {0, 1, 1, k_inf}}}, keep_up); }},
        {"clip: infinite sphere and plane", [&] { clip_one(flat, {k_inf, -k_inf, 0, k_nan, 0, 0, 0, k_inf}); }},
        {"clip: NaN sphere", [&] { clip_one(flat, {0, 1, 0, -1, k_nan, 0, 0, k_nan}); }},
        {"clip: nothing to clip",
         [] {
             // There are no vertices and the two indices are a triangle cut short; the region can
             // be null because its count is 0.
             std::vector<float*> verts;
             std::vector<int> indices = {0, 1};
             UTL_lazy_mempool pool(4096);
             clip_mesh(verts, 4, indices, nullptr, 0, &pool);
             EXPECT_TRUE(indices.empty()) << "a trailing partial triangle is dropped";
         }},
        // bathymetry interpolation
        {"bathymetry: NaN and infinite corners",
         [] {
             // Vertices are four floats with the one carried value at 3, so out[3] and out[7] are
             // the results. Not even the first output, whose own position is finite, can get a
             // number from these corners.
             const float a[4] = {k_nan, 0, 0, 1}, b[4] = {1, 0, k_inf, 2}, c[4] = {0, 0, 1, 3};
             float out[8] = {0.5f, 0, 0.5f, -1, k_inf, 0, k_nan, -1};
             OGL_bathy_interp(a, b, c, out, 2, 4, 3, 4);
             EXPECT_TRUE(std::isnan(out[3]) && std::isnan(out[7])) << "no weights without a position";
         }},
        {"bathymetry: nothing to write",
         [] {
             // The count of 0 has to be looked at before the null output is.
             const float a[4] = {0, 0, 0, 1};
             OGL_bathy_interp(a, a, a, nullptr, 0, 4, 3, 4);
         }},
        // sphere sections: the grid whatever the numbers
        {"sphere section: NaN patch", [&] { EXPECT_EQ(std::make_pair(6, 12), section_counts({k_nan, 0, 1, k_nan}, unit_texture, 0, 1000, 2, 1)); }},
        {"sphere section: infinite patch, texture and altitude",
         [&] { EXPECT_EQ(std::make_pair(9, 24), section_counts({-k_inf, 0, k_inf, 1}, {k_nan, 0, k_inf, 1}, k_inf, 1000, 2, 2)); }},
        {"sphere section: NaN radius", [&] { EXPECT_EQ(std::make_pair(4, 6), section_counts(unit_patch, unit_texture, k_nan, std::nan(""), 1, 1)); }},
        {"sphere section: no cells", [&] { EXPECT_EQ(std::make_pair(1, 0), section_counts(unit_patch, unit_texture, 0, 1000, 0, 0)); }},
        // the spline: the start's value and slope pass through as they are
        {"spline: NaN and infinite ends",
         [] {
             // C and D are the start's slope and value unchanged, so infinity and NaN arrive as
             // given; A combines both ends and turns to NaN.
             cspline s;
             s.set_coeff(k_nan, k_inf, -k_inf, 1);
             EXPECT_TRUE(std::isnan(s.D));
             EXPECT_EQ(k_inf, s.C);
             EXPECT_TRUE(std::isnan(s.A));
         }},
        // raster tools and the network built from them
        {"raster: empty rasters",
         [] {
             // -3 by -3 multiplies to a positive 9, so the sides have to be tested and not just
             // their product, or the null buffer would be read.
             std::vector<int> kept;
             UTL_erode_buffer(0, 5, nullptr, kept);
             UTL_erode_buffer(-3, -3, nullptr, kept);
             UTL_set_paint_to(0, 0, nullptr, 9);
             UTL_radix_sort(nullptr, nullptr, 0, 8);
             EXPECT_TRUE(kept.empty());
         }},
        {"network: NaN bounds", [] { EXPECT_EQ(1u, network_of({k_nan, 0, 1, k_nan}, 0, 0).size()); }},
        {"network: infinite bounds and height", [] { EXPECT_EQ(1u, network_of({-k_inf, 0, k_inf, 1}, 0, k_inf).size()); }},
        {"network: infinite reference longitude",
         [] {
             // Wrapping an infinite longitude yields no number. The segment is still returned,
             // with NaN for its p1.x, so the count alone does not tell a caller that the position
             // is usable.
             const auto out = network_of({0, 0, 1, 1}, -k_inf, 0);
             ASSERT_EQ(1u, out.size());
             EXPECT_TRUE(std::isnan(out[0].first.p1.x));
         }},
        {"network: reference longitude far out",
         [] {
             // At this size 360 is far below the spacing of neighbouring floating-point values, so
             // subtracting it turn by turn would change nothing and never end; the longitude must
             // still land within half a turn of 0.
             const auto out = network_of({0, 0, 0.004f, 0.003f}, 3.6e30f, 0);
             ASSERT_EQ(1u, out.size());
             EXPECT_GE(out[0].first.p1.x, -180.0);
             EXPECT_LE(out[0].first.p1.x, 180.0);
         }},
        // the hull: a coordinate without a grid cell empties both outputs
        {"hull: NaN, infinite and too large coordinates",
         [] {
             // 2^53 is refused while 2^52, tried in the next row, is accepted, so the limit lies
             // between the two; -3e38 is near the end of float's range.
             const std::pair<const char*, hull_front_end> front_ends[] = {
                 {"single stage", UTL_create_ch_brute_force}, {"two stages", UTL_create_ch_two_stage}};
             for (const auto& [name, hull] : front_ends)
                 for (float c : {k_nan, k_inf, -k_inf, 9007199254740992.0f, -3e38f}) {
                     const auto [printed, empty] = hull_with(hull, c);
                     EXPECT_EQ("Some vertex coordinates are out of range\n", printed) << name << " " << c;
                     EXPECT_TRUE(empty) << name << " " << c;
                 }
         }},
        {"hull: far but on the grid",
         [] {
             const auto [printed, empty] = hull_with(UTL_create_ch_brute_force, 4503599627370496.0f); // 2^52
             EXPECT_EQ(std::string::npos, printed.find("out of range"));
             EXPECT_FALSE(empty);
         }},
        // tile subsets: a negative required set holds bit 31, past every size
        {"tiles: negative required",
         [] {
             for (int required : {-1, INT_MIN}) {
                 // Starts at -1 so that the 10 can only come from the call: with nothing picked,
                 // the whole wanted size is left over.
                 float slop = -1;
                 EXPECT_EQ(0, UTL_pick_tiles(10, required, {1, 2, 3}, &slop)) << required;
                 EXPECT_EQ(10, slop) << required;
             }
         }},
        {"simplification: tolerance 0, negative or NaN",
         [] {
             const std::vector<Point2> run = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}};
             // The end passed below is the last point itself rather than one past it, and at most
             // four points may be written. No distance is under a tolerance of 0 or less, and NaN
             // fails each ordered comparison, so coming to an end must not depend on the tolerance
             // being met.
             for (double tolerance : {0.0, -1.0, double(k_nan)}) {
                 std::vector<Point2> out;
                 auto into = std::back_inserter(out);
                 douglas_peuker(run.begin(), run.end() - 1, into, tolerance, is_locked{}, measure{});
                 EXPECT_LE(out.size(), run.size() - 1) << tolerance;
             }
         }},
    };
    // The trace names the row in a failure, and an ASSERT inside a row leaves just that lambda, so
    // later rows still run.
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        r.run();
    }
}

// Counts and sizes no entry point can hold: each is refused by the release
// assertion, in a child (which starts the log), before anything is stored.
TEST(HostileNumbersDeathTest, CountsPastWhatAnEntryPointHoldsAreRefused)
{
    const std::string section_counts = "columns >= 0 && rows >= 0";
    const std::string section_size =
        "vertices <= OGL_sphere_section_max_vertices && indices <= OGL_sphere_section_max_indices";
    const std::string dem_levels = "levels_below_root >= 0 && levels_below_root <= UTL_dem_max_levels";
    const std::string sh_count = "n >= 0 && n <= SH_max_samples";
    const std::string sh_tunable = "wanted >= 0 && wanted <= float(SH_max_samples)";
    struct row {
        const char* name;
        std::function<void()> call;
        std::string condition;
        // Condition, function and file say where the refusal has to come from, so a stop elsewhere
        // does not pass.
        const char* function;
        const char* file;
    };
    // Returns the call instead of making it, so nothing is allocated or refused while the table is
    // built; the inner lambda copies columns and rows because it runs after these parameters are
    // gone.
    const auto section = [](int columns, int rows) {
        return [=] {
            UTL_geoid g{};
            g.radius = 1000;
            g.ref_lat_cos = 1;
            const float patch[4] = {0, 0, 1, 1}, texture[4] = {0, 0, 1, 1};
            OGL_make_sphere_section(xdl_allocate_group(xdl_storage_sys), nullptr, &g, patch, texture, columns, rows,
                                    0, true, nullptr);
        };
    };
    const auto basis_with_count = [](float count) {
        return [=] {
            // The count is a float tunable, so NaN, -3 and 1e20 can all reach SH_make_basis and
            // have to be refused before a conversion to int, which is undefined for values out of
            // range.
            sh_state.g_sh_sample_count.value = count;
            float coefficients[16];
            SH_make_basis([](const float*, void*) { return 1.0f; }, coefficients, nullptr);
        };
    };
    // 70000 by 70000 cells need 70001 squared, about 4.9 billion vertices, and INT_MAX columns
    // need one more column of vertices than an int can count, so the size check has to work in a
    // wider type.
    const row rows[] = {
        {"sphere section: -1 columns and rows", section(-1, -1), section_counts, "OGL_make_sphere_section",
         "OGL_sphere_section.cpp"},
        {"sphere section: -1 rows", section(3, -1), section_counts, "OGL_make_sphere_section", "OGL_sphere_section.cpp"},
        {"sphere section: 70000 x 70000", section(70000, 70000), section_size, "OGL_make_sphere_section",
         "OGL_sphere_section.cpp"},
        {"sphere section: INT_MAX columns", section(INT_MAX, 1), section_size, "OGL_make_sphere_section",
         "OGL_sphere_section.cpp"},
        {"height tree: -1 levels", [] { UTL_dem_tree t(-1); }, dem_levels, "init", "UTL_dem_tree.cpp"},
        {"height tree: 40 levels", [] { UTL_dem_tree t(40); }, dem_levels, "init", "UTL_dem_tree.cpp"},
        {"height tree: 31 levels, again",
         [] {
             // A tree that is already built meets the same limit when init is called again.
             UTL_dem_tree t(1);
             t.init(31);
         },
         dem_levels, "init", "UTL_dem_tree.cpp"},
        {"samples: -1",
         [] {
             std::vector<SH_sample> out;
             SH_make_monte_carlo_samples(out, -1);
         },
         sh_count, "SH_make_monte_carlo_samples", "SH_sample.cpp"},
        {"samples: past the largest spiral",
         [] {
             std::vector<SH_sample> out;
             SH_make_monte_carlo_samples(out, SH_max_samples + 1);
         },
         sh_count, "SH_make_monte_carlo_samples", "SH_sample.cpp"},
        {"basis: count NaN", basis_with_count(k_nan), sh_tunable, "SH_make_basis", "SH_sample.cpp"},
        {"basis: count -3", basis_with_count(-3), sh_tunable, "SH_make_basis", "SH_sample.cpp"},
        {"basis: count 1e20", basis_with_count(1e20f), sh_tunable, "SH_make_basis", "SH_sample.cpp"},
        {"erosion: more pixels than an int numbers",
         [] {
             // 65536 times 32768 is 2^31, one more than INT_MAX. The buffer can be null because
             // the refusal comes before the first read.
             std::vector<int> kept;
             UTL_erode_buffer(65536, 32768, nullptr, kept);
         },
         "static_cast<long long>(w) * h <= INT_MAX", "UTL_erode_buffer", "UTL_raster.cpp"},
        {"network: more pixels than an int numbers",
         [] {
             UTL_geoid g{};
             const float bounds[4] = {0, 0, 1, 1};
             std::vector<std::pair<Segment2, int>> out;
             UTL_build_network({0}, 65536, 32768, nullptr, bounds, &g, 0, out);
         },
         "static_cast<long long>(w) * h <= INT_MAX", "UTL_build_network", "UTL_network.cpp"},
        {"spelling runs: fewer coordinates than tiles",
         [] {
             // Three tiles but one start and one end: the second tile would already index past
             // both vectors.
             std::vector<int> runs;
             UTL_runs_for_spelling(UTL_spelling_slop_t{{0, 1, 2}, {}, {}, 0, 0}, runs, {0}, {1});
         },
         "starts.size() >= spelling.tiles.size() && ends.size() >= spelling.tiles.size()", "UTL_runs_for_spelling",
         "UTL_spelling.cpp"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The call is handed over uninvoked, as making it here would end the test program.
        expect_refused(r.call, r.condition, r.function, r.file);
    }
}
