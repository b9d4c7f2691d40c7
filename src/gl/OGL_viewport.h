// OGL_viewport: where the interface sits in the window, the viewport and
// camera projection of a view, and the end of a frame. The interface is laid
// out for 1024 x 768; OGL_pix_specs centres that layout horizontally and puts
// it against the top edge of a window of any size (of the part the screen
// shows, for a window larger than the screen), and, except on the
// start-up screen (-1), sets a pixel-exact projection: one interface unit is
// one pixel, the origin the window's lower left corner. None of these clears
// the frame buffer.
// Main thread only: they read and write wins and xcam without locks and act
// on the calling thread's context record.
// [SECTION] interface placement and projections
// [SECTION] frame end
#pragma once

// ---------------------------------------------------------------------------
// [SECTION] interface placement and projections
// The argument is ignored (callers pass 0).
void OGL_pix_specs(int);

// Viewport plus camera projection. type 2 orthographic, 3 perspective (the
// side bounds per unit of distance, the rectangle in interface units), any
// other only the viewport. zoom divides the side bounds; keep_aspect scales
// bottom and top by the rectangle's height / width; whole_window (type 2
// only) takes the whole window and a pixel ortho, ignoring every other float
// but zoom. Leaves modelview mode selected.
// Callers' whole-window form: OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1).
void OGL_viewport(int type, float left, float px_left, float bottom, float px_bottom, float right,
                  float px_right, float near_d, float top, float px_top, float far_d, float zoom,
                  int keep_aspect, int whole_window);

// Only the viewport: type 2 the whole window (the floats ignored), type 3 the
// rectangle in interface units, any other the rectangle in pixels.
void OGL_screensize(int type, float x1, float y1, float x2, float y2);

// ---------------------------------------------------------------------------
// [SECTION] frame end
// Resets the current colour (white through the colour table's effects),
// swaps the current console's buffers, adds the swap's seconds to
// xtim.swap_time and marks the frame's end for the profiler.
void OGL_sbuff();
// The consoles live above this layer: the window manager tells the frame end
// which window is current. Without it (null) nothing is swapped.
struct WIN_ogl_window;
void OGL_set_swap_window(WIN_ogl_window* (*current)());
