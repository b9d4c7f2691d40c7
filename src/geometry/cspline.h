// cspline: one cubic segment f(t) = A t^3 + B t^2 + C t + D over t from 0 to
// 1, fitted to the values and slopes at its two ends; and the names of the
// two interpolation modes, as data files and a drop-down list spell them.
// [SECTION] the segment
// [SECTION] interpolation modes
#pragma once

#include <iterator>

// ---------------------------------------------------------------------------
// [SECTION] the segment
struct cspline {
    cspline() = default;
    // The cubic Hermite segment with f(0) = p0, f'(0) = m0, f(1) = p1 and
    // f'(1) = m1.
    void set_coeff(float p0, float m0, float p1, float m1);

    float A = 0; // t^3
    float B = 0; // t^2
    float C = 0; // t
    float D = 0; // constant
};

// ---------------------------------------------------------------------------
// [SECTION] interpolation modes
// A mode is an index into both texts below.
constexpr int interp_mode_cubic_avg = 0;
constexpr int interp_mode_linear = 1;

// The keyword of each mode in data files; never translated.
inline constexpr const char* k_interp_mode_strings_file[] = {"CUBIC_AVG", "LINEAR"};
// The modes' captions for a drop-down list, one row per mode in index order,
// rows split at '-'.
inline constexpr const char* k_interp_mode_string_popup_menu = "Cubic-Linear";

static_assert(std::size(k_interp_mode_strings_file) == interp_mode_linear + 1);
