/*
 * Keeps a record of GL state in the current context and uses it to leave out calls that would
 * change nothing. A blend mode selects a pair of functions, one for ordinary and one for additive
 * drawing, and glow_active remembers which of them ran last. The scissor calls reduce their boxes
 * to whole-pixel edges in OGL_scissors_pix, and OGL_nest_scissors saves and restores those edges
 * by scope. The two plugin calls hand GL over in fixed-function form and take it back, and must
 * alternate.
 */
#include "OGL_state.h"

#include "OGL_buffer_binding.h"
#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_shader.h"
#include "wins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// blend modes
namespace {

struct blend_pair {
    void (*nrml)();
    void (*glow)();
};

// Indexed by the ogl_blend_func value, so the order here has to follow the enum.
const blend_pair k_blend_pairs[3] = {
    {OGL_nrml_colors_normal, OGL_glow_colors_normal},
    {OGL_nrml_colors_alpha, OGL_glow_colors_alpha},
    {OGL_nrml_colors_gbuffer, OGL_glow_colors_gbuffer},
};

void set_glow(int on)
{
    OGL_current_ctx()->glow_active = on;
}

} // namespace

// Fills in the record only; no GL call is made.
void OGL_init_blend_func_state(OGL_context* ctx)
{
    ctx->blend_func = ogl_blend_normal;
    ctx->nrml_colors_fn = OGL_nrml_colors_normal;
    ctx->glow_colors_fn = OGL_glow_colors_normal;
    ctx->glow_active = 0;
    ctx->blend_stack_depth = 0;
}

void OGL_set_blend_func(ogl_blend_func mode)
{
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->blend_func == mode) return;
    ctx->blend_func = mode;
    // A mode outside the table is recorded but keeps the functions chosen before.
    if (mode >= 0 && mode <= 2) {
        ctx->nrml_colors_fn = k_blend_pairs[mode].nrml;
        ctx->glow_colors_fn = k_blend_pairs[mode].glow;
    }
    // Runs the member of the pair that matches the present state, so a change of mode in the
    // middle of glow drawing stays additive.
    if (ctx->glow_active)
        ctx->glow_colors_fn();
    else
        ctx->nrml_colors_fn();
}

// Does not compare with the recorded mode, so GL is set even when it is unchanged. It also ends
// glow drawing, since the ordinary functions clear glow_active.
void OGL_reset_blend_func(ogl_blend_func mode)
{
    OGL_context* ctx = OGL_current_ctx();
    ctx->blend_func = mode;
    if (mode >= 0 && mode <= 2) {
        ctx->nrml_colors_fn = k_blend_pairs[mode].nrml;
        ctx->glow_colors_fn = k_blend_pairs[mode].glow;
    }
    ctx->nrml_colors_fn();
}

// Holds eight modes; nesting has to stay within that for pushes and pops to pair. The glow state
// is not saved.
void OGL_push_blend_func()
{
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->blend_stack_depth >= 8) return;
    ctx->blend_stack[ctx->blend_stack_depth++] = ctx->blend_func;
}

void OGL_pop_blend_func()
{
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->blend_stack_depth <= 0) return;
    OGL_set_blend_func(ogl_blend_func(ctx->blend_stack[--ctx->blend_stack_depth]));
}

// For colours already multiplied by their alpha. Nothing is recorded, so OGL_restore_blend_func is
// needed to return to the mode in the context.
void OGL_blend_premultiplied()
{
    glExt.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void OGL_restore_blend_func()
{
    OGL_context* ctx = OGL_current_ctx();
    void (*restore)() = ctx->glow_active ? ctx->glow_colors_fn : ctx->nrml_colors_fn;
    // The pointer is null in a zeroed context that has not been through OGL_init_blend_func_state.
    if (restore)
        restore();
    else
        OGL_nrml_colors_normal();
}

void OGL_nrml_colors_normal()
{
    glExt.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    set_glow(0);
}

// The background is not dimmed: 0.8 at alpha 0.25 over 0.4 gives 0.6, where the ordinary function
// gives 0.5.
void OGL_glow_colors_normal()
{
    glExt.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    set_glow(1);
}

// Colour blends as in normal mode, but alpha accumulates as coverage: 0.5 over 0.5 gives 0.75,
// where the single-factor form would give 0.5.
void OGL_nrml_colors_alpha()
{
    glExt.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    set_glow(0);
}

void OGL_glow_colors_alpha()
{
    // GL_ZERO, GL_ONE keeps the target's alpha, so added light does not count as coverage.
    glExt.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    set_glow(1);
}

// Names all five attachments again, which undoes the single target chosen by the glow counterpart.
// A framebuffer object must be bound, as the default framebuffer has no colour attachments.
void OGL_nrml_colors_gbuffer()
{
    static const GLenum k_all[5] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                    GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4};
    glExt.glDrawBuffers(5, k_all);
    glExt.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    set_glow(0);
}

void OGL_glow_colors_gbuffer()
{
    // As the only entry in the list, attachment 3 receives fragment output 0.
    static const GLenum k_glow = GL_COLOR_ATTACHMENT3;
    glExt.glDrawBuffers(1, &k_glow);
    glExt.glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    set_glow(1);
}

// cached must belong to cap. A value other than 0 or 1 matches neither state and so forces the GL
// call.
void OGL_set_cached_cap(unsigned char& cached, bool on, unsigned cap)
{
    if (cached == (on ? 1 : 0)) return;
    if (on)
        glExt.glEnable(cap);
    else
        glExt.glDisable(cap);
    cached = on ? 1 : 0;
}

void OGL_set_depth_write(bool on)
{
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->depth_write_enabled == (on ? 1 : 0)) return;
    glExt.glDepthMask(on ? GL_TRUE : GL_FALSE);
    ctx->depth_write_enabled = on ? 1 : 0;
}

void OGL_clear_color_and_depth(float r, float g, float b, float a)
{
    glExt.glClearColor(r, g, b, a);
    glExt.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// glClear obeys the depth mask and the scissor: with depth writes off nothing is cleared, and with
// scissors on only their box is.
void OGL_clear_depth()
{
    glExt.glClear(GL_DEPTH_BUFFER_BIT);
}

// ---------------------------------------------------------------------------
// scissors
namespace {

// Clamps v into the span from a to b, whichever way round they lie.
float clamp_span(float v, float a, float b)
{
    if (b < a) std::swap(a, b);
    return std::min(std::max(v, a), b);
}

void project(const OGL_context* ctx, float x, float y, float& wx, float& wy)
{
    const float* m = ctx->mv_matrix;
    const float* p = ctx->proj_matrix;
    float eye[4], clip[4];
    // Column-major, with z taken as 0 and w as 1, which is why the third column is absent.
    for (int r = 0; r < 4; ++r) eye[r] = m[r] * x + m[4 + r] * y + m[12 + r];
    for (int r = 0; r < 4; ++r)
        clip[r] = p[r] * eye[0] + p[4 + r] * eye[1] + p[8 + r] * eye[2] + p[12 + r] * eye[3];
    const float nx = clip[0] / clip[3], ny = clip[1] / clip[3];
    const int* vp = ctx->cur_viewport;
    // Maps -1..1 onto the viewport and clamps: with left 0 and width 800, 0.5 gives 600, and 1.5
    // gives 1000, which becomes 800.
    wx = clamp_span(float(vp[0]) + float(vp[2]) / 2 * (1 + nx), float(vp[0]), float(vp[0] + vp[2]));
    wy = clamp_span(float(vp[1]) + float(vp[3]) / 2 * (1 + ny), float(vp[1]), float(vp[1] + vp[3]));
}

// The box's two corners in window pixels: left, bottom, right, top as given.
void xform_aabb(const OGL_context* ctx, const float box[4], float out[4])
{
    // Only two opposite corners are transformed, which describes the box as long as the matrices
    // do not rotate it.
    project(ctx, box[0], box[1], out[0], out[1]);
    project(ctx, box[2], box[3], out[2], out[3]);
}

} // namespace

void OGL_scissors_pix(float x, float y, float width, float height)
{
    OGL_context* ctx = OGL_current_ctx();
    // Stored as edges, not as a size, and rounded outwards: x 10.4 with width 5.2 becomes 10 to
    // 16.
    const int r[4] = {int(std::floor(x)), int(std::floor(y)), int(std::ceil(x + width)),
                      int(std::ceil(y + height))};
    if (!std::equal(r, r + 4, ctx->scissor_rect)) {
        std::copy(r, r + 4, ctx->scissor_rect);
        // glScissor rejects negative sizes, so crossed edges become an empty box that lets nothing
        // through.
        glExt.glScissor(r[0], r[1], std::max(0, r[2] - r[0]), std::max(0, r[3] - r[1]));
    }
    if (!ctx->scissor_enabled) {
        ctx->scissor_enabled = 1;
        glExt.glEnable(GL_SCISSOR_TEST);
    }
}

void OGL_scissors_win(float x, float y, float width, float height)
{
    // With scale 2 and panel_x 100, x 10 and width 50 give a left edge of 220 and a width of 100.
    const float s = wins.interface_scale;
    const float X = (x + wins.panel_x) * s, Y = (y + wins.panel_y) * s;
    OGL_scissors_pix(X, Y, (x + wins.panel_x + width) * s - X, (y + wins.panel_y + height) * s - Y);
}

void OGL_scissors_mv(float x, float y, float width, float height)
{
    const float box[4] = {x, y, x + width, y + height};
    float w[4];
    xform_aabb(OGL_current_ctx(), box, w);
    OGL_scissors_pix(w[0], w[1], w[2] - w[0], w[3] - w[1]);
}

// scissor_rect is kept, so OGL_scissors_restart can bring the same box back without a glScissor
// call.
void OGL_scissors_end()
{
    OGL_context* ctx = OGL_current_ctx();
    if (!ctx->scissor_enabled) return;
    ctx->scissor_enabled = 0;
    glExt.glDisable(GL_SCISSOR_TEST);
}

void OGL_scissors_restart()
{
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->scissor_enabled) return;
    ctx->scissor_enabled = 1;
    glExt.glEnable(GL_SCISSOR_TEST);
}

void OGL_nest_scissors::save()
{
    const OGL_context* ctx = OGL_current_ctx();
    std::copy(ctx->scissor_rect, ctx->scissor_rect + 4, saved_);
    saved_enabled_ = ctx->scissor_enabled != 0;
}

void OGL_nest_scissors::narrow(float x1, float y1, float x2, float y2)
{
    const float box[4] = {x1, y1, x2, y2};
    float w[4];
    xform_aabb(OGL_current_ctx(), box, w);
    // Intersects with the saved box only if it was in force: 150 to 300 inside 100 to 200 leaves
    // 150 to 200. Boxes that do not meet give a negative width, which OGL_scissors_pix turns into
    // an empty box.
    if (saved_enabled_) {
        w[0] = std::max(w[0], float(saved_[0]));
        w[1] = std::max(w[1], float(saved_[1]));
        w[2] = std::min(w[2], float(saved_[2]));
        w[3] = std::min(w[3], float(saved_[3]));
    }
    OGL_scissors_pix(w[0], w[1], w[2] - w[0], w[3] - w[1]);
}

OGL_nest_scissors::OGL_nest_scissors()
{
    save();
}

OGL_nest_scissors::OGL_nest_scissors(float x, float y, float width, float height)
{
    save();
    narrow(x, y, x + width, y + height);
}

// Takes two corners; the tag tells it apart from the constructor that takes a size.
OGL_nest_scissors::OGL_nest_scissors(float x1, float y1, float x2, float y2, use_rect_tag)
{
    save();
    narrow(x1, y1, x2, y2);
}

OGL_nest_scissors::~OGL_nest_scissors()
{
    // The saved edges are whole numbers, so rounding leaves them as they were. Nested objects must
    // end in reverse order, as scopes do, for the outer box to return.
    if (saved_enabled_)
        OGL_scissors_pix(float(saved_[0]), float(saved_[1]), float(saved_[2] - saved_[0]),
                         float(saved_[3] - saved_[1]));
    else
        OGL_scissors_end();
}

// ---------------------------------------------------------------------------
// resets and hand-over
void OGL_invalidate_tex_bindings()
{
    OGL_context* ctx = OGL_current_ctx();
    // Clears the record only; the textures stay bound in GL.
    std::memset(ctx->tex_bindings, 0, sizeof ctx->tex_bindings);
}

int OGL_state_to_plugins(float* matrices)
{
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->given_to_plugins) return 0;
    ctx->given_to_plugins = 1;
    if (matrices) {
        // The buffer holds 32 floats, modelview first and projection from 16 on;
        // OGL_state_from_plugins reads the same layout.
        std::memcpy(matrices, ctx->mv_matrix, sizeof ctx->mv_matrix);
        std::memcpy(matrices + 16, ctx->proj_matrix, sizeof ctx->proj_matrix);
    }
    // Fixed-function drawing needs no program bound, and with a buffer bound its array pointers
    // would be read as offsets.
    OGL_shader::unbind_shaders();
    OGL_unbind_buffers();
    ctx->attrib_owner = nullptr;
    OGL_set_pointers_uncached(ctx, nullptr, 3, 0, 0, 0, 0);
    if (ctx->bound_vao) {
        // bound_vao keeps its value, so the return call knows what to bind again.
        glExt.glBindVertexArray(0);
    } else {
        glExt.glDisableVertexAttribArray(ogl_attr_vertex);
        glExt.glEnableClientState(GL_VERTEX_ARRAY);
    }
    // Projection goes first so that the matrix mode is left at GL_MODELVIEW.
    glExt.glMatrixMode(GL_PROJECTION);
    glExt.glLoadMatrixf(ctx->proj_matrix);
    glExt.glMatrixMode(GL_MODELVIEW);
    glExt.glLoadMatrixf(ctx->mv_matrix);
    return 1;
}

int OGL_state_from_plugins(const float* matrices)
{
    OGL_context* ctx = OGL_current_ctx();
    if (!ctx->given_to_plugins) return 0;
    ctx->given_to_plugins = 0;
    if (ctx->bound_vao) {
        glExt.glBindVertexArray(ctx->bound_vao);
    } else {
        glExt.glEnableVertexAttribArray(ogl_attr_vertex);
        glExt.glDisableClientState(GL_VERTEX_ARRAY);
    }
    glExt.glDisable(GL_ALPHA_TEST);
    // Without a caller's copy the matrices are read back from GL, which picks up changes made
    // while it was handed over.
    if (matrices) {
        std::memcpy(ctx->mv_matrix, matrices, sizeof ctx->mv_matrix);
        std::memcpy(ctx->proj_matrix, matrices + 16, sizeof ctx->proj_matrix);
    } else {
        glExt.glGetFloatv(GL_MODELVIEW_MATRIX, ctx->mv_matrix);
        glExt.glGetFloatv(GL_PROJECTION_MATRIX, ctx->proj_matrix);
    }
    // Raised in both cases, as either branch overwrites both matrices. No program is bound again
    // here; current_shader is null after the hand-over, so the next bind reaches GL.
    ctx->dirty_flags |= 0x8;
    return 1;
}
