// gui_widget_tree: the walks over a widget tree. Drawing with clipping,
// decorators and per-child compositing; laying out only the dirty parts;
// (in gui_widget) the visible part of a widget, hovering, the widget that
// sets the cursor and the widgets that may take a click. Also the screen and
// mouse helpers widgets use. Rectangles are {left, bottom, right, top} in
// interface points, y up.
// Two rectangles travel down the draw walk: the visible one (what the
// ancestors' bounds leave; a widget outside it is skipped with its subtree)
// and the scissor (the pixel clip in force, narrowed only by widgets with
// gui_flag_clip).
// Main thread only, with the GL context current for drawing.
#pragma once

class OGL_draw_context;
class gui_widget;

// Draws w and its subtree between the draw context's start_using_ctx and
// stop_using_ctx. alpha: the ancestors' opacities (1 at the top); the top
// call passes the screen bounds as both rectangles. A compositing parent
// (gui_flag_composite) decides per child: 0 skip, 1 draw, 2 through a
// borrowed framebuffer handed to its do_composite_child, 3 between its
// pre_composite_child and post_composite_child.
void gui_draw_loop_recursive(OGL_draw_context* ctx, gui_widget* w, float alpha, int const* visible,
                             int const* scissor);

// Sets the bounds first when given, then runs repack wherever the repack
// bits ask, stopping at widgets with nothing dirty below. A branch dirtied
// again during the pass keeps its mark for the next one.
void gui_repack_recursive(gui_widget* w, int const* bounds);

// a cut by b: the larger left and bottom, the smaller right and top.
void gui_intersect_rect(int const* a, int const* b, int* out);

// {0, 0, width, height} of the main window in interface points.
void gui_get_screen_bounds(int* out);
// The mouse position, each coordinate truncated, inside box, edges included.
bool gui_is_mouse_in_box(int const* box);
