// OGL_buffer_binding: the buffer-binding caches. GL_ARRAY_BUFFER and
// GL_ELEMENT_ARRAY_BUFFER are bound through the table only when the name
// differs from the one the calling thread's context record caches. The
// record only holds the names; binding calls GL, so it stands on both.
#pragma once

#include <GL/gl.h>

// A thread with a GL context and a context record.
void OGL_bind_vbo(GLuint name);
void OGL_bind_vbo_ind(GLuint name);
// Both targets back to 0: before drawing from client arrays, or deleting a
// buffer that may be bound (a later buffer may get its name).
void OGL_unbind_buffers();
