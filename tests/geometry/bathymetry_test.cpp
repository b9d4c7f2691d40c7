/*
 * Checks OGL_bathy_interp, which gives output vertices values blended from a triangle's three
 * corners, with weights taken from x and z alone. Each row of the first test builds a run of
 * output vertices with placeholder values, has them filled, and compares the two carried floats
 * along with the height and the float past the range. The second test passes empty runs and ranges
 * and expects the buffer back untouched.
 */
#include "bathymetry.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Corners and output vertices of six floats: x, y, z, two values to carry,
// and a float past the range that must stay as it was.
constexpr int k_stride = 6;
// The carried range is half open: floats 3 and 4 are written, float 5 is not.
constexpr int k_first = 3;
constexpr int k_last = 5;
constexpr float k_sentinel = -77.0f;
using vertex = std::array<float, k_stride>;

struct bathy_case {
    const char* name;
    vertex a, b, c;
    std::vector<std::array<float, 3>> points;    // x, y, z of each output vertex
    std::vector<std::array<float, 2>> expected; // its two values
};

TEST(Bathymetry, CarriesValuesByWeightsInXZ)
{
    const vertex a = {0, 0, 0, 10, 0, 0}, b = {4, 0, 0, 20, 4, 0}, c = {0, 0, 4, 40, -8, 0};
    const vertex a_high = {0, 50, 0, 10, 0, 0}, b_low = {4, -9, 0, 20, 4, 0}, c_mid = {0, 3, 4, 40, -8, 0};
    // With a, b and c the first value is 10 + 2.5x + 7.5z and the second x - 2z, so (0, 8) outside
    // the triangle extrapolates to 70 and -16. Corners in line in XZ leave no area to divide by,
    // even when their heights differ, and A's values are expected.
    const bathy_case cases[] = {
        {"at each corner its own values", a, b, c, {{4, 0, 0}, {0, 0, 0}, {0, 0, 4}}, {{20, 4}, {10, 0}, {40, -8}}},
        {"centroid: the corners' mean", a, b, c, {{4.0f / 3, 0, 4.0f / 3}}, {{70.0f / 3, -4.0f / 3}}},
        {"heights change no weight", a_high, b_low, c_mid, {{4.0f / 3, 123, 4.0f / 3}, {4, -5, 0}},
         {{70.0f / 3, -4.0f / 3}, {20, 4}}},
        {"reversed corners", a, c, b, {{4, 0, 0}, {1, 0, 1}}, {{20, 4}, {20, -1}}},
        {"outside: beyond the corners' range", a, b, c, {{0, 0, 8}, {-4, 0, -4}, {8, 0, 0}}, {{70, -16}, {-30, 4}, {30, 8}}},
        {"no area: A's values everywhere", a, {4, 7, 0, 20, 4, 0}, {8, -7, 0, 40, -8, 0}, {{4, 0, 0}, {1, 0, 9}},
         {{10, 0}, {10, 0}}},
        {"two corners at one place: no area", a, {0, 3, 0, 20, 4, 0}, c, {{0, 0, 4}}, {{10, 0}}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        std::vector<float> out;
        // 999 stands where the values go, so a vertex that is skipped fails the comparison.
        for (const auto& p : t.points) out.insert(out.end(), {p[0], p[1], p[2], 999, 999, k_sentinel});
        OGL_bathy_interp(t.a.data(), t.b.data(), t.c.data(), out.data(), int(t.points.size()), k_stride, k_first,
                         k_last);
        for (size_t i = 0; i < t.points.size(); ++i) {
            SCOPED_TRACE(i);
            const float* v = &out[i * k_stride];
            EXPECT_NEAR(t.expected[i][0], v[3], 1e-4f);
            EXPECT_NEAR(t.expected[i][1], v[4], 1e-4f);
            EXPECT_EQ(t.points[i][1], v[1]);
            EXPECT_EQ(k_sentinel, v[5]);
        }
    }
}

TEST(Bathymetry, EmptyRunOrRangeWritesNothing)
{
    const vertex a = {0, 0, 0, 1, 1, 1}, b = {1, 0, 0, 2, 2, 2}, c = {0, 0, 1, 3, 3, 3};
    struct empty_case {
        const char* name;
        int count, first, last;
    };
    // The last row has its range backwards, where a loop that stops only on equality would run on
    // past the buffer.
    const empty_case cases[] = {{"no vertices", 0, 3, 5}, {"first equals last", 2, 4, 4}, {"first after last", 2, 5, 3}};
    for (const auto& e : cases) {
        SCOPED_TRACE(e.name);
        std::vector<float> out(2 * k_stride, k_sentinel);
        OGL_bathy_interp(a.data(), b.data(), c.data(), out.data(), e.count, k_stride, e.first, e.last);
        EXPECT_EQ(std::vector<float>(2 * k_stride, k_sentinel), out);
    }
}

} // namespace
