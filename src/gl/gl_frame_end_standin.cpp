/*
 * Swaps the current window if there is one, then ends the profiler's frame.
 */
#include "gl_frame_end_standin.h"

#include "prof.h"
#include "window_mgr.h"

void OGL_sbuff()
{
    if (WIN_ogl_window* w = ZAZOVO_get_cur_win()) WIN_ogl_window_swap(w);
    prof.per_event("", 1);
}
