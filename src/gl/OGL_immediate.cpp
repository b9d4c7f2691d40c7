/*
 * Collects vertices one at a time into a chunk of g_vbo and draws them as an indexed list when the
 * primitive ends. OGL_glBegin reserves the largest chunk it can, the vertex calls fill it through
 * add_vertex, and OGL_glEnd writes the indices, gives the unused part back and flushes. All of
 * them share s_imm, whose cur_mode tells whether a primitive is open. When a chunk fills up,
 * add_vertex itself ends and reopens the primitive, then repeats the vertices that the next part
 * needs.
 */
#include "OGL_immediate.h"

#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_sub_vbo.h"

#include <algorithm>
#include <cstring>

namespace {

// GL_POINTS is 0, so zero cannot stand for "nothing open"; this value is no primitive mode.
constexpr unsigned k_no_primitive = GL_INVALID_OPERATION;
constexpr int k_floats = 12;   // position 3, normal 3, colour 4, texture coordinate 2

// The open primitive; one at a time, on the main thread.
struct immediate_state {
    unsigned cur_mode = k_no_primitive;
    int num_verts = 0;
    int reset_count = 0;
    int idx_base = -1;
    int idx_max = 0;
    unsigned* index_ptr = nullptr;
    float* v_now = nullptr;
    float v_one[k_floats] = {}, v_two[k_floats] = {};
    float* v_cur = v_two;
    float* v_prev = v_one;
    float v_first[k_floats] = {};

    void reset()
    {
        *this = immediate_state();
        v_cur = v_two;   // its own arrays, not the temporary's
        v_prev = v_one;
    }
};
immediate_state s_imm;

unsigned drawn_as(unsigned mode)
{
    // Relies on the GL values: lines, line loop and line strip are 1 to 3, and every later mode
    // becomes triangles.
    if (mode == GL_POINTS) return GL_POINTS;
    if (mode <= GL_LINE_STRIP) return GL_LINES;
    return GL_TRIANGLES;
}

void put_vertex(const float* v)
{
    std::memcpy(s_imm.v_now, v, sizeof(float) * k_floats);
    s_imm.v_now += k_floats;
    if (s_imm.num_verts == 0) std::memcpy(s_imm.v_first, v, sizeof s_imm.v_first);
    ++s_imm.num_verts;
}

// Indices of the chunk's n vertices from base b; how many were written.
int write_indices(unsigned mode, int n, unsigned b, unsigned* out)
{
    unsigned* p = out;
    switch (mode) {
    case GL_LINES:
    case GL_TRIANGLES:
        for (int i = 0; i < n; ++i) *p++ = b + unsigned(i);
        break;
    case GL_LINE_LOOP:
        if (n == 0) break;
        for (int i = 0; i + 1 < n; ++i) {
            *p++ = b + unsigned(i);
            *p++ = b + unsigned(i) + 1;
        }
        *p++ = b + unsigned(n) - 1;
        *p++ = b;
        break;
    case GL_LINE_STRIP:
        for (int i = 0; i + 1 < n; ++i) {
            *p++ = b + unsigned(i);
            *p++ = b + unsigned(i) + 1;
        }
        break;
    case GL_TRIANGLE_STRIP:
        // Odd triangles swap their first two vertices to keep the winding: vertices 0 to 3 give 0
        // 1 2, then 2 1 3.
        for (int k = 0; k + 2 < n; ++k) {
            const unsigned v = b + unsigned(k);
            if (k % 2 == 0) {
                *p++ = v; *p++ = v + 1;
            } else {
                *p++ = v + 1; *p++ = v;
            }
            *p++ = v + 2;
        }
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:   // a convex polygon, read as a fan
        for (int k = 0; k + 2 < n; ++k) {
            *p++ = b;
            *p++ = b + unsigned(k) + 1;
            *p++ = b + unsigned(k) + 2;
        }
        break;
    case GL_QUADS:
        // Integer division drops an incomplete quad: 7 vertices give one quad, with indices 0 1 2
        // and 0 2 3.
        for (int q = 0; q < n / 4; ++q) {
            const unsigned v = b + 4u * unsigned(q);
            *p++ = v; *p++ = v + 1; *p++ = v + 2;
            *p++ = v; *p++ = v + 2; *p++ = v + 3;
        }
        break;
    case GL_QUAD_STRIP:
        // Vertices come in pairs across the strip, so 6 of them make 2 quads; the first is 0 1 3
        // and 0 3 2.
        for (int k = 0; k + 1 < n / 2; ++k) {
            const unsigned v = b + 2u * unsigned(k);
            *p++ = v; *p++ = v + 1; *p++ = v + 3;
            *p++ = v; *p++ = v + 3; *p++ = v + 2;
        }
        break;
    default:
        break;
    }
    return int(p - out);
}

void add_vertex(float x, float y, float z)
{
    // Vertices outside a primitive, or after a refused chunk, are dropped.
    if (s_imm.cur_mode == k_no_primitive || !s_imm.v_now) return;
    const OGL_context* ctx = OGL_current_ctx();
    s_imm.v_cur[0] = x;
    s_imm.v_cur[1] = y;
    s_imm.v_cur[2] = z;
    std::memcpy(s_imm.v_cur + 3, ctx->cur_normal, sizeof(float) * 3);
    std::memcpy(s_imm.v_cur + 6, ctx->cur_color, sizeof(float) * 4);
    std::memcpy(s_imm.v_cur + 10, ctx->cur_texcoord, sizeof(float) * 2);
    put_vertex(s_imm.v_cur);
    if (s_imm.num_verts < s_imm.reset_count) {
        // Keeps the vertex just written as v_prev without copying; the next call overwrites the
        // older one.
        std::swap(s_imm.v_cur, s_imm.v_prev);
        return;
    }
    // The chunk is full: draw it and carry the primitive on in a new one.
    const unsigned mode = s_imm.cur_mode;
    // Copies are needed because the first put_vertex of the new chunk rewrites v_first.
    float last[k_floats], before[k_floats], centre[k_floats];
    std::memcpy(last, s_imm.v_cur, sizeof last);
    std::memcpy(before, s_imm.v_prev, sizeof before);
    std::memcpy(centre, s_imm.v_first, sizeof centre);
    OGL_glEnd();
    OGL_glBegin(mode);
    if (!s_imm.v_now) return;
    switch (mode) {
    case GL_LINE_STRIP:
        put_vertex(last);
        break;
    case GL_TRIANGLE_STRIP:
    case GL_QUAD_STRIP:
        put_vertex(before);
        put_vertex(last);
        // The next vertex may be followed by another split, which takes its second-last vertex
        // from v_prev.
        std::memcpy(s_imm.v_prev, last, sizeof last);
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        put_vertex(centre);   // s_imm.v_first keeps the centre for the next split
        put_vertex(last);
        std::memcpy(s_imm.v_prev, last, sizeof last);
        break;
    default:
        break;
    }
}

} // namespace

void OGL_glBegin(GLenum mode)
{
    // A primitive left open would leave its chunk queued with unwritten
    // indices: close it first.
    if (s_imm.cur_mode != k_no_primitive) OGL_glEnd();
    s_imm.cur_mode = mode;
    s_imm.num_verts = 0;
    g_vbo.set_format(3, 3, 4, 2, 0);
    // Three indices per vertex is enough for every mode; a quad strip of n vertices needs 3n - 6.
    // With 1000 vertices and 1500 indices free, count is 500.
    int count = std::min(g_vbo.avail_vertices(), g_vbo.avail_indices() / 3);
    if (count < 16) count = std::min(g_vbo.max_vertices(), g_vbo.max_indices() / 3);
    // Ends full chunks on a whole primitive: 17 becomes 16 for lines and 15 for triangles. For a
    // triangle strip, an even count also makes the next chunk start on an even triangle, so the
    // winding carries over.
    if (mode == GL_LINES || mode == GL_TRIANGLE_STRIP || mode == GL_QUAD_STRIP) count &= ~1;
    else if (mode == GL_TRIANGLES) count -= count % 3;
    else if (mode == GL_QUADS) count &= ~3;
    s_imm.reset_count = count;
    s_imm.idx_max = 3 * count;
    if (mode == GL_POINTS) {
        g_vbo.get_chunk(GL_POINTS, count, &s_imm.v_now);
        s_imm.idx_base = -1;
        s_imm.index_ptr = nullptr;
    } else {
        s_imm.idx_base = g_vbo.get_chunk_indexed(drawn_as(mode), count, s_imm.idx_max, &s_imm.v_now, &s_imm.index_ptr);
    }
    if (!s_imm.v_now) s_imm.reset_count = 0;   // refused: vertex calls write nothing
}

void OGL_Vertex3f(float x, float y, float z)
{
    add_vertex(x, y, z);
}

void OGL_Vertex3fv(const float* p)
{
    add_vertex(p[0], p[1], p[2]);
}

void OGL_Vertex2f(float x, float y)
{
    add_vertex(x, y, 0.0f);
}

void OGL_Vertex2fv(const float* p)
{
    add_vertex(p[0], p[1], 0.0f);
}

void OGL_Vertex2i(int x, int y)
{
    add_vertex(float(x), float(y), 0.0f);
}

void OGL_glEnd()
{
    if (s_imm.cur_mode == k_no_primitive) return;
    if (s_imm.v_now) {
        const int n = s_imm.num_verts;
        if (s_imm.cur_mode == GL_POINTS) {
            // Vertices were reserved for the whole chunk, so the rest goes back.
            g_vbo.put_back_chunk(s_imm.reset_count - n);
        } else {
            // With 500 vertices and 1500 indices reserved, a single quad writes 6 indices and
            // returns 496 vertices and 1494 indices. If nothing was written, as for a strip of 2
            // vertices, the whole chunk goes back.
            const int written = write_indices(s_imm.cur_mode, n, unsigned(s_imm.idx_base), s_imm.index_ptr);
            // Vertices past the last whole primitive stay, undrawn.
            const int returned = written ? s_imm.reset_count - n : s_imm.reset_count;
            g_vbo.put_back_chunk_indexed(returned, s_imm.idx_max - written);
        }
        g_vbo.flush();
    }
    s_imm.cur_mode = k_no_primitive;
    s_imm.reset_count = 0;
    s_imm.num_verts = 0;
    s_imm.v_now = nullptr;
    s_imm.index_ptr = nullptr;
}

void OGL_Color4f(float r, float g, float b, float a)
{
    float* c = OGL_current_ctx()->cur_color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
    // The attribute numbers used here are 2 for colour, 1 for normal and 8 for texture coordinate.
    glExt.glVertexAttrib4f(2, r, g, b, a);
}

void OGL_Color4fv(const float* rgba)
{
    OGL_Color4f(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void OGL_Normal3f(float x, float y, float z)
{
    float* n = OGL_current_ctx()->cur_normal;
    n[0] = x;
    n[1] = y;
    n[2] = z;
    glExt.glVertexAttrib3f(1, x, y, z);
}

void OGL_Normal3fv(const float* n)
{
    OGL_Normal3f(n[0], n[1], n[2]);
}

void OGL_TexCoord2f(float s, float t)
{
    float* c = OGL_current_ctx()->cur_texcoord;
    c[0] = s;
    c[1] = t;
    glExt.glVertexAttrib2f(8, s, t);
}

void OGL_immediate_reset()
{
    s_imm.reset();
}
