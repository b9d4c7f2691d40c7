// OGL_matrix: free functions on 4 x 4 matrices and 3-vectors. Matrices are
// 16 values in column-major order (row r, column c at 4c + r), points are
// column vectors (p' = M p), "apply" post-multiplies (M = M x A, so A acts on
// a point first) and angles are in degrees. Most functions come as a float
// and a double twin that differ only in the element type; precision choices
// inside them (double sines for float rotations, say) are deliberate, since
// callers compare results exactly. Pure functions: any thread, no state.
// [SECTION] builders
// [SECTION] post-multipliers and products
// [SECTION] inversion and projection of points
// [SECTION] vectors and angles
// [SECTION] rectangle-to-quadrilateral fit
#pragma once

// ---------------------------------------------------------------------------
// [SECTION] builders
// The builders do not check their arguments: equal bounds give infinities
// or not-a-number entries.
void setIdentityMatrixf(float m[16]);
void setIdentityMatrixd(double m[16]);
void buildOrthoMatrixf(float m[16], float left, float right, float bottom, float top, float near_z,
                       float far_z);
void buildOrthoMatrixd(double m[16], double left, double right, double bottom, double top,
                       double near_z, double far_z);
void buildFrustumMatrixf(float m[16], float left, float right, float bottom, float top, float near_z,
                         float far_z);
void buildFrustumMatrixd(double m[16], double left, double right, double bottom, double top,
                         double near_z, double far_z);
// A frustum of half-height near x tan(fov / 2); fov vertical, aspect = width / height.
void buildPerspectiveMatrixd(float m[16], float fov, float aspect, float near_z, float far_z);
void buildPerspectiveMatrixd(double m[16], double fov, double aspect, double near_z, double far_z);
// The viewing matrix of an eye at (ex, ey, ez) looking at (cx, cy, cz).
void buildLookAtMatrixf(float m[16], float ex, float ey, float ez, float cx, float cy, float cz, float ux,
                        float uy, float uz);
void buildLookAtMatrixd(double m[16], double ex, double ey, double ez, double cx, double cy, double cz,
                        double ux, double uy, double uz);
// Rotation about an axis of any length; an axis shorter than 0.0001 that lies
// on no coordinate axis gives the identity.
void buildRotationf(float m[16], float angle, float x, float y, float z);
void buildRotationd(double m[16], double angle, double x, double y, double z);

// ---------------------------------------------------------------------------
// [SECTION] post-multipliers and products
void applyTranslationf(float m[16], float x, float y, float z);
void applyTranslationd(double m[16], double x, double y, double z);
void applyScalef(float m[16], float x, float y, float z);
void applyScaled(double m[16], double x, double y, double z);
void applyRotationf(float m[16], float angle, float x, float y, float z);
void applyRotationd(double m[16], double angle, double x, double y, double z);
// out = a x b; out may be a or b.
void multMatrixf(float out[16], const float a[16], const float b[16]);
void multMatrixd(double out[16], const double a[16], const double b[16]);
// out = m x v for a 4-vector; out may not be v.
void multMatrixVecf(float out[4], const float m[16], const float v[4]);

// ---------------------------------------------------------------------------
// [SECTION] inversion and projection of points
// True with the inverse in out, or false with out untouched.
bool invertMatrixf(float out[16], const float m[16]);
bool invertMatrixd(double out[16], const double m[16]);
// 1 on success; 0 (outputs untouched) when the clip w is 0.
int gluProjectf(float x, float y, float z, const float modelview[16], const float projection[16],
                const int viewport[4], float* win_x, float* win_y, float* win_z);
// 1 on success; 0 (outputs untouched) when the matrices cannot be inverted or the w is 0.
int gluUnProjectf(float win_x, float win_y, float win_z, const float modelview[16],
                  const float projection[16], const int viewport[4], float* x, float* y, float* z);

// ---------------------------------------------------------------------------
// [SECTION] vectors and angles
// Rotates v about the y axis, in place.
void rotate_normal_vector(float v[3], float angle);
// The pitch and roll (degrees) that tilt an object of the given heading so
// that its up axis follows up (unit length).
void correct_euler(float heading, float& pitch, float& roll, const float up[3]);

// ---------------------------------------------------------------------------
// [SECTION] rectangle-to-quadrilateral fit
// The projective matrix (16 doubles, column-major) that takes the rectangle
// x1..x2 by y1..y2 onto the four points of corners (x, y pairs): (x1, y1) to
// the first, (x1, y2) to the second, (x2, y2) to the third, (x2, y1) to the
// fourth; z passes unchanged. Oriented so that w is positive at (x1, y1).
// A rectangle of no width or height, or four points that no such matrix
// reaches, leave out at the identity.
void make_affine_matrix(float* corners, float x1, float y1, float x2, float y2, double* out);

namespace detail {
// Segments of a circle: divisions when not 0, else enough for the radius
// (6 to 444).
int calcDivs(int divisions, float radius);
} // namespace detail
