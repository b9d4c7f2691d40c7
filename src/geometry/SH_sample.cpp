// SH_sample: spherical-harmonics projection by spiral sampling; see the
// header.
#include "SH_sample.h"

#include "ZAZOVO_alert.h"
#include "tman.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Estimates sixteen spherical-harmonics coefficients of a function on the sphere by summing it
// over evenly spread directions. The shared sh_state keeps the sample set between calls together
// with the tunables that shape it. A projection first brings that set to the wanted count, then
// weighs the function's values by the basis values stored in each sample, so directions must be
// filled in before the basis is. Separate helpers print error figures, carry basis values over to
// another set of directions, and draw the function beside its reconstruction.
SH_state sh_state;

// Emptying the set makes the next SH_make_basis build a new one, as 0 differs from the count of
// 100. A g_kill_below of 0 selects the whole sphere.
void SH_state::reset()
{
    samples.clear();
    g_sh_sample_count.value = 100.0f;
    g_debug.value = 0.0f;
    g_kill_below.value = 0.0f;
}

// ---------------------------------------------------------------------------
// [SECTION] samples and the basis

namespace {

constexpr float four_pi = 12.566371f;
// The picture is two halves of 512 by 256 texels: 0.703125 degrees a texel covers 360 degrees
// across and 180 down.
constexpr int debug_width = 1024, debug_height = 256;
constexpr tex_filter_type debug_options =
    tex_no_gamma | tex_res_full | tex_clamp | tex_prefer_png | tex_rgb;
// Stops the build if the combined value of the flags ever changes.
static_assert(debug_options == 6294529);

float reconstruct(const float* coefficients, const float* basis)
{
    float v = 0;
    for (int k = 0; k < 16; ++k) v += coefficients[k] * basis[k];
    return v;
}

// The limits are tested before the cast, because converting a float outside the byte's range is
// undefined. The fraction is cut off: 0.5 gives 127.5 and is stored as 127.
unsigned char to_byte(float v)
{
    v *= 255.0f;
    if (v < 0) return 0;
    if (v > 255) return 255;
    return static_cast<unsigned char>(v);
}

void draw_debug_picture(SH_sample_fn const fn[3], void* const context[3], const float* const coefficients[3])
{
    if (!scratch_array) scratch_array = TEX_scratch_storage();
    const float step = 0.703125f, to_rad = 0.017453292f;
    for (int i = 0; i < debug_height; ++i) {
        const float lat = (step * float(i) - 90.0f) * to_rad;
        // The rows fill 1024 * 256 * 3 = 786432 bytes, which the shared scratch storage has to
        // hold.
        unsigned char* row = scratch_array + size_t(i) * debug_width * 3;
        for (int j = 0; j < debug_width / 2; ++j) {
            const float lon = (step * float(j) - 180.0f) * to_rad;
            const float dir[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
            float basis[16];
            SH_eval_basis(dir, basis);
            for (int c = 0; c < 3; ++c) {
                // The function goes into the left half and its reconstruction 512 texels to the
                // right, for the same direction, so the halves compare texel by texel.
                row[3 * j + c] = to_byte(fn[c](dir, context[c]));
                row[3 * (debug_width / 2 + j) + c] = to_byte(reconstruct(coefficients[c], basis));
            }
        }
    }
    tman.load_texture_mem_idx(tman_ref_sh_basis, debug_options, scratch_array, debug_width, debug_height, 1,
                              "debug_spectrum");
}

} // namespace

// The direction must have unit length, since the polynomials are orthonormal only on the unit
// sphere. Entry 0 is the constant, 1 to 3 are linear, 4 to 8 quadratic and 9 to 15 cubic.
// Coefficients follow this same order, so changing it invalidates stored ones.
void SH_eval_basis(const float* d, float* b)
{
    const float x = d[0], y = d[1], z = d[2];
    const float xx = x * x, yy = y * y, zz = z * z;
    b[0] = 0.282094f;
    b[1] = 0.488602f * x;
    b[2] = 0.488602f * y;
    b[3] = 0.488602f * z;
    b[4] = 0.315391f * (2 * zz - xx - yy);
    b[5] = 1.092548f * y * z;
    b[6] = 1.092548f * x * z;
    b[7] = 1.092548f * x * y;
    b[8] = 0.546274f * (xx - yy);
    b[9] = 0.373176f * z * (2 * zz - 3 * xx - 3 * yy);
    b[10] = 0.590043f * y * (3 * xx - yy);
    b[11] = 0.590043f * x * (xx - 3 * yy);
    b[12] = 1.445305f * z * (xx - yy);
    b[13] = 2.890611f * x * y * z;
    b[14] = 0.457045f * y * (4 * zz - xx - yy);
    b[15] = 0.457045f * x * (4 * zz - xx - yy);
}

// Nothing here is random: the same size gives the same spiral. Only the directions are written;
// SH_set_weights has to fill the basis afterwards.
void SH_generate_random(std::vector<SH_sample>& set)
{
    const int n = int(set.size());
    if (n == 0) return;
    const float step = 2.0f / float(n);
    for (int k = 0; k < n; ++k) {
        // Takes the middle of n equal slices of y, which cut equal areas from the sphere. With n =
        // 4 the heights are -0.75, -0.25, 0.25 and 0.75, so no sample sits on a pole.
        const float y = float(k) * step - 1.0f + step * 0.5f;
        const float rho = std::sqrt(1.0f - y * y);
        const float alpha = 2.3999634f * float(k);   // the golden angle
        set[size_t(k)].dir[0] = rho * float(std::cos(double(alpha)));
        set[size_t(k)].dir[1] = y;
        set[size_t(k)].dir[2] = rho * float(std::sin(double(alpha)));
    }
}

void SH_set_weights(std::vector<SH_sample>& set)
{
    for (SH_sample& s : set) SH_eval_basis(s.dir, s.basis);
}

// South is judged on z, although the spiral winds about y. A sample with z exactly 0 is kept.
bool is_sample_south(const SH_sample& s) { return s.dir[2] < 0; }

void SH_make_monte_carlo_samples(std::vector<SH_sample>& out, int n)
{
    // Cleared before the check, so a refused count leaves an empty set.
    out.clear();
    if (!rel_assert(n >= 0 && n <= SH_max_samples)) return;
    std::vector<SH_sample> all(size_t(n), SH_sample{});
    SH_generate_random(all);
    for (const SH_sample& s : all)
        if (!is_sample_south(s)) out.push_back(s);
    if (sh_state.g_kill_below.value == 0) out = std::move(all);
    // Comes last, so that the basis is computed only for the samples that were kept.
    SH_set_weights(out);
}

// ---------------------------------------------------------------------------
// [SECTION] projection and checks

void SH_sample_function(const std::vector<SH_sample>& set, float* coefficients, SH_sample_fn fn, void* context)
{
    for (int k = 0; k < 16; ++k) coefficients[k] = 0;
    for (const SH_sample& s : set) {
        const float v = fn(s.dir, context);
        for (int k = 0; k < 16; ++k) coefficients[k] += s.basis[k] * v;
    }
    // Each sample stands for an equal share of the sphere's area, 4 pi. A function that is 1
    // everywhere gets about 3.5449 as coefficient 0, and times 0.282094 that gives back 1.
    const float scale = four_pi / float(set.size());
    for (int k = 0; k < 16; ++k) coefficients[k] *= scale;
}

void SH_check_function(const std::vector<SH_sample>& set, float* coefficients, SH_sample_fn fn, void* context)
{
    float sum = 0;
    for (const SH_sample& s : set) {
        // The error is measured at the given samples only, not between them.
        const float e = reconstruct(coefficients, s.basis) - fn(s.dir, context);
        sum += e * e;
    }
    std::printf("RMS error on func is: %f\n", double(std::sqrt(sum / float(set.size()))));
}

void SH_debug_variance(const std::vector<SH_sample>& set)
{
    float sum = 0;
    for (const SH_sample& s : set) {
        float total = 0;
        for (float b : s.basis) total += b;
        // Measures how far the sixteen basis values of a sample, added up, stray from 1.
        const float stray = total - 1.0f;
        sum += stray * stray;
    }
    std::printf("Variance on samples are: %f\n", double(std::sqrt(sum / float(set.size()))));
}

void SH_samples_from_samples(std::vector<SH_sample>& target, const std::vector<SH_sample>& source)
{
    // The target's directions are kept and only its basis is rebuilt. The source must be another
    // vector, as this would wipe its values before they are read.
    for (SH_sample& t : target) std::memset(t.basis, 0, sizeof t.basis);
    const float m = float(target.size());
    std::vector<float> w(target.size());
    for (const SH_sample& s : source) {
        float total = 0;
        for (size_t j = 0; j < target.size(); ++j) {
            const float* d = target[j].dir;
            // The cosine of the angle between the two directions; a target more than 90 degrees
            // away gets nothing.
            w[j] = std::max(0.0f, s.dir[0] * d[0] + s.dir[1] * d[1] + s.dir[2] * d[2]);
            total += w[j];
        }
        for (size_t j = 0; j < target.size(); ++j) {
            // Over the targets, the shares of one source sample add up to 1 / m. Two targets with
            // weights 0.75 and 0.25 get 0.375 and 0.125.
            const float share = w[j] / (total * m);
            for (int k = 0; k < 16; ++k) target[j].basis[k] += share * s.basis[k];
        }
    }
}

// ---------------------------------------------------------------------------
// [SECTION] the global sample set

void SH_make_basis(SH_sample_fn fn, float* coefficients, void* context)
{
    const float wanted = sh_state.g_sh_sample_count.value;
    // The set's size tells whether it can be reused, so a set that already has the wanted count is
    // not built again.
    if (float(sh_state.samples.size()) != wanted) {
        // a tunable holds any float: only a count the spiral takes becomes an int
        if (rel_assert(wanted >= 0 && wanted <= float(SH_max_samples)))
            SH_make_monte_carlo_samples(sh_state.samples, int(wanted));
        else
            sh_state.samples.clear();
    }
    SH_sample_function(sh_state.samples, coefficients, fn, context);
}

void SH_make_basis_rgb(SH_sample_fn red_fn, SH_sample_fn green_fn, SH_sample_fn blue_fn, void* red_context,
                       void* green_context, void* blue_context, float* red_coefficients,
                       float* green_coefficients, float* blue_coefficients)
{
    SH_make_basis(red_fn, red_coefficients, red_context);
    SH_make_basis(green_fn, green_coefficients, green_context);
    SH_make_basis(blue_fn, blue_coefficients, blue_context);
    // The picture needs all three sets of coefficients finished, and it calls each function
    // another 512 * 256 = 131072 times.
    if (sh_state.g_debug.value == 0) return;
    SH_sample_fn const fn[3] = {red_fn, green_fn, blue_fn};
    void* const context[3] = {red_context, green_context, blue_context};
    const float* const coefficients[3] = {red_coefficients, green_coefficients, blue_coefficients};
    draw_debug_picture(fn, context, coefficients);
}
