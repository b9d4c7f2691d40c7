/*
 * Skips redundant binds by comparing and updating the name in the context record before calling
 * GL, so a bind that bypasses these functions leaves the record out of step.
 */
#include "OGL_buffer_binding.h"

#include "OGL_context.h"
#include "OGL_extensions.h"

void OGL_bind_vbo(GLuint name)
{
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->bound_array_buffer == name) return;
    ctx->bound_array_buffer = name;
    glExt.glBindBuffer(GL_ARRAY_BUFFER, name);
}

void OGL_unbind_buffers()
{
    OGL_bind_vbo(0);
    OGL_bind_vbo_ind(0);
}

void OGL_bind_vbo_ind(GLuint name)
{
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->bound_element_buffer == name) return;
    ctx->bound_element_buffer = name;
    glExt.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}
