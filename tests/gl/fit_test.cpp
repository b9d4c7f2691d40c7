// The camera's fitting operations and the rectangle-to-quadrilateral fit:
// plain maths, no GL.
#include <gtest/gtest.h>

#include "OGL_camera.h"
#include "OGL_matrix.h"

#include <array>
#include <cmath>
#include <random>

namespace {

using vec3 = std::array<double, 3>;

// Sets a tunable for the test's life.
struct stat_value {
    // A reference to the real tunable, which must outlive this object. The old value is saved
    // before the constructor's body overwrites it, and the destructor restores it even when a
    // failed ASSERT leaves the test early.
    UTL_stat& stat;
    float saved;
    stat_value(UTL_stat& s, float v) : stat(s), saved(s.value) { stat.value = v; }
    ~stat_value() { stat.value = saved; }
};

// Treats the matrix as column-major, with the shift in elements 12 to 14, takes the point with w =
// 1 and divides by the resulting w. With 5 in element 12 of an identity, x = 1 becomes 6. A point
// whose w comes out 0 has no finite image, so callers must not pass one.
vec3 map_to(const double m[16], const vec3& p)
{
    double out[4];
    for (int r = 0; r < 4; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

// Widens the elements first, so the products add no single-precision rounding beyond what the
// matrix already carries.
vec3 map_to(const float m[16], const vec3& p)
{
    double d[16];
    for (int i = 0; i < 16; ++i) d[i] = m[i];
    return map_to(d, p);
}

// The eight corners of a camera's view volume in its own eye space.
std::array<vec3, 8> eye_corners(const xcam_class& cam)
{
    // Works backwards from clip space, where the volume is the cube from -1 to 1. Bit 4 of k picks
    // the side in x, bit 2 in y and bit 1 in z, so k = 5 is (1, -1, 1), and even k give the near
    // plane.
    float inv[16];
    invertMatrixf(inv, cam.projection);
    std::array<vec3, 8> out;
    for (int k = 0; k < 8; ++k)
        out[size_t(k)] = map_to(inv, {k & 4 ? 1.0 : -1.0, k & 2 ? 1.0 : -1.0, k & 1 ? 1.0 : -1.0});
    return out;
}

// A perspective camera turned and moved away from the origin.
xcam_class turned_camera()
{
    // The four sides differ in size, so a fit that swapped left with right or bottom with top
    // would be noticed.
    xcam_class cam;
    cam.SetupFrustum(-1.5f, 1.0f, -0.5f, 0.8f, 2.0f, 60.0f);
    cam.LookAtPtFromPt(5, 7, -3, 30, -2, 11, 0, 1, 0);
    return cam;
}

} // namespace

// ---------------------------------------------------------------------------
// Interpolation and boxes

TEST(CameraFit, InterpClampsToTheEndValues)
{
    // In the first row 5 is halfway along the run, so the value is halfway from 10 to 20. On the
    // falling lines y1 is the larger value, so a clamp that assumed y1 <= y2 would fail. Where x1
    // equals x2 the slope would divide by zero, and the mean (1 + 5) / 2 = 3 is wanted instead.
    struct row {
        float x1, y1, x2, y2, x, want;
    };
    const row rows[] = {
        {0, 10, 10, 20, 5, 15},
        {0, 10, 10, 20, 20, 20},    // beyond the end
        {0, 20, 10, 10, -5, 20},    // falling line, before the start
        {0, 20, 10, 10, 15, 10},
        {3, 1, 3, 5, 7, 3},         // no run: the mean
    };
    for (const row& r : rows)
        EXPECT_FLOAT_EQ(r.want, interp(r.x1, r.y1, r.x2, r.y2, r.x))
            << r.x1 << ", " << r.y1 << ", " << r.x2 << ", " << r.y2 << ", " << r.x;
}

// Heights are the second coordinate. The function widens the caller's running minimum and maximum,
// so calls for several segments can add up in one box.
TEST(CameraFit, AccumSegmentAddsOnlyThePartBetweenTheHeights)
{
    // Along this segment x equals the height y and z is 100 + 10y, so a cut at height 2 gives (2,
    // 2, 120) and one at 5 gives (5, 5, 150).
    const float up_a[3] = {0, 0, 100}, up_b[3] = {10, 10, 200};
    // Both ends lie at height 3. There is no height difference to divide by, so this segment is
    // either taken whole or left out.
    const float flat_a[3] = {-1, 3, 4}, flat_b[3] = {6, 3, -2};
    struct row {
        const char* name;
        const float *a, *b;
        float y_lo, y_hi;
        // When false, the box must stay as it was, and the zeros in lo and hi are not looked at.
        bool any;
        float lo[3], hi[3];
    };
    const row rows[] = {
        {"a rising segment through the slab gives the two cut points", up_a, up_b, 2, 5, true,
         {2, 2, 120}, {5, 5, 150}},
        {"the same segment given backwards", up_b, up_a, 2, 5, true, {2, 2, 120}, {5, 5, 150}},
        {"a slab of no height gives the one point", up_a, up_b, 5, 5, true, {5, 5, 150}, {5, 5, 150}},
        {"an end inside the slab is kept", up_a, up_b, -4, 3, true, {0, 0, 100}, {3, 3, 130}},
        {"a flat segment inside the slab gives both ends", flat_a, flat_b, 2, 5, true, {-1, 3, -2},
         {6, 3, 4}},
        {"a flat segment outside gives nothing", flat_a, flat_b, 4, 5, false, {}, {}},
        {"a slab above the segment gives nothing", up_a, up_b, 11, 12, false, {}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // An empty box, its minimum above its maximum: the first point added replaces both, and an
        // untouched box can be recognised.
        float lo[3] = {9.9e9f, 9.9e9f, 9.9e9f}, hi[3] = {-9.9e9f, -9.9e9f, -9.9e9f};
        accum_segment(r.y_lo, r.y_hi, r.a, r.b, lo, hi);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(r.any ? r.lo[i] : 9.9e9f, lo[i]) << "min " << i;
            EXPECT_FLOAT_EQ(r.any ? r.hi[i] : -9.9e9f, hi[i]) << "max " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Frustum bounds

TEST(CameraFit, FrustumBoundsBetweenTwoHeights)
{
    // eye at the origin looking down -z: the volume spans heights -100 to 100
    xcam_class cam;
    // The sides are 1 at distance 1, so the half width equals the distance: 50 at z = -50 and 100
    // at the far plane. The numbers below rest on this.
    cam.SetupFrustum(-1, 1, -1, 1, 1, 100);
    cam.Identity();
    float lo[3], hi[3];

    // On failure the outputs are still written, as an empty box with its minimum above its
    // maximum.
    EXPECT_FALSE(cam.GetFrustumBounds(1000, 150, 200, lo, hi)) << "a slab above the whole volume";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(9.9e9f, lo[i]);
        EXPECT_EQ(-9.9e9f, hi[i]);
    }

    // Neither the limit of 1000 nor the slab reaches the volume, so this is its plain box: the far
    // plane gives the sides and the lowest z, the near plane the highest z.
    ASSERT_TRUE(cam.GetFrustumBounds(1000, -1000, 1000, lo, hi));
    EXPECT_NEAR(-100, lo[0], 1e-3);
    EXPECT_NEAR(100, hi[1], 1e-3);
    EXPECT_NEAR(-100, lo[2], 1e-3);
    EXPECT_NEAR(-1, hi[2], 1e-4);

    // the slab 50 to 60 cuts the top face, which runs from z -50 to -100
    ASSERT_TRUE(cam.GetFrustumBounds(1000, 50, 60, lo, hi));
    // The height range is that of the slab, not of the corners, which reach 100. Height 50 is
    // first met at z = -50, and the far plane still gives the full width.
    EXPECT_NEAR(50, lo[1], 1e-3);
    EXPECT_NEAR(60, hi[1], 1e-3);
    EXPECT_NEAR(-100, lo[2], 1e-3);
    EXPECT_NEAR(-50, hi[2], 1e-3);
    EXPECT_NEAR(-100, lo[0], 1e-3);

    // a limit at 30 cuts the far corners back along their rays
    ASSERT_TRUE(cam.GetFrustumBounds(30, -1000, 1000, lo, hi));
    // At distance 30 the half width is 30 too: shortening the volume also narrows it.
    EXPECT_NEAR(-30, lo[2], 1e-3);
    EXPECT_NEAR(30, hi[0], 1e-3);

    // a limit nearer than the near plane puts every corner on it
    ASSERT_TRUE(cam.GetFrustumBounds(0.5f, -1000, 1000, lo, hi));
    // With all corners at distance 0.5 the box is flat in z, and the sides shrink to 0.5 with it.
    EXPECT_NEAR(-0.5, lo[2], 1e-5);
    EXPECT_NEAR(-0.5, hi[2], 1e-5);
    EXPECT_NEAR(-0.5, lo[0], 1e-5);
    EXPECT_NEAR(0.5, hi[1], 1e-5);
}

// An orthographic volume keeps its width at any depth, so a limit may move only the far side.
TEST(CameraFit, FrustumBoundsInWorldSpaceAndForOrthographicCameras)
{
    xcam_class cam;
    cam.SetupOrtho(-4, 6, -2, 3, 1, 50);
    cam.Translate(-10, -20, 0);   // the eye sits at (10, 20, 0)
    float lo[3], hi[3];
    ASSERT_TRUE(cam.GetFrustumBounds(1000, -1000, 1000, lo, hi));
    // World bounds are the camera's sides plus the eye position: -4 + 10 = 6 and 6 + 10 = 16
    // across, -2 + 20 = 18 and 3 + 20 = 23 up.
    EXPECT_FLOAT_EQ(6, lo[0]);
    EXPECT_FLOAT_EQ(16, hi[0]);
    EXPECT_FLOAT_EQ(18, lo[1]);
    EXPECT_FLOAT_EQ(23, hi[1]);
    EXPECT_FLOAT_EQ(-50, lo[2]);
    EXPECT_FLOAT_EQ(-1, hi[2]);

    // The limit of 20 brings the far side in from 50, and the slab's floor of 19 lies above the
    // volume's own 18.
    ASSERT_TRUE(cam.GetFrustumBounds(20, 19, 1000, lo, hi)) << "far side at the limit";
    EXPECT_FLOAT_EQ(-20, lo[2]);
    EXPECT_FLOAT_EQ(19, lo[1]);
}

// ---------------------------------------------------------------------------
// Light cameras

TEST(CameraFit, SingleFormTouchesTheNearestAndFarthestCorners)
{
    xcam_class eye_cam;
    eye_cam.SetupFrustum(-1, 1, -1, 1, 1, 100);
    eye_cam.Identity();
    const float along_view[3] = {0, 0, -1};
    xcam_class light;
    float near_d = 0, far_d = 0;
    // The two distances come back through the last arguments as positive numbers, while the light
    // camera stores the same planes as negative z.
    light.LookAtCamera(&eye_cam, along_view, 10, near_d, far_d);
    // the light sits 10 behind the eye looking the same way
    EXPECT_NEAR(11, near_d, 1e-3);
    // The eye's near and far planes lie 1 and 100 ahead of it, and the light 10 behind, which
    // gives 11 and 110. The far corners set the sides to 100.
    EXPECT_NEAR(110, far_d, 1e-3);
    EXPECT_EQ(1, light.ortho);
    EXPECT_NEAR(-100, light.ortho_left, 1e-3);
    EXPECT_NEAR(100, light.ortho_top, 1e-3);
    EXPECT_FLOAT_EQ(-near_d, light.near_z);
    EXPECT_FLOAT_EQ(-far_d, light.far_z);
    EXPECT_FLOAT_EQ(light.far_z, light.fake_far_z);
    {
        // The extra moves only the near plane, from 11 to 9. The block ends its life, so the
        // checks after it use the old value again.
        stat_value extra(xcam_extra_near, 2);
        light.LookAtCamera(&eye_cam, along_view, 10, near_d, far_d);
        EXPECT_NEAR(9, near_d, 1e-3);
        EXPECT_NEAR(110, far_d, 1e-3);
    }

    // from any side, every corner lands in the light's clip box and the
    // nearest and farthest on its planes
    const xcam_class turned = turned_camera();
    // Not of unit length, and not along an axis.
    const float slanted[3] = {0.3f, -0.8f, 0.5f};
    light.LookAtCamera(&turned, slanted, 40, near_d, far_d);
    float light_clip[16], turned_inv[16];
    // The product applies the modelview first, then the projection, so it takes world points to
    // the light's clip space. A corner goes from eye to world by the inverse below, then through
    // this.
    multMatrixf(light_clip, light.projection, light.modelview);
    invertMatrixf(turned_inv, turned.modelview);
    // Start values outside the clip range on the wrong side, so the first corner replaces both.
    double z_lo = 9, z_hi = -9;
    for (const vec3& c : eye_corners(turned)) {
        const vec3 clip = map_to(light_clip, map_to(turned_inv, c));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(clip[i], -1.0001);
            EXPECT_LE(clip[i], 1.0001);
        }
        z_lo = std::min(z_lo, clip[2]);
        z_hi = std::max(z_hi, clip[2]);
    }
    // Lying inside the box isn't enough, since a box far too large would pass that. The extremes
    // must touch both planes.
    EXPECT_NEAR(-1, z_lo, 1e-4);
    EXPECT_NEAR(1, z_hi, 1e-4);
}

TEST(CameraFit, CascadeFormSlicesTheViewVolume)
{
    // the light looks along the other camera's view from 50 behind its eye:
    // light space is its eye space moved 50 down z
    xcam_class eye_cam;
    // Near 1 and far 101 give a depth of 100, so a fraction f lies at 1 + 100f: 0.1 is 11 away and
    // 0.3 is 31.
    eye_cam.SetupFrustum(-1, 1, -1, 1, 1, 101);
    eye_cam.Identity();
    const float along_view[3] = {0, 0, -1};
    // Both results take points of the other camera's eye space, not of the world: one to the
    // light's clip space, the other to light space.
    double clip[16], view[16];
    xcam_class light;

    // a slice from 11 to 31 away: 20 deep, padded by 20 x 1 + 5
    light.LookAtCamera(&eye_cam, nullptr, along_view, 50, 0.1f, 0.3f, nullptr, clip, view);
    // The slice's end is 50 + 31 = 81 from the light and gets no padding. Its start is 50 + 11 =
    // 61 away, and the padding of 25 brings the near plane up to -36.
    EXPECT_NEAR(-81, light.far_z, 1e-3);
    EXPECT_NEAR(-61 + 25, light.near_z, 1e-3);
    // The half width at distance 31 is 31, so the slice's wider end sets the sides.
    EXPECT_NEAR(-31, light.ortho_left, 1e-3);
    EXPECT_NEAR(31, light.ortho_top, 1e-3);
    EXPECT_NEAR(-50, view[14], 1e-9);
    {
        // Without padding the near plane sits exactly on the slice's start, so clip depth can be
        // checked at both ends. The old values return with the block's end.
        stat_value ratio(xcam_pad_near_ratio, 0), pad(xcam_pad_near_const, 0);
        light.LookAtCamera(&eye_cam, nullptr, along_view, 50, 0.1f, 0.3f, nullptr, clip, view);
        EXPECT_NEAR(-61, light.near_z, 1e-3);
        // the slice's ends land on the clip planes
        EXPECT_NEAR(-1, map_to(clip, {0, 0, -11})[2], 1e-4);
        EXPECT_NEAR(1, map_to(clip, {0, 0, -31})[2], 1e-4);

        // near fraction -1: from the eye itself
        light.LookAtCamera(&eye_cam, nullptr, along_view, 50, -1, 0.3f, nullptr, clip, view);
        // The eye is 50 in front of the light, so the near plane moves from -61 to -50 while the
        // far end stays.
        EXPECT_NEAR(-50, light.near_z, 1e-4);
        EXPECT_NEAR(-1, map_to(clip, {0, 0, 0})[2], 1e-5);
        EXPECT_NEAR(-31, light.ortho_left, 1e-3) << "the eye adds no width";
    }
}

TEST(CameraFit, CascadeFormWithTheWholeVolumeEnclosesIt)
{
    const xcam_class turned = turned_camera();
    const float slanted[3] = {-0.4f, -0.7f, 0.2f};
    double clip[16], view[16];
    xcam_class light;
    // Fractions 0 and 1 run from the near plane to the far plane, and the null after them means
    // that no sphere is given.
    light.LookAtCamera(&turned, nullptr, slanted, 80, 0, 1, nullptr, clip, view);
    EXPECT_EQ(1, light.ortho);
    double lo[3] = {9, 9, 9}, hi[3] = {-9, -9, -9};
    for (const vec3& c : eye_corners(turned)) {
        const vec3 p = map_to(clip, c);
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    // In x and y the fit is tight: the outermost corners touch both sides, so no shadow-map-like
    // area outside the volume is covered.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(-1, lo[i], 1e-4) << "axis " << i;
        EXPECT_NEAR(1, hi[i], 1e-4) << "axis " << i;
    }
    // The padding moves the near plane towards the light, so the nearest corner falls short of -1,
    // while the farthest still lies on the far plane.
    EXPECT_GT(lo[2], -1) << "padded towards the light";
    EXPECT_NEAR(1, hi[2], 1e-4);

    // the camera's own matrices say the same in world space
    float cam_clip[16], turned_inv[16];
    multMatrixf(cam_clip, light.projection, light.modelview);
    invertMatrixf(turned_inv, turned.modelview);
    for (const vec3& c : eye_corners(turned)) {
        // Two routes to one point: straight from eye space, or out to the world and in through the
        // light's own matrices. The second uses float matrices and an inverse, hence the wider
        // tolerance.
        const vec3 a = map_to(clip, c), b = map_to(cam_clip, map_to(turned_inv, c));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-3);
    }

    // a stand-in modelview moves the volume, the light's direction stays
    double moved[16];
    for (int i = 0; i < 16; ++i) moved[i] = turned.modelview[i];
    applyTranslationd(moved, -100, 0, 0);
    double moved_view[16];
    light.LookAtCamera(&turned, moved, slanted, 80, 0, 1, nullptr, clip, moved_view);
    // Elements 0 to 11 are the three axis columns, the light's directions seen from the eye. The
    // shift in 12 to 14 is left out of the comparison.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(view[i], moved_view[i], 1e-9) << "element " << i;
}

TEST(CameraFit, CascadeFormWithASphereUsesItsBoundsExactly)
{
    const xcam_class turned = turned_camera();
    const float slanted[3] = {0.2f, -0.9f, -0.3f};
    // The centre in eye space, then the radius. It spans 8 to 32 away from the eye.
    const double sphere[4] = {0.5, -0.25, -20, 12};
    double clip[16], view[16];
    xcam_class light;
    // With near 2 and far 60 the slice ends at 2 + 0.2 x 58 = 13.6 or 42.6 away, so the sphere
    // reaches past the first slice's end but not past the second's.
    for (const float far_frac : {0.2f, 0.7f}) {
        light.LookAtCamera(&turned, nullptr, slanted, 60, 0, far_frac, nullptr, clip, view);
        // Must be read before the second call, which overwrites the same light camera.
        const float plain_near = light.near_z;
        light.LookAtCamera(&turned, nullptr, slanted, 60, 0, far_frac, sphere, clip, view);
        // the centre in light space by the light's own view of the eye space
        float turned_inv[16];
        invertMatrixf(turned_inv, turned.modelview);
        double mv_d[16], inv_d[16];
        for (int i = 0; i < 16; ++i) {
            mv_d[i] = light.modelview[i];
            inv_d[i] = turned_inv[i];
        }
        const vec3 centre = map_to(mv_d, map_to(inv_d, {sphere[0], sphere[1], sphere[2]}));
        // The sides are the centre plus and minus the radius of 12, whatever the width of the
        // slice.
        EXPECT_NEAR(float(centre[0] - 12), light.ortho_left, 1e-3);
        EXPECT_NEAR(float(centre[0] + 12), light.ortho_right, 1e-3);
        EXPECT_NEAR(float(centre[1] - 12), light.ortho_bottom, 1e-3);
        EXPECT_NEAR(float(centre[1] + 12), light.ortho_top, 1e-3);
        // Planes are stored as negative z, so greater means nearer the light: the near plane must
        // be at least as near as the sphere's front and as the plane found without a sphere.
        EXPECT_GE(light.near_z, centre[2] + 12 - 1e-3) << "the near plane never cuts the sphere";
        EXPECT_GE(light.near_z, plain_near) << "nor cuts the slice's padding";
    }
}

// ---------------------------------------------------------------------------
// Rectangle-to-quadrilateral fit

namespace {

// The corners are given as x, y pairs in the order (x1, y1), (x1, y2), (x2, y2), (x2, y1). The
// output starts full of sevens, so an element that the fit doesn't write shows up.
std::array<double, 16> fit(std::array<float, 8> corners, float x1, float y1, float x2, float y2)
{
    std::array<double, 16> out;
    out.fill(7);
    make_affine_matrix(corners.data(), x1, y1, x2, y2, out.data());
    return out;
}

std::array<double, 16> identity_d()
{
    std::array<double, 16> m;
    setIdentityMatrixd(m.data());
    return m;
}

// h0..h7 as the fit lays them out
std::array<double, 8> unknowns(const std::array<double, 16>& m)
{
    // The map is x' = (h0 x + h1 y + h2) / (h6 x + h7 y + 1), and y' likewise with h3 to h5. In a
    // column-major matrix these sit in columns 0, 1 and 3, and the fixed 1 is element 15.
    return {m[0], m[4], m[12], m[1], m[5], m[13], m[3], m[7]};
}

} // namespace

// The comparison is exact: in these cases the identity has to be set outright, over all sixteen
// elements, not approached by a calculation.
TEST(QuadFit, DegenerateRectanglesAndSystemsGiveTheIdentity)
{
    const std::array<float, 8> quad = {0, 0, 0, 5, 4, 6, 5, 1};
    EXPECT_EQ(identity_d(), fit(quad, 2, 1, 2, 7)) << "no width";
    EXPECT_EQ(identity_d(), fit(quad, 1, 3, 7, 3)) << "no height";
    // three corners on one point: no projective map reaches them
    EXPECT_EQ(identity_d(), fit({0, 0, 0, 0, 0, 0, 1, 1}, 0, 0, 1, 1)) << "singular";
}

TEST(QuadFit, KnownMaps)
{
    // The corners are those of the rectangle itself, x from 1 to 4 and y from 2 to 5, so nothing
    // may move.
    const auto same = fit({1, 2, 1, 5, 4, 5, 4, 2}, 1, 2, 4, 5);
    const std::array<double, 8> identity_h = {1, 0, 0, 0, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(identity_h[size_t(i)], unknowns(same)[size_t(i)], 1e-12) << "h" << i;
    EXPECT_EQ(1, same[10]);
    EXPECT_EQ(1, same[15]);

    // Each corner is twice the rectangle's, so the map is a scale by 2 without shift or
    // perspective.
    const auto doubled = fit({2, 4, 2, 10, 8, 10, 8, 4}, 1, 2, 4, 5);
    const std::array<double, 8> doubled_h = {2, 0, 0, 0, 2, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(doubled_h[size_t(i)], unknowns(doubled)[size_t(i)], 1e-12) << "h" << i;
    EXPECT_EQ(0, doubled[2]) << "z passes unchanged";
    EXPECT_EQ(0, doubled[14]);
}

TEST(QuadFit, EveryConvexQuadrilateralIsReachedWithPositiveW)
{
    // Points on an eighth-unit grid and whole-unit rectangles: the system's
    // products are formed in single precision and stay exact on these.
    std::mt19937 rng(4711);
    // The jitter stays below an eighth turn, about 0.785, so neighbouring points can't swap places
    // around the centre. The differing radii can still make a shape that isn't convex.
    std::uniform_real_distribution<float> angle_jitter(-0.6f, 0.6f), radius(0.5f, 40.0f);
    std::uniform_int_distribution<int> centre(-100, 100), bound(-50, 50);
    // Eighths are exact in binary: 3.3 becomes 26 / 8 = 3.25.
    const auto on_grid = [](float v) { return std::round(v * 8.0f) / 8.0f; };
    int tried = 0;
    // n counts attempts and tried counts accepted cases, so rejected shapes don't reduce the
    // thousand that are checked.
    for (int n = 0; tried < 1000; ++n) {
        // four points around a centre, one per quarter turn, either way round
        std::array<float, 8> q;
        const float cx = float(centre(rng)), cy = float(centre(rng));
        // Odd attempts run clockwise, even ones the other way, so both orientations are covered.
        const float turn = n % 2 != 0 ? -1.0f : 1.0f;
        for (int k = 0; k < 4; ++k) {
            const float a = turn * (float(k) * 1.5707964f + angle_jitter(rng));
            const float r = radius(rng);
            q[size_t(2 * k)] = on_grid(cx + r * std::cos(a));
            q[size_t(2 * k + 1)] = on_grid(cy + r * std::sin(a));
        }
        double turn_sign = 0;
        bool convex = true;
        for (int k = 0; k < 4; ++k) {
            // The next two corners, wrapping round: for k = 3 they are 0 and 1.
            const int j = (k + 1) % 4, l = (k + 2) % 4;
            const double ex = q[2 * j] - q[2 * k], ey = q[2 * j + 1] - q[2 * k + 1];
            const double fx = q[2 * l] - q[2 * j], fy = q[2 * l + 1] - q[2 * j + 1];
            // The cross product of two successive edges, whose sign tells which way the outline
            // turns at the corner between them.
            const double c = ex * fy - ey * fx;
            if (turn_sign == 0) turn_sign = c;
            // A convex outline turns the same way at each corner. A product of 0, from corners in
            // line or on one point, also rejects the shape.
            if (c * turn_sign <= 0) convex = false;
        }
        const float x1 = float(bound(rng)), x2 = float(bound(rng)), y1 = float(bound(rng)), y2 = float(bound(rng));
        // A rectangle without width or height would give the identity, not a fit. One with x1
        // above x2 stays in, so mirrored rectangles are tried too.
        if (!convex || x1 == x2 || y1 == y2) continue;
        ++tried;
        const auto m = fit(q, x1, y1, x2, y2);
        // The same order in which the fit takes its corners: entry k must land on point k of the
        // quadrilateral.
        const float rect[4][2] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
        for (int k = 0; k < 4; ++k) {
            const double x = rect[k][0], y = rect[k][1];
            const double w = m[3] * x + m[7] * y + m[15];
            // w is linear in x and y, so being positive at the four corners makes it positive all
            // over the rectangle, and no point inside divides by zero or flips through infinity.
            ASSERT_GT(w, 0) << "case " << n << " corner " << k;
            const vec3 p = map_to(m.data(), {x, y, 0});
            ASSERT_NEAR(q[size_t(2 * k)], p[0], 1e-9) << "case " << n << " corner " << k;
            ASSERT_NEAR(q[size_t(2 * k + 1)], p[1], 1e-9) << "case " << n << " corner " << k;
        }
    }
}
