// Raster tools and network building: the bounded random integer, one radix
// pass, the repaint, the erosion of small rasters, and the chains of a thin
// network turned into simplified geographic segments.
#include <gtest/gtest.h>

#include "test_support.h"

#include "UTL_log.h"
#include "UTL_network.h"
#include "UTL_raster.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// A raster drawn as rows of text: '.' empty, '#' a set pixel of value 1, a
// digit a set pixel of that value.
struct raster {
    int w = 0, h = 0;
    std::vector<uint8_t> buf;
    // The first row sets the width, so there must be at least one row and all rows must be equally
    // long. Pixel (x, y) is stored at y * w + x, with the top row of the drawing as y = 0.
    explicit raster(const std::vector<std::string>& rows) : w(int(rows[0].size())), h(int(rows.size()))
    {
        for (const std::string& row : rows)
            for (const char c : row) buf.push_back(c == '.' ? 0 : c == '#' ? 1 : uint8_t(c - '0'));
    }
    // Pixel numbers in ascending order, the list of set pixels that the network builder takes
    // beside the raster itself.
    std::vector<int> set_pixels() const
    {
        std::vector<int> out;
        for (int i = 0; i < w * h; ++i)
            if (buf[i]) out.push_back(i);
        return out;
    }
    // Any non-zero value is drawn as '#', so comparisons through this show the shape only; a
    // changed pixel value has to be checked in buf.
    std::vector<std::string> rows() const
    {
        std::vector<std::string> out(h, std::string(w, '.'));
        for (int i = 0; i < w * h; ++i)
            if (buf[i]) out[i / w][i % w] = '#';
        return out;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Integers, the radix pass, the repaint, the runway bits

TEST(RasterTools, IntRandEqualBoundsDrawNothingAndTheFullRangeStaysInRange)
{
    // The first number after seeding with 7 is noted, then the same seed is set again. If
    // int_rand(5, 5) drew anything, the next std::rand() would be the second number of the
    // sequence and differ from the noted one.
    std::srand(7);
    const int expected_next = std::rand();
    std::srand(7);
    EXPECT_EQ(5, int_rand(5, 5));
    EXPECT_EQ(expected_next, std::rand()) << "the generator did not advance";

    for (int k = 0; k < 1000; ++k) {
        const int v = int_rand(-3, 4);
        EXPECT_TRUE(v >= -3 && v <= 4) << v;
    }
    bool negative = false;
    // This range holds 2^32 values, a count that does not fit in an int, so the width has to be
    // worked out in a wider or unsigned type. With even draws, a hundred in a row without a
    // negative one is practically impossible.
    for (int k = 0; k < 100; ++k) negative |= int_rand(INT_MIN, INT_MAX) < 0;
    EXPECT_TRUE(negative) << "the lower half of the range is reached";
}

TEST(RasterToolsDeathTest, IntRandWithHighBelowLowStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    log_file log;
    // The exit code tells the outcomes apart: 1 means int_rand stopped the program, while 42 is
    // reached only if it returned. The messages are looked up in the log afterwards, by the parent
    // process.
    EXPECT_EXIT(
        {
            halden_log_start();
            int_rand(3, 1);
            std::_Exit(42);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_NE(std::string::npos, log.text().find("int rand range negative!\n")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("lo=3 hi=1\n")) << log.text();
}

TEST(RasterTools, RadixPassIsStableByOneDigitAndFourPassesSort)
{
    // The low digits are 01, 02, 01, so the pass at shift 0 puts 0x0201 and 0x0301 first, in their
    // input order. Each call reads keys afresh and not the previous output, so the pass at shift 8
    // orders by 02, 01, 03 alone.
    const uint32_t keys[] = {0x0201, 0x0102, 0x0301};
    uint32_t out[3];
    UTL_radix_sort(keys, out, 3, 0);
    EXPECT_EQ((std::vector<uint32_t>{0x0201, 0x0301, 0x0102}), std::vector<uint32_t>(out, out + 3));
    UTL_radix_sort(keys, out, 3, 8);
    EXPECT_EQ((std::vector<uint32_t>{0x0102, 0x0201, 0x0301}), std::vector<uint32_t>(out, out + 3));
    UTL_radix_sort(keys, out, 3, 40); // shift taken modulo 32
    EXPECT_EQ((std::vector<uint32_t>{0x0102, 0x0201, 0x0301}), std::vector<uint32_t>(out, out + 3));
    out[0] = 99;
    UTL_radix_sort(keys, out, 0, 0);
    EXPECT_EQ(99u, out[0]);

    std::vector<uint32_t> a = {0xdeadbeef, 7, 0xffffffff, 0, 0x01000000, 7, 0x00ff00ff}, b(a.size());
    std::vector<uint32_t> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    // The lowest digit must go first: each later pass keeps the order of equal digits, so earlier
    // work survives as the tie-break. The swap after each pass leaves the newest result in a, also
    // after the last one.
    for (const int shift : {0, 8, 16, 24}) {
        UTL_radix_sort(a.data(), b.data(), int(a.size()), shift);
        a.swap(b);
    }
    EXPECT_EQ(sorted, a);
}

TEST(RasterTools, PaintSetsOnlySetPixels)
{
    uint8_t buf[] = {0, 3, 0, 200};
    UTL_set_paint_to(2, 2, buf, 7);
    EXPECT_EQ((std::vector<uint8_t>{0, 7, 0, 7}), std::vector<uint8_t>(buf, buf + 4));
    UTL_set_paint_to(0, 2, buf, 9);
    EXPECT_EQ(7, buf[1]);
}

TEST(RasterTools, RunwayBitsFollowTheirFieldsWidths)
{
    // the common word: surface 4, shoulder 3, roughness 12, edge lights 2, then one-bit flags
    EXPECT_EQ(15, rwy_surface_mask);
    EXPECT_EQ(4, rwy_shoulder_offset);
    EXPECT_EQ(7, rwy_shoulder_mask);
    EXPECT_EQ(7, roughness_offset);
    // Each offset is the sum of the widths before it: 4 + 3 = 7, 7 + 12 = 19, 19 + 2 = 21. Five
    // one-bit flags then take bits 21 to 25, giving 26 in all. A mask is unshifted, so a field of
    // 4 bits has 15.
    EXPECT_EQ(19, lgt_edge_offset);
    EXPECT_EQ(3, lgt_edge_mask);
    EXPECT_EQ(21, rcls_offset);
    EXPECT_EQ(22, dis_remaining_offset);
    EXPECT_EQ(23, end_sign_offset);
    EXPECT_EQ(24, sealane_offset);
    EXPECT_EQ(25, helipad_offset);
    EXPECT_EQ(26, common_flags_count);
    // the word of each end
    EXPECT_EQ(7, lgt_gls_mask);
    // The same sums for this word: 3, then 3 + 12 = 15, 15 + 4 = 19, 19 + 3 = 22, 22 + 1 = 23 and
    // 23 + 2 = 25.
    EXPECT_EQ(3, gls_slope_offset);
    EXPECT_EQ(15, lgt_app_offset);
    EXPECT_EQ(15, lgt_app_mask);
    EXPECT_EQ(19, rwy_markings_offset);
    EXPECT_EQ(7, rwy_markings_mask);
    EXPECT_EQ(22, tdzl_offset);
    EXPECT_EQ(23, reil_offset);
    EXPECT_EQ(3, reil_mask);
    EXPECT_EQ(25, per_side_flags_count);
}

// ---------------------------------------------------------------------------
// Erosion

TEST(Erosion, SmallRastersErodeToWhatHoldsThemTogether)
{
    struct erode_case {
        const char* name;
        std::vector<std::string> before, after;
        // Numbers of the surviving pixels, y * w + x: 31 in a raster 7 wide is row 4, column 3.
        std::vector<int> kept;
    };
    // A ring encloses a hole and survives whole, while shapes without a hole shrink to one pixel
    // or vanish. Which pixel of a block remains depends on the order of removal; these cases pin
    // it to the middle of the bottom row.
    const erode_case cases[] = {
        {"lone pixel", {".....", ".....", "..#..", ".....", "....."}, {".....", ".....", ".....", ".....", "....."}, {}},
        {"line", {".......", ".......", "..###..", ".......", "......."},
         {".......", ".......", ".......", ".......", "......."}, {}},
        {"ring",
         {".......", ".......", "..###..", "..#.#..", "..###..", ".......", "......."},
         {".......", ".......", "..###..", "..#.#..", "..###..", ".......", "......."},
         {16, 17, 18, 23, 25, 30, 31, 32}},
        {"3 x 3 block",
         {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."},
         {".......", ".......", ".......", ".......", "...#...", ".......", "......."},
         {31}},
        {"nothing set", {"...", "...", "..."}, {"...", "...", "..."}, {}},
        // pixels outside the raster count as empty: the edge pixels are border pixels
        {"block filling the raster", {"###", "###", "###"}, {"...", "...", ".#."}, {7}},
        {"ring on the edge", {"###", "#.#", "###"}, {"###", "#.#", "###"}, {0, 1, 2, 3, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        raster r(c.before);
        std::vector<int> kept = {-1};
        UTL_erode_buffer(r.w, r.h, r.buf.data(), kept);
        EXPECT_EQ(c.after, r.rows());
        std::vector<int> expected = {-1};
        expected.insert(expected.end(), c.kept.begin(), c.kept.end());
        EXPECT_EQ(expected, kept) << "kept is appended to";
    }
}

TEST(Erosion, SurvivorsCarryTheMaterialErodedAroundThem)
{
    raster r({".......", ".......", "..###..", "..###..", "..###..", ".......", "......."});
    std::vector<int> kept;
    UTL_erode_buffer(r.w, r.h, r.buf.data(), kept);
    ASSERT_EQ(std::vector<int>{31}, kept);
    // Every set pixel starts at 1, so a larger value shows that the erosion raised it. The exact
    // amount is left open.
    EXPECT_GT(r.buf[31], 1);
}

// ---------------------------------------------------------------------------
// Network building

namespace {

constexpr double k_radius = 6371000.0;

// A reference point on the equator, where the sine of the latitude is 0 and the cosine 1. The
// longitude is stored in degrees and radians, and the two must agree.
UTL_geoid equator(float lon_deg = 0)
{
    UTL_geoid g;
    g.radius = k_radius;
    g.ref_lat_sin = 0;
    g.ref_lat_cos = 1;
    g.ref_lon_deg = lon_deg;
    g.ref_lon_rad = lon_deg / 57.29577951308238;
    return g;
}

// One plane unit a pixel, rows running north; near the reference point a
// pixel (x, y) lies at about (x / R, y / R) radians of longitude and latitude.
std::vector<std::pair<Segment2, int>> network(const raster& r, const UTL_geoid& g, std::vector<float> bounds = {})
{
    // The first two bounds are the plane position of pixel (0, 0), the last two that of (w, h). By
    // default a pixel's plane coordinates therefore equal its column and row.
    if (bounds.empty()) bounds = {0, 0, float(r.w), float(r.h)};
    std::vector<std::pair<Segment2, int>> out;
    UTL_build_network(r.set_pixels(), r.w, r.h, r.buf.data(), bounds.data(), &g, 0, out);
    return out;
}

// The pixel a geographic point came from, under the bounds above.
std::pair<int, int> pixel_of(const Point2& p)
{
    const double rad = 1 / 57.29577951308238;
    // Longitude is measured from 0 here, so this fits only networks built with equator() at its
    // default. Rounding absorbs the small error of the projection.
    return {int(std::lround(std::tan(p.x * rad) * k_radius)), int(std::lround(std::sin(p.y * rad) * k_radius))};
}

} // namespace

TEST(Network, ChainsBetweenNodesBecomeSegmentsOnce)
{
    struct network_case {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> segments; // pixel ends, in order
        // Compared once per segment, so the 0 in the cases without segments is not looked at.
        int value;
    };
    // The loop case starts and ends at node (3, 2), so a single segment would have no length. Its
    // middle (1, 2), four steps away either way round, splits it into two segments. The ring has
    // no pixel where a chain could start, hence no output.
    const network_case cases[] = {
        {"ring without a node", {".....", ".###.", ".#.#.", ".###.", "....."}, {}, 0},
        {"isolated pixel", {"...", ".#.", "..."}, {}, 0},
        {"two adjacent nodes", {"....", ".##.", "...."}, {{{1, 1}, {2, 1}}}, 1},
        {"straight row", {".......", ".#####.", "......."}, {{{1, 1}, {5, 1}}}, 1},
        {"junction",
         {".......", ".#####.", "...#...", "...#...", "......."},
         {{{1, 1}, {3, 1}}, {{3, 1}, {3, 3}}, {{3, 1}, {5, 1}}},
         1},
        {"loop from a node, split at its middle",
         {"........", ".###....", ".#.###..", ".###....", "........"},
         {{{3, 2}, {1, 2}}, {{1, 2}, {3, 2}}, {{3, 2}, {5, 2}}},
         1},
        {"values 5, 3, 7", {".....", ".537.", "....."}, {{{1, 1}, {3, 1}}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const raster r(c.rows);
        const auto out = network(r, equator());
        ASSERT_EQ(c.segments.size(), out.size());
        for (size_t k = 0; k < out.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(c.segments[k].first, pixel_of(out[k].first.p1));
            EXPECT_EQ(c.segments[k].second, pixel_of(out[k].first.p2));
            EXPECT_EQ(c.value, out[k].second);
        }
    }
}

TEST(Network, LongitudesWrapIntoTheHalfTurns)
{
    const raster r({"....", ".##.", "...."});
    // These bounds make a pixel 0.001 units wide, about 9e-9 degrees at this radius, so both ends
    // stay within the tolerance of the reference longitude: 190 - 360 = -170.
    const auto out = network(r, equator(190), {0, 0, 0.004f, 0.003f});
    ASSERT_EQ(1u, out.size());
    EXPECT_NEAR(-170.0, out[0].first.p1.x, 1e-6);
    EXPECT_NEAR(-170.0, out[0].first.p2.x, 1e-6);
}

TEST(Network, DownwardBoundsStillSimplifyCollinearPoints)
{
    const raster r({".......", ".#####.", "......."});
    const auto out = network(r, equator(), {7, 3, 0, 0});
    // Five pixels in a row must still merge into one segment, not four, when the coordinates fall
    // as the pixel numbers rise.
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(std::make_pair(6, 2), pixel_of(out[0].first.p1)) << "x = 7 - 1, y = 3 - 1";
    EXPECT_EQ(std::make_pair(2, 2), pixel_of(out[0].first.p2));
}

TEST(DouglasPeucker, KeepsPointsAtTheToleranceAndDropsRepeats)
{
    const std::vector<Point2> bend = {{0, 0}, {1, 1}, {2, 0}};
    struct dp_case {
        const char* name;
        std::vector<Point2> pts;
        double tolerance;
        // The chain's last point is not written: bend at tolerance 1 gives (0, 0) and (1, 1) but
        // not (2, 0).
        std::vector<Point2> written;
    };
    // The middle of bend lies exactly 1 from the line between its ends, so a tolerance of 1 keeps
    // it and a slightly larger one drops it. In the closed chain the ends coincide and define no
    // line, so it is split at (2, 0).
    const dp_case cases[] = {
        {"middle exactly at the tolerance", bend, 1.0, {{0, 0}, {1, 1}}},
        {"middle below the tolerance", bend, 1.0000001, {{0, 0}}},
        {"equal consecutive points", {{1, 1}, {1, 1}}, 1.0, {}},
        {"closed chain splits at its middle", {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}}, 0.5, {{0, 0}, {2, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Point2> out;
        auto into = std::back_inserter(out);
        // The second iterator refers to the last point itself, not one past it, so every case
        // needs at least one point.
        douglas_peuker(c.pts.begin(), c.pts.end() - 1, into, c.tolerance, is_locked{}, measure{});
        EXPECT_EQ(c.written, out);
    }
}
