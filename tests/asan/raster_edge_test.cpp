// The erosion and the network builder on rasters whose set pixels touch the
// edge, built instrumented with AddressSanitizer into this small executable:
// each raster is a heap block of exactly w x h bytes, so a read outside it
// stops the test. The bounded random integer is built with the undefined-
// behaviour checks too, over the whole int range.
#include <gtest/gtest.h>

#include "UTL_network.h"
#include "UTL_raster.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

struct exact_raster {
    int w, h;
    std::unique_ptr<uint8_t[]> buf;
    explicit exact_raster(const std::vector<std::string>& rows)
        : w(int(rows[0].size())), h(int(rows.size())), buf(new uint8_t[size_t(w) * size_t(h)])
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) buf[y * w + x] = rows[y][x] == '.' ? 0 : 1;
    }
    std::vector<int> set_pixels() const
    {
        std::vector<int> out;
        for (int i = 0; i < w * h; ++i)
            if (buf[i]) out.push_back(i);
        return out;
    }
};

} // namespace

TEST(RasterEdgeAsan, ErosionAndNetworkReadNothingOutsideTheRaster)
{
    const std::vector<std::vector<std::string>> rasters = {
        {"#"},
        {"###", "###"},
        {"#####", "#...#", "#####"},
        {"##..", "#...", "...#", "..##"},
        {"#.#", ".#.", "#.#"},
        {"####"},
        {"#", "#", "#"},
    };
    UTL_geoid g;
    g.radius = 6371000;
    for (const auto& rows : rasters) {
        SCOPED_TRACE(rows[0]);
        {
            exact_raster r(rows);
            std::vector<int> kept;
            UTL_erode_buffer(r.w, r.h, r.buf.get(), kept);
        }
        exact_raster r(rows);
        const float up[] = {0, 0, float(r.w), float(r.h)}, down[] = {float(r.w), float(r.h), 0, 0};
        for (const float* bounds : {up, down}) {
            std::vector<std::pair<Segment2, int>> out;
            UTL_build_network(r.set_pixels(), r.w, r.h, r.buf.get(), bounds, &g, 0, out);
        }
    }

    // a row along the top edge, bounds running downward: one segment
    exact_raster row({"#####", "....."});
    const float down[] = {5, 2, 0, 0};
    std::vector<std::pair<Segment2, int>> out;
    UTL_build_network(row.set_pixels(), row.w, row.h, row.buf.get(), down, &g, 0, out);
    EXPECT_EQ(1u, out.size());
}

TEST(RasterEdgeAsan, IntRandOverTheWholeIntRange)
{
    for (int k = 0; k < 1000; ++k) {
        const long long v = int_rand(INT_MIN, INT_MAX);
        EXPECT_TRUE(v >= INT_MIN && v <= INT_MAX);
    }
    for (int k = 0; k < 100; ++k) EXPECT_LE(int_rand(INT_MAX - 1, INT_MAX), INT_MAX);
}
