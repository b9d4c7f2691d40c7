// OGL_2d: the palette-coloured 2-D shapes of the interface, one call per
// shape in the immediate style: each sets the plain blended 2-D state and
// its colour (an alpha above 0.99 draws as exactly 1), emits its vertices
// and draws them at once; nothing survives to the next call. Coordinates
// are interface units, y up; all but the rounded shapes and the background
// add the current panel's origin (wins). Pixel-wide lines sit on pixel
// centres (+0.5). Thread of the window's GL context only; g_vbo must be
// initialised and lookup_sin/lookup_cos filled.
#pragma once

void OGL_fillrect(int slot, float alpha, float x, float y, float width, float height);
// The last argument has no effect.
void OGL_framerect(int slot, float alpha, float x, float y, float width, float height, float unused);
void OGL_line(int slot, float alpha, float x1, float y1, float x2, float y2);
void OGL_line3(int slot, float alpha, float x1, float y1, float z1, float x2, float y2, float z2);
void OGL_filltri(int slot, float alpha, float x1, float y1, float x2, float y2, float x3, float y3);
// Darkens with slot 12 (black unless tinted or reassigned).
void OGL_grayrect(float left, float bottom, float right, float top, float alpha);
// One scan line per whole unit from -radius to radius.
void OGL_fillcircle(int slot, float alpha, float cx, float cy, float radius);
void OGL_framecircle(int slot, float alpha, float cx, float cy, float radius);
// Angles in degrees, clockwise from straight up; one step per degree while
// the angle is not past end. Opaque.
void OGL_arc(int slot, float cx, float cy, float r_in, float r_out, float start, float end);
// The whole current window in slot 43, whatever the panel's origin.
void OGL_plot_back_col();
// rect: left, bottom, right, top. No panel origin. The border keeps inside
// the rectangle inset by half a pixel; the box is not clamped.
void OGL_draw_rounded_box(const int rect[4], int radius, int slot, float alpha);
void OGL_draw_rounded_border(const int rect[4], int radius, int slot, float alpha);
