// The matrix library and the camera's maths: plain values, no GL.
#include <gtest/gtest.h>

#include "gl_recorder.h"

#include "OGL_camera.h"
#include "OGL_matrix.h"
#include "wins.h"

#include <array>
#include <cmath>
#include <vector>

using namespace halden_test;

namespace {

using mat = std::array<float, 16>;
using vec3 = std::array<float, 3>;

// The array starts uninitialised, so setIdentityMatrixf has to write all sixteen elements. Several
// tests compare the result with EXPECT_EQ, which needs exact ones and zeros.
mat identity()
{
    mat m;
    setIdentityMatrixf(m.data());
    return m;
}

// The result goes into a separate local array, so neither factor is overwritten while multMatrixf
// still reads it.
mat product(const mat& a, const mat& b)
{
    mat m;
    multMatrixf(m.data(), a.data(), b.data());
    return m;
}

// The point m maps p to, divided by w.
vec3 map_point(const mat& m, vec3 p)
{
    // With w at 1 the translation in elements 12 to 14 takes part; with w at 0 the point would be
    // treated as a direction.
    const float in[4] = {p[0], p[1], p[2], 1.0f};
    float out[4];
    multMatrixVecf(out, m.data(), in);
    // The divide turns clip coordinates into normalised ones: in the 10-deep frustum below, (20,
    // 10, -10) gives clip x 10 and w 10, hence 1. A point with w 0 must not be passed, as nothing
    // here guards the division.
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

void expect_near(const mat& want, const mat& got, float tolerance = 1e-5f)
{
    // EXPECT rather than ASSERT, so one run lists each element that differs. The index is
    // column-major: elements 12, 13 and 14 hold the translation.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(want[i], got[i], tolerance) << "element " << i;
}

void expect_point(const vec3& want, const vec3& got, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(want[i], got[i], tolerance) << "component " << i;
}

// The angle is in degrees, and the axis goes through unnormalised so that tests can try different
// lengths.
mat rotation(float angle, float x, float y, float z)
{
    mat m;
    buildRotationf(m.data(), angle, x, y, z);
    return m;
}

} // namespace

// ---------------------------------------------------------------------------
// Matrix math

TEST(MatrixMath, RotationsAboutTheAxesAndAnyAxis)
{
    // The comparison is exact: an axis of length 5 must give the very floats that length 1 gives,
    // with no rounding from a normalisation.
    EXPECT_EQ(rotation(90, 0, 0, 1), rotation(90, 0, 0, 5)) << "only the sign of an exact axis counts";
    mat flipped = rotation(90, 0, 0, 1);
    // In a rotation about z, elements 1 and 4 hold the sine and its negative. Swapping them
    // transposes the matrix, which is the same turn the other way round.
    std::swap(flipped[1], flipped[4]);
    EXPECT_EQ(flipped, rotation(90, 0, 0, -1));

    struct row {
        const char* name;
        float angle, x, y, z;
        vec3 from, to;
    };
    // Each row follows the right-hand rule. The lengths -3, 2 and 7 are deliberately not 1, to
    // show that the result depends on direction alone. A third of a turn about the diagonal
    // carries x to y, y to z and z to x.
    const row rows[] = {
        {"x axis turns y into z", 90, 1, 0, 0, {0, 1, 0}, {0, 0, 1}},
        {"negative x axis turns y into -z", 90, -3, 0, 0, {0, 1, 0}, {0, 0, -1}},
        {"y axis turns z into x", 90, 0, 2, 0, {0, 0, 1}, {1, 0, 0}},
        {"z axis turns x into y", 90, 0, 0, 1, {1, 0, 0}, {0, 1, 0}},
        {"the diagonal cycles the axes", 120, 1, 1, 1, {1, 0, 0}, {0, 1, 0}},
        {"a long diagonal the same", 120, 7, 7, 7, {0, 1, 0}, {0, 0, 1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        expect_point(r.to, map_point(rotation(r.angle, r.x, r.y, r.z), r.from));
        // The double version is narrowed to float by the copy, so both precisions can be checked
        // element by element with the float tolerance.
        mat d;
        double dm[16];
        buildRotationd(dm, r.angle, r.x, r.y, r.z);
        std::copy(dm, dm + 16, d.begin());
        expect_near(d, rotation(r.angle, r.x, r.y, r.z));
    }
    // An axis without length has no direction to divide by, so the result is the identity instead
    // of NaNs.
    EXPECT_EQ(identity(), rotation(30, 0, 0, 0));
    // This axis is about 0.00007 long and has two non-zero components, so it needs normalising and
    // falls under the length limit. The axis in the next check is shorter still, but with one
    // non-zero component its sign is enough.
    EXPECT_EQ(identity(), rotation(30, 0.00005f, 0.00005f, 0)) << "too short to say where it points";
    EXPECT_NE(identity(), rotation(30, 0, 0, 0.00001f)) << "an exact axis of any length counts";
}

TEST(MatrixMath, ApplyPostMultiplies)
{
    // Each apply call multiplies on the right, so the matrix becomes translation times rotation
    // times scale, and a point meets them in reverse. Here (1, 1, 0) scales to (2, 2, 0), turns to
    // (-2, 2, 0) and moves to (-1, 4, 3).
    mat m = identity();
    applyTranslationf(m.data(), 1, 2, 3);
    applyRotationf(m.data(), 90, 0, 0, 1);
    applyScalef(m.data(), 2, 2, 2);
    // scaled first, then rotated, then moved
    expect_point({1 - 2, 2 + 2, 3}, map_point(m, {1, 1, 0}));
    // The same three calls in double must land on the same matrix, which ties the order of the two
    // families together.
    double d[16];
    setIdentityMatrixd(d);
    applyTranslationd(d, 1, 2, 3);
    applyRotationd(d, 90, 0, 0, 1);
    applyScaled(d, 2, 2, 2);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], d[i], 1e-6);
}

TEST(MatrixMath, InversionFailsCleanlyOnASingularMatrix)
{
    mat singular = identity();
    // A zero column makes the determinant 0, so elimination finds no usable pivot there, whichever
    // rows it swaps.
    singular[4] = singular[5] = singular[6] = singular[7] = 0;   // column 1
    mat out;
    // The 7s are a marker: if the inverter wrote partial results before noticing the failure, some
    // would be gone.
    out.fill(7.0f);
    EXPECT_FALSE(invertMatrixf(out.data(), singular.data()));
    for (float v : out) EXPECT_EQ(7.0f, v) << "the output is untouched";
    double dout[16] = {};
    double dsingular[16];
    std::copy(singular.begin(), singular.end(), dsingular);
    EXPECT_FALSE(invertMatrixd(dout, dsingular));

    // The array still holds the 7s, so this also shows that a success overwrites the whole output.
    EXPECT_TRUE(invertMatrixf(out.data(), identity().data()));
    EXPECT_EQ(identity(), out);
}

TEST(MatrixMath, InverseTimesTheMatrixIsTheIdentity)
{
    // Rotation plus unequal scales gives an inverse that is not simply the transpose, so a
    // shortcut for rigid matrices would fail here.
    mat rigid_scaled = identity();
    applyTranslationf(rigid_scaled.data(), 4, -2, 9);
    applyRotationf(rigid_scaled.data(), 37, 1, 2, 3);
    applyScalef(rigid_scaled.data(), 2, 0.5f, 3);
    mat frustum;
    // The far plane lies 1000 times further out than the near one, so the elements are poorly
    // matched in size; the products below therefore get the wider tolerance of 1e-4.
    buildFrustumMatrixf(frustum.data(), -1, 1, -0.75f, 0.75f, 1, 1000);
    // a zero on the diagonal: only a row swap finds the pivots
    const mat permutation = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (const mat& m : {rigid_scaled, frustum, permutation}) {
        mat inv;
        // ASSERT, because after a failure inv would be uninitialised and the two products would
        // read garbage.
        ASSERT_TRUE(invertMatrixf(inv.data(), m.data()));
        // Both orders are checked, since the inverse has to cancel the matrix from the right as
        // well as from the left.
        expect_near(identity(), product(m, inv), 1e-4f);
        expect_near(identity(), product(inv, m), 1e-4f);
    }
}

TEST(MatrixMath, ProjectAndUnProject)
{
    const int viewport[4] = {0, 0, 100, 100};
    // The identity serves as both modelview and projection, so only the viewport mapping is left:
    // 50 of 100 becomes 2 * 0.5 - 1 = 0, and depth 0.5 becomes 0 likewise.
    mat eye = identity();
    // Starting at 9 makes a result that was never written show up as a mismatch.
    float x = 9, y = 9, z = 9;
    ASSERT_EQ(1, gluUnProjectf(50, 50, 0.5f, eye.data(), eye.data(), viewport, &x, &y, &z));
    expect_point({0, 0, 0}, {x, y, z});

    mat proj;
    buildFrustumMatrixf(proj.data(), -1, 1, -1, 1, 1, 100);
    x = y = z = 9;
    // The frustum puts -z into clip w, so a point at z 0 has w 0 and cannot be divided. The call
    // returns 0, and the next check shows that the outputs keep their 9s.
    EXPECT_EQ(0, gluProjectf(1, 2, 0, eye.data(), proj.data(), viewport, &x, &y, &z)) << "clip w 0";
    EXPECT_EQ((vec3{9, 9, 9}), (vec3{x, y, z}));

    // a point goes to the window and back
    mat view;
    buildLookAtMatrixf(view.data(), 3, 4, 10, 0, 0, 0, 0, 1, 0);
    // An offset origin and unequal sides expose a mapping that forgets to add the origin or mixes
    // up width and height.
    const int vp[4] = {10, 20, 640, 480};
    // From here x, y and z hold window coordinates, which the call below takes back as input. The
    // ASSERTs keep a failed step from feeding stale values to the next.
    ASSERT_EQ(1, gluProjectf(0.5f, -0.25f, 1, view.data(), proj.data(), vp, &x, &y, &z));
    float ox, oy, oz;
    ASSERT_EQ(1, gluUnProjectf(x, y, z, view.data(), proj.data(), vp, &ox, &oy, &oz));
    expect_point({0.5f, -0.25f, 1}, {ox, oy, oz}, 1e-3f);

    mat flat = identity();
    // Without an x scale the projection flattens space and has no inverse, so un-projecting has to
    // report failure.
    flat[0] = 0;
    EXPECT_EQ(0, gluUnProjectf(50, 50, 0.5f, eye.data(), flat.data(), viewport, &x, &y, &z));
}

TEST(MatrixMath, ProjectionBuilders)
{
    mat o;
    // The bounds map to -1 and 1: x 800 gives 2 * 800 / 800 - 1 = 1 and x 0 gives -1. Depth 0 lies
    // midway between -1 and 1 and stays 0.
    buildOrthoMatrixf(o.data(), 0, 800, 0, 600, -1, 1);
    expect_point({1, 1, 0}, map_point(o, {800, 600, 0}));
    expect_point({-1, -1, 0}, map_point(o, {0, 0, 0}));

    mat f;
    buildFrustumMatrixf(f.data(), -2, 2, -1, 1, 1, 10);
    // These two elements set clip w to -z with no constant part, which is what makes the later
    // divide a perspective one.
    EXPECT_EQ(0.0f, f[15]);
    EXPECT_EQ(-1.0f, f[11]);
    expect_point({-1, -1, -1}, map_point(f, {-2, -1, -1}));   // near corner
    // Depth at the far plane: z -10 gives (110 - 20) / 9 = 10, divided by w 10 is 1. The bounds
    // grow tenfold from near to far, so x 2 at the near plane becomes 20 here.
    expect_point({1, 1, 1}, map_point(f, {20, 10, -10}), 1e-4f);   // far corner

    mat p;
    // A 90 degree vertical field at near 1 has its top at tan 45 = 1, and aspect 2 puts the right
    // side at 2, which is the frustum above. Despite the d in its name, the call also accepts a
    // float array.
    buildPerspectiveMatrixd(p.data(), 90.0f, 2.0f, 1.0f, 10.0f);
    expect_near(f, p);
    double pd[16], fd[16];
    buildPerspectiveMatrixd(pd, 90.0, 2.0, 1.0, 10.0);
    buildFrustumMatrixd(fd, -2, 2, -1, 1, 1, 10);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(fd[i], pd[i], 1e-12);
}

TEST(MatrixMath, LookAtFromFiveUnitsBack)
{
    mat m;
    buildLookAtMatrixf(m.data(), 0, 0, 5, 0, 0, 0, 0, 1, 0);
    mat want = identity();
    // Moving the eye 5 units along +z is the same as moving the world 5 units along -z. The view
    // direction is already -z, so no rotation enters and an exact comparison holds.
    want[14] = -5;
    EXPECT_EQ(want, m);
    // from the side: the target lies straight ahead, down -z
    buildLookAtMatrixf(m.data(), 10, 0, 0, 0, 0, 0, 0, 1, 0);
    // The target is 10 units from the eye and so lands at depth -10. The second point sits 1 above
    // it and keeps that height, which shows that up stays up after the sideways turn.
    expect_point({0, 0, -10}, map_point(m, {0, 0, 0}));
    expect_point({0, 1, -10}, map_point(m, {0, 1, 0}));
}

TEST(MatrixMath, CircleDivisions)
{
    struct row {
        int n;
        float r;
        int want;
    };
    // A non-zero count is returned as it is, whatever the radius. With count 0 the radius decides:
    // for 4, 100, 1000 and 20000 the results equal pi times its square root, rounded down, so 100
    // gives 31. Radius 2 would give 4 that way but yields 6, and -5 yields 444.
    for (const row& c : {row{12, 5000, 12}, row{0, 2, 6}, row{0, 4, 6}, row{0, 100, 31},
                         row{0, 1000, 99}, row{0, 20000, 444}, row{0, -5, 444}}) {
        SCOPED_TRACE(testing::Message() << c.n << ", " << c.r);
        EXPECT_EQ(c.want, detail::calcDivs(c.n, c.r));
    }
}

TEST(MatrixMath, NormalRotationAndTiltedGround)
{
    float v[3] = {1, 5, 0};
    // The turn is about the vertical axis: x 1 moves into z and the height 5 stays put.
    rotate_normal_vector(v, 90);
    expect_point({0, 5, 1}, {v[0], v[1], v[2]});

    const float level[3] = {0, 1, 0};
    for (float heading : {0.0f, 45.0f, 90.0f, 200.0f, -30.0f}) {
        // Pitch and roll are outputs; the 9s must be replaced by 0, since level ground has no tilt
        // from any of these headings.
        float pitch = 9, roll = 9;
        correct_euler(heading, pitch, roll, level);
        EXPECT_NEAR(0.0f, pitch, 1e-4f) << heading;
        EXPECT_NEAR(0.0f, roll, 1e-4f) << heading;
    }
    // The sine and cosine of 10 degrees make a unit normal tilted by exactly that angle, so the
    // expected pitch or roll can be read off directly.
    const float s = std::sin(10 * float(M_PI) / 180), c = std::cos(10 * float(M_PI) / 180);
    float pitch, roll;
    // At heading 0 the right-hand side is +x, so a normal leaning that way is pure roll, with a
    // positive sign.
    const float leaning_right[3] = {s, c, 0};
    correct_euler(0, pitch, roll, leaning_right);   // facing -z
    EXPECT_NEAR(0.0f, pitch, 1e-3f);
    EXPECT_NEAR(10.0f, roll, 1e-3f);
    // The normal leans towards +z, behind a viewer who faces -z, so the ground rises ahead and the
    // pitch is positive.
    const float leaning_back[3] = {0, c, s};
    correct_euler(0, pitch, roll, leaning_back);
    EXPECT_NEAR(10.0f, pitch, 1e-3f);
    EXPECT_NEAR(0.0f, roll, 1e-3f);
}

// ---------------------------------------------------------------------------
// Camera

namespace {

// Sets a debug switch for the test's life.
struct switch_on {
    UTL_stat& stat;
    explicit switch_on(UTL_stat& s) : stat(s) { stat.value = 1.0f; }
    // The switch goes back to 0, not to its earlier value, so it must be off beforehand and two
    // guards on the same switch must not nest. Being a destructor, this also runs when an ASSERT
    // leaves the test early.
    ~switch_on() { stat.value = 0.0f; }
};

// Reads three floats from p, so the array behind it must hold at least that many.
vec3 v3(const float* p)
{
    return {p[0], p[1], p[2]};
}

void expect_same_planes(const xcam_class& want, const xcam_class& got)
{
    expect_point(v3(want.cull_top), v3(got.cull_top));
    expect_point(v3(want.cull_left), v3(got.cull_left));
    expect_point(v3(want.cull_right), v3(got.cull_right));
    expect_point(v3(want.cull_bottom), v3(got.cull_bottom));
}

// The plain array member is copied because EXPECT_EQ on two raw arrays would compare their
// addresses, not their elements.
mat projection_of(const xcam_class& cam)
{
    mat m;
    std::copy(cam.projection, cam.projection + 16, m.begin());
    return m;
}

} // namespace

TEST(Camera, ANewCameraIsOrthographicWithClearedFields)
{
    xcam_class cam;
    // The values 3 and 4 are markers: an orthographic camera has no field of view, so the call
    // returns false and leaves both outputs alone.
    float h = 3, v = 4;
    EXPECT_FALSE(cam.GetFOVHalfCosines(&h, &v));
    EXPECT_EQ(3, h);
    EXPECT_EQ(4, v);
    EXPECT_EQ(1, cam.modelview_stale);
    EXPECT_EQ(identity(), projection_of(cam));
    EXPECT_EQ(0, cam.near_z);
    EXPECT_EQ(0, cam.fake_far_z);
    EXPECT_EQ((vec3{0, 0, 0}), v3(cam.cull_left));
    EXPECT_EQ(0, cam.ortho_right);

    // The source camera is changed first; otherwise a copy that merely built a new camera would
    // pass the checks below.
    cam.SetupFrustum(-1, 1, -1, 1, 1, 100);
    xcam_class copy(&cam);
    EXPECT_EQ(projection_of(cam), projection_of(copy));
    EXPECT_EQ(cam.far_z, copy.far_z);
    // A null source falls back to the state of a new camera, which is orthographic, hence the
    // false below.
    xcam_class from_null(nullptr);
    EXPECT_FALSE(from_null.GetFOVHalfCosines(nullptr, nullptr));
}

TEST(Camera, FrustumSidePlanesAndDepths)
{
    xcam_class cam;
    cam.SetupFrustum(-1, 1, -1, 1, 1, 100);
    // The sides open at 45 degrees, so each normal has two components of 0.7071. They point
    // inwards: for the left plane, the edge point (-1, 0, -1) gives 0 and the point (0, 0, -1)
    // straight ahead gives a positive value.
    const float r = std::sqrt(0.5f);
    expect_point({r, 0, -r}, v3(cam.cull_left));
    expect_point({-r, 0, -r}, v3(cam.cull_right));
    expect_point({0, -r, -r}, v3(cam.cull_top));
    expect_point({0, r, -r}, v3(cam.cull_bottom));
    // Distances go in as positive numbers but are stored as eye-space z, which is negative ahead
    // of the camera.
    EXPECT_EQ(-1, cam.near_z);
    EXPECT_EQ(-100, cam.far_z);
    EXPECT_EQ(-100, cam.fake_far_z);
    float h = 0, v = 0;
    ASSERT_TRUE(cam.GetFOVHalfCosines(&h, &v));
    EXPECT_NEAR(r, h, 1e-5f);
    EXPECT_NEAR(r, v, 1e-5f);
    mat f;
    buildFrustumMatrixf(f.data(), -1, 1, -1, 1, 1, 100);
    EXPECT_EQ(f, projection_of(cam));
}

TEST(Camera, KillSwitchesNarrowOnlyTheirHalf)
{
    xcam_class full, narrow;
    full.SetupFrustum(-1, 1, -1, 1, 2, 50);
    // The narrow camera has a tenth of the bounds at the same depths. Its x scale is 4 / 0.2 = 20
    // where the full one has 4 / 2 = 2, so the two projections cannot be confused.
    narrow.SetupFrustum(-0.1f, 0.1f, -0.1f, 0.1f, 2, 50);
    {
        // The switch must be on before SetupFrustum, which is where it takes effect, and the block
        // ends it before the other switch is tried. This one narrows the projection and leaves the
        // culling planes wide.
        switch_on clip(xcam_kill_clip);
        xcam_class cam;
        cam.SetupFrustum(-1, 1, -1, 1, 2, 50);
        expect_near(projection_of(narrow), projection_of(cam), 1e-4f);
        expect_same_planes(full, cam);
    }
    {
        // The opposite case: the planes shrink while the projection keeps its full width.
        switch_on cull(xcam_kill_cull);
        xcam_class cam;
        cam.SetupFrustum(-1, 1, -1, 1, 2, 50);
        EXPECT_EQ(projection_of(full), projection_of(cam));
        expect_same_planes(narrow, cam);
    }
}

TEST(Camera, FakeFarPlaneNeverReachesPastTheFarPlane)
{
    xcam_class cam;
    cam.SetupFrustum(-1, 1, -1, 1, 1, 100);
    cam.SetFakeFarClippingPlane(50);
    EXPECT_EQ(-50, cam.fake_far_z);
    // Of -500 and -100 the nearer plane is kept, so the fake plane can shorten the view but not
    // lengthen it.
    cam.SetFakeFarClippingPlane(500);
    EXPECT_EQ(-100, cam.fake_far_z);
    // Moved to 20 first, so that the reset has something to undo.
    cam.SetFakeFarClippingPlane(20);
    cam.ResetFakeFarClippingPlane();
    EXPECT_EQ(-100, cam.fake_far_z);
    cam.SetFakeFarClippingPlane(20);
    cam.SetupOrtho(0, 10, 0, 10, -1, 30);
    EXPECT_EQ(-30, cam.fake_far_z) << "a new projection resets it";
}

TEST(Camera, PerspectiveIsAFrustumAndEachKindKeepsTheOthersFields)
{
    xcam_class p, f;
    // As with the matrix builder, 90 degrees at aspect 2 and near 1 means a top of 1 and a right
    // side of 2, so both cameras should hold the same projection, planes and depths.
    p.SetupPerspective(90, 2, 1, 10);
    f.SetupFrustum(-2, 2, -1, 1, 1, 10);
    EXPECT_EQ(projection_of(f), projection_of(p));
    expect_same_planes(f, p);
    EXPECT_EQ(f.near_z, p.near_z);

    xcam_class cam;
    // The four bounds all differ, so the checks after SetupFrustum can tell that the orthographic
    // fields survived unmixed.
    cam.SetupOrtho(-5, 6, -7, 8, 0, 1);
    cam.SetupFrustum(-2, 2, -1, 1, 1, 10);
    EXPECT_EQ(6, cam.ortho_right);
    EXPECT_EQ(-7, cam.ortho_bottom);
    cam.SetupOrtho(0, 1, 0, 1, 0, 1);
    EXPECT_EQ(1, cam.ortho);
    // The planes still belong to the earlier frustum. Code that reads them after SetupOrtho gets
    // those old values, not planes for the orthographic view.
    expect_same_planes(f, cam);
}

TEST(Camera, LookAtPlacementsAndTheModelviewOperations)
{
    xcam_class cam;
    // The arguments are the target, a heading, an elevation and a distance. Heading 0 puts the eye
    // at (11, 2, 3), which must map to the origin, with the target 10 units ahead of it.
    cam.LookAtPtFromDir(1, 2, 3, 0, 0, 10);   // eye on the +x side
    mat mv;
    std::copy(cam.modelview, cam.modelview + 16, mv.begin());
    expect_point({0, 0, -10}, map_point(mv, {1, 2, 3}), 1e-4f);
    expect_point({0, 0, 0}, map_point(mv, {11, 2, 3}), 1e-4f);
    cam.LookAtPtFromDir(0, 0, 0, 90, 0, 10);   // turned towards +z
    // mv is a snapshot, so it has to be copied again after each change to the camera.
    std::copy(cam.modelview, cam.modelview + 16, mv.begin());
    expect_point({0, 0, 0}, map_point(mv, {0, 0, 10}), 1e-4f);
    cam.LookAtPtFromDir(0, 0, 0, 0, 45, 10);   // raised
    std::copy(cam.modelview, cam.modelview + 16, mv.begin());
    // At 45 degrees the distance 10 splits into 7.07 outwards and 7.07 upwards.
    const float d = 10 * std::sqrt(0.5f);
    expect_point({0, 0, 0}, map_point(mv, {d, d, 0}), 1e-4f);

    // The later calls multiply on the right, so a point is rotated, then moved, then viewed: (1,
    // 0, 0) turns to (0, 1, 0), moves to (1, 1, 0) and ends 5 units ahead, at (1, 1, -5).
    cam.LookAtPtFromPt(0, 0, 5, 0, 0, 0, 0, 1, 0);
    cam.Translate(1, 0, 0);
    cam.Rotate(90, 0, 0, 1);
    std::copy(cam.modelview, cam.modelview + 16, mv.begin());
    expect_point({1, 1, -5}, map_point(mv, {1, 0, 0}));
    EXPECT_EQ(1, cam.modelview_stale) << "modelview operations leave the flag alone";
    cam.Identity();
    EXPECT_EQ(cam.modelview[14], 0.0f);
}

TEST(Camera, BillboardAxesFollowTheContextsModelviewOnce)
{
    gl_test_context ctx;
    // This turns z into x, so the matrix's first row, the eye's x axis, is (0, 0, 1) in world
    // terms.
    applyRotationf(ctx.ctx.mv_matrix, 90, 0, 1, 0);
    xcam_class cam;
    float right[3], up[3];
    cam.CalcBillboardCamera(right, up);
    // The first call copies the context's modelview into the camera and clears the flag. While the
    // flag stays 0, later calls work from that copy.
    EXPECT_EQ(0, cam.modelview_stale);
    expect_point({0, 0, 1}, v3(right));   // the eye's x axis in the world
    expect_point({0, 1, 0}, v3(up));
    // The context is changed behind the camera's back: if the next call read it again, right would
    // come out as (1, 0, 0).
    setIdentityMatrixf(ctx.ctx.mv_matrix);
    cam.CalcBillboardGround(right, up);   // still the copy taken above
    expect_point({0, 0, 1}, v3(right));
    expect_point({0, 1, 0}, v3(up));

    // This replaces the camera's own modelview with the flag still at 0, so the next call uses
    // this view. Looking straight down there is no horizontal viewing direction, and both axes
    // come back as zero instead of NaN, so a quad built from them has no area.
    cam.LookAtPtFromPt(0, 10, 0, 0, 0, 0, 0, 0, 1);   // straight down
    cam.CalcBillboardGround(right, up);
    EXPECT_EQ((vec3{0, 0, 0}), v3(right));
    EXPECT_EQ((vec3{0, 0, 0}), v3(up));
}

TEST(Camera, WorldPointsInInterfaceUnits)
{
    gl_test_context ctx;
    // wins is shared by the whole program, so its fields are put back at the end. The checks
    // between are EXPECTs, which do not return early and skip that.
    const float saved_x = wins.panel_x, saved_y = wins.panel_y, saved_scale = wins.interface_scale;
    wins.panel_x = 100;
    wins.panel_y = 50;
    wins.interface_scale = 1;
    xcam_class cam;
    cam.SetupOrtho(0, 800, 0, 600, -1, 1);
    const float viewport[4] = {0, 0, 800, 600};
    const float p[3] = {300, 200, 0};
    float out[2];
    cam.mtr_to_pix(p, out, viewport);
    // One unit is one pixel here, so x 300 less the panel's 100 is 200, and y 200 less 50 is 150.
    EXPECT_NEAR(200, out[0], 1e-3f);
    EXPECT_NEAR(150, out[1], 1e-3f);
    // Half the size halves the pixel before the panel is taken off: 300 becomes 150, less 100 is
    // 50, and 200 becomes 100, less 50 is 50.
    ctx.ctx.cur_viewport[2] = 400;   // the context's viewport when none is given
    ctx.ctx.cur_viewport[3] = 300;
    cam.mtr_to_pix(p, out, nullptr);
    EXPECT_NEAR(50, out[0], 1e-3f);
    EXPECT_NEAR(50, out[1], 1e-3f);

    cam.SetupFrustum(-1, 1, -1, 1, 1, 100);
    const float in_eye_plane[3] = {0.5f, 0.25f, 0};   // clip w 0: not divided
    cam.mtr_to_pix(in_eye_plane, out, viewport);
    // Clip x stays 0.5, so the pixel is 1.5 * 400 = 600 less the panel's 100, which is 500; y
    // gives 1.25 * 300 - 50 = 325.
    EXPECT_NEAR((0.5f + 1) * 400 - 100, out[0], 1e-3f);
    EXPECT_NEAR((0.25f + 1) * 300 - 50, out[1], 1e-3f);
    wins.panel_x = saved_x;
    wins.panel_y = saved_y;
    wins.interface_scale = saved_scale;
}
