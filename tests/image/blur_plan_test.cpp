// The rectangle blur's size arithmetic and kernel, without GL: factors,
// half-widths, margins and tap counts by amount, the scratch targets' level
// layouts, the box cut at the window's edges, and the paired taps.
#include "OGL_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A rectangle far from the window's edges: the margin is never cut.
constexpr int k_middle[4] = {400, 300, 500, 350};

TEST(BlurPlan, AmountsGiveTheirFactorsHalvesMarginsAndTaps)
{
    struct row {
        const char* name;
        float amount;
        int factor, half, margin, taps;
        float sigma;
    };
    const row rows[] = {
        {"0 copies", 0.0f, 1, 0, 0, 1, 0.0f},
        {"7.3 stays at full size", 7.3f, 1, 15, 15, 16, 7.3f},
        {"15 reaches the bound", 15.0f, 2, 15, 30, 16, 7.5f},
        {"40 halves twice", 40.0f, 4, 20, 80, 21, 10.0f},
        {"negative counts as 0", -3.0f, 1, 0, 0, 1, 0.0f},
        {"14.6 reaches the bound by rounding up", 14.6f, 2, 15, 30, 16, 7.3f},
        {"margin rounds up to factor 4", 31.1f, 4, 16, 64, 17, 7.775f},
        {"just under the bound", 14.5f, 1, 29, 29, 30, 14.5f},
        {"odd margin at factor 2", 15.2f, 2, 16, 32, 17, 7.6f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const OGL_blur_plan p = OGL_blur_make_plan(r.amount, k_middle, 1024, 768, false, 30);
        EXPECT_EQ(r.factor, p.factor);
        EXPECT_EQ(r.half, p.half);
        EXPECT_EQ(r.margin, p.margin);
        EXPECT_EQ(r.taps, p.taps());
        EXPECT_FLOAT_EQ(r.sigma, p.sigma);
        EXPECT_LT(p.half, 30);
        const int box[4] = {400 - r.margin, 300 - r.margin, 500 + r.margin, 350 + r.margin};
        EXPECT_EQ(std::vector<int>(box, box + 4), std::vector<int>(p.box, p.box + 4));
    }
}

TEST(BlurPlan, LevelLayoutsWithAndWithoutResolve)
{
    // A 101 x 50 window filled by the box at factor 4.
    const int whole[4] = {0, 0, 101, 50};
    struct row {
        const char* name;
        float amount;
        bool resolve;
        std::vector<OGL_blur_level> levels;
        int first_w, first_h, second_w, second_h;
    };
    const row rows[] = {
        {"factor 4", 40.0f, false, {{0, 0, 51, 25}, {51, 0, 26, 13}}, 77, 25, 26, 13},
        {"factor 4, resolve", 40.0f, true, {{0, 0, 101, 50}, {101, 0, 51, 25}, {152, 0, 26, 13}}, 178, 50, 26, 13},
        {"factor 1", 7.3f, false, {{0, 0, 101, 50}}, 101, 50, 101, 50},
        {"factor 1, resolve", 7.3f, true, {{0, 0, 101, 50}}, 101, 50, 101, 50},
        {"factor 2", 15.0f, false, {{0, 0, 51, 25}}, 51, 25, 51, 25},
        // the full-size copy is halved once, so the blurred level is the
        // factor's size like the second target, the taps and u_pixel
        {"factor 2, resolve", 15.0f, true, {{0, 0, 101, 50}, {101, 0, 51, 25}}, 152, 50, 51, 25},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const OGL_blur_plan p = OGL_blur_make_plan(r.amount, whole, 101, 50, r.resolve, 30);
        EXPECT_EQ(r.levels, p.levels);
        EXPECT_EQ(r.first_w, p.first_w);
        EXPECT_EQ(r.first_h, p.first_h);
        EXPECT_EQ(r.second_w, p.second_w);
        EXPECT_EQ(r.second_h, p.second_h);
    }
}

TEST(BlurPlan, TheBoxGrowsOnlyInwardsAtTheWindowsEdges)
{
    struct row {
        const char* name;
        int rect[4];
        int box[4];
        bool empty;
    };
    const row rows[] = {
        {"lower left corner", {0, 0, 40, 40}, {0, 0, 55, 55}, false},
        {"upper right corner", {160, 60, 200, 100}, {145, 45, 200, 100}, false},
        {"near an edge", {5, 30, 45, 60}, {0, 15, 60, 75}, false},
        {"outside the window", {300, 300, 310, 310}, {285, 285, 200, 100}, true},
        {"no area", {50, 50, 50, 50}, {35, 35, 65, 65}, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const OGL_blur_plan p = OGL_blur_make_plan(7.3f, r.rect, 200, 100, false, 30);
        EXPECT_EQ(std::vector<int>(r.box, r.box + 4), std::vector<int>(p.box, p.box + 4));
        EXPECT_EQ(r.empty, p.empty());
        if (!p.empty()) {
            EXPECT_EQ((OGL_blur_level{0, 0, r.box[2] - r.box[0], r.box[3] - r.box[1]}), p.levels[0]);
        }
    }
    const int none[4] = {10, 10, 10, 10};
    EXPECT_TRUE(OGL_blur_make_plan(0.0f, none, 200, 100, false, 30).empty()) << "no area and no margin";
}

TEST(BlurPlan, TheKernelBoundIsHeldToWhatTheShaderCanTake)
{
    // below 2 the doubling would never end; above the shader's 63 taps the
    // passes would read past its array
    for (int bound : {-5, 0, 1, 2}) {
        SCOPED_TRACE(bound);
        const OGL_blur_plan p = OGL_blur_make_plan(5.0f, k_middle, 1024, 768, false, bound);
        EXPECT_EQ(1, p.half);
        EXPECT_EQ(16, p.factor);
    }
    const OGL_blur_plan wide = OGL_blur_make_plan(100.0f, k_middle, 1024, 768, false, 1000);
    EXPECT_LE(wide.taps(), 63);
    EXPECT_EQ(4, wide.factor);
    EXPECT_EQ(50, wide.half);
    const OGL_blur_plan huge = OGL_blur_make_plan(1e30f, k_middle, 1024, 768, false, 30);
    EXPECT_LT(huge.half, 30);
    EXPECT_GT(huge.factor, 0);
}

TEST(BlurTaps, PairedTapsKeepTheKernelsWeightAndCentre)
{
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f}), OGL_blur_taps(0.0f, 0));

    for (float amount : {7.3f, 15.0f, 40.0f}) {
        SCOPED_TRACE(amount);
        const OGL_blur_plan p = OGL_blur_make_plan(amount, k_middle, 1024, 768, false, 30);
        const std::vector<float> taps = OGL_blur_taps(p.sigma, p.half);
        ASSERT_EQ(size_t(2 * p.taps()), taps.size());
        double weight = 0, mean = 0;
        for (int j = 0; j < p.taps(); ++j) {
            const float w = taps[size_t(2 * j)], at = taps[size_t(2 * j + 1)];
            weight += w;
            mean += double(w) * at;
            // each tap lies between the two texels it pairs
            EXPECT_GE(at, float(2 * j - p.half) - 1e-4f);
            EXPECT_LE(at, float(2 * j - p.half + 1) + 1e-4f);
        }
        EXPECT_NEAR(1.0, weight, 1e-5);
        EXPECT_NEAR(0.0, mean, 1e-4);
        // the last tap reads one texel only: the kernel's padding is 0
        EXPECT_FLOAT_EQ(float(p.half), taps.back());
    }
}

} // namespace
