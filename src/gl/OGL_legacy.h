// OGL_legacy: the fixed-function pipeline emulated on the program
// "legacy.glsl". One call sets the little fixed-function state drawing code
// needs (blending and alpha test, depth test and writes, texture units, fog,
// lighting) and binds the matching variant, and one call puts back the
// standard state; the matrices follow lazily, from the shader-sync callback
// the next draw runs. Every step reaches GL only on
// a change: enables through the context's caches, the program only when
// another variant is needed, samplers and gamma through the uniform cache.
// Needs a context record and a current GL context on the calling thread;
// the program and its variants are shared by the process (drawing thread).
// [SECTION] modes
// [SECTION] state
// [SECTION] lights
#pragma once

#include <GL/gl.h>

class OGL_shader_conditional;

// ---------------------------------------------------------------------------
// [SECTION] modes
// For fog, lighting, depth test and depth writes only 0 means on.
enum ogl_fog_mode : int { ogl_fog_on = 0, ogl_fog_off = 1 };
enum ogl_lit_mode : int { ogl_lit_on = 0, ogl_lit_off = 1 };
enum ogl_al_mode {
    ogl_al_opaque = 0,       // no blending, no alpha test
    ogl_al_blend = 1,        // blending
    ogl_al_test = 2,         // alpha 0 discarded
    ogl_al_test_blend = 3,   // both
    ogl_al_keep_solid = 4,   // every alpha but 1 discarded, no blending
};
enum ogl_deR_mode { ogl_deR_on = 0, ogl_deR_off = 1 };
enum ogl_deW_mode { ogl_deW_on = 0, ogl_deW_off = 1 };

// ---------------------------------------------------------------------------
// [SECTION] state
// texture_units: 0, 1 or 2.
void OGL_set_legacy_shader(ogl_fog_mode fog, int texture_units, ogl_lit_mode lit, ogl_al_mode alpha,
                           ogl_deR_mode depth_read, ogl_deW_mode depth_write);
void OGL_setstate_HALDENBAD(ogl_fog_mode fog, int texture_units, ogl_lit_mode lit, ogl_al_mode alpha,
                            ogl_deR_mode depth_read, ogl_deW_mode depth_write);
// Take effect at the next OGL_set_legacy_shader. Tone mapping needs
// "tone_map.glsl", which the program does not carry: nothing turns it on.
void OGL_set_tone_mapping_on_legacy_shader(int on);
void OGL_set_srgb_on_legacy_shader(int on);

// The standard state: plain opaque emulation, no program, polygon offset
// off, culling back on, texture bindings forgotten (OGL_state's caches).
void standard_ogl_state();

// The family behind the emulation, built empty on first use. Its flags, in
// id order: FOG (2 values), NUM_TU (3), GAMMA (2), LIT (2), TONE_MAPPING
// (2), ALPHA_TEST (3); its uniforms: u_tex0, u_tex1, u_gamma, u_mvp_matrix,
// u_modelview_matrix.
OGL_shader_conditional& OGL_legacy_family();
// Drops every built variant with its GL program, so the next call builds
// again: for a process that makes a new GL context after the old one died.
void OGL_legacy_forget_programs();

// ---------------------------------------------------------------------------
// [SECTION] lights
// Load the context's modelview into GL first, so positions and directions
// are taken in the emulated eye space; GL is left in modelview mode.
void OGL_Lightf(GLenum light, GLenum pname, float value);
void OGL_Lightfv(GLenum light, GLenum pname, const float* values);
void OGL_Lighti(GLenum light, GLenum pname, int value);
void OGL_Lightiv(GLenum light, GLenum pname, const int* values);
