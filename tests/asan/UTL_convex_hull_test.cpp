// The hull front-ends: snapping, triangles and planes, trimming, the two
// stages, and random clouds against qconvex (qhull). Built with
// AddressSanitizer like the hull itself.
#include <gtest/gtest.h>

#include "UTL_convex_hull.h"
#include "hull_check.h"
#include "test_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using floats = std::vector<float>;
using corner = std::array<float, 3>;
using triangle = std::array<corner, 3>;

// The eight corners are 0 or 1 in each coordinate, so they lie on the 1/1024 grid already and
// snapping leaves them as they are.
const floats k_cube = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};

// A plane is four floats a, b, c, d, and the result is a*x + b*y + c*z + d: zero on the plane,
// positive on the side the cube test below takes as inside.
float value(const floats& planes, size_t plane, const float* p)
{
    const float* q = &planes[4 * plane];
    return q[0] * p[0] + q[1] * p[1] + q[2] * p[2] + q[3];
}

// Nine floats make a triangle and three make a corner. The set folds corners shared by several
// triangles into one, so its size is the number of hull vertices. Since -0.0 and 0.0 compare
// equal, a coordinate truncated to -0.0 still matches 0.
std::set<corner> corners_of(const floats& triangles)
{
    std::set<corner> out;
    for (size_t i = 0; i < triangles.size(); i += 3) out.insert({triangles[i], triangles[i + 1], triangles[i + 2]});
    return out;
}

// Triangles as a set, each turned to start at its smallest corner, so two
// hulls compare whatever order their faces came in.
std::set<triangle> triangle_set(const floats& triangles)
{
    std::set<triangle> out;
    for (size_t t = 0; t < triangles.size(); t += 9) {
        triangle tri;
        for (int k = 0; k < 3; ++k) tri[k] = {triangles[t + 3 * k], triangles[t + 3 * k + 1], triangles[t + 3 * k + 2]};
        // Rotating keeps the cyclic order: (b, c, a) becomes (a, b, c), but the mirrored (c, b, a)
        // becomes (a, c, b). A triangle wound the wrong way therefore still counts as different.
        std::rotate(tri.begin(), std::min_element(tri.begin(), tri.end()), tri.end());
        out.insert(tri);
    }
    return out;
}

// Truncates toward zero to a multiple of 1/1024. For example 0.0019 * 1024 = 1.9456 becomes 1,
// giving 0.0009765625. The result fits a float exactly while its size is below 16384, far beyond
// the coordinates used here.
float snapped(double x) { return float(std::trunc(x * 1024.0) / 1024.0); }

// The points come out already on the grid, so the hull code and qconvex are given the same
// coordinates. The fixed seed makes a failing cloud repeatable.
floats cube_cloud(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    floats out;
    for (int i = 0; i < 3 * n; ++i) out.push_back(snapped(u(rng)));
    return out;
}

// Points near a sphere: after snapping, most of them are on the hull.
floats sphere_cloud(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> g;
    floats out;
    for (int i = 0; i < n; ++i) {
        double p[3] = {g(rng), g(rng), g(rng)};
        // Dividing three independent normal values by their length gives a direction with no
        // preferred axis. The cloud then covers the whole sphere of radius 50 evenly instead of
        // bunching at poles.
        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (double c : p) out.push_back(snapped(50.0 * c / r));
    }
    return out;
}

// Both counts start at zero and stay zero when qconvex prints nothing usable, which the comparison
// test catches by asking for more than 10 vertices.
struct hull_counts {
    size_t vertices = 0, triangles = 0;
};

// qconvex's answer for the points, run with the options given.
std::string run_qconvex(const floats& xyz, const std::string& options)
{
    halden_test::temp_dir dir;
    // The input format of qhull: the dimension, the number of points, then one point per line.
    std::string text = "3\n" + std::to_string(xyz.size() / 3) + "\n";
    char line[128];
    for (size_t i = 0; i < xyz.size(); i += 3) {
        // Seventeen significant digits carry a float through text without changing it, so qconvex
        // works on the exact same points. Three such numbers need fewer than 80 characters, well
        // inside the buffer.
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", xyz[i], xyz[i + 1], xyz[i + 2]);
        text += line;
    }
    halden_test::write_file(dir / "cloud.txt", text);
    // The file name is joined to dir.path() directly, so path() has to end in a separator to name
    // the file written above. Error text is dropped, and a failed run shows up in the callers as
    // output that does not parse.
    return halden_test::run_command("qconvex " + options + " TI " + dir.path() + "cloud.txt 2>/dev/null");
}

hull_counts qconvex_counts(const floats& xyz)
{
    // Qt: triangulated facets; i: one line of vertex indices per facet
    std::istringstream out(run_qconvex(xyz, "Qt i"));
    hull_counts c;
    // The first number is the facet count. All numbers after it are vertex indices, and reading
    // with >> runs across the line ends, so the loop below collects them without caring which
    // facet they belong to.
    out >> c.triangles;
    std::set<int> used;
    for (int v; out >> v;) used.insert(v);
    c.vertices = used.size();
    return c;
}

} // namespace

TEST(ConvexHullFrontEnd, DegenerateInputsGiveEmptyOutputs)
{
    struct row {
        const char* name;
        floats points;
        const char* printed;
    };
    // Two points give no output at all, although the hull class prints its collinear line for such
    // input, so the front-end stops before reaching it. In the last row 0.0009 * 1024 = 0.92
    // truncates to 0, so the first two points coincide and only two distinct positions remain.
    const row rows[] = {
        {"two points", {0, 0, 0, 1, 2, 3}, ""},
        {"collinear points", {0, 0, 0, 1, 1, 1, 2, 2, 2, 5, 5, 5}, "All the vertices are collinear\n"},
        {"three points, two in one grid cell", {0, 0, 0, 0.0009f, 0, 0, 1, 1, 1}, "All the vertices are collinear\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The outputs start with a stray value, so the test fails if the front-end merely leaves
        // them alone instead of clearing them.
        floats planes = {9}, triangles = {9};
        testing::internal::CaptureStdout();
        UTL_create_ch_brute_force(r.points, planes, triangles);
        EXPECT_EQ(r.printed, testing::internal::GetCapturedStdout());
        EXPECT_TRUE(planes.empty());
        EXPECT_TRUE(triangles.empty());
    }
}

TEST(ConvexHullFrontEnd, PointsSnapTowardZeroOnTheGrid)
{
    // -0.0009 and 0.0009 fall on 0.0; 0.0019 on 0.0009765625
    const floats points = {-0.0009f, 0, 0, 1, 0.0009f, 0, 0, 1, 0.0019f, 0, 0, 1, 0.0009f, 0, 0};
    floats planes, triangles;
    UTL_create_ch_brute_force(points, planes, triangles);
    EXPECT_EQ(4u * 9, triangles.size());
    // The first and last points both land on the origin, leaving a tetrahedron. Rounding down
    // would send -0.0009 to -1/1024, and rounding to nearest would send 0.0009 to 1/1024, so
    // either one would break this set.
    EXPECT_EQ((std::set<corner>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0.0009765625f}, {0, 0, 1}}), corners_of(triangles));
}

TEST(ConvexHullFrontEnd, CubeTrianglesFaceInwardAndPlanesArePositiveInside)
{
    floats planes, triangles;
    UTL_create_ch_brute_force(k_cube, planes, triangles);
    // Six square sides split in two give 12 triangles. Planes run in step with triangles: plane t
    // occupies four floats and belongs to the nine floats of triangle t.
    ASSERT_EQ(12u * 9, triangles.size());
    ASSERT_EQ(12u * 4, planes.size());

    const float centre[3] = {0.5f, 0.5f, 0.5f}, outside[3] = {2.0f, 0.5f, 0.5f};
    int negative_outside = 0;
    for (size_t t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        const float* p = &triangles[9 * t];
        const float u[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]}, v[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
        // n is the cross product of two sides in corner order, so its direction shows the winding.
        // A positive product with the vector to the centre means the triangle faces inward.
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        EXPECT_GT(n[0] * (centre[0] - p[0]) + n[1] * (centre[1] - p[1]) + n[2] * (centre[2] - p[2]), 0.0f);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(0.0f, value(planes, t, p + 3 * k)); // the plane is the triangle's
        EXPECT_GT(value(planes, t, centre), 0.0f);
        // The outside point at x = 2 is beyond the side x = 1 only, so the planes of that side's
        // two triangles turn negative while the others stay positive. One negative plane is enough
        // to put a point outside.
        negative_outside += value(planes, t, outside) < 0.0f;
    }
    EXPECT_GE(negative_outside, 1);
}

TEST(ConvexHullFrontEnd, TrimKeepsOrDropsBySide)
{
    floats cube_planes, triangles;
    UTL_create_ch_brute_force(k_cube, cube_planes, triangles);
    const floats centre = {0.5f, 0.5f, 0.5f}, on_face = {0.5f, 0.5f, 0}, on_corner = {1, 1, 1},
                 outside = {2, 0.5f, 0.5f};
    floats all;
    // Survivors are compared as whole vectors below, so trimming must also keep the points in this
    // order.
    for (const floats* p : {&centre, &on_face, &on_corner, &outside}) all.insert(all.end(), p->begin(), p->end());
    auto join = [](std::initializer_list<const floats*> parts) {
        floats out;
        for (const floats* p : parts) out.insert(out.end(), p->begin(), p->end());
        return out;
    };
    struct row {
        const char* name;
        const floats* planes;
        bool keep_inside;
        floats survivors;
    };
    const floats none;
    // Points on the boundary survive both ways, because a value of zero counts for either side.
    // With no planes there is nothing to fail, so each point counts as inside: keeping the inside
    // returns all four and keeping the outside returns none.
    const row rows[] = {
        {"inside or on the hull", &cube_planes, true, join({&centre, &on_face, &on_corner})},
        {"on or outside the hull", &cube_planes, false, join({&on_face, &on_corner, &outside})},
        {"no planes, keep inside", &none, true, all},
        {"no planes, keep outside", &none, false, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Trimming edits the vector in place, so each row needs its own copy.
        floats points = all;
        UTL_trim_to_inside_hull(*r.planes, points, r.keep_inside);
        EXPECT_EQ(r.survivors, points);
    }
}

TEST(ConvexHullFrontEnd, TwoStagesOnFlatPointsFallBackToOne)
{
    // 25 points with z = 0, some of them repeated: j = 0 gives x = 0 for all five values of i.
    floats flat;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) flat.insert(flat.end(), {float(i * j % 7), float(j), 0});
    floats planes1, triangles1, planes2, triangles2;
    testing::internal::CaptureStdout();
    UTL_create_ch_brute_force(flat, planes1, triangles1);
    const std::string single = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    UTL_create_ch_two_stage(flat, planes2, triangles2);
    EXPECT_EQ(single, testing::internal::GetCapturedStdout()); // only the hull's own line
    // A flat hull is one triangle seen from both sides, hence two triangles. The vectors are then
    // compared directly, so the order of triangles and corners must match too, not just the set.
    EXPECT_EQ(2u * 9, triangles2.size());
    EXPECT_EQ(triangles1, triangles2);
    EXPECT_EQ(planes1, planes2);
}

TEST(ConvexHullFrontEnd, TwoStagesWhoseExtremesAreTwoPointsKeepTheOthers)
{
    // the six extremes are the first two points: their hull has no inside,
    // so the third point must not be trimmed away
    const floats points = {91 / 256.0f, -1 / 256.0f, 81 / 256.0f, -1 / 256.0f, 0, 0, -1 / 256.0f, -1 / 256.0f, 46 / 256.0f};
    // The third point ties for the smallest x with the second and for the smallest y with the
    // first, both at -1/256, so it is no extreme of its own when the earlier point wins a tie.
    floats planes1, triangles1, planes2, triangles2;
    testing::internal::CaptureStdout();
    UTL_create_ch_brute_force(points, planes1, triangles1);
    UTL_create_ch_two_stage(points, planes2, triangles2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(2u * 9, triangles1.size());
    // Compared as sets, because the two-stage path may start from other points and so list the
    // triangles in another order.
    EXPECT_EQ(triangle_set(triangles1), triangle_set(triangles2));
}

TEST(ConvexHullFrontEnd, TwoStagesOnADenseCloudGiveTheSameHullFromFewerPoints)
{
    // dense in the middle: most points lie inside the six extremes' hull
    std::mt19937 rng(7);
    std::normal_distribution<double> g(0.0, 10.0);
    floats cloud;
    // 9000 coordinates make 3000 points.
    for (int i = 0; i < 9000; ++i) cloud.push_back(snapped(g(rng)));
    floats planes1, triangles1, planes2, triangles2;
    // Runs before the capture starts, so that the text parsed below holds only what the two-stage
    // call prints.
    UTL_create_ch_brute_force(cloud, planes1, triangles1);
    testing::internal::CaptureStdout();
    UTL_create_ch_two_stage(cloud, planes2, triangles2);
    const std::string printed = testing::internal::GetCapturedStdout();
    long would = 0, really = 0;
    ASSERT_EQ(2, std::sscanf(printed.c_str(), "Would have done %ld, really doing %ld.\n", &would, &really)) << printed;
    // The printed figures count floats, not points: 9000 is the length of the cloud vector. The
    // next check asks that fewer than 3000 floats, or 1000 points, reach the second stage.
    EXPECT_EQ(9000, would);
    EXPECT_LT(really, would / 3) << printed;
    // Without this, two empty hulls would compare equal and the test would pass on nothing.
    EXPECT_FALSE(triangles1.empty());
    EXPECT_EQ(triangle_set(triangles1), triangle_set(triangles2));
}

// Many additions whose starting corners end up inside (the cube clouds), and
// hulls with most points on them (the sphere clouds), against qhull.
TEST(ConvexHullFrontEnd, RandomCloudsAgreeWithQconvex)
{
    struct row {
        const char* name;
        floats cloud;
    };
    const row rows[] = {
        {"1,000 in a cube", cube_cloud(1000, 1)},
        {"10,000 in a cube", cube_cloud(10000, 2)},
        {"1,000 on a sphere", sphere_cloud(1000, 3)},
        {"10,000 on a sphere", sphere_cloud(10000, 4)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        floats planes, triangles;
        UTL_create_ch_brute_force(r.cloud, planes, triangles);
        const hull_counts theirs = qconvex_counts(r.cloud);
        // A closed surface of triangles with V vertices has 2V - 4 of them, as with the cube's 8
        // and 12, so a dropped or extra vertex shows in both counts.
        EXPECT_EQ(theirs.triangles, triangles.size() / 9);
        EXPECT_EQ(theirs.vertices, corners_of(triangles).size());
        EXPECT_GT(theirs.vertices, 10u);
    }
}

// ---------------------------------------------------------------------------
// Degenerate families: points on planes, lines and lattices, repeats and
// near-coplanar curves, where single-precision signs used to disagree
// between neighbouring faces and left edges with one face.

namespace {

// Six times the volume, in cubic grid steps: exact from the integer cells.
hull_check::wide six_volume(const floats& triangles)
{
    if (triangles.empty()) return 0;
    // Measuring from one of the hull's own corners keeps the products small. For a closed surface
    // the choice of origin does not change the sum.
    const hull_check::cell o = hull_check::cell_of(&triangles[0]);
    hull_check::wide sum = 0;
    for (size_t t = 0; t < triangles.size(); t += 9) {
        hull_check::cell p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = hull_check::cell_of(&triangles[t + 3 * k]);
            for (int a = 0; a < 3; ++a) p[k][a] -= o[a];
        }
        const auto n = hull_check::cross({0, 0, 0}, p[1], p[2]);
        // Adds the signed six-fold volume of the tetrahedron between the origin corner and this
        // triangle. Parts outside the hull cancel, and a flat hull's two sides sum to zero. A unit
        // cube gives 6 * 1024^3 = 6442450944 after the sign is turned, already past 32 bits.
        sum += n[0] * p[0][0] + n[1] * p[0][1] + n[2] * p[0][2];
    }
    return -sum; // the triangles face inward
}

// qconvex's volume, or a negative number when it refuses the points (flat ones).
double qconvex_volume(const floats& xyz)
{
    // FS: a line "2 area volume" after a line "0"
    std::istringstream out(run_qconvex(xyz, "FS"));
    int zero = -1, two = -1;
    double area = 0, volume = -1;
    // The two leading numbers are checked so that other text from qconvex is not taken for an area
    // and a volume.
    if (!(out >> zero >> two >> area >> volume) || zero != 0 || two != 2) return -1;
    return volume;
}

float grid(double x) { return snapped(x); }

using family_fn = floats (*)(std::mt19937&);

// Two to four levels share 400 points, so the top and bottom of the hull are large coplanar sets.
// The braced list evaluates left to right, which keeps the sequence of random draws fixed.
floats parallel_planes(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    std::vector<float> levels(2 + rng() % 3);
    for (float& z : levels) z = grid(u(rng));
    floats out;
    for (int i = 0; i < 400; ++i) out.insert(out.end(), {grid(u(rng)), grid(u(rng)), levels[rng() % levels.size()]});
    return out;
}

floats cylinder(std::mt19937& rng)
{
    std::uniform_real_distribution<double> turn(0.0, 6.283185307179586), u(-20.0, 20.0);
    const double r = 5.0 + rng() % 40;
    floats out;
    for (int i = 0; i < 500; ++i) {
        // About half the points go on five rings at z = -16, -8, 0, 8 and 16. The remainder is
        // cast to int before the subtraction, since unsigned arithmetic would wrap instead of
        // going negative.
        const double a = turn(rng);
        // some rings, so whole circles share a plane
        const double z = rng() % 2 ? u(rng) : double(int(rng() % 5) * 8 - 16);
        out.insert(out.end(), {grid(r * std::cos(a)), grid(r * std::sin(a)), grid(z)});
    }
    return out;
}

// The slab is about 100 units wide but only two grid steps thick, so its faces are almost parallel
// and the volume is tiny.
floats near_flat_slab(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    floats out;
    for (int i = 0; i < 500; ++i) out.insert(out.end(), {grid(u(rng)), grid(u(rng)), float(rng() % 3) / 1024.0f});
    return out;
}

floats lattice(std::mt19937& rng)
{
    const int n = 3 + int(rng() % 6);
    // n runs from 3 to 8, giving 27 to 512 points. The spacing is either one unit or one to three
    // grid steps, so points stay distinct after snapping.
    const float step = rng() % 2 ? 1.0f : float(1 + rng() % 3) / 1024.0f;
    floats out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) out.insert(out.end(), {i * step, j * step, k * step});
    // any order of the same points
    std::vector<size_t> order(out.size() / 3);
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    floats shuffled;
    for (size_t i : order) shuffled.insert(shuffled.end(), &out[3 * i], &out[3 * i] + 3);
    return shuffled;
}

floats duplicates(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    floats base;
    for (int i = 0; i < 40; ++i) base.insert(base.end(), {grid(u(rng)), grid(u(rng)), grid(u(rng))});
    floats out;
    for (int i = 0; i < 400; ++i) {
        const float* p = &base[3 * (rng() % 40)];
        // the same cell, a little inside it
        const float nudge = rng() % 2 ? 0.0004f : 0.0f;
        // The nudge moves away from zero and is less than half a step, so truncation undoes it:
        // 0.5004 * 1024 = 512.4 becomes 512, the cell of 0.5, and -0.5004 returns to -512
        // likewise. A nudge toward zero would land in the next cell.
        out.insert(out.end(), {p[0] + std::copysign(nudge, p[0]), p[1], p[2]});
    }
    return out;
}

floats collinear_runs(std::mt19937& rng)
{
    floats out;
    for (int line = 0; line < 5; ++line) {
        const int o[3] = {int(rng() % 201) - 100, int(rng() % 201) - 100, int(rng() % 201) - 100};
        // Steps run from -3 to 3 per axis. If all three are zero, the run is 61 copies of one
        // point.
        const int d[3] = {int(rng() % 7) - 3, int(rng() % 7) - 3, int(rng() % 7) - 3};
        for (int t = -30; t <= 30; ++t)
            for (int a = 0; a < 3; ++a) out.push_back(float(o[a] + t * d[a]) / 1024.0f);
    }
    // Three points off the runs' pattern, sharing one z: 0.1 * 1024 = 102.4 truncates to 102.
    for (int i = 0; i < 3; ++i) out.insert(out.end(), {float(rng() % 99) / 1024, float(rng() % 99) / 1024, 0.1f});
    return out;
}

// Just either side of a grid step: truncation toward zero folds them together.
floats near_grid_steps(std::mt19937& rng)
{
    floats out;
    for (int i = 0; i < 300; ++i)
        for (int a = 0; a < 3; ++a) {
            const double k = double(int(rng() % 17) - 8);
            // The offset is in grid steps. With k = 1, a negative offset leaves the float just
            // under one step and it truncates to 0, while no offset gives 1. With k = 8 the offset
            // is below half a float's spacing and rounds away.
            const double off = (int(rng() % 3) - 1) * 1e-7;
            out.push_back(float((k + off) / 1024.0));
        }
    return out;
}

// A cap of a large sphere: neighbouring faces all but coplanar.
floats flat_cap(std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    const double r = 1000.0 + rng() % 4000;
    floats out;
    for (int i = 0; i < 800; ++i) {
        const double x = u(rng), y = u(rng);
        // The cap's top is at z = 0. At the corner x = y = 50 it drops by about 2.5 for r = 1000
        // and about 0.5 for r near 5000, so 800 points curve very little over a patch 100 units
        // wide.
        out.insert(out.end(), {grid(x), grid(y), grid(std::sqrt(r * r - x * x - y * y) - r)});
    }
    return out;
}

} // namespace

TEST(ConvexHullFrontEnd, EightNearlyCoplanarPointsGiveAValidHull)
{
    const floats points = {99.12988281f, 13.16210938f, 2,  99.13378906f, 13.12988281f, 2,
                           99.33496094f, 11.51269531f, 2,  99.1640625f,  12.89941406f, 0,
                           78.04199219f, -62.52539062f, 2, 27.02050781f, 96.27929688f, 0,
                           -65.93652344f, -75.18164062f, 1, -77.62792969f, 63.03808594f, 0};
    for (auto* front_end : {&UTL_create_ch_brute_force, &UTL_create_ch_two_stage}) {
        floats planes, triangles;
        testing::internal::CaptureStdout();
        front_end(points, planes, triangles);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ("", hull_check::fault(points, planes, triangles));
        // Four triangles are the least a solid can have. A hull that took these points for flat
        // would return two.
        EXPECT_GE(triangles.size(), 4u * 9);
    }
}

TEST(ConvexHullFrontEnd, DegenerateFamiliesGiveValidHullsThatAgreeWithQconvex)
{
    const struct {
        const char* name;
        family_fn make;
    } families[] = {
        {"parallel planes", parallel_planes}, {"cylinder", cylinder},
        {"near-flat slab", near_flat_slab},   {"lattice", lattice},
        {"duplicates", duplicates},           {"collinear runs", collinear_runs},
        {"near the grid steps", near_grid_steps}, {"cap of a large sphere", flat_cap},
    };
    for (const auto& family : families)
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(family.name) + ", seed " + std::to_string(seed));
            // A fresh generator per seed means one failing case can be rerun alone and gives the
            // same cloud.
            std::mt19937 rng(seed);
            const floats cloud = family.make(rng);
            floats planes1, triangles1, planes2, triangles2;
            testing::internal::CaptureStdout();
            UTL_create_ch_brute_force(cloud, planes1, triangles1);
            UTL_create_ch_two_stage(cloud, planes2, triangles2);
            testing::internal::GetCapturedStdout();
            // ASSERT ends the whole test at the first faulty hull, as the volumes below mean
            // something only for a closed, consistently wound surface.
            ASSERT_EQ("", hull_check::fault(cloud, planes1, triangles1));
            ASSERT_EQ("", hull_check::fault(cloud, planes2, triangles2));
            const bool collinear = hull_check::all_collinear(hull_check::snapped_cells(cloud));
            // Collinear points are the one accepted reason for an empty hull; flat ones must still
            // give triangles. Collinearity is judged after snapping, which can itself line points
            // up.
            EXPECT_EQ(collinear, triangles1.empty());
            EXPECT_EQ(collinear, triangles2.empty());
            // one hull, however it was triangulated
            const hull_check::wide six = six_volume(triangles1);
            EXPECT_TRUE(six == six_volume(triangles2));
            // Divides by 6 for the tetrahedron factor and by 1024 cubed to turn cubic grid steps
            // into cubic units.
            const double ours = double(six) / 6.0 / (1024.0 * 1024.0 * 1024.0);
            // qconvex sees the points the hull was built from
            floats on_grid;
            for (const hull_check::cell& c : hull_check::snapped_cells(cloud))
                for (long long v : c) on_grid.push_back(float(double(v) / 1024.0));
            const double theirs = qconvex_volume(on_grid);
            if (theirs < 0) {
                // qconvex refuses flat points, and only those
                EXPECT_EQ(0.0, ours) << "qconvex gave no volume";
                continue;
            }
            // The tolerance is relative above a volume of 1 and absolute below it: a volume of
            // 1000000 may differ by 0.001, while a thin slab's tiny volume is held to 1e-9.
            EXPECT_NEAR(theirs, ours, 1e-9 * std::max(1.0, theirs));
        }
}
