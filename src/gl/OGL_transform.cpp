/*
 * Keeps the modelview and projection matrices in the thread's context record and computes on them
 * there, not in GL. OGL_MatrixMode aims the cur_ pointers at one matrix and its stack; the general
 * calls work through those pointers, while the glProj calls address the projection directly. Each
 * change sets a dirty bit, and OGL_sync_std_transform, registered as the shader sync callback,
 * uploads the uniforms when it finds that bit or the callback bit. OGL_sync_native_mv instead
 * loads both matrices into GL's fixed-function state. Two further matrices are process-wide and
 * take no part in this.
 */
#include "OGL_transform.h"

#include "OGL_compat.h"
#include "OGL_extensions.h"
#include "OGL_matrix.h"
#include "ZAZOVO_alert.h"

#include <algorithm>

namespace {

// Bits of dirty_flags. Either one makes OGL_sync_std_transform upload; this code sets the first on
// matrix changes and does not clear it.
constexpr int k_transform_bit = 0x8;
constexpr int k_callback_bit = 0x1;

// Shared by all threads, without a lock, unlike the matrices in the context record. Column-major,
// so a translation sits in elements 12 to 14.
float g_local_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float g_eye_to_wrl[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void copy16(float* to, const float* from)
{
    std::copy(from, from + 16, to);
}

// The current matrix after a change: marks the context.
float* changing(OGL_context* gl)
{
    gl->dirty_flags |= k_transform_bit;
    return gl->cur_matrix;
}

void post_multiply(const float m[16])
{
    float* cur = changing(OGL_current_ctx());
    // The current matrix is the left factor, so m acts on a vertex before the transforms already
    // there. multMatrixf has to allow its output to be an input as well.
    multMatrixf(cur, cur, m);
}

// Rounds m to float before multiplying, whereas OGL_MultMatrixd multiplies in double and rounds
// only the product.
void post_multiply_rounded(const double m[16])
{
    float f[16];
    std::copy(m, m + 16, f);
    post_multiply(f);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] matrix mode and stacks

void OGL_MatrixMode(unsigned mode)
{
    // Switches pointers only; no matrix is changed or marked. A mode other than these two leaves
    // the previous selection in force.
    OGL_context* gl = OGL_current_ctx();
    if (mode == GL_MODELVIEW) {
        gl->cur_matrix = gl->mv_matrix;
        gl->cur_stack = &gl->mv_stack[0][0];
        gl->cur_stack_top = &gl->mv_stack_top;
        gl->cur_stack_limit = OGL_MODELVIEW_MATRIX_STACK_DEPTH;
    } else if (mode == GL_PROJECTION) {
        gl->cur_matrix = gl->proj_matrix;
        gl->cur_stack = &gl->proj_stack[0][0];
        gl->cur_stack_top = &gl->proj_stack_top;
        gl->cur_stack_limit = OGL_PROJECTION_MATRIX_STACK_DEPTH;
    }
}

void OGL_PushMatrix()
{
    OGL_context* gl = OGL_current_ctx();
    // On a full stack nothing is saved, so the matching pop would take an older entry or find
    // none.
    if (!rel_assert(*gl->cur_stack_top < gl->cur_stack_limit)) return;
    // The stack is flat, 16 floats an entry: with 2 saved, the copy goes to floats 32 to 47. The
    // current matrix stays as it is, so no dirty bit is needed.
    copy16(gl->cur_stack + 16 * *gl->cur_stack_top, gl->cur_matrix);
    ++*gl->cur_stack_top;
}

void OGL_PopMatrix()
{
    OGL_context* gl = OGL_current_ctx();
    if (!rel_assert(*gl->cur_stack_top > 0)) return;
    // The counter is one past the last saved entry, so it drops before the read.
    --*gl->cur_stack_top;
    copy16(changing(gl), gl->cur_stack + 16 * *gl->cur_stack_top);
}

// ---------------------------------------------------------------------------
// [SECTION] changing the current matrix

void OGL_LoadIdentity()
{
    setIdentityMatrixf(changing(OGL_current_ctx()));
}

void OGL_LoadMatrixf(const float m[16])
{
    copy16(changing(OGL_current_ctx()), m);
}

void OGL_LoadMatrixd(const double m[16])
{
    float* cur = changing(OGL_current_ctx());
    std::copy(m, m + 16, cur);
}

void OGL_MultMatrixf(const float m[16])
{
    post_multiply(m);
}

// The product is formed in double from the widened current matrix and rounded once, when stored.
void OGL_MultMatrixd(const double m[16])
{
    float* cur = changing(OGL_current_ctx());
    double wide[16];
    std::copy(cur, cur + 16, wide);
    multMatrixd(wide, wide, m);
    std::copy(wide, wide + 16, cur);
}

void OGL_Translatef(float x, float y, float z)
{
    applyTranslationf(changing(OGL_current_ctx()), x, y, z);
}

void OGL_Rotatef(float angle, float x, float y, float z)
{
    applyRotationf(changing(OGL_current_ctx()), angle, x, y, z);
}

void OGL_Scalef(float x, float y, float z)
{
    applyScalef(changing(OGL_current_ctx()), x, y, z);
}

// Multiplies onto the current matrix, whichever the mode selects; glProjOrthof replaces the
// projection instead.
void OGL_Ortho(double left, double right, double bottom, double top, double near_z, double far_z)
{
    double m[16];
    buildOrthoMatrixd(m, left, right, bottom, top, near_z, far_z);
    post_multiply_rounded(m);
}

void OGL_Frustum(double left, double right, double bottom, double top, double near_z, double far_z)
{
    double m[16];
    buildFrustumMatrixd(m, left, right, bottom, top, near_z, far_z);
    post_multiply_rounded(m);
}

// ---------------------------------------------------------------------------
// [SECTION] the projection, whatever the mode

void glProjPushMatrix()
{
    // Uses the same stack and counter as OGL_PushMatrix in projection mode, so the two kinds of
    // push and pop must nest properly.
    OGL_context* gl = OGL_current_ctx();
    if (!rel_assert(gl->proj_stack_top < OGL_PROJECTION_MATRIX_STACK_DEPTH)) return;
    copy16(gl->proj_stack[gl->proj_stack_top], gl->proj_matrix);
    ++gl->proj_stack_top;
}

void glProjPopMatrix()
{
    OGL_context* gl = OGL_current_ctx();
    if (!rel_assert(gl->proj_stack_top > 0)) return;
    --gl->proj_stack_top;
    copy16(gl->proj_matrix, gl->proj_stack[gl->proj_stack_top]);
    // Set by hand, because changing() would return the current matrix, which may be the modelview.
    gl->dirty_flags |= k_transform_bit;
}

void glProjOrthof(float left, float right, float bottom, float top, float near_z, float far_z)
{
    OGL_context* gl = OGL_current_ctx();
    buildOrthoMatrixf(gl->proj_matrix, left, right, bottom, top, near_z, far_z);
    gl->dirty_flags |= k_transform_bit;
}

void glProjFrustumf(float left, float right, float bottom, float top, float near_z, float far_z)
{
    OGL_context* gl = OGL_current_ctx();
    buildFrustumMatrixf(gl->proj_matrix, left, right, bottom, top, near_z, far_z);
    gl->dirty_flags |= k_transform_bit;
}

void glProjLoadMatrixf(const float m[16])
{
    OGL_context* gl = OGL_current_ctx();
    copy16(gl->proj_matrix, m);
    gl->dirty_flags |= k_transform_bit;
}

// ---------------------------------------------------------------------------
// [SECTION] viewport and upload

void OGL_Viewport(int x, int y, int width, int height)
{
    OGL_context* gl = OGL_current_ctx();
    int* v = gl->cur_viewport;
    // GL is called only for a new rectangle. A viewport set in GL without updating cur_viewport
    // would make this test skip a call that is needed.
    if (v[0] == x && v[1] == y && v[2] == width && v[3] == height) return;
    glExt.glViewport(x, y, width, height);
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
}

void OGL_sync_native_mv()
{
    OGL_context* gl = OGL_current_ctx();
    // Loads the projection too, and leaves GL's own matrix mode at modelview; the mode kept in the
    // context record is not affected.
    glExt.glMatrixMode(GL_PROJECTION);
    glExt.glLoadMatrixf(gl->proj_matrix);
    glExt.glMatrixMode(GL_MODELVIEW);
    glExt.glLoadMatrixf(gl->mv_matrix);
}

void OGL_set_transform_uniforms(void* arg)
{
    // Registers the callback only; the uniform locations stay as last stored in the context.
    OGL_set_shader_sync_cb(&OGL_sync_std_transform, arg);
}

void OGL_set_transform_uniforms(void* arg, int mvp, int mv, int proj, int mv_inv)
{
    OGL_set_transform_uniforms(arg);
    OGL_context* gl = OGL_current_ctx();
    // A negative location makes the sync skip that uniform.
    gl->mvp_loc = mvp;
    gl->mv_loc = mv;
    gl->proj_loc = proj;
    gl->mv_inv_loc = mv_inv;
}

void OGL_sync_std_transform(GLenum, void*)
{
    OGL_context* gl = OGL_current_ctx();
    // a new program alone does not count: its callback registration sets bit 1
    if (!(gl->dirty_flags & (k_callback_bit | k_transform_bit))) return;
    float pm[16];
    // Projection times modelview, in that order: a vertex goes to eye space first, then to clip
    // space.
    multMatrixf(pm, gl->proj_matrix, gl->mv_matrix);
    if (gl->mvp_loc >= 0) glExt.glUniformMatrix4fv(gl->mvp_loc, 1, GL_FALSE, pm);
    if (gl->mv_loc >= 0) glExt.glUniformMatrix4fv(gl->mv_loc, 1, GL_FALSE, gl->mv_matrix);
    if (gl->proj_loc >= 0) glExt.glUniformMatrix4fv(gl->proj_loc, 1, GL_FALSE, gl->proj_matrix);
    if (gl->mv_inv_loc >= 0) {
        // the inverse of a rotation plus translation: transposed 3 x 3, rotated
        // and negated translation; wrong for a modelview with a scale
        const float* m = gl->mv_matrix;
        float x[16];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) x[4 * c + r] = m[4 * r + c];
        // Elements 3, 7, 11 and 15 form the bottom row, 0 0 0 1 for a rotation plus translation,
        // which its inverse shares.
        x[3] = m[3];
        x[7] = m[7];
        x[11] = m[11];
        x[15] = m[15];
        // Each entry is minus the dot product of a rotation column with the translation. For a 90
        // degree turn about z and translation (5, 0, 0), the columns (0, 1, 0) and (-1, 0, 0) give
        // x[12] = 0 and x[13] = 5.
        for (int r = 0; r < 3; ++r)
            x[12 + r] = -(m[4 * r] * m[12] + m[4 * r + 1] * m[13] + m[4 * r + 2] * m[14]);
        glExt.glUniformMatrix4fv(gl->mv_inv_loc, 1, GL_FALSE, x);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] frustum corners and oblique near plane

void OGL_get_frustum_corners(float* c0, float* c1, float* c2, float* c3, float* near_z, float* far_z)
{
    // Takes points of the clip cube back to eye space through the inverse projection. With a
    // singular projection the outputs stay untouched, so callers should preset them. The corner
    // pointers must not be null; near_z and far_z may be.
    float inv[16];
    if (!invertMatrixf(inv, OGL_current_ctx()->proj_matrix)) return;
    float* corners[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i) {
        // Corners of the far plane: bit 0 of i picks right, bit 1 picks top, so c0 to c3 are
        // bottom left, bottom right, top left and top right.
        const float ndc[4] = {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, 1.0f, 1.0f};
        float p[4];
        multMatrixVecf(p, inv, ndc);
        for (int k = 0; k < 3; ++k) corners[i][k] = p[k] / p[3];
    }
    // The inverse applied to (0, 0, -1, 1), then divided by w. The result is an eye-space z, not a
    // distance: a perspective with near 1 and far 3 gives -1 here and -3 below.
    if (near_z) *near_z = (inv[14] - inv[10]) / (inv[15] - inv[11]);
    if (far_z) *far_z = (inv[14] + inv[10]) / (inv[15] + inv[11]);
}

void OGL_modify_projection_matrix(const float plane[4])
{
    // Replaces the depth row of the projection so that the near plane coincides with the given
    // plane. Expects a perspective projection whose bottom row is 0 0 -1 0.
    OGL_context* gl = OGL_current_ctx();
    float inv[16];
    if (!invertMatrixf(inv, gl->mv_matrix)) return;
    float c[4];
    // Planes transform by the inverse transpose, which brings plane from the space the modelview
    // starts from into eye space.
    for (int i = 0; i < 4; ++i)
        c[i] = inv[4 * i] * plane[0] + inv[4 * i + 1] * plane[1] + inv[4 * i + 2] * plane[2] +
               inv[4 * i + 3] * plane[3];
    // c[3] is the plane's value at the eye, the origin of eye space. Unless the eye is strictly on
    // the negative side, the projection stays as it is.
    if (c[3] >= 0.0f) return;
    float p[16];
    copy16(p, gl->proj_matrix);
    const float sx = c[0] < 0.0f ? -1.0f : 1.0f;
    const float sy = c[1] < 0.0f ? -1.0f : 1.0f;
    // qx, qy, -1 and qw are the eye-space position of the clip-cube corner opposite the near
    // plane, on the side the plane faces. They need the old p[10] and p[14], so they come before
    // the row is overwritten.
    const float qx = (sx + p[8]) / p[0];
    const float qy = (sy + p[9]) / p[5];
    const float qw = (1.0f + p[10]) / p[14];
    // Scales the plane so that this corner lands on the far plane. With near 1, far 3 and c = (0,
    // 0, -1, -1), qw is 1/3 and s is 3, giving p[10] = -2 and p[14] = -3: the unchanged
    // projection, as that plane already is its near plane.
    const float s = 2.0f / (qx * c[0] + qy * c[1] - c[2] + qw * c[3]);
    p[2] = s * c[0];
    p[6] = s * c[1];
    p[10] = s * c[2] + 1.0f;
    p[14] = s * c[3];
    // Goes through the mode so that the change is marked, and leaves modelview selected whatever
    // was current before.
    OGL_MatrixMode(GL_PROJECTION);
    OGL_LoadMatrixf(p);
    OGL_MatrixMode(GL_MODELVIEW);
}

// ---------------------------------------------------------------------------
// [SECTION] process-wide matrices

float* OGL_get_local_transform()
{
    // Hands out the live array, so writes through the pointer are seen by every later reader.
    return g_local_transform;
}

float* OGL_get_eye_to_wrl()
{
    return g_eye_to_wrl;
}

void OGL_set_local_transform(const float m[16])
{
    // Sets no dirty bit: this matrix is not among those the sync uploads.
    copy16(g_local_transform, m);
}

void OGL_set_eye_to_wrl(const float m[16])
{
    copy16(g_eye_to_wrl, m);
}

void OGL_reset_local_transform()
{
    setIdentityMatrixf(g_local_transform);
}
