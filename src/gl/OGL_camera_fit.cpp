// The camera's fitting operations: light cameras around another camera's
// view volume, and the world box of a view volume between two heights.
#include "OGL_camera.h"
#include "OGL_matrix.h"

#include <algorithm>

namespace {

// Normalised device corners, near and far of each x, y pair in turn.
constexpr float k_ndc_corners[8][3] = {
    {-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1}, {1, -1, -1}, {1, -1, 1}, {1, 1, -1}, {1, 1, 1},
};

// Column-major, with the translation in m[12] to m[14]. out must not be v, since later rows still
// read v.
void mult_vec_d(double out[4], const double m[16], const double v[4])
{
    for (int r = 0; r < 4; ++r) out[r] = m[r] * v[0] + m[4 + r] * v[1] + m[8 + r] * v[2] + m[12 + r] * v[3];
}

void to_double(double out[16], const float m[16])
{
    for (int i = 0; i < 16; ++i) out[i] = m[i];
}

// An inverse, or the identity for a matrix that has none, so that a broken
// camera gives a finite box rather than whatever the stack held.
void inverse_f(float out[16], const float m[16])
{
    setIdentityMatrixf(out);
    invertMatrixf(out, m);
}

void inverse_d(double out[16], const double m[16])
{
    setIdentityMatrixd(out);
    invertMatrixd(out, m);
}

// Starts inside out, lo above hi, so the first point added sets both bounds.
struct box3 {
    double lo[3] = {9.9e9, 9.9e9, 9.9e9};
    double hi[3] = {-9.9e9, -9.9e9, -9.9e9};
    void add(const double p[3])
    {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
};

} // namespace

// Held between y1 and y2 so that rounding cannot push a clipped point past its segment. From (0,
// 10) to (4, 20), x = 1 gives 12.5. Equal x values would divide by zero, so they give the
// midpoint.
float interp(float x1, float y1, float x2, float y2, float x)
{
    if (x1 == x2) return (y1 + y2) * 0.5f;
    const float y = (y2 - y1) / (x2 - x1) * (x - x1) + y1;
    return std::clamp(y, std::min(y1, y2), std::max(y1, y2));
}

void accum_pt(const float* p, float* box_min, float* box_max)
{
    for (int i = 0; i < 3; ++i) {
        box_min[i] = std::min(box_min[i], p[i]);
        box_max[i] = std::max(box_max[i], p[i]);
    }
}

// Clips the segment to a height range and adds what is left: ends inside, plus crossings of the
// limits. From y = 0 to 10 with limits 2 and 5, only the two crossings are added.
void accum_segment(float y_lo, float y_hi, const float* a, const float* b, float* box_min, float* box_max)
{
    // Swaps the local pointers only; the crossing tests need a to be the lower end.
    if (a[1] > b[1]) std::swap(a, b);
    const auto inside = [&](const float* p) { return y_lo <= p[1] && p[1] <= y_hi; };
    const auto add_at = [&](float h) {
        const float p[3] = {interp(a[1], a[0], b[1], b[0], h), h, interp(a[1], a[2], b[1], b[2], h)};
        accum_pt(p, box_min, box_max);
    };
    if (a[1] == b[1]) {
        if (inside(a)) {
            accum_pt(a, box_min, box_max);
            accum_pt(b, box_min, box_max);
        }
        return;
    }
    if (y_lo == y_hi) {
        if (a[1] <= y_lo && y_lo <= b[1]) add_at(y_lo);
        return;
    }
    if (inside(a)) accum_pt(a, box_min, box_max);
    if (inside(b)) accum_pt(b, box_min, box_max);
    // Strict, because an end exactly on a limit was already added as an inside point.
    if (a[1] < y_lo && y_lo < b[1]) add_at(y_lo);
    if (a[1] < y_hi && y_hi < b[1]) add_at(y_hi);
}

// Places the light distance back along dir from the other camera's eye, then fits an orthographic
// box around the eight view corners in light space. Both inverses are taken before modelview is
// overwritten, so other may be this camera.
void xcam_class::LookAtCamera(const xcam_class* other, const float* dir, float distance, float& near_d,
                              float& far_d)
{
    float p_inv[16], m_inv[16];
    inverse_f(p_inv, other->projection);
    inverse_f(m_inv, other->modelview);
    const float origin[4] = {0, 0, 0, 1};
    float eye[4];
    multMatrixVecf(eye, m_inv, origin);
    buildLookAtMatrixf(modelview, eye[0] - distance * dir[0], eye[1] - distance * dir[1],
                       eye[2] - distance * dir[2], eye[0], eye[1], eye[2], 0.0f, 1.0f, 0.0f);

    float lo[3] = {9.9e9f, 9.9e9f, 9.9e9f}, hi[3] = {-9.9e9f, -9.9e9f, -9.9e9f};
    for (const auto& c : k_ndc_corners) {
        const float ndc[4] = {c[0], c[1], c[2], 1.0f};
        float v[4], u[4], light[4];
        multMatrixVecf(v, p_inv, ndc);
        multMatrixVecf(u, m_inv, v);
        const float world[4] = {u[0] / u[3], u[1] / u[3], u[2] / u[3], 1.0f};
        multMatrixVecf(light, modelview, world);
        accum_pt(light, lo, hi);
    }
    // View space looks down -z, so the highest z is nearest the light. Corners from -50 to -10
    // with an extra of 5 give zn = -5: near_z and far_z keep the coordinates -5 and -50, near_d
    // and far_d the distances 5 and 50.
    const float zn = hi[2] + xcam_extra_near.value;
    ortho = 1;
    buildOrthoMatrixf(projection, lo[0], hi[0], lo[1], hi[1], -zn, -lo[2]);
    ortho_top = hi[1];
    ortho_left = lo[0];
    ortho_right = hi[0];
    ortho_bottom = lo[1];
    near_z = zn;
    far_z = fake_far_z = lo[2];
    near_d = -zn;
    far_d = -lo[2];
}

// Fits the light to a slice of the other view. The look matrix works in the other camera's eye
// space, with the eye at the origin; light_view takes world points, while light_clip takes points
// in that eye space.
void xcam_class::LookAtCamera(const xcam_class* other_cam, const double* other_mv, const float* dir,
                              float distance, float near_frac, float far_frac, const double* sphere,
                              double* light_clip, double* light_view)
{
    const xcam_class other(other_cam);   // this camera may be the other one
    double pd[16], md[16], pd_inv[16], md_inv[16];
    to_double(pd, other.projection);
    if (other_mv)
        std::copy(other_mv, other_mv + 16, md);
    else
        to_double(md, other.modelview);
    inverse_d(pd_inv, pd);
    inverse_d(md_inv, md);

    // the light's direction in the other camera's eye space, by its own modelview
    const float* m = other.modelview;
    float de[3];
    for (int i = 0; i < 3; ++i) de[i] = (m[i] * dir[0] + m[4 + i] * dir[1] + m[8 + i] * dir[2]) * distance;
    double look[16];
    buildLookAtMatrixd(look, -de[0], -de[1], -de[2], 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    multMatrixd(light_view, look, md);
    for (int i = 0; i < 16; ++i) modelview[i] = float(light_view[i]);

    double corner[8][4];
    for (int k = 0; k < 8; ++k) {
        const double ndc[4] = {k_ndc_corners[k][0], k_ndc_corners[k][1], k_ndc_corners[k][2], 1.0};
        double v[4], u[4];
        mult_vec_d(v, pd_inv, ndc);
        mult_vec_d(u, md_inv, v);
        const double world[4] = {u[0] / u[3], u[1] / u[3], u[2] / u[3], 1.0};
        mult_vec_d(corner[k], light_view, world);
    }
    // Entries k and k + 1 are the near and far ends of one view edge. Light-space values 2 and 102
    // with fractions 0.1 and 0.5 become 12 and 52.
    for (int k = 0; k < 8; k += 2) {
        for (int i = 0; i < 3; ++i) {
            const float p = float(corner[k][i]);
            const float e = float(corner[k + 1][i]) - p;
            corner[k][i] = p + e * near_frac;
            corner[k + 1][i] = p + e * far_frac;
        }
    }
    // A near_frac of -1 is a marker: the near ends collapse onto the other camera's eye, so the
    // box reaches from there to far_frac.
    if (near_frac == -1.0f) {
        const double origin[4] = {0, 0, 0, 1};
        double eye[4];
        mult_vec_d(eye, look, origin);
        for (int k = 0; k < 8; k += 2) std::copy(eye, eye + 4, corner[k]);
    }

    box3 box;
    for (const auto& c : corner) box.add(c);
    double zn = box.hi[2] + double(float(box.hi[2] - box.lo[2]) * xcam_pad_near_ratio.value +
                                   xcam_pad_near_const.value);
    double xlo = box.lo[0], xhi = box.hi[0], ylo = box.lo[1], yhi = box.hi[1];
    // The sphere's centre is in the other camera's eye space, as only look is applied. It replaces
    // the sides, fixing the width at 2r; the far side still comes from the corners.
    if (sphere) {
        const double s[4] = {sphere[0], sphere[1], sphere[2], 1.0};
        double c[4];
        mult_vec_d(c, look, s);
        const double r = sphere[3];
        xlo = c[0] - r;
        xhi = c[0] + r;
        ylo = c[1] - r;
        yhi = c[1] + r;
        // the near plane never cuts the sphere
        if (float(c[2] + r) > float(zn)) zn = c[2] + r;
    }

    ortho = 1;
    buildOrthoMatrixf(projection, float(xlo), float(xhi), float(ylo), float(yhi), float(-zn),
                      float(-box.lo[2]));
    ortho_bottom = float(ylo);
    ortho_top = float(yhi);
    ortho_left = float(xlo);
    ortho_right = float(xhi);
    near_z = float(zn);
    far_z = fake_far_z = float(box.lo[2]);
    double proj_d[16];
    to_double(proj_d, projection);
    multMatrixd(light_clip, proj_d, look);
}

// Finds the box of the view volume cut at depth limit and between two heights. When nothing lies
// there it gives false and leaves the box inside out.
bool xcam_class::GetFrustumBounds(float limit, float y_lo, float y_hi, float* box_min, float* box_max) const
{
    float m_inv[16];
    inverse_f(m_inv, modelview);
    float p_inv[16];
    if (!ortho) inverse_f(p_inv, projection);

    // left/right, top/bottom, near/far, in the order of the edge table below
    float world[8][3];
    // The bits of k pick the corner: k = 5 is 4 + 1, so bottom, left, far.
    for (int k = 0; k < 8; ++k) {
        const bool right = (k & 2) != 0, bottom = (k & 4) != 0, far_side = (k & 1) != 0;
        float eye[4];
        if (ortho) {
            eye[0] = right ? ortho_right : ortho_left;
            eye[1] = bottom ? ortho_bottom : ortho_top;
            // Eye z is negative ahead, so max picks the nearer: far_z of -500 and a limit of 200
            // give -200.
            eye[2] = far_side ? std::max(far_z, -limit) : near_z;
        } else {
            const float ndc[4] = {right ? 1.0f : -1.0f, bottom ? -1.0f : 1.0f, far_side ? 1.0f : -1.0f, 1.0f};
            float p[4];
            multMatrixVecf(p, p_inv, ndc);
            for (int i = 0; i < 3; ++i) eye[i] = p[i] / p[3];
            if (eye[2] < -limit) {
                // along the ray from the eye onto the plane at the limit
                const float s = -limit / eye[2];
                for (int i = 0; i < 3; ++i) eye[i] *= s;
            }
        }
        eye[3] = 1.0f;
        float w[4];
        multMatrixVecf(w, m_inv, eye);
        std::copy(w, w + 3, world[k]);
    }

    for (int i = 0; i < 3; ++i) {
        box_min[i] = 9.9e9f;
        box_max[i] = -9.9e9f;
    }
    static constexpr int k_edges[12][2] = {
        {0, 2}, {2, 6}, {6, 4}, {4, 0},   // near face
        {1, 3}, {3, 7}, {7, 5}, {5, 1},   // far face
        {0, 1}, {2, 3}, {4, 5}, {6, 7},   // joining them
    };
    // Corners of the clipped volume are either its own corners or points where edges cross a
    // height limit, so clipping the twelve edges is enough for the box.
    for (const auto& e : k_edges) accum_segment(y_lo, y_hi, world[e[0]], world[e[1]], box_min, box_max);
    // A point updates the three axes together, so x alone shows whether one was added.
    return box_max[0] >= box_min[0];
}
