/*
 * Draws each shape on the spot in three steps: render state, palette colour, vertices. Untextured
 * shapes take the first two from prologue and textured quads from OGL_2dquad_state; both share the
 * same alpha rule. Vertices then go between OGL_glBegin and OGL_glEnd, except that the rounded
 * shapes fill a chunk of g_vbo and flush it. The panel origin is read from wins at each call, so
 * it must be right beforehand. OGL_rounded_outline only computes points and can write into another
 * batch's buffer.
 */
#include "OGL_2d.h"

#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_sub_vbo.h"
#include "colr.h"
#include "tman.h"
#include "wins.h"

#include <algorithm>
#include <cmath>

namespace {

void set_colour(int slot, float alpha)
{
    float c[3];
    col_resolve(slot, c);
    OGL_Color4f(c[0], c[1], c[2], alpha);
}

// The comparison is in double, so a float 0.99 (a hair above the double)
// draws opaque.
void set_snapped_colour(int slot, float alpha)
{
    if (double(alpha) > 0.99) alpha = 1.0f;
    set_colour(slot, alpha);
}

void prologue(int slot, float alpha)
{
    OGL_setstate_HALDENBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    set_snapped_colour(slot, alpha);
}

} // namespace

void OGL_2dquad_state(int ref, int slot, float alpha, int texture_units, ogl_al_mode alpha_mode)
{
    OGL_setstate_HALDENBAD(ogl_fog_off, texture_units, ogl_lit_off, alpha_mode, ogl_deR_off, ogl_deW_off);
    if (ref > 0) tman.bind_ref(ref, 0);
    set_snapped_colour(slot, alpha);
}

void OGL_2dquad_corner(float x, float y, float s, float t)
{
    OGL_TexCoord2f(s, t);
    OGL_Vertex2f(x + wins.panel_x, y + wins.panel_y);
}

namespace {

// Takes final coordinates: the caller has already added any panel origin. From (x1, y1) the
// corners run up, across and down, clockwise with y up as long as x1 < x2 and y1 < y2.
void quad(float x1, float y1, float x2, float y2)
{
    OGL_glBegin(GL_QUADS);
    OGL_Vertex2f(x1, y1);
    OGL_Vertex2f(x1, y2);
    OGL_Vertex2f(x2, y2);
    OGL_Vertex2f(x2, y1);
    OGL_glEnd();
}

// Whole degrees from start while not past end, counted so that no angle is
// stepped for ever: none when either end is not finite, and a sweep beyond
// a full turn draws the ring once, the picture the turns over it would give.
int arc_steps(float start, float end)
{
    if (!std::isfinite(start) || !std::isfinite(end)) return 0;
    // 0 to 90 gives 91 steps, 0 to 0.5 gives 1, 10 to 5 gives none and 0 to 720 gives 361. The
    // limit comes before the conversion, so a huge sweep cannot overflow the int.
    const double sweep = double(end) - double(start);
    if (!(sweep >= 0)) return 0;
    return int(std::min(sweep, 360.0)) + 1;
}

void rounded(const int rect[4], int radius, int slot, float alpha, unsigned mode, bool clamp)
{
    prologue(slot, alpha);
    g_vbo.set_format(2, 0, 0, 0, 0);
    float* p = nullptr;
    g_vbo.get_chunk(mode, OGL_rounded_points, &p);
    if (!p) return;
    OGL_rounded_outline(rect, radius, clamp, p, 2);
    g_vbo.flush();
}

} // namespace

void OGL_fillrect(int slot, float alpha, float x, float y, float width, float height)
{
    prologue(slot, alpha);
    const float ox = wins.panel_x, oy = wins.panel_y;
    quad(x + ox, y + oy, x + width + ox, y + height + oy);
}

void OGL_framerect(int slot, float alpha, float x, float y, float width, float height, float)
{
    prologue(slot, alpha);
    // Summed in double and rounded once per vertex. At one unit per pixel, x 10 on a panel at 100
    // with width 20 puts the sides at 110.5 and 130.5, the centres of pixels 110 and 130;
    // OGL_fillrect with the same numbers covers 110 to 129.
    const double X = double(x) + (double(wins.panel_x) + 0.5);
    const double Y = double(y) + (double(wins.panel_y) + 0.5);
    OGL_glBegin(GL_LINE_LOOP);
    OGL_Vertex2f(float(X), float(Y));
    OGL_Vertex2f(float(X), float(Y + height));
    OGL_Vertex2f(float(X + width), float(Y + height));
    OGL_Vertex2f(float(X + width), float(Y));
    OGL_glEnd();
}

void OGL_line(int slot, float alpha, float x1, float y1, float x2, float y2)
{
    prologue(slot, alpha);
    const float ox = wins.panel_x, oy = wins.panel_y;
    OGL_glBegin(GL_LINES);
    OGL_Vertex2f(x1 + ox + 0.5f, y1 + oy + 0.5f);
    OGL_Vertex2f(x2 + ox + 0.5f, y2 + oy + 0.5f);
    OGL_glEnd();
}

// Coordinates go out as given: neither the panel origin nor the half unit of OGL_line is added.
void OGL_line3(int slot, float alpha, float x1, float y1, float z1, float x2, float y2, float z2)
{
    prologue(slot, alpha);
    OGL_glBegin(GL_LINES);
    OGL_Vertex3f(x1, y1, z1);
    OGL_Vertex3f(x2, y2, z2);
    OGL_glEnd();
}

void OGL_filltri(int slot, float alpha, float x1, float y1, float x2, float y2, float x3, float y3)
{
    prologue(slot, alpha);
    const float ox = wins.panel_x, oy = wins.panel_y;
    OGL_glBegin(GL_TRIANGLES);
    OGL_Vertex2f(x1 + ox + 0.5f, y1 + oy + 0.5f);
    OGL_Vertex2f(x2 + ox + 0.5f, y2 + oy + 0.5f);
    OGL_Vertex2f(x3 + ox + 0.5f, y3 + oy + 0.5f);
    OGL_glEnd();
}

void OGL_grayrect(float left, float bottom, float right, float top, float alpha)
{
    prologue(12, alpha);
    const float ox = wins.panel_x, oy = wins.panel_y;
    quad(left + ox, bottom + oy, right + ox, top + oy);
}

void OGL_fillcircle(int slot, float alpha, float cx, float cy, float radius)
{
    // Rows are counted, not stepped: from 2^24 on a float no longer moves by
    // one, so so large a radius has no rows to tell apart and draws nothing.
    if (!(radius >= 0 && radius < 16777216.0f)) return;
    // Radius 2.5 gives 6 rows from -2.5 to 2.5; radius 0 gives one row of no length. Each row is
    // its own OGL_line call, which adds the panel origin and the half unit, so the centre is
    // passed on unshifted.
    const int rows = int(2.0 * double(radius)) + 1; // f = -r, -r + 1, ... while f <= r
    for (int k = 0; k < rows; ++k) {
        const float f = float(double(-radius) + k);
        const float half = std::sqrt(radius * radius - f * f);
        OGL_line(slot, alpha, cx - half, cy + f, cx + half, cy + f);
    }
}

void OGL_framecircle(int slot, float alpha, float cx, float cy, float radius)
{
    prologue(slot, alpha);
    const float x = cx + wins.panel_x, y = cy + wins.panel_y;
    OGL_glBegin(GL_LINE_STRIP);
    // Sine on x and cosine on y start the circle at the top and run clockwise. A strip does not
    // close itself, so 360 repeats the point of 0, and both tables need an entry 360.
    for (int d = 0; d <= 360; d += 5)
        OGL_Vertex2f(x + radius * lookup_sin[d] + 0.5f, y + radius * lookup_cos[d] + 0.5f);
    OGL_glEnd();
}

void OGL_arc(int slot, float cx, float cy, float r_in, float r_out, float start, float end)
{
    prologue(slot, 1.0f);
    const float x = cx + wins.panel_x, y = cy + wins.panel_y;
    OGL_glBegin(GL_QUAD_STRIP);
    // Each step adds an inner and an outer point, and a quad needs two steps: 91 steps make 90
    // quads, while a sweep under one degree has one step and shows nothing.
    for (int k = 0, steps = arc_steps(start, end); k < steps; ++k) {
        // in double, so steps far from 0 degrees stay a degree apart
        const double a = (double(start) + k) * 0.017453294;
        const float s = float(std::sin(a)), c = float(std::cos(a));
        OGL_Vertex2f(x + r_in * s, y + r_in * c);
        OGL_Vertex2f(x + r_out * s, y + r_out * c);
    }
    OGL_glEnd();
}

void OGL_plot_back_col()
{
    prologue(43, 1.0f);
    quad(0.0f, 0.0f, float(wins.window_w), float(wins.window_h));
}

void OGL_rounded_outline(const int rect[4], int r, bool clamp, float* out, int stride)
{
    // in 64 bits: a caller's radius added to a caller's edge can pass the int range
    const long long left = rect[0], bottom = rect[1], right = rect[2], top = rect[3];
    const long long centres[4][2] = {
        {left + r, top - r}, {right - r, top - r}, {right - r, bottom + r}, {left + r, bottom + r}};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 11; ++i) {
            // Each corner turns 90 degrees in ten steps of 9, starting at the angle where the one
            // before stopped: 180 to 90, 90 to 0, 0 to -90, -90 to -180. For rect 0, 0, 100, 50
            // and radius 10 the first point is (0, 40) and the eleventh (10, 50).
            const float a = float(180 - 90 * k - 9 * i) * 0.017453294f;
            float x = float(centres[k][0]) + float(r) * std::cos(a);
            float y = float(centres[k][1]) + float(r) * std::sin(a);
            // A line along the edge itself would lie between two pixels; half a unit inwards it
            // meets pixel centres. The two points above become (0.5, 40) and (10, 49.5).
            if (clamp) {
                const float lo_x = float(left) + 0.5f, hi_x = float(right) - 0.5f;
                const float lo_y = float(bottom) + 0.5f, hi_y = float(top) - 0.5f;
                x = x < lo_x ? lo_x : (x > hi_x ? hi_x : x);
                y = y < lo_y ? lo_y : (y > hi_y ? hi_y : y);
            }
            out[0] = x;
            out[1] = y;
            out += stride;
        }
    }
}

void OGL_draw_rounded_box(const int rect[4], int radius, int slot, float alpha)
{
    // The fan's hub is the first outline point, (left, top - radius). That fills the shape because
    // the outline is convex, which holds while the radius is at most half the shorter side.
    rounded(rect, radius, slot, alpha, GL_TRIANGLE_FAN, false);
}

void OGL_draw_rounded_border(const int rect[4], int radius, int slot, float alpha)
{
    rounded(rect, radius, slot, alpha, GL_LINE_LOOP, true);
}

// ---------------------------------------------------------------------------
// textured quads

void OGL_2dquad(int ref, int slot, float alpha, float x1, float y1, float s1, float t1, float x2, float y2, float s2,
                float t2, float x3, float y3, float s3, float t3, float x4, float y4, float s4, float t4,
                int texture_units, ogl_al_mode alpha_mode)
{
    OGL_2dquad_state(ref, slot, alpha, texture_units, alpha_mode);
    OGL_glBegin(GL_QUADS);
    OGL_2dquad_corner(x1, y1, s1, t1);
    OGL_2dquad_corner(x2, y2, s2, t2);
    OGL_2dquad_corner(x3, y3, s3, t3);
    OGL_2dquad_corner(x4, y4, s4, t4);
    OGL_glEnd();
}

void OGL_2dquad_d(int ref, int slot, float alpha, float x, float y, float s, float t, float width, float height,
                  float ds, float dt, ogl_al_mode alpha_mode)
{
    OGL_2dquad_state(ref, slot, alpha, 1, alpha_mode);
    OGL_glBegin(GL_QUADS);
    OGL_2dquad_corner(x, y, s, t);
    OGL_2dquad_corner(x, y + height, s, t + dt);
    OGL_2dquad_corner(x + width, y + height, s + ds, t + dt);
    OGL_2dquad_corner(x + width, y, s + ds, t);
    OGL_glEnd();
}
