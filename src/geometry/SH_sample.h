// SH_sample: functions on the sphere projected onto the 16 real spherical
// harmonics of bands 0 to 3 by Monte Carlo sums over a golden-angle spiral
// of sample directions; projection error and sample quality printed on
// standard output; coefficient sets carried from one sample set to another;
// a debug picture of three functions beside their reconstructions.
// [SECTION] samples and the basis
// [SECTION] projection and checks
// [SECTION] the global sample set
#pragma once

#include "UTL_stat.h"

#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] samples and the basis

// A unit direction and the 16 basis functions' values there. Basis function
// k, and coefficient k of a projection:
//   0 0.282094                     8 0.546274 (x^2 - y^2)
//   1 0.488602 x                   9 0.373176 z (2z^2 - 3x^2 - 3y^2)
//   2 0.488602 y                  10 0.590043 y (3x^2 - y^2)
//   3 0.488602 z                  11 0.590043 x (x^2 - 3y^2)
//   4 0.315391 (2z^2 - x^2 - y^2) 12 1.445305 z (x^2 - y^2)
//   5 1.092548 y z                13 2.890611 x y z
//   6 1.092548 x z                14 0.457045 y (4z^2 - x^2 - y^2)
//   7 1.092548 x y                15 0.457045 x (4z^2 - x^2 - y^2)
struct SH_sample {
    float dir[3];
    float basis[16];
};
static_assert(sizeof(SH_sample) == 19 * sizeof(float));

// A function on the sphere: its value at a unit direction.
typedef float (*SH_sample_fn)(const float* dir, void* context);

// The 16 basis values at a unit direction.
void SH_eval_basis(const float* dir, float* basis);

// The largest spiral: past 2^24 its float steps no longer tell samples apart.
constexpr int SH_max_samples = 1 << 24;

// out becomes a spiral of n samples with their basis values; when
// "sh/kill_below_horizon" is non-zero only those with z >= 0 stay. An n
// below 0 or above SH_max_samples is refused by the release assertion
// (out is left empty).
void SH_make_monte_carlo_samples(std::vector<SH_sample>& out, int n);
// Spiral directions for the set's size; the basis values are left alone.
void SH_generate_random(std::vector<SH_sample>& set);
// Each sample's basis values from its direction.
void SH_set_weights(std::vector<SH_sample>& set);
bool is_sample_south(const SH_sample& s); // z below 0

// ---------------------------------------------------------------------------
// [SECTION] projection and checks
// With an empty set the results are not numbers.

// The 16 coefficients of fn over the set.
void SH_sample_function(const std::vector<SH_sample>& set, float* coefficients, SH_sample_fn fn, void* context);
// Prints "RMS error on func is: %f" for fn against its reconstruction.
void SH_check_function(const std::vector<SH_sample>& set, float* coefficients, SH_sample_fn fn, void* context);
// Prints "Variance on samples are: %f", how far the basis sums stray from 1.
void SH_debug_variance(const std::vector<SH_sample>& set);
// Each source sample hands its basis values, with a total weight of
// 1 / target.size(), to the targets facing it, in proportion to the cosine.
// Every source needs a target less than 90 degrees away.
void SH_samples_from_samples(std::vector<SH_sample>& target, const std::vector<SH_sample>& source);

// ---------------------------------------------------------------------------
// [SECTION] the global sample set
// One thread at a time: the one owning the GL context when "sh/debug" is set.

struct SH_state {
    std::vector<SH_sample> samples;                                   // rebuilt by SH_make_basis
    UTL_stat g_sh_sample_count{"sh/sample_count", stat_type_setting, 100.0f}; // the size samples should have
    UTL_stat g_debug{"sh/debug", stat_type_setting, 0.0f};            // non-zero: SH_make_basis_rgb draws
    UTL_stat g_kill_below{"sh/kill_below_horizon", stat_type_setting, 0.0f};  // non-zero: only z >= 0 samples
    void reset(); // no samples, the tunables at their defaults
};
extern SH_state sh_state;

// Projects fn over the global set, rebuilt first when its size differs from
// "sh/sample_count" (so with samples killed it is rebuilt on every call).
// A count that is not a number or outside 0 to SH_max_samples is refused by
// the release assertion (the set is emptied, so the projection is not numbers).
void SH_make_basis(SH_sample_fn fn, float* coefficients, void* context);
// Three SH_make_basis calls; with "sh/debug" set, then the picture of the
// three functions (left half) beside their reconstructions (right half),
// 1024 x 256 RGB, row i latitude 0.703125 i - 90, column j longitude
// 0.703125 j - 180 (z to the pole), loaded into texture reference 4.
void SH_make_basis_rgb(SH_sample_fn red_fn, SH_sample_fn green_fn, SH_sample_fn blue_fn, void* red_context,
                       void* green_context, void* blue_context, float* red_coefficients,
                       float* green_coefficients, float* blue_coefficients);
