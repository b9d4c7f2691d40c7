#include "OGL_layer_reset.h"

#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_shader.h"
#include "OGL_sub_vbo.h"
#include "OGL_ubo.h"

void OGL_reset_layer_state()
{
    OGL_immediate_reset();
    g_vbo.kill();
    if (OGL_current_ctx()) OGL_set_shader_sync_cb(nullptr, nullptr);
    OGL_legacy_forget_programs();
    OGL_shader::stack.clear();
    if (OGL_current_ctx()) OGL_shader::unbind_shaders();
    OGL_shader::current_shader = nullptr;
    OGL_ubo_forget_bindings();
}
