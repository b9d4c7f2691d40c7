// The matrix stacks, the lazy upload of the matrices, the viewport and the
// interface projection, and the frame end, on the recording GL table.
#include <gtest/gtest.h>

#include "gl_recorder.h"
#include "test_support.h"

#include "OGL_camera.h"
#include "OGL_compat.h"
#include "OGL_matrix.h"
#include "OGL_transform.h"
#include "OGL_viewport.h"
#include "UTL_log.h"
#include "colr.h"
#include "qtim.h"
#include "wins.h"
#include "xtim.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

using mat = std::array<float, 16>;

// The copy is a snapshot: later changes to the context's matrix don't reach it, and std::array
// brings == and element printing to the expectations. The pointer must have sixteen readable
// floats behind it.
mat as_mat(const float* m)
{
    mat out;
    std::copy(m, m + 16, out.begin());
    return out;
}

mat identity()
{
    mat m;
    setIdentityMatrixf(m.data());
    return m;
}

// With the matrices applied to column vectors, b acts on a point first and a second, so projection
// times modelview is product(proj, mv).
mat product(const mat& a, const mat& b)
{
    mat m;
    multMatrixf(m.data(), a.data(), b.data());
    return m;
}

// The tolerance is absolute. It is for results that go through an inverse, where rounding rules
// out the exact equality used for matrices built by the same functions on both sides.
void expect_near(const mat& want, const mat& got, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(want[i], got[i], tolerance) << "element " << i;
}

// A fresh context on the recording table, with a program registered for
// the four standard uniforms (locations 0 to 3) and the first sync done.
class Transform : public ::testing::Test {
protected:
    // The first draw after a registration uploads all the matrices, so it is done here and its
    // traces are dropped. Without that, a test expecting no upload would find these four.
    void SetUp() override
    {
        OGL_set_transform_uniforms(&program_, 0, 1, 2, 3);
        draw();
        rec.gl.clear();
        rec.gl.state.uniform_matrices.clear();
    }
    void draw() { OGL_DrawArrays(GL_TRIANGLES, 0, 3); }
    // Locations come out in upload order with repeats kept, so a comparison with k_all_four
    // catches a missing, a reordered and a second upload.
    std::vector<int> uploaded_locations() const
    {
        std::vector<int> out;
        for (const auto& u : rec.gl.state.uniform_matrices) out.push_back(u.first);
        return out;
    }
    mat uploaded(int location) const
    {
        // The search runs from the newest upload back, so a test that draws several times gets the
        // matrix the program would hold now. If there is none the test is marked failed but goes
        // on with a matrix of zeros.
        for (auto u = rec.gl.state.uniform_matrices.rbegin(); u != rec.gl.state.uniform_matrices.rend(); ++u)
            if (u->first == location) return u->second;
        ADD_FAILURE() << "nothing uploaded at " << location;
        return {};
    }
    OGL_context& ctx() { return rec.ctx.ctx; }

    gl_recorded_context rec;
    // Only the address serves, as the identity of the program; the value is never read here.
    int program_ = 0;
};

const std::vector<int> k_all_four = {0, 1, 2, 3};

} // namespace

// ---------------------------------------------------------------------------
// Lazy upload

TEST_F(Transform, PushUploadsNothingPopAndChangesUploadOnce)
{
    OGL_PushMatrix();
    draw();
    // The pushed level starts as a copy of the one below, so what the program already holds is
    // still right.
    EXPECT_TRUE(uploaded_locations().empty()) << "a push leaves the matrix as it was";
    OGL_Translatef(1, 2, 3);
    draw();
    // The second draw has nothing new to send. If the first had left its bits set, the list would
    // hold eight locations instead of four.
    draw();
    EXPECT_EQ(k_all_four, uploaded_locations()) << "once per change, in order mvp, mv, proj, inverse";
    rec.gl.state.uniform_matrices.clear();
    // The pop brings back the identity from under the translation, so the program's copy is out of
    // date again although no new matrix was computed.
    OGL_PopMatrix();
    draw();
    EXPECT_EQ(k_all_four, uploaded_locations());
    EXPECT_EQ(identity(), uploaded(1));
}

TEST_F(Transform, ANewProgramUploadsButTheProgramBitAloneDoesNot)
{
    // The bit is set by hand, without a registration. The draw has to clear it and send nothing,
    // since no matrix changed.
    ctx().dirty_flags = 0x2;
    draw();
    EXPECT_TRUE(uploaded_locations().empty());
    EXPECT_EQ(0, ctx().dirty_flags);
    // A second variable gives a second address, which counts as another program. No locations are
    // passed here, yet the uploads are expected at 0 to 3 in the usual order.
    int other_program = 0;
    OGL_set_transform_uniforms(&other_program);
    draw();
    EXPECT_EQ(k_all_four, uploaded_locations());
}

TEST_F(Transform, WithoutLocationsNothingIsUploadedAndTheBitsClear)
{
    // In GL, -1 is the location of a uniform the program doesn't have. The rotation still marks
    // the modelview as changed, and the draw must clear that mark even though there is nowhere to
    // send the matrix.
    OGL_set_transform_uniforms(&program_, -1, -1, -1, -1);
    OGL_Rotatef(30, 0, 1, 0);
    draw();
    EXPECT_EQ(0, rec.gl.count("glUniformMatrix4fv"));
    EXPECT_EQ(0, ctx().dirty_flags);
}

TEST_F(Transform, UploadedMatricesAndTheRigidInverse)
{
    OGL_MatrixMode(GL_PROJECTION);
    OGL_Frustum(-1, 1, -1, 1, 1, 100);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_Translatef(3, -4, 5);
    OGL_Rotatef(40, 1, 2, 3);
    draw();
    // Both copies are taken after the draw and before the scale below, so they are the matrices
    // the uploads were made from.
    const mat mv = as_mat(ctx().mv_matrix), proj = as_mat(ctx().proj_matrix);
    EXPECT_EQ(product(proj, mv), uploaded(0));
    EXPECT_EQ(mv, uploaded(1));
    EXPECT_EQ(proj, uploaded(2));
    // For a rotation with a translation, the transposed rotation part is its inverse, so the
    // product comes back to the identity up to rounding.
    expect_near(identity(), product(uploaded(3), mv));

    OGL_Scalef(2, 2, 2);
    draw();
    const mat scaled = as_mat(ctx().mv_matrix);
    // The transpose of a rotation scaled by 2 still carries the 2. Multiplied by the scaled matrix
    // it gives 2 * 2 = 4 on the diagonal where a true inverse would give 1, so callers get a real
    // inverse only from rigid modelviews.
    EXPECT_NEAR(4.0f, product(uploaded(3), scaled)[0], 1e-4f) << "a scale makes the shortcut wrong";
}

// ---------------------------------------------------------------------------
// The stacks and the current matrix

TEST_F(Transform, TranslateThenRotateRotatesAPointFirst)
{
    OGL_Translatef(1, 2, 3);
    OGL_Rotatef(90, 0, 0, 1);
    // Each call multiplies on the right of the current matrix, so the expected result is
    // translation times rotation. The same builders are used on both sides, which allows an exact
    // comparison.
    mat t = identity(), r;
    applyTranslationf(t.data(), 1, 2, 3);
    buildRotationf(r.data(), 90, 0, 0, 1);
    EXPECT_EQ(product(t, r), as_mat(ctx().mv_matrix));
    // The point (1, 0, 0) is turned by 90 degrees about z to (0, 1, 0) and then moved by (1, 2, 3)
    // to (1, 3, 3). In the other order it would end at (-2, 2, 3).
    const float p[4] = {1, 0, 0, 1};
    float q[4];
    multMatrixVecf(q, ctx().mv_matrix, p);
    EXPECT_NEAR(1, q[0], 1e-6f);
    EXPECT_NEAR(3, q[1], 1e-6f);
    EXPECT_NEAR(3, q[2], 1e-6f);
}

TEST_F(Transform, ModesSelectTheirStackAndOtherModesChangeNothing)
{
    OGL_MatrixMode(GL_PROJECTION);
    // The translation is there to be wiped: if texture mode had selected another stack, the
    // identity would be loaded there and the 5 would stay in the projection.
    OGL_Translatef(5, 0, 0);
    OGL_MatrixMode(GL_TEXTURE);
    OGL_LoadIdentity();   // still the projection
    EXPECT_EQ(identity(), as_mat(ctx().proj_matrix));
    EXPECT_EQ(OGL_PROJECTION_MATRIX_STACK_DEPTH, ctx().cur_stack_limit);
    EXPECT_EQ(0, rec.gl.count("glMatrixMode")) << "the driver's mode is not touched";

    // the projection stack is shared by both forms
    OGL_MatrixMode(GL_MODELVIEW);
    glProjOrthof(0, 10, 0, 10, -1, 1);
    // The current mode is modelview, yet this push must count on the projection stack, so the
    // modelview depth stays 0.
    glProjPushMatrix();
    EXPECT_EQ(1, ctx().proj_stack_top);
    EXPECT_EQ(0, ctx().mv_stack_top);
    glProjFrustumf(-1, 1, -1, 1, 1, 10);
    OGL_MatrixMode(GL_PROJECTION);
    // The level pushed by the projection form is popped by the general one. The frustum disappears
    // with it and the ortho from before the push is the top again.
    OGL_PopMatrix();
    mat ortho;
    buildOrthoMatrixf(ortho.data(), 0, 10, 0, 10, -1, 1);
    EXPECT_EQ(ortho, as_mat(ctx().proj_matrix));
    EXPECT_EQ(0, ctx().proj_stack_top);
}

TEST_F(Transform, LoadAndMultiplyInFloatAndDouble)
{
    // The translation sits in elements 12 to 14. One third has no exact float, so element 12 shows
    // that the value is rounded to float once and otherwise kept.
    const double d[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1.0 / 3, 0, 0, 1};
    OGL_LoadMatrixd(d);
    EXPECT_EQ(float(1.0 / 3), ctx().mv_matrix[12]);
    OGL_MultMatrixd(d);
    // Multiplying the matrix by itself gives 2 * 2 = 4 in element 0, and in element 12 the
    // translation scaled by 2 plus the translation itself.
    EXPECT_EQ(4.0f, ctx().mv_matrix[0]);
    EXPECT_NEAR(1.0f, ctx().mv_matrix[12], 1e-6f);   // 2/3 + 1/3
    mat m = identity();
    m[13] = 7;
    OGL_LoadIdentity();
    OGL_MultMatrixf(m.data());
    OGL_MultMatrixf(m.data());
    // Two translations by 7 add up, which shows that the second call multiplies onto the first and
    // doesn't replace it.
    EXPECT_EQ(14.0f, ctx().mv_matrix[13]);
    OGL_LoadIdentity();
    OGL_Ortho(0, 800, 0, 600, -1, 1);
    mat o;
    buildOrthoMatrixf(o.data(), 0, 800, 0, 600, -1, 1);
    EXPECT_EQ(o, as_mat(ctx().mv_matrix));
    // No draw has come since the fixture's own, so the changes are still pending. All of them went
    // to the modelview, and however many there were they leave this one bit.
    EXPECT_EQ(8, ctx().dirty_flags);
}

TEST_F(Transform, NativeMatricesProjectionFirstEndingInModelview)
{
    OGL_sync_native_mv();
    // The whole list is compared, so an extra call or another order fails. The modelview goes last
    // because glMatrixMode stays in effect, and the driver is to be left in modelview mode.
    EXPECT_EQ((std::vector<std::string>{gl_call("glMatrixMode", GL_PROJECTION), gl_call("glLoadMatrixf", ctx().proj_matrix),
                                        gl_call("glMatrixMode", GL_MODELVIEW), gl_call("glLoadMatrixf", ctx().mv_matrix)}),
              rec.gl.calls());
}

TEST_F(Transform, ViewportCallsGlOnlyOnAChange)
{
    // A rectangle of zeros equals the cached one, so it is dropped like any repeat. Code that sets
    // the driver's viewport directly would leave this cache behind.
    OGL_Viewport(0, 0, 0, 0);
    EXPECT_EQ(0, rec.gl.count("glViewport")) << "the cache starts at zeros";
    OGL_Viewport(0, 0, 640, 480);
    OGL_Viewport(0, 0, 640, 480);
    // One differing value of the four is enough for a call.
    OGL_Viewport(1, 0, 640, 480);
    EXPECT_EQ((std::vector<std::string>{gl_call("glViewport", 0, 0, 640, 480), gl_call("glViewport", 1, 0, 640, 480)}),
              rec.gl.calls());
}

// ---------------------------------------------------------------------------
// Frustum corners and the oblique near plane

TEST_F(Transform, FrustumCornersOfThePerspective)
{
    glProjFrustumf(-1, 1, -0.5f, 0.5f, 1, 100);
    float c[4][3], near_z = 0, far_z = 0;
    OGL_get_frustum_corners(c[0], c[1], c[2], c[3], &near_z, &far_z);
    // The corners lie on the far plane, in the order bottom left, bottom right, top left, top
    // right. The near rectangle reaches 1 sideways and 0.5 up at distance 1, so at distance 100 it
    // reaches 100 and 50. The view looks down negative z, hence the signs of the depths.
    const float want[4][3] = {{-100, -50, -100}, {100, -50, -100}, {-100, 50, -100}, {100, 50, -100}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(want[i][k], c[i][k], 1e-2f) << i << ", " << k;
    EXPECT_NEAR(-1, near_z, 1e-4f);
    EXPECT_NEAR(-100, far_z, 1e-2f);

    float untouched[3] = {7, 7, 7};
    near_z = 7;
    mat flat = identity();
    // A zero y scale leaves the projection without an inverse. The outputs are then not written,
    // so callers must give them values beforehand if they go on to use them.
    flat[5] = 0;
    glProjLoadMatrixf(flat.data());
    OGL_get_frustum_corners(untouched, untouched, untouched, untouched, &near_z, nullptr);
    EXPECT_EQ(7, untouched[0]);
    EXPECT_EQ(7, near_z);
}

TEST_F(Transform, ObliquePlaneBecomesTheNearPlane)
{
    glProjFrustumf(-1, 1, -1, 1, 1, 100);
    const mat before = as_mat(ctx().proj_matrix);
    OGL_MatrixMode(GL_PROJECTION);
    // Under the identity modelview these planes have a positive and a zero z component. Neither is
    // taken as a near plane, and the early return also skips the switch to modelview mode.
    for (const std::array<float, 4>& keep : {std::array<float, 4>{0, 0, 1, 5}, std::array<float, 4>{0, 1, 0, 0}}) {
        OGL_modify_projection_matrix(keep.data());
        EXPECT_EQ(before, as_mat(ctx().proj_matrix));
        EXPECT_EQ(ctx().proj_matrix, ctx().cur_matrix) << "the mode is left alone";
    }

    // the plane z = -5, seen through a modelview that moves things 2 back
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_Translatef(0, 0, -2);
    // The plane is given in model space: -z - 3 = 0 means z = -3. The modelview moves that by -2,
    // which puts it at z = -5 in front of the eye.
    const float plane[4] = {0, 0, -1, -3};
    OGL_MatrixMode(GL_PROJECTION);
    OGL_modify_projection_matrix(plane);
    // The mode differs between the two outcomes: an accepted plane ends in modelview mode, a
    // refused one keeps the caller's mode. Code that goes on with the projection has to select it
    // again.
    EXPECT_EQ(ctx().mv_matrix, ctx().cur_matrix) << "modelview mode afterwards";
    // This point is already in eye space, so only the projection is applied. Points on the new
    // near plane have a clip depth of -w, which is -1 after the division.
    const float on_plane[4] = {0.5f, -0.25f, -5, 1};
    float clip[4];
    multMatrixVecf(clip, ctx().proj_matrix, on_plane);
    EXPECT_NEAR(-1.0f, clip[2] / clip[3], 1e-5f);

    mat singular = identity();
    singular[0] = 0;
    // This load reaches the modelview only because the accepted plane above ended in that mode. A
    // zero x scale takes away the inverse the plane would be transformed with.
    OGL_LoadMatrixf(singular.data());
    const mat now = as_mat(ctx().proj_matrix);
    OGL_modify_projection_matrix(plane);
    EXPECT_EQ(now, as_mat(ctx().proj_matrix)) << "a modelview without an inverse changes nothing";
}

// ---------------------------------------------------------------------------
// Overflow and underflow of the stacks end the program (each child starts
// the log, which the parent's test process never does)

namespace {

// The push is a parameter because the general form and the projection form are both driven to
// their limits with it.
void push_times(int n, void (*push)())
{
    for (int i = 0; i < n; ++i) push();
}

// Each expected line is searched for separately, so their order isn't checked. The source position
// is matched only up to the file name and the colon, which lets the assertion move within its
// file.
void expect_rel_assert(const std::string& log, const std::string& condition, const std::string& function)
{
    for (const std::string& line :
         {std::string("| rel_assert Error! Possibly an out of range vector! Attach the debugger and see who called this!\n"),
          "| " + condition + "\n", "| " + function + "\n", std::string("| Please report this to Tessaly Research.\n"),
          std::string("| (OGL_transform.cpp:")}) {
        SCOPED_TRACE(line);
        EXPECT_NE(std::string::npos, log.find(line)) << log;
    }
}

} // namespace

TEST(TransformDeathTest, FortyPushesFitTheFortyFirstStopsTheProgram)
{
    // In the fast style the child is a plain fork and runs the statement at once. It inherits the
    // log file and the context made here, and the parent can read the log after the child has
    // ended.
    GTEST_FLAG_SET(death_test_style, "fast");
    log_file log;
    gl_recorded_context rec;
    // The child must end with code 1, the assertion's own exit. Code 42 is reached only if the
    // last push returns, and fails the test. The text on stderr proves that the allowed pushes
    // went through first, so an early stop can't pass for the right one.
    EXPECT_EXIT(
        {
            halden_log_start();
            push_times(OGL_MODELVIEW_MATRIX_STACK_DEPTH, OGL_PushMatrix);
            std::fprintf(stderr, "forty fit\n");
            OGL_PushMatrix();
            std::_Exit(42);
        },
        testing::ExitedWithCode(1), "forty fit");
    expect_rel_assert(log.text(), "*gl->cur_stack_top < gl->cur_stack_limit", "OGL_PushMatrix");
}

TEST(TransformDeathTest, TheEleventhProjectionPushStopsTheProgram)
{
    // The mode is chosen inside the child, so the parent's context stays as it was. The logged
    // condition is the same as for the modelview, since the general push compares through pointers
    // to the current stack; only the limit behind them differs.
    GTEST_FLAG_SET(death_test_style, "fast");
    log_file log;
    gl_recorded_context rec;
    EXPECT_EXIT(
        {
            halden_log_start();
            OGL_MatrixMode(GL_PROJECTION);
            push_times(OGL_PROJECTION_MATRIX_STACK_DEPTH, OGL_PushMatrix);
            std::fprintf(stderr, "ten fit\n");
            OGL_PushMatrix();
            std::_Exit(42);
        },
        testing::ExitedWithCode(1), "ten fit");
    expect_rel_assert(log.text(), "*gl->cur_stack_top < gl->cur_stack_limit", "OGL_PushMatrix");
}

TEST(TransformDeathTest, ProjectionFormsCheckTheirOwnLimits)
{
    // The projection forms name the projection's own depth in their conditions and work without
    // selecting the projection mode. Each case has its own block, so the second log and context
    // start fresh.
    GTEST_FLAG_SET(death_test_style, "fast");
    {
        log_file log;
        gl_recorded_context rec;
        EXPECT_EXIT(
            {
                halden_log_start();
                push_times(OGL_PROJECTION_MATRIX_STACK_DEPTH + 1, glProjPushMatrix);
                std::_Exit(42);
            },
            testing::ExitedWithCode(1), "");
        expect_rel_assert(log.text(), "gl->proj_stack_top < OGL_PROJECTION_MATRIX_STACK_DEPTH", "glProjPushMatrix");
    }
    {
        log_file log;
        gl_recorded_context rec;
        EXPECT_EXIT(
            {
                halden_log_start();
                glProjPopMatrix();
                std::_Exit(42);
            },
            testing::ExitedWithCode(1), "");
        expect_rel_assert(log.text(), "gl->proj_stack_top > 0", "glProjPopMatrix");
    }
}

TEST(TransformDeathTest, APopOnANewContextStopsTheProgram)
{
    // A new context stands at depth 0, where there is no saved level to go back to, so the first
    // pop already fails its condition.
    GTEST_FLAG_SET(death_test_style, "fast");
    log_file log;
    gl_recorded_context rec;
    EXPECT_EXIT(
        {
            halden_log_start();
            OGL_PopMatrix();
            std::_Exit(42);
        },
        testing::ExitedWithCode(1), "");
    expect_rel_assert(log.text(), "*gl->cur_stack_top > 0", "OGL_PopMatrix");
}

// ---------------------------------------------------------------------------
// Interface placement, viewports and the frame end

namespace {

// The window record as a test sets it, put back afterwards.
class Viewport : public ::testing::Test {
protected:
    // The window record is a global that outlives the fixture. Without this, the sizes and the
    // visible part set by one test would shift the placement in the next.
    void TearDown() override { wins = saved_; }
    // This only stores the inputs. The bounds, offsets and half sizes follow at the next
    // OGL_pix_specs, and one test relies on that gap.
    void window(int w, int h, int screen)
    {
        wins.window_w = w;
        wins.window_h = h;
        wins.cur_id = screen;
    }
    OGL_context& ctx() { return rec.ctx.ctx; }

    // The copy is taken when the fixture is constructed, which happens anew for each test and
    // before its body can change the record.
    wins_class saved_ = wins;
    gl_recorded_context rec;
};

mat ortho(float l, float r, float b, float t, float n, float f)
{
    mat m;
    buildOrthoMatrixf(m.data(), l, r, b, t, n, f);
    return m;
}

} // namespace

TEST_F(Viewport, InterfaceOffsetsForEachWindowSize)
{
    struct row {
        const char* name;
        int w, h, screen;
        float x, y;
    };
    // The layout is 1024 by 768, centred across and aligned to the top. For 1280 by 1024 that
    // gives (1280 - 1024) / 2 = 128 and 1024 - 768 = 256. A smaller window would give negative
    // offsets, which become 0, and an odd difference keeps its half pixel.
    const row rows[] = {
        {"the layout's own size", 1024, 768, 0, 0, 0},
        {"larger", 1280, 1024, 0, 128, 256},
        {"smaller", 800, 600, 0, 0, 0},
        {"one pixel wider: not rounded", 1025, 768, 0, 0.5f, 0},
        {"the start-up screen", 1280, 1024, -1, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        window(r.w, r.h, r.screen);
        OGL_pix_specs(0);
        EXPECT_EQ(r.x, wins.offset_x);
        EXPECT_EQ(r.y, wins.offset_y);
        EXPECT_EQ(1.0f, wins.interface_scale);
        EXPECT_EQ(float(r.w), wins.bounds_right);
        EXPECT_EQ(float(r.h), wins.bounds_top);
        EXPECT_EQ(r.w * 0.5f, wins.half_window_w);
        // This is half the layout's height of 768, not half the window's, so it is the same in
        // every row.
        EXPECT_EQ(384.0f, wins.interface_half_h);
    }
}

// The layout is placed on the part of the window the screen shows, never
// outside the window.
TEST_F(Viewport, TheLayoutSitsOnTheVisiblePartOfTheWindow)
{
    struct row {
        const char* name;
        int w, h;
        int visible[4]; // left, bottom, width, height
        float x, y;
    };
    // The left offset is the part's left edge plus half of its width beyond 1024, the bottom
    // offset its top edge minus 768, both then held inside the window. The second row gives 0 +
    // 128 and 6976 + 1024 - 768 = 7232. In the fourth, 7500 is pulled back to 8000 - 1024 = 6976;
    // in the last, 500 - 768 is negative and becomes 0.
    const row rows[] = {
        {"no part given: the whole window", 8000, 8000, {0, 0, 0, 0}, 3488, 7232},
        {"the screen's corner of a huge window", 8000, 8000, {0, 6976, 1280, 1024}, 128, 7232},
        {"a part narrower than the layout: its left edge", 8000, 8000, {500, 0, 800, 8000}, 500, 7232},
        {"a part near the right edge: inside the window", 8000, 8000, {7500, 0, 500, 8000}, 6976, 7232},
        {"a part below the layout's height: inside the window", 2000, 2000, {0, 0, 1280, 500}, 128, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        window(r.w, r.h, 0);
        wins.visible_left = r.visible[0];
        wins.visible_bottom = r.visible[1];
        wins.visible_w = r.visible[2];
        wins.visible_h = r.visible[3];
        OGL_pix_specs(0);
        EXPECT_EQ(r.x, wins.offset_x);
        EXPECT_EQ(r.y, wins.offset_y);
    }
}

TEST_F(Viewport, StartUpScreenLeavesTheProjectionOthersGetAPixelOrtho)
{
    window(1280, 1024, -1);
    OGL_MatrixMode(GL_PROJECTION);
    // The translation makes the projection recognisable, so a reset to the identity or an ortho on
    // the start-up screen would show.
    OGL_Translatef(1, 1, 1);
    const mat proj = as_mat(ctx().proj_matrix);
    OGL_pix_specs(0);
    EXPECT_TRUE(rec.gl.calls().empty());
    EXPECT_EQ(proj, as_mat(ctx().proj_matrix));
    EXPECT_EQ(ctx().proj_matrix, ctx().cur_matrix);

    window(800, 600, 0);
    // The flag is raised by hand to see that loading the identity modelview also lowers it.
    xcam.modelview_stale = 1;
    OGL_pix_specs(0);
    EXPECT_EQ((std::vector<std::string>{gl_call("glViewport", 0, 0, 800, 600)}), rec.gl.calls());
    EXPECT_EQ(ortho(0, 800, 0, 600, -1, 1), as_mat(ctx().proj_matrix));
    EXPECT_EQ(identity(), as_mat(ctx().mv_matrix));
    EXPECT_EQ(ctx().mv_matrix, ctx().cur_matrix) << "modelview mode";
    EXPECT_EQ(0, xcam.modelview_stale);
    OGL_pix_specs(0);
    EXPECT_EQ(1, rec.gl.count("glViewport")) << "an unchanged window costs no GL call";
}

TEST_F(Viewport, WholeWindowOrthoIgnoresAllButZoom)
{
    window(800, 600, 0);
    OGL_pix_specs(0);
    window(1000, 700, 0);   // resized since: the volume is the stored one, the rectangle the new size
    // The ten values 5 to 14 are all different and must have no effect. The zoom of 2 divides the
    // stored 800 by 600 volume to 400 by 300, while the pixel rectangle takes the new 1000 by 700.
    OGL_viewport(2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 2, 0, 1);
    EXPECT_EQ(ortho(0, 400, 0, 300, -1, 1), as_mat(ctx().proj_matrix));
    EXPECT_EQ((std::vector<int>{0, 0, 1000, 700}), std::vector<int>(ctx().cur_viewport, ctx().cur_viewport + 4));
    EXPECT_EQ(identity(), as_mat(ctx().mv_matrix));
}

TEST_F(Viewport, PerspectiveSlopesTimesNearAndKeptAspect)
{
    window(800, 600, 0);
    OGL_pix_specs(0);
    // the argument order: type, left, px_left, bottom, px_bottom, right, px_right, near, top, px_top, far
    OGL_viewport(3, -1, 10, -1, 20, 1, 210, 2, 1, 120, 100, 1, 1, 0);
    mat f;
    // Slopes of -1 and 1 at a near distance of 2 give -2 and 2 across. The rectangle is 210 - 10 =
    // 200 wide and 120 - 20 = 100 high, so the vertical extent is half of that, -1 to 1.
    buildFrustumMatrixf(f.data(), -2, 2, -1, 1, 2, 100);
    EXPECT_EQ(f, as_mat(ctx().proj_matrix));
    EXPECT_EQ((std::vector<int>{10, 20, 200, 100}), std::vector<int>(ctx().cur_viewport, ctx().cur_viewport + 4));
    EXPECT_EQ(0, xcam.ortho);
}

TEST_F(Viewport, ScreensizeSetsOnlyTheViewport)
{
    window(640, 480, 0);
    OGL_pix_specs(0);
    const mat proj = as_mat(ctx().proj_matrix);
    rec.gl.clear();
    // The size is computed from the fractions and cut afterwards: 110.4 - 10.5 = 99.9 gives 99,
    // where cutting first would give 100. The corner is cut on its own, 20.9 to 20. Type 2 ignores
    // its numbers and takes the whole window.
    OGL_screensize(3, 10.5f, 20.9f, 110.4f, 70.2f);
    OGL_screensize(1, 1.9f, 2.9f, 3.5f, 4.5f);
    OGL_screensize(2, 1, 2, 3, 4);
    EXPECT_EQ((std::vector<std::string>{gl_call("glViewport", 10, 20, 99, 49), gl_call("glViewport", 1, 2, 1, 1),
                                        gl_call("glViewport", 0, 0, 640, 480)}),
              rec.gl.calls());
    EXPECT_EQ(proj, as_mat(ctx().proj_matrix));
}

namespace {

// A monotonic clock that moves 250 microseconds at every reading.
std::uint64_t g_ticks = 0;
// The step is added before the return, so two readings in a row are 250 apart whatever the count
// was before.
std::uint64_t ticking_clock()
{
    return g_ticks += 250;
}
std::uint64_t fixed_wall()
{
    return 1767225600000000ull;
}

} // namespace

TEST_F(Viewport, FrameEndColourThroughTheColourEffects)
{
    struct row {
        const char* name;
        float red;
        int green;
        std::array<float, 4> colour;
    };
    // Green and blue are 1 - 2 * red, held at 0: a red of 0.25 leaves 0.5, and 0.8 would give
    // -0.6. The green effect is looked at only while red is zero.
    const row rows[] = {
        {"both off", 0, 0, {1, 1, 1, 1}},
        {"a quarter red", 0.25f, 0, {1, 0.5f, 0.5f, 1}},
        {"half red", 0.5f, 0, {1, 0, 0, 1}},
        {"past half", 0.8f, 0, {1, 0, 0, 1}},
        {"green only", 0, 1, {0, 1, 0, 1}},
        {"red wins over green", 0.25f, 1, {1, 0.5f, 0.5f, 1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        colr.red_mono_blend = r.red;
        colr.green_mono = r.green;
        rec.gl.clear();
        OGL_sbuff();
        const auto& c = r.colour;
        // The colour must reach both the driver and the cached copy, and be the only GL call of
        // the frame end.
        EXPECT_EQ((std::vector<std::string>{gl_call("glVertexAttrib4f", 2u, c[0], c[1], c[2], c[3])}), rec.gl.calls());
        EXPECT_EQ(c, (std::array<float, 4>{ctx().cur_color[0], ctx().cur_color[1], ctx().cur_color[2], ctx().cur_color[3]}));
    }
    // The fixture puts back only the window record, so the colour effects are reset here for the
    // tests that follow.
    colr.red_mono_blend = 0;
    colr.green_mono = 0;
}

TEST_F(Viewport, FrameEndAddsTheSwapTimeAndTheMovieStepEndsTheFrame)
{
    xtim_class::set_clocks(fixed_wall, ticking_clock);
    const float before = xtim.swap_time;
    OGL_sbuff();
    // The clock is read before and after the swap, one step of 250 microseconds apart, and the
    // difference is added to the sum in seconds.
    EXPECT_FLOAT_EQ(before + 0.00025f, xtim.swap_time);
    xtim_class::set_clocks(nullptr, nullptr);
    xtim.swap_time = before;

    // A zero in the cached colour makes it visible that the movie step ran the frame end, which
    // sets the colour back to white.
    ctx().cur_color[0] = 0;
    rec.gl.clear();
    qtim.mov_per_frame();
    EXPECT_EQ(1, rec.gl.count("glVertexAttrib4f"));
    EXPECT_EQ(1.0f, ctx().cur_color[0]);
}
