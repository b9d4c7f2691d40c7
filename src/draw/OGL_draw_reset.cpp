#include "OGL_draw_reset.h"

#include "OGL_draw_context.h"
#include "OGL_font.h"
#include "OGL_font_table.h"

void OGL_reset_draw_state()
{
    g_draw_context.kill();
    g_draw_context.gl_ctx = nullptr;   // the record may belong to the context that goes
    OGL_font::forget_gl_objects();
    OGL_font_table_reset();
}
