// OGL_camera: the camera, a plain value holding a projection and a
// world-to-eye modelview plus what is derived from them: the near and far
// planes (as eye-space z, so negative for a perspective view), the bounds of
// the last orthographic view and the unit normals of the four side planes of
// the last perspective view, pointing inwards. Eye space looks down -z and
// angles are in degrees. The global xcam serves the window; the viewport
// code loads its matrices into the matrix stacks.
// Side planes are written only by SetupFrustum and the orthographic bounds
// only by SetupOrtho: each keeps its value across set-ups of the other kind.
// [SECTION] the camera
// [SECTION] debug switches
#pragma once

#include "UTL_stat.h"

// ---------------------------------------------------------------------------
// [SECTION] the camera
class xcam_class {
public:
    // Orthographic, identity matrices, the modelview of the GL context
    // counting; every other field 0.
    xcam_class();
    // A copy of other; with null, the same as a new camera.
    explicit xcam_class(const xcam_class* other);

    void SetupOrtho(float left, float right, float bottom, float top, float near_d, float far_d);
    void SetupFrustum(float left, float right, float bottom, float top, float near_d, float far_d);
    void SetupPerspective(float fovy, float aspect, float near_d, float far_d);

    // These change modelview only, never modelview_stale.
    void Identity();
    void Translate(float x, float y, float z);
    void Rotate(float angle, float x, float y, float z);
    // Eye at distance from (x, y, z): azimuth 0 and elevation 0 put it on
    // the +x side; azimuth turns it towards +z, elevation raises it.
    void LookAtPtFromDir(float x, float y, float z, float azimuth, float elevation, float distance);
    void LookAtPtFromPt(float ex, float ey, float ez, float tx, float ty, float tz, float ux, float uy,
                        float uz);

    void SetFakeFarClippingPlane(float distance);   // never farther than the far plane
    void ResetFakeFarClippingPlane();

    // The cosines of the horizontal and vertical half-angles of view (either
    // pointer may be null); false, writing nothing, for an orthographic camera.
    bool GetFOVHalfCosines(float* horizontal, float* vertical) const;
    // The eye's x and y axes in world space, unnormalised.
    void CalcBillboardCamera(float* right, float* up);
    // Unit axes whose right axis stays horizontal; zero vectors when looking
    // straight up or down.
    void CalcBillboardGround(float* right, float* up);
    // A world point's position in interface units, through the given
    // viewport (x, y, width, height) or, with null, the context's.
    void mtr_to_pix(const float* point, float* result, const float* viewport) const;

    // Fitting (OGL_camera_fit.cpp). Each makes this camera an orthographic
    // light camera looking along dir (world space, not normalised) from
    // distance behind the other camera's eye, enclosing its view volume.
    void LookAtCamera(const xcam_class* other, const float* dir, float distance, float& near_d,
                      float& far_d);
    // Only the slice from near_frac to far_frac of the way between the other
    // camera's near and far planes (near_frac -1: from its eye), in double;
    // other_mv, when given, stands in for its modelview. sphere (centre in
    // the other camera's eye space, radius) fixes x and y to its bounds.
    // light_clip takes the other camera's eye space to this one's clip space.
    void LookAtCamera(const xcam_class* other, const double* other_mv, const float* dir, float distance,
                      float near_frac, float far_frac, const double* sphere, double* light_clip,
                      double* light_view);
    // The world box of the part of the view volume nearer than limit that
    // lies between heights y_lo and y_hi; false, box untouched past its
    // 9.9e9 start, when there is none.
    bool GetFrustumBounds(float limit, float y_lo, float y_hi, float* box_min, float* box_max) const;

    unsigned char ortho = 1;
    float near_z = 0;
    float far_z = 0;
    float fake_far_z = 0;
    float cull_top[3] = {};
    float cull_left[3] = {};
    float cull_right[3] = {};
    float cull_bottom[3] = {};
    float ortho_top = 0;
    float ortho_left = 0;
    float ortho_right = 0;
    float ortho_bottom = 0;
    // 1 while the current GL context's modelview counts instead of modelview
    unsigned char modelview_stale = 1;
    float projection[16] = {};
    float modelview[16] = {};

private:
    void refresh_modelview();
};

extern xcam_class xcam;   // the window's; main thread

// y at x on the line through (x1, y1) and (x2, y2), kept between y1 and y2;
// the mean of the two when x1 = x2.
float interp(float x1, float y1, float x2, float y2, float x);
// Grows the box to hold p.
void accum_pt(const float* p, float* box_min, float* box_max);
// Grows the box by the part of segment a-b between heights y_lo and y_hi.
void accum_segment(float y_lo, float y_hi, const float* a, const float* b, float* box_min, float* box_max);

// ---------------------------------------------------------------------------
// [SECTION] debug switches
// Tunables read by SetupFrustum: any value but 0 builds the projection
// (kill_clip) or the side planes (kill_cull) from the middle tenth of each
// span. The shadow paddings serve the fitting operations.
extern UTL_stat xcam_kill_cull;
extern UTL_stat xcam_kill_clip;
extern UTL_stat xcam_pad_near_const;
extern UTL_stat xcam_pad_near_ratio;
extern UTL_stat xcam_extra_near;
