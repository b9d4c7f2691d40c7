#include "OGL_matrix.h"

#include <tnt/tnt_array1d.h>
#include <tnt/tnt_array2d.h>

#include <cmath>
#include <utility>

namespace {

// Solves a x = b in place by LU decomposition with partial pivoting; b ends
// as x. On equal candidates the upper row stays the pivot. False when a
// pivot is exactly zero: the system has no single solution.
bool lu_solve(TNT::Array2D<double>& a, TNT::Array1D<double>& b)
{
    const int n = a.dim1();
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[pivot][k])) pivot = i;
        if (pivot != k) {
            for (int j = 0; j < n; ++j) std::swap(a[k][j], a[pivot][j]);
            std::swap(b[k], b[pivot]);
        }
        if (a[k][k] == 0.0) return false;
        for (int i = k + 1; i < n; ++i) {
            a[i][k] /= a[k][k];
            for (int j = k + 1; j < n; ++j) a[i][j] -= a[i][k] * a[k][j];
        }
    }
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) b[i] -= a[i][j] * b[j];
    for (int i = n - 1; i >= 0; --i) {
        for (int j = i + 1; j < n; ++j) b[i] -= a[i][j] * b[j];
        b[i] /= a[i][i];
    }
    return true;
}

} // namespace

void make_affine_matrix(float* corners, float x1, float y1, float x2, float y2, double* out)
{
    setIdentityMatrixd(out);
    if (x1 == x2 || y1 == y2) return;

    const float xs[4] = {x1, x1, x2, x2};
    const float ys[4] = {y1, y2, y2, y1};
    TNT::Array2D<double> a(8, 8, 0.0);
    TNT::Array1D<double> h(8, 0.0);
    for (int k = 0; k < 4; ++k) {
        const float x = xs[k], y = ys[k];
        const float u = corners[2 * k], v = corners[2 * k + 1];
        double* r = a[2 * k];
        r[0] = x;
        r[1] = y;
        r[2] = 1.0;
        r[6] = float(-x * u);
        r[7] = float(-y * u);
        r = a[2 * k + 1];
        r[3] = x;
        r[4] = y;
        r[5] = 1.0;
        r[6] = float(-x * v);
        r[7] = float(-y * v);
        h[2 * k] = u;
        h[2 * k + 1] = v;
    }
    if (!lu_solve(a, h)) return;

    out[0] = h[0];
    out[4] = h[1];
    out[12] = h[2];
    out[1] = h[3];
    out[5] = h[4];
    out[13] = h[5];
    out[3] = h[6];
    out[7] = h[7];
    // the same mapping either way; a positive w keeps the first corner in front
    if (h[6] * x1 + h[7] * y1 + 1.0 < 0.0)
        for (int i = 0; i < 16; ++i) out[i] = -out[i];
}
