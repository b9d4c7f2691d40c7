/*
 * Clears a context's blend fields; the other two calls do nothing.
 */
#include "gl_standin.h"

#include "OGL_context.h"

void OGL_init_blend_func_state(OGL_context* ctx)
{
    ctx->blend_func = 0;
    ctx->glow_active = 0;
    ctx->blend_stack_depth = 0;
}

void OGL_invalidate_tex_bindings() {}
void standard_ogl_state() {}
