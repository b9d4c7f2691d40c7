#include "gl_standin.h"

#include "wins.h"

void OGL_viewport(int, float, float, float, float, float, float, float, float, float, float, int, int,
                  int)
{
    wins.scale_2 = 1.0f;
    wins.interface_scale = 1.0f;
}

OGL_context __g_gl;
OGL_extensions glExt;

namespace {
thread_local OGL_context* t_current = nullptr;
}

OGL_context* OGL_setup_ctx_for_thread(OGL_context* record)
{
    t_current = record;
    return record;
}

OGL_context* OGL_swap_ctx_for_thread(OGL_context* record)
{
    OGL_context* previous = t_current;
    t_current = record;
    return previous;
}

OGL_context* OGL_current_ctx()
{
    return t_current;
}

void OGL_invalidate_tex_bindings() {}
void standard_ogl_state() {}
void OGL_pix_specs(int) {}
void OGL_setstate_HALDENBAD(int, int, int, int, int, int) {}
