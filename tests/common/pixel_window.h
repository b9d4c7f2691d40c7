// The main window opened for pixel tests: GL in window pixel units (viewport,
// orthographic projection, identity modelview, no culling) and g_vbo at its
// start-up size; closing undoes the emulation's attribute state and programs
// and takes the window down. Tests read GL_BACK before any swap.
#pragma once

#include "display_fixture.h"

#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_draw_reset.h"
#include "OGL_layer_reset.h"
#include "OGL_legacy.h"
#include "OGL_sub_vbo.h"
#include "OGL_transform.h"
#include "OGL_viewport.h"

namespace halden_test {

inline void pixel_window_open(int& w, int& h)
{
    OGL_reset_draw_state();   // whatever a test before left (programs, fonts)
    OGL_reset_layer_state();
    ZAZOVO_setres(1);
    ASSERT_EQ(&g_gl, OGL_current_ctx());
    w = wins.window_w;
    h = wins.window_h;
    g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
    glExt.glDisable(GL_CULL_FACE);
    glExt.glViewport(0, 0, w, h);
    OGL_Viewport(0, 0, w, h);
    glProjOrthof(0, float(w), 0, float(h), -1, 1);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadIdentity();
}

inline void pixel_window_close()
{
    g_gl.attrib_owner = nullptr;
    g_gl.enabled_attribs = 0;
    for (GLuint a : {1u, 2u, 8u}) glExt.glDisableVertexAttribArray(a);
    OGL_reset_draw_state();
    OGL_reset_layer_state();
    ZAZOVO_setres(0);
}

} // namespace halden_test
