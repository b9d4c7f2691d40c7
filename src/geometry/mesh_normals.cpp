// mesh_normals: per-vertex normals of triangles, quads, strips and indexed
// meshes; see the header for the rules.
#include "mesh_normals.h"

#include <cmath>
#include <initializer_list>

namespace {

struct vec3 {
    float x, y, z;
};

vec3 at(const float* p) { return {p[0], p[1], p[2]}; }
vec3 operator-(vec3 a, vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 operator+(vec3 a, vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
float dot(vec3 a, vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(vec3 v) { return std::sqrt(dot(v, v)); }
vec3 cross(vec3 a, vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
void put(float* p, vec3 v)
{
    p[0] = v.x;
    p[1] = v.y;
    p[2] = v.z;
}

// (C - A) x (B - A): the corners listed clockwise seen from above face up.
vec3 raw_normal(vec3 a, vec3 b, vec3 c) { return cross(c - a, b - a); }

// Only an exact zero length falls back to up; a length that is not a number
// passes on into the result.
vec3 face_normal(const float* a, const float* b, const float* c)
{
    const vec3 n = raw_normal(at(a), at(b), at(c));
    const float len = length(n);
    if (len == 0.0f) return {0.0f, 1.0f, 0.0f};
    return {n.x / len, n.y / len, n.z / len};
}

void calc_group_normals(const float* verts, float* normals, int count, int stride, int group)
{
    for (int i = 0; i + group <= count; i += group) {
        const float* v = verts + i * stride;
        const vec3 n = face_normal(v, v + stride, v + 2 * stride);
        for (int k = 0; k < group; ++k) put(normals + (i + k) * stride, n);
    }
}

} // namespace

void OGL_up_normals(float* normals, int count, int stride)
{
    for (int i = 0; i < count; ++i) put(normals + i * stride, {0.0f, 1.0f, 0.0f});
}

void OGL_calc_quad_normals(const float* verts, float* normals, int count, int stride)
{
    calc_group_normals(verts, normals, count, stride, 4);
}

void OGL_calc_tri_normals(const float* verts, float* normals, int count, int stride)
{
    calc_group_normals(verts, normals, count, stride, 3);
}

void OGL_calc_quad_strip_normals(const float* verts, float* normals, int count, int stride)
{
    const int pairs = count / 2;
    if (pairs < 2) return; // no quad
    auto quad = [&](int k) {
        const float* v = verts + 2 * k * stride;
        return face_normal(v, v + stride, v + 2 * stride);
    };
    auto put_pair = [&](int k, vec3 n) {
        put(normals + 2 * k * stride, n);
        put(normals + (2 * k + 1) * stride, n);
    };
    // The running value is the plain face normal: averages never compound
    // along the strip.
    vec3 prev = quad(0);
    put_pair(0, prev);
    for (int k = 1; k < pairs - 1; ++k) {
        const vec3 cur = quad(k);
        vec3 n = prev;
        if (dot(prev, cur) >= 0.0f) {
            n = prev + cur;
            const float len = length(n);
            if (len > 0.0f) n = {n.x / len, n.y / len, n.z / len};
        }
        put_pair(k, n);
        prev = cur;
    }
    put_pair(pairs - 1, prev);
}

void OGL_calc_tri_mesh_normals(float** first_vertex, float** last_vertex, const int* first_index,
                               const int* last_index, int /*unused*/, int normal_offset)
{
    for (float** v = first_vertex; v != last_vertex; ++v) put(*v + normal_offset, {0.0f, 0.0f, 0.0f});
    for (const int* t = first_index; last_index - t >= 3; t += 3) {
        float* a = first_vertex[t[0]];
        float* b = first_vertex[t[1]];
        float* c = first_vertex[t[2]];
        vec3 n = raw_normal(at(a), at(b), at(c));
        const float len = length(n);
        if (!(len > 0.0f)) continue;
        n = {n.x / len, n.y / len, n.z / len};
        if (!(n.y > 0.0f)) continue; // only faces looking up shape the normals
        for (float* p : {a, b, c}) put(p + normal_offset, at(p + normal_offset) + n);
    }
    for (float** v = first_vertex; v != last_vertex; ++v) {
        float* p = *v + normal_offset;
        const vec3 n = at(p);
        if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
            put(p, {0.0f, 1.0f, 0.0f});
            continue;
        }
        const float len = length(n);
        if (len > 0.0f) put(p, {n.x / len, n.y / len, n.z / len});
    }
}
