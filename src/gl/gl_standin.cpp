#include "gl_standin.h"

#include "OGL_context.h"
#include "wins.h"

void OGL_viewport(int, float, float, float, float, float, float, float, float, float, float, int, int,
                  int)
{
    wins.scale_2 = 1.0f;
    wins.interface_scale = 1.0f;
}

void OGL_init_blend_func_state(OGL_context* ctx)
{
    ctx->blend_func = 0;
    ctx->glow_active = 0;
    ctx->blend_stack_depth = 0;
}

void OGL_invalidate_tex_bindings() {}
void standard_ogl_state() {}
void OGL_pix_specs(int) {}
void OGL_setstate_HALDENBAD(int, int, int, int, int, int) {}
