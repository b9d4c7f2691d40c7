// OGL_2d: the palette-coloured 2-D shapes of the interface, one call per
// shape in the immediate style: each sets the plain blended 2-D state and
// its colour (an alpha above 0.99 draws as exactly 1), emits its vertices
// and draws them at once; nothing survives to the next call. Coordinates
// are interface units, y up; all but the rounded shapes and the background
// add the current panel's origin (wins). Pixel-wide lines sit on pixel
// centres (+0.5). Thread of the window's GL context only; g_vbo must be
// initialised and lookup_sin/lookup_cos filled.
// The textured quads cut controls from the interface sheets: the same
// colour and alpha rules, their own render state, and the texture of a
// texture-manager reference on unit 0.
// [SECTION] shapes
// [SECTION] textured quads
#pragma once

#include "OGL_legacy.h"

// ---------------------------------------------------------------------------
// [SECTION] shapes

void OGL_fillrect(int slot, float alpha, float x, float y, float width, float height);
// The last argument has no effect.
void OGL_framerect(int slot, float alpha, float x, float y, float width, float height, float unused);
void OGL_line(int slot, float alpha, float x1, float y1, float x2, float y2);
void OGL_line3(int slot, float alpha, float x1, float y1, float z1, float x2, float y2, float z2);
void OGL_filltri(int slot, float alpha, float x1, float y1, float x2, float y2, float x3, float y3);
// Darkens with slot 12 (black unless tinted or reassigned).
void OGL_grayrect(float left, float bottom, float right, float top, float alpha);
// One scan line per whole unit from -radius to radius; a radius that is
// negative, not a number or 2^24 or more draws nothing.
void OGL_fillcircle(int slot, float alpha, float cx, float cy, float radius);
void OGL_framecircle(int slot, float alpha, float cx, float cy, float radius);
// Angles in degrees, clockwise from straight up; one step per degree while
// the angle is not past end. Opaque. An end that is not finite draws
// nothing; a sweep beyond a full turn draws the ring once (361 steps).
void OGL_arc(int slot, float cx, float cy, float r_in, float r_out, float start, float end);
// The whole current window in slot 43, whatever the panel's origin.
void OGL_plot_back_col();
// rect: left, bottom, right, top. No panel origin. The border keeps inside
// the rectangle inset by half a pixel; the box is not clamped.
void OGL_draw_rounded_box(const int rect[4], int radius, int slot, float alpha);
void OGL_draw_rounded_border(const int rect[4], int radius, int slot, float alpha);
// The outline both draw: four quarter-circles of 11 points, top-left corner
// first, clockwise; x and y of each point at out, then every stride floats.
// With clamp, points keep inside the rectangle inset by half a unit.
constexpr int OGL_rounded_points = 44;
void OGL_rounded_outline(const int rect[4], int radius, bool clamp, float* out, int stride);

// ---------------------------------------------------------------------------
// [SECTION] textured quads
// Each corner is x, y, s, t; the texture coordinate is set before its
// vertex. A ref of 0 or less binds nothing: the quad takes whatever unit 0
// holds. A ref above 0 that names no texture is the texture manager's
// caller error. Leaves the render state, colour, texture coordinate and
// unit 0's binding behind.
void OGL_2dquad(int ref, int slot, float alpha, float x1, float y1, float s1, float t1, float x2, float y2, float s2,
                float t2, float x3, float y3, float s3, float t3, float x4, float y4, float s4, float t4,
                int texture_units, ogl_al_mode alpha_mode);
// The rectangle from (x, y), width x height, with texture (s, t) to
// (s + ds, t + dt), lower left first and clockwise; one texture unit.
void OGL_2dquad_d(int ref, int slot, float alpha, float x, float y, float s, float t, float width, float height,
                  float ds, float dt, ogl_al_mode alpha_mode);
// Many quads in one batch with the same rules: the state once, then
// OGL_glBegin(GL_QUADS), four corners a quad, OGL_glEnd.
void OGL_2dquad_state(int ref, int slot, float alpha, int texture_units, ogl_al_mode alpha_mode);
void OGL_2dquad_corner(float x, float y, float s, float t);   // adds the panel origin
