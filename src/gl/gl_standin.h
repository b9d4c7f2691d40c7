// gl_standin: the least of the GL layer's later modules that the platform
// calls before they are built. The state resets, the plain 2-D state, the
// texture-binding invalidation and the blend-state initialisation of a new
// context record do nothing. The GL layer's own modules replace this file.
#pragma once

void OGL_invalidate_tex_bindings();
void standard_ogl_state();

enum { ogl_fog_off = 0, ogl_lit_off = 0, ogl_al_blend = 1, ogl_deR_off = 0, ogl_deW_off = 0 };
void OGL_setstate_HALDENBAD(int fog, int fog_arg, int lit, int alpha, int depth_read, int depth_write);
