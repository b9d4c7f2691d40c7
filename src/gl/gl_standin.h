// gl_standin: the least of the GL layer that the platform calls before that
// layer is built. The viewport only sets the interface scale of wins to 1,
// which the panel placement divides by. The window manager's calls (the
// per-thread state record, the state resets, the interface projection, the
// plain 2-D state and the seamless cube-map flag) keep a record per thread
// and do nothing else. The GL layer's own modules replace this file.
#pragma once

void OGL_viewport(int kind, float a, float b, float c, float d, float e, float f, float g, float h,
                  float i, float j, int k, int l, int m);

// The per-thread GL state record: only the query names the window manager fills.
class OGL_context {
public:
    unsigned query_names[12] = {};
};
extern OGL_context __g_gl;   // the main thread's record
OGL_context* OGL_setup_ctx_for_thread(OGL_context* record);   // installs it for the thread
OGL_context* OGL_swap_ctx_for_thread(OGL_context* record);    // the previous record
OGL_context* OGL_current_ctx();

void OGL_invalidate_tex_bindings();
void standard_ogl_state();
void OGL_pix_specs(int);

enum { ogl_fog_off = 0, ogl_lit_off = 0, ogl_al_blend = 1, ogl_deR_off = 0, ogl_deW_off = 0 };
void OGL_setstate_HALDENBAD(int fog, int fog_arg, int lit, int alpha, int depth_read, int depth_write);

struct OGL_extensions {
    int seamless_avail = 0;
};
extern OGL_extensions glExt;
