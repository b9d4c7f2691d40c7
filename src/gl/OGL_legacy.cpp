/*
 * Stands in for fixed-function drawing with variants of one shader, legacy.glsl.
 * OGL_set_legacy_shader sets blend and depth state, turns its arguments into flags, binds the
 * matching variant and installs legacy_sync, which later uploads the matrices. The uniform places
 * in u_mvp and u_mv belong to the variant bound last, so they are looked up again on each call.
 * The tone-mapping and sRGB switches are only stored, and count from the next call on.
 */
#include "OGL_legacy.h"

#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_matrix.h"
#include "OGL_shader.h"
#include "OGL_shader_conditional.h"
#include "OGL_state.h"
#include "colr.h"

#include <memory>

namespace {

// These values are positions in k_uniforms, so both must change together.
enum legacy_uniform { u_tex0 = 0, u_tex1 = 1, u_gamma = 2, u_mvp_matrix = 3, u_modelview_matrix = 4 };

const char* const k_uniforms[] = {"u_tex0", "u_tex1", "u_gamma", "u_mvp_matrix", "u_modelview_matrix", nullptr};
// Each number is how many values a flag can take, so NUM_TU runs from 0 to 2. The order must match
// the flags array in OGL_set_legacy_shader.
const OGL_conditional_t k_flags[] = {{"FOG", 2},          {"NUM_TU", 3},     {"GAMMA", 2}, {"LIT", 2},
                                     {"TONE_MAPPING", 2}, {"ALPHA_TEST", 3}, {nullptr, 0}};

int legacy_tone_mapping = 0;
int legacy_srgb_enabled = 0;
int u_mvp = -1;
int u_mv = -1;

std::unique_ptr<OGL_shader_conditional>& legacy_slot()
{
    static std::unique_ptr<OGL_shader_conditional> legacy_shader;
    return legacy_shader;
}

// Matrices reach the program only after a change of callback, program or matrix.
void legacy_sync(GLenum, void*)
{
    OGL_context* ctx = OGL_current_ctx();
    // The bits are only tested here, not cleared.
    if (!(ctx->dirty_flags & (0x1 | 0x2 | 0x8))) return;
    float mvp[16];
    multMatrixf(mvp, ctx->proj_matrix, ctx->mv_matrix);
    if (u_mvp >= 0) glExt.glUniformMatrix4fv(u_mvp, 1, GL_FALSE, mvp);
    if (u_mv >= 0) glExt.glUniformMatrix4fv(u_mv, 1, GL_FALSE, ctx->mv_matrix);
}

// GL transforms light positions and spot directions by the modelview matrix current at the glLight
// call, so the context's own matrix has to be loaded first.
void load_mv_into_gl()
{
    glExt.glMatrixMode(GL_MODELVIEW);
    glExt.glLoadMatrixf(OGL_current_ctx()->mv_matrix);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] state

OGL_shader_conditional& OGL_legacy_family()
{
    auto& legacy = legacy_slot();
    if (!legacy)
        legacy = std::make_unique<OGL_shader_conditional>("legacy.glsl", nullptr, "legacy.glsl", k_uniforms, nullptr,
                                                          k_std_attr_names, k_flags, nullptr);
    return *legacy;
}

void OGL_legacy_forget_programs()
{
    legacy_slot().reset();
    // Places from a deleted program mean nothing; -1 makes legacy_sync skip the upload.
    u_mvp = u_mv = -1;
}

void OGL_set_legacy_shader(ogl_fog_mode fog, int texture_units, ogl_lit_mode lit, ogl_al_mode alpha,
                           ogl_deR_mode depth_read, ogl_deW_mode depth_write)
{
    OGL_context* ctx = OGL_current_ctx();
    OGL_set_cached_cap(ctx->blend_enabled, alpha == ogl_al_blend || alpha == ogl_al_test_blend, GL_BLEND);
    // For depth_read and depth_write, as for fog and lit below, the value 0 means on.
    OGL_set_cached_cap(ctx->depth_test_enabled, depth_read == 0, GL_DEPTH_TEST);
    OGL_set_depth_write(depth_write == 0);

    OGL_shader_conditional& legacy = OGL_legacy_family();
    const bool gamma = legacy_srgb_enabled != 0 || ctx->render_target_kind == 1;
    // Two texture units with alpha == ogl_al_test_blend and the rest off give {0, 2, 0, 0, 0, 1};
    // the same mode also turned blending on above.
    const int flags[6] = {
        fog == 0 ? 1 : 0,
        texture_units,
        gamma ? 1 : 0,
        lit == 0 ? 1 : 0,
        legacy_tone_mapping != 0 ? 1 : 0,
        alpha == ogl_al_keep_solid ? 2 : (alpha == ogl_al_test || alpha == ogl_al_test_blend) ? 1 : 0,
    };
    const unsigned long long id = legacy.id_from_flags(flags);
    (void)legacy.bind(id);

    OGL_shader* variant = legacy.cache_from_id(id);
    // Samplers are set after the bind, u_tex0 to unit 0 and u_tex1 to unit 1; with one texture
    // unit u_tex1 is left alone.
    if (texture_units > 0) {
        variant->set_uniform_1i(u_tex0, 0);
        if (texture_units != 1) variant->set_uniform_1i(u_tex1, 1);
    }
    // Passes the gamma and its inverse: 2.0 gives (2.0, 0.5).
    if (gamma) variant->set_uniform_2f(u_gamma, colr.gamma, 1.0f / colr.gamma);
    u_mvp = legacy.get_uniform_loc(id, u_mvp_matrix);
    u_mv = legacy.get_uniform_loc(id, u_modelview_matrix);
    OGL_set_shader_sync_cb(&legacy_sync, nullptr);
}

void OGL_setstate_HALDENBAD(ogl_fog_mode fog, int texture_units, ogl_lit_mode lit, ogl_al_mode alpha,
                            ogl_deR_mode depth_read, ogl_deW_mode depth_write)
{
    OGL_set_legacy_shader(fog, texture_units, lit, alpha, depth_read, depth_write);
}

void OGL_set_tone_mapping_on_legacy_shader(int on)
{
    legacy_tone_mapping = on;
}

void OGL_set_srgb_on_legacy_shader(int on)
{
    legacy_srgb_enabled = on;
}

void standard_ogl_state()
{
    // Has to precede the unbind, because it binds a variant itself.
    OGL_setstate_HALDENBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    OGL_shader::unbind_shaders();
    OGL_context* ctx = OGL_current_ctx();
    // The context's flags record what was changed, so GL is called only when there is something to
    // undo.
    if (ctx->polygon_offset_mode) {
        glExt.glDisable(GL_POLYGON_OFFSET_FILL);
        ctx->polygon_offset_mode = 0;
    }
    if (ctx->cull_disabled) {
        glExt.glEnable(GL_CULL_FACE);
        ctx->cull_disabled = 0;
    }
    OGL_invalidate_tex_bindings();
}

// ---------------------------------------------------------------------------
// [SECTION] lights

void OGL_Lightf(GLenum light, GLenum pname, float value)
{
    load_mv_into_gl();
    glExt.glLightf(light, pname, value);
}

void OGL_Lightfv(GLenum light, GLenum pname, const float* values)
{
    load_mv_into_gl();
    glExt.glLightfv(light, pname, values);
}

void OGL_Lighti(GLenum light, GLenum pname, int value)
{
    load_mv_into_gl();
    glExt.glLighti(light, pname, value);
}

void OGL_Lightiv(GLenum light, GLenum pname, const int* values)
{
    load_mv_into_gl();
    glExt.glLightiv(light, pname, values);
}
