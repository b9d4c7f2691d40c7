// UTL_whole_int: the whole part of a floating-point value as an int, held to
// the range of int; UTL_held: a floating-point value held to a range. Values come from anywhere (a binding, typed text, a
// program's sums, a wild statistic), and a plain cast of NaN or of a value
// past the range is undefined; NaN counts as 0.
#pragma once

#include <climits>
#include <cmath>

inline int UTL_whole_int(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= double(INT_MAX)) return INT_MAX;
    if (v <= double(INT_MIN)) return INT_MIN;
    return int(v);
}

// v held to [lo, hi] (lo <= hi); NaN becomes if_nan, the infinities the ends.
inline double UTL_held(double v, double lo, double hi, double if_nan)
{
    if (std::isnan(v)) return if_nan;
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}
