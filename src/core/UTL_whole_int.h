// UTL_whole_int: the whole part of a floating-point value as an int, held to
// the range of int. Values come from anywhere (a binding, typed text, a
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
