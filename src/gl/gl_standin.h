// gl_standin: the least of the GL layer's later modules that the platform
// calls before they are built. The viewport only sets the interface scale of
// wins to 1, which the panel placement divides by. The state resets, the
// interface projection, the plain 2-D state, the texture-binding
// invalidation and the blend-state initialisation of a new context record do
// nothing. The GL layer's own modules replace this file.
#pragma once

void OGL_viewport(int kind, float a, float b, float c, float d, float e, float f, float g, float h,
                  float i, float j, int k, int l, int m);

void OGL_invalidate_tex_bindings();
void standard_ogl_state();
void OGL_pix_specs(int);

enum { ogl_fog_off = 0, ogl_lit_off = 0, ogl_al_blend = 1, ogl_deR_off = 0, ogl_deW_off = 0 };
void OGL_setstate_HALDENBAD(int fog, int fog_arg, int lit, int alpha, int depth_read, int depth_write);
