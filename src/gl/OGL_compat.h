// OGL_compat: generic vertex attributes at fixed locations and the four draw
// wrappers. Every shader binds the standard names to the same locations, so
// one layout serves them all. The wrappers upload a shader's uniforms lazily:
// a bound shader registers a sync callback, changes mark dirty_flags, and the
// next draw runs the callback once, with its primitive mode, then clears the
// bits. Everything acts on the calling thread's context record.
// [SECTION] attribute locations
// [SECTION] attribute pointers
// [SECTION] the shader-sync callback and the draw wrappers
#pragma once

#include "OGL_context.h"

// ---------------------------------------------------------------------------
// [SECTION] attribute locations
// The names in location order, then null.
extern const char* const k_std_attr_names[13];
enum {
    ogl_attr_vertex = 0,
    ogl_attr_normal = 1,
    ogl_attr_color = 2,
    ogl_attr_instance_x = 3,
    ogl_attr_instance_y = 4,
    ogl_attr_instance_z = 5,
    ogl_attr_instance_tint = 6,
    ogl_attr_lod_fade = 7,
    ogl_attr_texcoord0 = 8,
    ogl_attr_texcoord1 = 9,
    ogl_attr_texcoord2 = 10,
    ogl_attr_texcoord3 = 11,
};

// ---------------------------------------------------------------------------
// [SECTION] attribute pointers
// Interleaved floats per vertex: position (p), normal (n; always read as 3),
// colour (c; 1 means one 4-byte slot of unsigned bytes), texture coordinates
// 0 (t) and 1 (u); stride (p + n + c + t + u) x 4. base is a client address
// or an offset into the bound GL_ARRAY_BUFFER. Always sets the pointers:
// callers skip it while attrib_owner names their buffer.
void OGL_set_pointers_uncached(OGL_context* ctx, const void* base, int p, int n, int c, int t,
                                 int u);
// The same for 16-bit values: position p shorts, normal 3 normalised shorts,
// texture coordinate t unsigned shorts; position and normal groups padded
// to an even count.
void OGL_set_pointers_short_uncached(OGL_context* ctx, const void* base, int p, int n, int t);

// ---------------------------------------------------------------------------
// [SECTION] the shader-sync callback and the draw wrappers
// Stores the callback and its data and sets bit 0x1 when either changed.
void OGL_set_shader_sync_cb(OGL_shader_sync_cb cb, void* data);

// Each runs the pending callback first when dirty_flags is not 0 (with none
// registered nothing is called), clears the bits, then draws.
void OGL_DrawArrays(GLenum mode, GLint first, GLsizei count);
void OGL_DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
void OGL_DrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances);
void OGL_DrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices,
                               GLsizei instances);
