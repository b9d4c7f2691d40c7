/*
 * Builds projections, places the eye and maps world points to interface units. SetupPerspective
 * works through SetupFrustum, which also derives the side planes that GetFOVHalfCosines later
 * reads. The movement calls edit the stored modelview in place, so their order matters. The
 * billboard methods first take over the context's modelview when modelview_stale is set, and then
 * need a context record on the calling thread; mtr_to_pix uses the stored one as it is.
 */
#include "OGL_camera.h"

#include "OGL_context.h"
#include "OGL_matrix.h"
#include "wins.h"

#include <algorithm>
#include <cmath>

// the camera first, then its switches, in this order
xcam_class xcam;
// This switch and the next are read while a frustum is set up, so a change shows only after the
// next set-up.
UTL_stat xcam_kill_cull("perf/kill_cull", stat_type_setting, 0.0f);
UTL_stat xcam_kill_clip("perf/kill_clip", stat_type_setting, 0.0f);
UTL_stat xcam_pad_near_const("shadow/csm/pad_near_const", stat_type_setting, 5.0f);
UTL_stat xcam_pad_near_ratio("shadow/csm/pad_near_ratio", stat_type_setting, 1.0f);
UTL_stat xcam_extra_near("shadow/extra_near", stat_type_setting, 0.0f);

namespace {

float length(const float v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void unit(float v[3])
{
    const float len = length(v);
    // A zero vector stays zero instead of being divided by 0; CalcBillboardGround relies on this
    // when looking straight up or down.
    if (!(len > 0.0f)) return;
    for (int i = 0; i < 3; ++i) v[i] /= len;
}

// out must not overlap a or b, since it is written while they are still being read.
void cross_unit(float out[3], const float a[3], const float b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
    unit(out);
}

// The middle tenth of the span from lo to hi, kept between the two.
void middle_tenth(float lo, float hi, float& lo_out, float& hi_out)
{
    // A flipped span has lo above hi, but clamp needs ordered bounds. The span -1 to 1 gives -0.1
    // to 0.1.
    const float a = std::min(lo, hi), b = std::max(lo, hi);
    lo_out = std::clamp(lo + 0.45f * (hi - lo), a, b);
    hi_out = std::clamp(lo + 0.55f * (hi - lo), a, b);
}

} // namespace

xcam_class::xcam_class()
{
    setIdentityMatrixf(projection);
    setIdentityMatrixf(modelview);
}

xcam_class::xcam_class(const xcam_class* other) : xcam_class()
{
    if (other) *this = *other;
}

void xcam_class::SetupOrtho(float left, float right, float bottom, float top, float near_d, float far_d)
{
    ortho = 1;
    buildOrthoMatrixf(projection, left, right, bottom, top, near_d, far_d);
    ortho_top = top;
    ortho_left = left;
    ortho_right = right;
    ortho_bottom = bottom;
    near_z = -near_d;
    // A new set-up also drops any fake far plane set before.
    far_z = fake_far_z = -far_d;
}

void xcam_class::SetupFrustum(float left, float right, float bottom, float top, float near_d, float far_d)
{
    ortho = 0;
    float nl, nr, nb, nt;
    middle_tenth(left, right, nl, nr);
    middle_tenth(bottom, top, nb, nt);
    if (xcam_kill_clip.value == 0.0f)
        buildFrustumMatrixf(projection, left, right, bottom, top, near_d, far_d);
    else
        buildFrustumMatrixf(projection, nl, nr, nb, nt, near_d, far_d);
    const bool narrow = xcam_kill_cull.value != 0.0f;
    const float l = narrow ? nl : left, r = narrow ? nr : right;
    const float b = narrow ? nb : bottom, t = narrow ? nt : top;
    float a_ray[3] = {l, t, -near_d}, b_ray[3] = {r, t, -near_d};
    float c_ray[3] = {l, b, -near_d}, d_ray[3] = {r, b, -near_d};
    for (float* ray : {a_ray, b_ray, c_ray, d_ray}) unit(ray);
    // The operand order makes the normals point inwards. For a 90 degree view the top one is about
    // (0, -0.707, -0.707), so a point straight ahead gives a positive dot product.
    cross_unit(cull_top, a_ray, b_ray);
    cross_unit(cull_left, c_ray, a_ray);
    cross_unit(cull_right, b_ray, d_ray);
    cross_unit(cull_bottom, d_ray, c_ray);
    near_z = -near_d;
    far_z = fake_far_z = -far_d;
}

void xcam_class::SetupPerspective(float fovy, float aspect, float near_d, float far_d)
{
    // Dividing by 360 rather than 180 turns the full angle into half of it in radians: fovy 90 and
    // near_d 1 give h = 1.
    const float h = float(double(near_d) * std::tan(double(fovy) * M_PI / 360.0));
    SetupFrustum(-h * aspect, h * aspect, -h, h, near_d, far_d);
}

void xcam_class::Identity()
{
    setIdentityMatrixf(modelview);
}

void xcam_class::Translate(float x, float y, float z)
{
    applyTranslationf(modelview, x, y, z);
}

void xcam_class::Rotate(float angle, float x, float y, float z)
{
    applyRotationf(modelview, angle, x, y, z);
}

void xcam_class::LookAtPtFromDir(float x, float y, float z, float azimuth, float elevation, float distance)
{
    const double a = double(float(double(azimuth) * 0.017453292519943295));
    const double e = double(float(double(elevation) * 0.017453292519943295));
    const float ex = x + float(double(distance) * std::cos(e) * std::cos(a));
    const float ey = y + float(double(distance) * std::sin(e));
    const float ez = z + float(double(distance) * std::cos(e) * std::sin(a));
    buildLookAtMatrixf(modelview, ex, ey, ez, x, y, z, 0.0f, 1.0f, 0.0f);
}

void xcam_class::LookAtPtFromPt(float ex, float ey, float ez, float tx, float ty, float tz, float ux,
                                float uy, float uz)
{
    buildLookAtMatrixf(modelview, ex, ey, ez, tx, ty, tz, ux, uy, uz);
}

void xcam_class::SetFakeFarClippingPlane(float distance)
{
    // Both values are negative, so the greater is the nearer: with the far plane at 100, a
    // distance of 60 stores -60 and 500 stores -100.
    fake_far_z = std::max(-distance, far_z);
}

void xcam_class::ResetFakeFarClippingPlane()
{
    fake_far_z = far_z;
}

bool xcam_class::GetFOVHalfCosines(float* horizontal, float* vertical) const
{
    if (ortho) return false;
    // The two normals have x of opposite sign, so this averages the cosines of both sides, which
    // differ in an off-centre view.
    if (horizontal) *horizontal = (cull_left[0] - cull_right[0]) / 2.0f;
    if (vertical) *vertical = (cull_bottom[1] - cull_top[1]) / 2.0f;
    return true;
}

void xcam_class::refresh_modelview()
{
    if (!modelview_stale) return;
    // Copied once per marking: later changes to the context's matrix go unseen until the flag is
    // set again.
    modelview_stale = 0;
    const float* mv = OGL_current_ctx()->mv_matrix;
    std::copy(mv, mv + 16, modelview);
}

void xcam_class::CalcBillboardCamera(float* right, float* up)
{
    refresh_modelview();
    const float* m = modelview;
    // Matrices are stored by columns, so the eye's axes, being rows, are read four floats apart.
    up[0] = m[1];
    up[1] = m[5];
    up[2] = m[9];
    right[0] = m[0];
    right[1] = m[4];
    right[2] = m[8];
}

void xcam_class::CalcBillboardGround(float* right, float* up)
{
    refresh_modelview();
    const float* m = modelview;
    const float f[3] = {-m[2], -m[6], -m[10]};
    // This is the view direction crossed with +y. Looking along (0, 0, -1) gives right (1, 0, 0)
    // and then up (0, 1, 0).
    right[0] = -f[2];
    right[1] = 0.0f;
    right[2] = f[0];
    unit(right);
    cross_unit(up, right, f);
}

void xcam_class::mtr_to_pix(const float* point, float* result, const float* viewport) const
{
    const float p[4] = {point[0], point[1], point[2], 1.0f};
    float e[4], c[4];
    multMatrixVecf(e, modelview, p);
    multMatrixVecf(c, projection, e);
    const float nx = c[3] != 0.0f ? c[0] / c[3] : c[0];
    const float ny = c[3] != 0.0f ? c[1] / c[3] : c[1];
    float vp[4];
    if (viewport) {
        std::copy(viewport, viewport + 4, vp);
    } else {
        const int* v = OGL_current_ctx()->cur_viewport;
        for (int i = 0; i < 4; ++i) vp[i] = float(v[i]);
    }
    // In an 800 wide viewport at 0, nx = 0 lands on 400; with panel_x 100 and a scale of 2 the
    // result is 150.
    result[0] = ((nx + 1.0f) * 0.5f * vp[2] + vp[0] - wins.panel_x) / wins.interface_scale;
    result[1] = ((ny + 1.0f) * 0.5f * vp[3] + vp[1] - wins.panel_y) / wins.interface_scale;
}
