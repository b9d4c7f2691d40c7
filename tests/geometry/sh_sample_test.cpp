// Spherical-harmonics sampling: the spiral and its horizon cut, the global
// set's rebuild rule, projections that a wrong basis constant or scale would
// break, the printed checks, the cosine-weighted resampling, and (under X)
// the debug picture read back from the texture.
#include "SH_sample.h"

#include "texture_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// A constant 1 projects onto basis 0 as 4 pi / N times N equal terms of 0.282094, so the number of
// samples cancels out and one value serves sets of 1, 7 and 100 alike.
constexpr float k_const_coefficient = 3.5449077f;   // 4 pi x 0.282094

// sh_state is global and keeps its settings and its sample set between calls, so it is reset on
// both sides of each test; otherwise a kill flag or sample count set in one test would change the
// next.
class SphericalHarmonics : public testing::Test {
protected:
    void SetUp() override { sh_state.reset(); }
    void TearDown() override { sh_state.reset(); }
};

float constant_one(const float*, void*) { return 1.0f; }

// A combination of basis functions; context: its 16 coefficients.
float combination(const float* dir, void* context)
{
    const auto* c = static_cast<const float*>(context);
    float b[16];
    SH_eval_basis(dir, b);
    float v = 0;
    for (int k = 0; k < 16; ++k) v += c[k] * b[k];
    return v;
}

// What fn printed on standard output.
template <class F>
std::string printed(F fn)
{
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

TEST_F(SphericalHarmonics, SpiralAndHorizonCut)
{
    std::vector<SH_sample> one(1);
    SH_generate_random(one);
    EXPECT_EQ(1.0f, one[0].dir[0]);
    EXPECT_EQ(0.0f, one[0].dir[1]);
    EXPECT_EQ(0.0f, one[0].dir[2]);

    std::vector<SH_sample> all;
    SH_make_monte_carlo_samples(all, 100);
    ASSERT_EQ(100u, all.size());
    std::vector<SH_sample> north;
    for (const SH_sample& s : all) {
        EXPECT_NEAR(1.0f, std::sqrt(s.dir[0] * s.dir[0] + s.dir[1] * s.dir[1] + s.dir[2] * s.dir[2]), 1e-6f);
        EXPECT_EQ(0.282094f, s.basis[0]);
        EXPECT_EQ(0.488602f * s.dir[1], s.basis[2]);
        if (!is_sample_south(s)) north.push_back(s);
    }
    EXPECT_LT(north.size(), 100u);
    EXPECT_GT(north.size(), 40u);

    sh_state.g_kill_below.value = 1;
    std::vector<SH_sample> kept(3);   // replaced, not added to
    SH_make_monte_carlo_samples(kept, 100);
    ASSERT_EQ(north.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        // Byte equality shows that the cut only drops samples: those kept have the directions,
        // basis values and order of the uncut spiral, and are not a new spiral spread over fewer
        // points.
        EXPECT_EQ(0, std::memcmp(&north[i], &kept[i], sizeof(SH_sample)));
    }
}

TEST_F(SphericalHarmonics, GlobalSetIsRebuiltWhenItsSizeDiffers)
{
    struct rebuild_case {
        const char* name;
        float kill;
        bool rebuilt_every_call;
    };
    // With the cut on, fewer than 100 samples remain, which differs from the wanted count at the
    // next call, so the set is made anew each time. With the cut off, 100 equals 100 and the set
    // is reused.
    const rebuild_case cases[] = {{"all samples kept", 0, false}, {"samples below the horizon killed", 1, true}};
    for (const rebuild_case& c : cases) {
        SCOPED_TRACE(c.name);
        sh_state.reset();
        sh_state.g_kill_below.value = c.kill;
        float coefficients[16];
        SH_make_basis(constant_one, coefficients, nullptr);
        EXPECT_NEAR(k_const_coefficient, coefficients[0], 1e-4f);
        EXPECT_EQ(!c.rebuilt_every_call, sh_state.samples.size() == 100u);

        for (SH_sample& s : sh_state.samples) s.basis[0] = 0;   // a rebuild puts it back
        SH_make_basis(constant_one, coefficients, nullptr);
        // A reused set still has the zeroed basis value and sums to 0; a rebuilt one gives 3.5449
        // again.
        EXPECT_NEAR(c.rebuilt_every_call ? k_const_coefficient : 0.0f, coefficients[0], 1e-4f);
    }

    sh_state.reset();
    float coefficients[16];
    SH_make_basis(constant_one, coefficients, nullptr);
    // 100 samples are held and 37 are now wanted, so the sizes differ and the next call rebuilds
    // without a reset.
    sh_state.g_sh_sample_count.value = 37;
    SH_make_basis(constant_one, coefficients, nullptr);
    EXPECT_EQ(37u, sh_state.samples.size());
}

TEST_F(SphericalHarmonics, ConstantGivesFourPiTimesTheFirstBasisValue)
{
    struct constant_case {
        const char* name;
        int n;
        float kill;
    };
    // The last case must be scaled by the samples that survive the cut: dividing by the 100 asked
    // for would give less than 3.5449.
    const constant_case cases[] = {{"one sample", 1, 0}, {"seven", 7, 0}, {"100", 100, 0}, {"100 above", 100, 1}};
    for (const constant_case& c : cases) {
        SCOPED_TRACE(c.name);
        sh_state.g_kill_below.value = c.kill;
        std::vector<SH_sample> set;
        SH_make_monte_carlo_samples(set, c.n);
        float coefficients[16];
        SH_sample_function(set, coefficients, constant_one, nullptr);
        EXPECT_NEAR(k_const_coefficient, coefficients[0], 1e-4f);
    }
}

TEST_F(SphericalHarmonics, CombinationIsRecoveredFromManySamples)
{
    float want[16];
    // Signs alternate and sizes grow, 0.2, -0.25, 0.3 up to -0.95, so that swapped or negated
    // coefficients cannot pass for one another.
    for (int k = 0; k < 16; ++k) want[k] = (k % 2 ? -1.0f : 1.0f) * (0.2f + 0.05f * float(k));
    std::vector<SH_sample> set;
    SH_make_monte_carlo_samples(set, 10000);
    float got[16];
    SH_sample_function(set, got, combination, want);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(want[k], got[k], 1e-2f) << "coefficient " << k;

    const std::string line = printed([&] { SH_check_function(set, got, combination, want); });
    float rms = -1;
    ASSERT_EQ(1, std::sscanf(line.c_str(), "RMS error on func is: %f\n", &rms)) << line;
    // The newline in the sscanf format matches any white space, even none, so the line's end needs
    // a check of its own.
    EXPECT_EQ('\n', line.back());
    EXPECT_GE(rms, 0.0f);
    EXPECT_LT(rms, 1e-2f);

    // a function the bands cannot hold leaves a visible error
    const std::string rough = printed([&] {
        // This step is 5 on the cap above z = 0.9, a twentieth of the sphere, and 0 elsewhere,
        // while got was projected from the combination, so the error lies far over 0.1.
        SH_check_function(
            set, got, [](const float* d, void*) { return d[2] > 0.9f ? 5.0f : 0.0f; }, nullptr);
    });
    ASSERT_EQ(1, std::sscanf(rough.c_str(), "RMS error on func is: %f", &rms)) << rough;
    EXPECT_GT(rms, 0.1f);
}

TEST_F(SphericalHarmonics, VariancePrintsHowFarBasisSumsStrayFromOne)
{
    struct variance_case {
        const char* name;
        std::vector<std::vector<float>> sums;   // basis values of each sample
        const char* line;
    };
    // The figure is the root of the mean squared distance from one. Sums 2 and 1 are off by 1 and
    // 0, so sqrt((1 + 0) / 2) = 0.707107; in the first case 2 - 1 also sums to one and adds
    // nothing.
    const variance_case cases[] = {
        {"sums of one", {{1}, {0.25f, 0.25f, 0.5f}, {2, -1}}, "Variance on samples are: 0.000000\n"},
        {"one sum of two", {{2}, {1}}, "Variance on samples are: 0.707107\n"},
    };
    for (const variance_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SH_sample> set(c.sums.size(), SH_sample{});
        for (size_t i = 0; i < set.size(); ++i)
            for (size_t k = 0; k < c.sums[i].size(); ++k) set[i].basis[k] = c.sums[i][k];
        EXPECT_EQ(c.line, printed([&] { SH_debug_variance(set); }));
    }
}

TEST_F(SphericalHarmonics, ResamplingSpreadsEachSourceByTheCosine)
{
    auto sample = [](float x, float y, float z, float value) {
        SH_sample s{};
        s.dir[0] = x, s.dir[1] = y, s.dir[2] = z;
        for (int k = 0; k < 16; ++k) s.basis[k] = value * float(k + 1);
        return s;
    };
    const float h = std::sqrt(0.5f);
    // The 9s are stale values that must be overwritten, not added to.
    std::vector<SH_sample> target = {sample(1, 0, 0, 9), sample(0, 1, 0, 9), sample(-1, 0, 0, 9)};
    // between the first two targets, then facing only the third
    const std::vector<SH_sample> source = {sample(h, h, 0, 1), sample(-1, 0, 0, 3)};
    SH_samples_from_samples(target, source);
    // The first source meets targets 0 and 1 at the same cosine h and target 2 at -h, which counts
    // as 0, so the two get half each: 0.5 / 3. The second has cosines -1, 0 and 1, so its whole 3
    // / 3 goes to target 2.
    const float want[3] = {0.5f / 3, 0.5f / 3, 3.0f / 3};   // each source hands out 1/M = 1/3 in all
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(want[j] * float(k + 1), target[size_t(j)].basis[k], 1e-5f) << j << ", " << k;
    EXPECT_EQ(1.0f, target[0].dir[0]) << "directions stay";
}

// ---------------------------------------------------------------------------
// The debug picture on the real driver

class X11SphericalHarmonics : public texture_window_test {
protected:
    // The base is set up first and torn down last, so both resets run between its two halves.
    void SetUp() override
    {
        texture_window_test::SetUp();
        sh_state.reset();
    }
    void TearDown() override
    {
        sh_state.reset();
        texture_window_test::TearDown();
    }
};

// The three functions stay within 0 to 1 (x times y is at most 0.5 in size on the unit sphere) and
// are polynomials of degree 2 or less, so 16 coefficients can hold them and the reconstruction
// differs only by sampling error and rounding.
float red_fn(const float* d, void*) { return 0.5f + 0.5f * d[2]; }
float green_fn(const float* d, void*) { return 0.5f + 0.5f * d[0]; }
float blue_fn(const float* d, void*) { return 0.5f + d[0] * d[1]; }

int byte_of(float v)
{
    // The conversion truncates: 0.5 becomes 127.5 and then 127, the value expected at longitude
    // -90 below.
    v *= 255.0f;
    return v < 0 ? 0 : v > 255 ? 255 : int(v);
}

TEST_F(X11SphericalHarmonics, DebugPictureShowsFunctionsBesideTheirReconstructions)
{
    float r[16], g[16], b[16];
    SH_make_basis_rgb(red_fn, green_fn, blue_fn, nullptr, nullptr, nullptr, r, g, b);
    EXPECT_FALSE(tman.tex_exists(tman_ref_sh_basis)) << "no picture without sh/debug";

    sh_state.g_debug.value = 1;
    sh_state.g_sh_sample_count.value = 10000;
    SH_make_basis_rgb(red_fn, green_fn, blue_fn, nullptr, nullptr, nullptr, r, g, b);
    const TEX_handle t = tman.fetch_ref(4);
    ASSERT_NE(nullptr, t.get());
    EXPECT_EQ("debug_spectrum", t->name);
    EXPECT_EQ(6294529u, t->flags);
    const tex_level_size size = tex_level(t->gl_name, 0);
    EXPECT_EQ(1024, size.width);
    EXPECT_EQ(256, size.height);
    const std::vector<unsigned char> px = tex_read_level(t->gl_name, 0, GL_RGB, 3);
    ASSERT_EQ(size_t(1024 * 256 * 3), px.size());
    auto at = [&](int row, int column, int channel) { return int(px[(size_t(row) * 1024 + size_t(column)) * 3 + size_t(channel)]); };

    // row 0 is latitude -90 (z = -1), column 0 longitude -180 (x = -1)
    EXPECT_EQ(0, at(0, 100, 0));
    EXPECT_EQ(0, at(128, 0, 1));
    EXPECT_EQ(255, at(128, 256, 1)) << "longitude 0";
    EXPECT_EQ(127, at(128, 128, 1)) << "longitude -90";

    int worst = 0;
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 512; ++j) {
            // 512 columns cover 360 degrees and 256 rows cover 180, both 0.703125 degrees a step;
            // the other factor is pi / 180.
            const float lat = (0.703125f * float(i) - 90.0f) * 0.017453292f;
            const float lon = (0.703125f * float(j) - 180.0f) * 0.017453292f;
            const float d[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
            const float want[3] = {red_fn(d, nullptr), green_fn(d, nullptr), blue_fn(d, nullptr)};
            for (int c = 0; c < 3; ++c) {
                // One step of slack is needed because truncation turns a tiny float difference
                // near a whole number into a whole byte.
                ASSERT_NEAR(byte_of(want[c]), at(i, j, c), 1) << i << ", " << j << ", channel " << c;
                worst = std::max(worst, std::abs(at(i, j, c) - at(i, 512 + j, c)));
            }
        }
    EXPECT_LE(worst, 3) << "the reconstruction of the same direction sits 512 columns right";
}

} // namespace
