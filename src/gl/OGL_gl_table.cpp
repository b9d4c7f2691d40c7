/*
 * Expands the header's function lists into the name array and fills the GL 1.x slots from the
 * linked library.
 */
#include "OGL_gl_table.h"

const char* const k_ogl_fn_names[ogl_fn_count] = {
#define OGL_GL_NAME(name, type) #name,
    OGL_GL_FUNCS(OGL_GL_NAME)
#undef OGL_GL_NAME
};

void OGL_fill_gl1_from_library(OGL_gl_table& table)
{
#define OGL_GL1_TAKE(name, type) table.name = &::name;
    OGL_GL1_FUNCS(OGL_GL1_TAKE)
#undef OGL_GL1_TAKE
}
