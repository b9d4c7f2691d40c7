// BTN_frames: the borders and backgrounds of every control and window of
// the immediate-mode toolkit, cut from the two interface sheets (451 the
// interface sheet, 452 the language's elements sheet) and stretched to the
// size asked for without distorting their ends: a bar keeps its two caps and
// tiles its middle, a panel keeps its corners and tiles its edges and
// centre. Each call draws at once in the current window and keeps nothing.
// Coordinates are interface units of the current window, y up. An unknown
// style or a non-integer centre where one is required is a programming
// error: the assertion alert ends the program.
// Main thread only.
#pragma once

#include <string>

// A horizontal bar of style 1 to 13 centred at (x, y); the centre is
// rounded to a whole unit and the width to an even one.
void BTN_frame1(int style, float x, float y, float width, int colour, float alpha);
// A panel of style 14 to 23 around the rectangle, with its caption; style
// 14 also draws the window's close boxes where the window can be closed.
void BTN_frame2(int style, float left, float bottom, float width, float height, const std::string& caption,
                float alpha);
// The vertical slider's track (style 0), centred on whole units.
void BTN_frame0(int style, float x, float y, float length);
// Scroll bar troughs and thumbs: horizontal styles 0 and 1 on a whole y,
// vertical styles 2 and 3 on a whole x; the middle is stretched.
void BTN_frame_x(int style, float left, float right, float y, int colour);
void BTN_frame_y(int style, float x, float bottom, float top, int colour);
// The whole current window's background and title (look non-zero: with
// close boxes), then the inner style: 2 a bar under the title, 24 nothing,
// else a panel of that style inside.
void BTN_fillwin(int look, int inner_style);
// A heading dial at (x, y) that the held primary button turns; *heading in
// degrees clockwise from straight up, 0 to 360.
void plot_dir(float x, float y, float* heading, int needle, const std::string& left_label,
              const std::string& right_label);
