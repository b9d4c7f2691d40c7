/*
 * Builds solids from small tables and sends them through the immediate-mode emulation. The cube,
 * disc and dome shift the matrix between a push and a pop and emit around their own origin; the
 * line and quad helpers only emit into a batch the caller has begun. The dome is made anew at each
 * call by splitting an icosahedron. The OGL_show_ functions copy points into the lists below,
 * which are drawn again at each OGL_draw_and_purge_physics until it is told to empty them.
 */
#include "OGL_3d.h"

#include "OGL_buffer_binding.h"
#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_transform.h"
#include "colr.h"

namespace {

// Flat lists of coordinates: 6 floats for a force, 9 for a triangle, 3 for a point in the last
// two. Only push3 adds to them, so each size stays a multiple of three.
std::vector<float> d_forces;   // start, end
std::vector<float> d_tris;     // three corners
std::vector<float> d_cg;
std::vector<float> d_probe;

// The cross product (p3 - p2) x (p2 - p1), which points to the side from which the corners run
// clockwise: (0,0,0), (0,1,0), (1,1,0) gives (1,0,0) x (0,1,0) = (0,0,1). Collinear or repeated
// corners give length 0, which cannot be divided by.
void face_normal(const float* p1, const float* p2, const float* p3)
{
    const float u[3] = {p3[0] - p2[0], p3[1] - p2[1], p3[2] - p2[2]};
    const float v[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len == 0.0f) {
        OGL_Normal3f(0.0f, 1.0f, 0.0f);
        return;
    }
    OGL_Normal3f(n[0] / len, n[1] / len, n[2] / len);
}

void tex_vertex(float s, float t, const float* p)
{
    OGL_TexCoord2f(s, t);
    OGL_Vertex3fv(p);
}

void tex_vertex(float s, float t, float x, float y, float z)
{
    OGL_TexCoord2f(s, t);
    OGL_Vertex3f(x, y, z);
}

// A point on the circle of radius q about the x axis, in the plane x = p: 0 degrees is (p, q, 0),
// 90 is (p, 0, -q). deg indexes the tables, so it must stay within 0 to 360.
void ring(float p, float q, int deg)
{
    OGL_Vertex3f(p, q * lookup_cos[deg], -q * lookup_sin[deg]);
}

vec_geo_dome midpoint(const vec_geo_dome& a, const vec_geo_dome& b)
{
    // The sum needs no halving, since ret_nrm rescales it to the unit sphere. Returning by value
    // copies the result out of ret_nrm's static, so three midpoints can be held at once.
    return vec_geo_dome{a.x + b.x, a.y + b.y, a.z + b.z}.ret_nrm();
}

// The squares add up to 1 (0.2764 + 0.7236), and every corner below has one of each and a zero, so
// all twelve start on the unit sphere.
constexpr float k_ico_x = 0.5257311f;
constexpr float k_ico_z = 0.8506508f;
const vec_geo_dome k_ico[12] = {
    {-k_ico_x, 0, k_ico_z}, {k_ico_x, 0, k_ico_z}, {-k_ico_x, 0, -k_ico_z}, {k_ico_x, 0, -k_ico_z},
    {0, k_ico_z, k_ico_x},  {0, k_ico_z, -k_ico_x}, {0, -k_ico_z, k_ico_x}, {0, -k_ico_z, -k_ico_x},
    {k_ico_z, k_ico_x, 0},  {-k_ico_z, k_ico_x, 0}, {k_ico_z, -k_ico_x, 0}, {-k_ico_z, -k_ico_x, 0},
};
const int k_ico_faces[20][3] = {
    {0, 4, 1},  {0, 9, 4},  {9, 5, 4},  {4, 5, 8},  {4, 8, 1},   {8, 10, 1}, {8, 3, 10},
    {5, 3, 8},  {5, 2, 3},  {2, 7, 3},  {7, 10, 3}, {7, 6, 10},  {7, 11, 6}, {11, 0, 6},
    {0, 1, 6},  {6, 1, 10}, {9, 0, 11}, {9, 11, 2}, {9, 2, 5},   {7, 2, 11},
};

void polygon_offset_off(OGL_context* ctx)
{
    if (!ctx->polygon_offset_mode) return;
    glExt.glDisable(GL_POLYGON_OFFSET_FILL);
    ctx->polygon_offset_mode = 0;
}

void dome_pass(const std::vector<vec_geo_dome>& verts, unsigned mode)
{
    OGL_glBegin(mode);
    for (const vec_geo_dome& v : verts) {
        // The vertices lie around the origin, so a vertex's own direction is its outward normal;
        // this needs a radius other than 0. n refers to ret_nrm's static and must be used before
        // the next call.
        const vec_geo_dome& n = v.ret_nrm();
        OGL_Normal3f(n.x, n.y, n.z);
        OGL_Vertex3fv(&v.x);
    }
    OGL_glEnd();
    polygon_offset_off(OGL_current_ctx());
}

void slot_colour(int slot, float alpha)
{
    float c[3];
    col_resolve(slot, c);
    OGL_Color4f(c[0], c[1], c[2], alpha);
}

void push3(std::vector<float>& list, const float* p)
{
    list.insert(list.end(), p, p + 3);
}

} // namespace

void OGL_3dline(float x1, float y1, float z1, float x2, float y2, float z2)
{
    OGL_Vertex3f(x1, y1, z1);
    OGL_Vertex3f(x2, y2, z2);
}

void OGL_3dquad(const float* p1, const float* p2, const float* p3, const float* p4)
{
    OGL_3dquad_st(p1, p2, p3, p4, 1.0f, 1.0f, 0.0f, 0.0f);
}

void OGL_3dquad_st(const float* p1, const float* p2, const float* p3, const float* p4, float s0, float t0,
                   float s1, float t1)
{
    face_normal(p1, p2, p3);
    tex_vertex(s0, t0, p1);
    tex_vertex(s0, t1, p2);
    tex_vertex(s1, t1, p3);
    tex_vertex(s1, t0, p4);
}

void OGL_DrawArraysVT(const float* vertices, int position_components, int count, unsigned mode)
{
    OGL_context* ctx = OGL_current_ctx();
    // With no buffer bound, the pointer is read as a client address. Clearing attrib_owner tells
    // the draw context that its attribute pointers are gone, so it sets them again before its next
    // playback.
    OGL_unbind_buffers();
    ctx->attrib_owner = nullptr;
    OGL_set_pointers_uncached(ctx, vertices, position_components, 0, 0, 2, 0);
    OGL_DrawArrays(mode, 0, count);
}

void OGL_cube(float x, float y, float z, float width, float height, float depth, float s_left, float s_right,
              float t_bottom, float t_top)
{
    OGL_PushMatrix();
    OGL_Translatef(x, y, z);
    const float a = width / 2.0f, c = depth / 2.0f;
    struct side {
        float nx, nz, x, z, s;
    };
    // Five edges make four sides, the last repeating the first corner to close the strip. Each
    // edge carries the normal of the side it completes. s alternates between s_left and s_right,
    // so each side spans the full width and neighbours are mirrored.
    const side sides[5] = {
        {0, -1, -a, -c, s_left}, {0, -1, a, -c, s_right}, {1, 0, a, c, s_left},
        {0, 1, -a, c, s_right},  {-1, 0, -a, -c, s_left},
    };
    OGL_glBegin(GL_QUAD_STRIP);
    for (const side& e : sides) {
        OGL_Normal3f(e.nx, 0.0f, e.nz);
        tex_vertex(e.s, t_top, e.x, height, e.z);
        tex_vertex(e.s, t_bottom, e.x, 0.0f, e.z);
    }
    OGL_glEnd();
    OGL_glBegin(GL_QUADS);
    OGL_Normal3f(0.0f, 1.0f, 0.0f);
    tex_vertex(s_left, t_top, -a, height, -c);
    tex_vertex(s_right, t_top, a, height, -c);
    tex_vertex(s_right, t_top, a, height, c);
    tex_vertex(s_left, t_top, -a, height, c);
    OGL_Normal3f(0.0f, -1.0f, 0.0f);
    tex_vertex(s_left, t_bottom, -a, 0.0f, c);
    tex_vertex(s_right, t_bottom, a, 0.0f, c);
    tex_vertex(s_right, t_bottom, a, 0.0f, -c);
    tex_vertex(s_left, t_bottom, -a, 0.0f, -c);
    OGL_glEnd();
    OGL_PopMatrix();
}

void OGL_disc(float x, float y, float z, float r)
{
    OGL_PushMatrix();
    OGL_Translatef(x, y, z);
    // r is both the wheel's radius and half its width. With r = 10, h is 3.8: end caps of radius
    // 3.8 at x = -10 and 10, a tread of radius 10 between -3.8 and 3.8, and a sloping band on
    // either side. The caps step through the angles in opposite directions so that both are
    // clockwise from outside.
    const float h = 0.38f * r;
    OGL_Normal3f(-1.0f, 0.0f, 0.0f);
    OGL_glBegin(GL_TRIANGLE_FAN);
    OGL_Vertex3f(-r, 0.0f, 0.0f);
    for (int d = 360; d >= 0; d -= 30) ring(-r, h, d);
    OGL_glEnd();
    OGL_Normal3f(1.0f, 0.0f, 0.0f);
    OGL_glBegin(GL_TRIANGLE_FAN);
    OGL_Vertex3f(r, 0.0f, 0.0f);
    for (int d = 0; d <= 360; d += 30) ring(r, h, d);
    OGL_glEnd();
    const float bands[3][4] = {{-r, h, -h, r}, {-h, r, h, r}, {h, r, r, h}};
    for (const auto& b : bands) {
        OGL_glBegin(GL_QUAD_STRIP);
        for (int d = 360; d >= 0; d -= 30) {
            ring(b[0], b[1], d);
            ring(b[2], b[3], d);
        }
        OGL_glEnd();
    }
    OGL_PopMatrix();
}

void subdiv_geo_dome(const vec_geo_dome& a, const vec_geo_dome& b, const vec_geo_dome& c,
                     std::vector<vec_geo_dome>& out, int levels)
{
    if (levels <= 0) {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
        return;
    }
    const vec_geo_dome ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
    // Three corner triangles, then the middle one, each in the winding of its parent. a, b and c
    // must not refer into out, whose storage may move as it grows.
    subdiv_geo_dome(a, ab, ca, out, levels - 1);
    subdiv_geo_dome(b, bc, ab, out, levels - 1);
    subdiv_geo_dome(c, ca, bc, out, levels - 1);
    subdiv_geo_dome(ab, bc, ca, out, levels - 1);
}

void init_geo_dome(std::vector<vec_geo_dome>& out, int levels)
{
    for (const auto& f : k_ico_faces) subdiv_geo_dome(k_ico[f[0]], k_ico[f[1]], k_ico[f[2]], out, levels);
}

void OGL_geo_dome(float x, float y, float z, float radius)
{
    std::vector<vec_geo_dome> verts;
    // Two levels give 60 x 16 = 960 vertices. They are scaled here and not by the matrix, so
    // dome_pass can still derive unit normals from them.
    init_geo_dome(verts, 2);
    for (vec_geo_dome& v : verts) {
        v.x *= radius;
        v.y *= radius;
        v.z *= radius;
    }
    OGL_PushMatrix();
    OGL_Translatef(x, y, z);
    slot_colour(69, 0.5f);
    dome_pass(verts, GL_TRIANGLES);
    slot_colour(93, 0.5f);
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->polygon_offset_mode != 1) {
        glExt.glEnable(GL_POLYGON_OFFSET_FILL);
        glExt.glPolygonOffset(-10.0f, -1.0f);
        ctx->polygon_offset_mode = 1;
    }
    // the triangles' own vertex sequence, so consecutive corners pair up
    dome_pass(verts, GL_LINES);
    OGL_PopMatrix();
}

void OGL_show_force(const float* position, const float* vector)
{
    push3(d_forces, position);
    const float end[3] = {position[0] + vector[0], position[1] + vector[1], position[2] + vector[2]};
    push3(d_forces, end);
}

void OGL_show_tri(const float* a, const float* b, const float* c)
{
    push3(d_tris, a);
    push3(d_tris, b);
    push3(d_tris, c);
}

void OGL_show_cg(const float* p)
{
    push3(d_cg, p);
}

void OGL_show_probe(const float* p)
{
    push3(d_probe, p);
}

void OGL_draw_and_purge_physics(bool purge)
{
    OGL_setstate_HALDENBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    OGL_glBegin(GL_LINES);
    for (size_t i = 0; i + 6 <= d_forces.size(); i += 6) {
        // The colour changes between the two ends, so direction shows: a force at (1, 0, 0) with
        // vector (0, 2, 0) runs from green there to red at (1, 2, 0).
        OGL_Color4f(0.0f, 1.0f, 0.0f, 1.0f);
        OGL_Vertex3fv(&d_forces[i]);
        OGL_Color4f(1.0f, 0.0f, 0.0f, 1.0f);
        OGL_Vertex3fv(&d_forces[i + 3]);
    }
    OGL_Color4f(0.4f, 0.4f, 1.0f, 1.0f);
    for (size_t i = 0; i + 9 <= d_tris.size(); i += 9) {
        const float* t = &d_tris[i];
        OGL_3dline(t[0], t[1], t[2], t[3], t[4], t[5]);
        OGL_3dline(t[3], t[4], t[5], t[6], t[7], t[8]);
        OGL_3dline(t[6], t[7], t[8], t[0], t[1], t[2]);
    }
    OGL_glEnd();

    OGL_Color4f(0.5f, 0.5f, 0.5f, 0.2f);
    OGL_glBegin(GL_TRIANGLES);
    for (size_t i = 0; i + 3 <= d_tris.size(); i += 3) OGL_Vertex3fv(&d_tris[i]);
    OGL_glEnd();

    glExt.glPointSize(4.0f);
    OGL_Color4f(1.0f, 0.8f, 0.0f, 1.0f);
    OGL_glBegin(GL_POINTS);
    for (size_t i = 0; i + 3 <= d_cg.size(); i += 3) OGL_Vertex3fv(&d_cg[i]);
    OGL_glEnd();
    // Ends the size 4 of the centres of gravity; the probe points below are drawn at this size of
    // 1.
    glExt.glPointSize(1.0f);

    OGL_Color4f(1.0f, 1.0f, 1.0f, 0.9f);
    OGL_glBegin(GL_POINTS);
    for (size_t i = 0; i + 3 <= d_probe.size(); i += 3) OGL_Vertex3fv(&d_probe[i]);
    OGL_glEnd();

    if (purge) {
        d_forces.clear();
        d_tris.clear();
        d_cg.clear();
        d_probe.clear();
    }
}
