/*
 * Templates in the unnamed namespace do the arithmetic once for both element types, and most of
 * the exported functions forward to them. Builders overwrite all 16 values, while the
 * post-multipliers read the matrix they are given and change it in place. A rotation is applied by
 * building its own matrix and multiplying, whereas translation and scaling touch just the columns
 * they affect. Projecting a point chains two matrix-vector products and a divide by w;
 * unprojecting inverts the combined matrix and runs the same path backwards.
 */
#include "OGL_matrix.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double k_deg_to_rad = 0.017453292519943295;

template <class T>
void identity(T m[16])
{
    // The diagonal sits at indices 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? T(1) : T(0);
}

// Maps the box onto -1..1 on each axis, with z negated because the view looks along -z. With n = 1
// and f = 3, m[10] is -1 and m[14] is -2, so z = -1 goes to -1 and z = -3 goes to 1.
template <class T>
void ortho(T m[16], T l, T r, T b, T t, T n, T f)
{
    identity(m);
    m[0] = T(2) / (r - l);
    m[5] = T(2) / (t - b);
    m[10] = T(-2) / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
}

template <class T>
void frustum(T m[16], T l, T r, T b, T t, T n, T f)
{
    std::fill(m, m + 16, T(0));
    m[0] = T(2) * n / (r - l);
    m[5] = T(2) * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    // Makes the clip w equal to -z, which gives the perspective divide. With n = 1 and f = 3,
    // m[10] is -2 and m[14] is -3: z = -3 gives 3 over w = 3, so depth 1, and z = -1 gives -1 over
    // 1.
    m[11] = T(-1);
    // formed in double even for floats: the far term loses most to rounding
    m[14] = T(-2.0 * double(f) * double(n) / (double(f) - double(n)));
}

template <class T>
void normalise(T v[3])
{
    const T len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of turning into not-a-number values.
    if (len == T(0)) return;
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
}

template <class T>
void cross(T out[3], const T a[3], const T b[3])
{
    // All three components are formed before the first write, so out may be a or b.
    const T x = a[1] * b[2] - a[2] * b[1];
    const T y = a[2] * b[0] - a[0] * b[2];
    const T z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// The z axis points from the target back to the eye, so the view looks along -z; x and y come from
// cross products. The up vector therefore need be neither unit length nor square to the view, but
// if it is parallel to it, x and y collapse to zero and the matrix has no inverse.
template <class T>
void look_at(T m[16], T ex, T ey, T ez, T cx, T cy, T cz, T ux, T uy, T uz)
{
    const T e[3] = {ex, ey, ez};
    const T u[3] = {ux, uy, uz};
    T z[3] = {ex - cx, ey - cy, ez - cz};
    normalise(z);
    T x[3];
    cross(x, u, z);
    normalise(x);
    T y[3];
    cross(y, z, x);
    normalise(y);
    const T* rows[3] = {x, y, z};
    for (int r = 0; r < 3; ++r) {
        const T* a = rows[r];
        m[r] = a[0];
        m[4 + r] = a[1];
        m[8 + r] = a[2];
        // Minus the dot product of the axis with the eye position, which puts the eye at the
        // origin.
        m[12 + r] = -(a[0] * e[0] + a[1] * e[1] + a[2] * e[2]);
    }
    m[3] = m[7] = m[11] = T(0);
    m[15] = T(1);
}

template <class T>
void translate(T m[16], T x, T y, T z)
{
    // Only the last column of M x T differs from M. Row 3 is included, so the result also holds
    // for projective matrices.
    for (int i = 0; i < 4; ++i) m[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
}

template <class T>
void scale(T m[16], T x, T y, T z)
{
    // Scales the first three columns and leaves the translation column alone, since the scaling
    // acts on a point before M does.
    for (int i = 0; i < 4; ++i) {
        m[i] *= x;
        m[4 + i] *= y;
        m[8 + i] *= z;
    }
}

template <class T>
void rotation(T m[16], T angle, T x, T y, T z)
{
    const double rad = double(angle) * k_deg_to_rad;
    const T s = T(std::sin(rad));
    const T c = T(std::cos(rad));
    identity(m);
    // The three coordinate axes get their own branches: only the sign of the component matters,
    // and the untouched entries stay exactly 0 or 1. For +z and 90 degrees, m[1] is 1 and m[4] is
    // -1, so (1, 0, 0) turns to (0, 1, 0).
    if (y == T(0) && z == T(0) && x != T(0)) {
        m[5] = m[10] = c;
        m[6] = x > T(0) ? s : -s;
        m[9] = -m[6];
        return;
    }
    if (x == T(0) && z == T(0) && y != T(0)) {
        m[0] = m[10] = c;
        m[8] = y > T(0) ? s : -s;
        m[2] = -m[8];
        return;
    }
    if (x == T(0) && y == T(0) && z != T(0)) {
        m[0] = m[5] = c;
        m[1] = z > T(0) ? s : -s;
        m[4] = -m[1];
        return;
    }
    const T len = std::sqrt(x * x + y * y + z * z);
    // Written as a negated test so that a not-a-number length also leaves the identity. The zero
    // axis ends up here too, having matched none of the branches above.
    if (!(len > T(0.0001))) return;
    x /= len;
    y /= len;
    z /= len;
    const T k = T(1) - c;
    m[0] = x * x * k + c;
    m[1] = x * y * k + z * s;
    m[2] = x * z * k - y * s;
    m[4] = x * y * k - z * s;
    m[5] = y * y * k + c;
    m[6] = y * z * k + x * s;
    m[8] = x * z * k + y * s;
    m[9] = y * z * k - x * s;
    m[10] = z * z * k + c;
}

template <class T>
void mult(T out[16], const T a[16], const T b[16])
{
    // The product is gathered here first because apply_rotation passes the same matrix as input
    // and output.
    T p[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            p[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] +
                           a[12 + r] * b[4 * c + 3];
    std::copy(p, p + 16, out);
}

template <class T>
void apply_rotation(T m[16], T angle, T x, T y, T z)
{
    T r[16];
    rotation(r, angle, x, y, z);
    mult(m, m, r);
}

// Gauss-Jordan on [M | I] with partial pivoting; the rows of the block are
// the rows of M.
template <class T>
bool invert(T out[16], const T m[16])
{
    T block[4][8];
    // Pivoting swaps these pointers, not the values, so later steps must reach the rows through
    // row and not through block.
    T* row[4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            block[r][c] = m[4 * c + r];
            block[r][4 + c] = r == c ? T(1) : T(0);
        }
        row[r] = block[r];
    }
    for (int j = 0; j < 4; ++j) {
        // bubble the largest pivot up from the bottom; ties keep the upper row
        for (int i = 3; i > j; --i)
            if (std::fabs(row[i][j]) > std::fabs(row[i - 1][j])) std::swap(row[i], row[i - 1]);
        const T pivot = row[j][j];
        // After the swaps this is the largest candidate in the column, so zero means the matrix is
        // singular. The test is exact: a nearly singular matrix still goes through, with large
        // values in the result.
        if (pivot == T(0)) return false;
        for (int i = j + 1; i < 4; ++i) {
            const T f = row[i][j] / pivot;
            // Column j is not cleared below the pivot, because nothing reads those entries again.
            for (int k = j + 1; k < 4; ++k) row[i][k] -= f * row[j][k];
            for (int k = 4; k < 8; ++k)
                if (row[j][k] != T(0)) row[i][k] -= f * row[j][k];
        }
    }
    // Back substitution from the bottom row up. Row 3 has no row beneath it and is only scaled. It
    // is then taken out of rows 1 and 0, while row 2 subtracts it during its own scaling, when row
    // 3 already holds its final values.
    for (int i = 3; i >= 0; --i) {
        const T s = T(1) / row[i][i];
        for (int k = 4; k < 8; ++k)
            row[i][k] = i == 3 ? row[i][k] * s : s * (row[i][k] - row[i + 1][k] * row[i][i + 1]);
        // rows above the next one take this row out now; the next one does it as it scales
        for (int u = i - 2; u >= 0; --u) {
            const T f = row[u][i];
            for (int k = 4; k < 8; ++k) row[u][k] -= row[i][k] * f;
        }
    }
    // The input was copied into block at the start, so out may be the same array as m.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[4 * c + r] = row[r][4 + c];
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] builders

void setIdentityMatrixf(float m[16]) { identity(m); }
void setIdentityMatrixd(double m[16]) { identity(m); }

void buildOrthoMatrixf(float m[16], float l, float r, float b, float t, float n, float f)
{
    ortho(m, l, r, b, t, n, f);
}
void buildOrthoMatrixd(double m[16], double l, double r, double b, double t, double n, double f)
{
    ortho(m, l, r, b, t, n, f);
}

void buildFrustumMatrixf(float m[16], float l, float r, float b, float t, float n, float f)
{
    frustum(m, l, r, b, t, n, f);
}
void buildFrustumMatrixd(double m[16], double l, double r, double b, double t, double n, double f)
{
    frustum(m, l, r, b, t, n, f);
}

void buildPerspectiveMatrixd(float m[16], float fov, float aspect, float n, float f)
{
    // Dividing by 360 instead of 180 takes half the angle: fov 90 gives tan 45 = 1, so n = 1 and
    // aspect 2 span -2..2 by -1..1.
    const float h = n * std::tan(float(double(fov) * M_PI / 360.0));
    frustum(m, -h * aspect, h * aspect, -h, h, n, f);
}
void buildPerspectiveMatrixd(double m[16], double fov, double aspect, double n, double f)
{
    const double h = n * std::tan(fov * M_PI / 360.0);
    frustum(m, -h * aspect, h * aspect, -h, h, n, f);
}

void buildLookAtMatrixf(float m[16], float ex, float ey, float ez, float cx, float cy, float cz, float ux,
                        float uy, float uz)
{
    look_at(m, ex, ey, ez, cx, cy, cz, ux, uy, uz);
}
void buildLookAtMatrixd(double m[16], double ex, double ey, double ez, double cx, double cy, double cz,
                        double ux, double uy, double uz)
{
    look_at(m, ex, ey, ez, cx, cy, cz, ux, uy, uz);
}

void buildRotationf(float m[16], float angle, float x, float y, float z) { rotation(m, angle, x, y, z); }
void buildRotationd(double m[16], double angle, double x, double y, double z)
{
    rotation(m, angle, x, y, z);
}

// ---------------------------------------------------------------------------
// [SECTION] post-multipliers and products

void applyTranslationf(float m[16], float x, float y, float z) { translate(m, x, y, z); }
void applyTranslationd(double m[16], double x, double y, double z) { translate(m, x, y, z); }
void applyScalef(float m[16], float x, float y, float z) { scale(m, x, y, z); }
void applyScaled(double m[16], double x, double y, double z) { scale(m, x, y, z); }
void applyRotationf(float m[16], float angle, float x, float y, float z) { apply_rotation(m, angle, x, y, z); }
void applyRotationd(double m[16], double angle, double x, double y, double z)
{
    apply_rotation(m, angle, x, y, z);
}
void multMatrixf(float out[16], const float a[16], const float b[16]) { mult(out, a, b); }
void multMatrixd(double out[16], const double a[16], const double b[16]) { mult(out, a, b); }

void multMatrixVecf(float out[4], const float m[16], const float v[4])
{
    for (int r = 0; r < 4; ++r) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
}

// ---------------------------------------------------------------------------
// [SECTION] inversion and projection of points

bool invertMatrixf(float out[16], const float m[16]) { return invert(out, m); }
bool invertMatrixd(double out[16], const double m[16]) { return invert(out, m); }

int gluProjectf(float x, float y, float z, const float modelview[16], const float projection[16],
                const int viewport[4], float* win_x, float* win_y, float* win_z)
{
    const float p[4] = {x, y, z, 1.0f};
    float v[4], w[4];
    multMatrixVecf(v, modelview, p);
    multMatrixVecf(w, projection, v);
    // Only a w of exactly 0 is refused. A point behind the eye has a negative w under a frustum,
    // yet still gets window coordinates and a return of 1.
    if (w[3] == 0.0f) return 0;
    *win_x = float(viewport[0]) + (w[0] / w[3] + 1.0f) * float(viewport[2]) * 0.5f;
    *win_y = float(viewport[1]) + (w[1] / w[3] + 1.0f) * float(viewport[3]) * 0.5f;
    *win_z = (w[2] / w[3] + 1.0f) * 0.5f;
    return 1;
}

int gluUnProjectf(float win_x, float win_y, float win_z, const float modelview[16],
                  const float projection[16], const int viewport[4], float* x, float* y, float* z)
{
    float a[16], inv[16];
    // The modelview stands on the right because it acts on the point first.
    multMatrixf(a, projection, modelview);
    if (!invertMatrixf(inv, a)) return 0;
    // Undoes the viewport step of gluProjectf: with a viewport of x 0 and width 800, win_x 400
    // becomes 0, and win_z 0..1 becomes -1..1. Width and height must not be 0.
    const float n[4] = {(win_x - float(viewport[0])) * 2.0f / float(viewport[2]) - 1.0f,
                        (win_y - float(viewport[1])) * 2.0f / float(viewport[3]) - 1.0f,
                        2.0f * win_z - 1.0f, 1.0f};
    float p[4];
    multMatrixVecf(p, inv, n);
    if (p[3] == 0.0f) return 0;
    *x = p[0] / p[3];
    *y = p[1] / p[3];
    *z = p[2] / p[3];
    return 1;
}

// ---------------------------------------------------------------------------
// [SECTION] vectors and angles

void rotate_normal_vector(float v[3], float angle)
{
    const float a = angle * 0.017453294f;
    const float s = std::sin(a), c = std::cos(a);
    // Both are saved because v[0] is overwritten before v[2] is computed. At 90 degrees (1, 0, 0)
    // goes to (0, 0, 1), the opposite sense to buildRotationf about +y.
    const float x = v[0], z = v[2];
    v[0] = x * c - z * s;
    v[2] = z * c + x * s;
}

void correct_euler(float heading, float& pitch, float& roll, const float up[3])
{
    const float angle = float(double(heading) * k_deg_to_rad);
    const float s = std::sin(angle), c = std::cos(angle);
    const float right[3] = {c, 0.0f, s};   // heading 0 faces -z, 90 faces +x
    float a[3], b[3];
    // The vector a is the object's backward axis and b its right axis made square to up. For
    // heading 0 and up (0, 0.8, -0.6), a is (0, 0.6, 0.8) and b is (1, 0, 0), giving a pitch of
    // about -36.9 and a roll of 0.
    cross(a, right, up);
    normalise(a);
    cross(b, up, a);
    normalise(b);
    const float q = 1.0f - a[1] * a[1];
    // Roll stays 0 when the backward axis is vertical: pitch is then 90 either way, the cosine is
    // 0, and dividing by it would fail. Rounding can also push q just below 0, which is treated
    // the same.
    float p = 0.0f, r = 0.0f;
    if (q < 0.0f) {
        p = std::atan2(-a[1], 0.0f);
    } else {
        const float cp = q > 1.0f ? 1.0f : std::sqrt(q);
        if (cp == 0.0f) {
            p = std::atan2(-a[1], 0.0f);
        } else {
            p = std::atan2(-a[1], cp);
            r = std::atan2(-b[1] / cp, up[1] / cp);
        }
    }
    pitch = p * 57.295776f;
    roll = r * 57.295776f;
}

int detail::calcDivs(int divisions, float radius)
{
    if (divisions != 0) return divisions;
    // The cosine of one segment's angle, chosen so that a chord strays about half a unit from a
    // large circle. Radius 4 gives 0.5, or 60 degrees and 6 segments; radius 100 gives 0.98 and
    // 31. The clamp bounds the count at both ends.
    const float d = std::clamp(1.0f - 2.0f / radius, 0.5f, 0.9999f);
    const float q = float(2.0 * M_PI / std::acos(double(d)));
    return int(std::lround(q));
}
