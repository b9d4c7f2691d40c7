// The input harness's --scroll: a scroll controller over interface points
// (100, 100) to (500, 500) around a column of 10 labels 20 high, which the
// key 'g' grows to 200, and a page control of 5 pages on page 2 below it,
// printing "scroll ready <window height>" once drawn and "scroll <scroll_y>
// <vertical range> <bar left> <bar right> <thumb bottom> <thumb top>" (the
// thumb 0 0 without one) whenever one of them changes; beside it two
// single-line edit fields over (550, 450) to (750, 474) and (550, 400) to
// (750, 424), empty at first, print "edit <index> <text>" whenever one
// writes its text and "edit_focus <index>" when one gains the focus.
#pragma once

class gui_widget;

gui_widget* make_scroll_demo();       // the root, for the harness's controller
bool scroll_demo_running();
void scroll_key(int character);       // each key pressed
void place_scroll_demo(int const* screen);   // each frame, before the draw
void report_scroll();                 // each frame, after it
void end_scroll_demo();
