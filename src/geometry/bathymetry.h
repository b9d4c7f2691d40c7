// bathymetry: carries per-vertex values from a triangle's three corners to a
// run of other vertices by their barycentric weights in the horizontal x-z
// plane (y, the up axis, plays no part). In place on caller memory, single
// precision, no state.
#pragma once

// Writes floats first .. last - 1 of each of the count vertices of out
// (stride floats apart) from the same floats of A, B and C. Floats 0 and 2
// of a vertex are its x and z, read before anything of it is written. The
// weights are not clamped: a vertex outside the triangle gets extrapolated
// values. A triangle without area in x-z hands A's values to every vertex.
void OGL_bathy_interp(const float* A, const float* B, const float* C, float* out, int count, int stride,
                      int first, int last);
