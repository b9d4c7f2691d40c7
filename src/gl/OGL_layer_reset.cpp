/*
 * Runs the resets of the separate modules in one fixed sequence; the sync callback and the shader
 * unbinding are skipped when no context is current.
 */
#include "OGL_layer_reset.h"

#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_matrix.h"
#include "OGL_pixel_counter.h"
#include "OGL_shader.h"
#include "OGL_sub_vbo.h"
#include "OGL_transform.h"
#include "OGL_ubo.h"
#include "OGL_xdl.h"

void OGL_reset_layer_state()
{
    // Comes before the buffer's kill, so that no open primitive keeps write pointers into a chunk.
    OGL_immediate_reset();
    g_vbo.kill();
    if (OGL_current_ctx()) OGL_set_shader_sync_cb(nullptr, nullptr);
    OGL_legacy_forget_programs();
    OGL_shader::stack.clear();
    if (OGL_current_ctx()) OGL_shader::unbind_shaders();
    OGL_shader::current_shader = nullptr;
    OGL_ubo_forget_bindings();
    OGL_reset_local_transform();
    float identity[16];
    setIdentityMatrixf(identity);
    OGL_set_eye_to_wrl(identity);
    OGL_pixel_counter::s_unused_base = 0;
    xdl_prim_type = 0;
    xdl_instance_mesh_count = 0;
}
