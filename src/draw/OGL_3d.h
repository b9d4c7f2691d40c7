// OGL_3d: 3-D geometry through the immediate-mode emulation: bare vertex
// helpers for a primitive the caller has begun, a few solids (a box with
// texture coordinates, a wheel-like disc, a translucent geodesic sphere)
// and a debug overlay that collects forces, triangles, centres of gravity
// and probe points during a step and draws them at once. Only the sphere and
// the overlay set colours; only the overlay sets the render state. Thread of
// the GL context only (the debug lists have no lock).
#pragma once

#include <GL/gl.h>

#include <cmath>
#include <vector>

struct vec_geo_dome {
    float x, y, z;
    // Unit length; the result lives in one static that each call overwrites.
    const vec_geo_dome& ret_nrm() const
    {
        static vec_geo_dome n;
        const float len = std::sqrt(x * x + y * y + z * z);
        n = {x / len, y / len, z / len};
        return n;
    }
};

// Between a caller's OGL_glBegin(GL_LINES) and OGL_glEnd.
void OGL_3dline(float x1, float y1, float z1, float x2, float y2, float z2);
// Inside GL_QUADS: the face normal ((0, 1, 0) for a degenerate face), then
// the corners with texture coordinates (1,1) (1,0) (0,0) (0,1), or
// (s0,t0) (s0,t1) (s1,t1) (s1,t0).
void OGL_3dquad(const float* p1, const float* p2, const float* p3, const float* p4);
void OGL_3dquad_st(const float* p1, const float* p2, const float* p3, const float* p4, float s0, float t0,
                   float s1, float t1);
// Vertices from client memory: position floats, then 2 texture floats.
void OGL_DrawArraysVT(const float* vertices, int position_components, int count, unsigned mode);

// A box standing on (x, y, z), centred in x and z.
void OGL_cube(float x, float y, float z, float width, float height, float depth, float s_left, float s_right,
              float t_bottom, float t_top);
// A wheel centred on (x, y, z), axis along x; reads lookup_sin/lookup_cos.
void OGL_disc(float x, float y, float z, float r);
// Slot 69 triangles and slot 93 lines, both at alpha 0.5.
void OGL_geo_dome(float x, float y, float z, float radius);
// The unit sphere from the icosahedron, each face split levels times;
// 60 x 4^levels vertices appended, three per triangle.
void init_geo_dome(std::vector<vec_geo_dome>& out, int levels);
void subdiv_geo_dome(const vec_geo_dome& a, const vec_geo_dome& b, const vec_geo_dome& c,
                     std::vector<vec_geo_dome>& out, int levels);

// The debug overlay.
void OGL_show_force(const float* position, const float* vector);
void OGL_show_tri(const float* a, const float* b, const float* c);
void OGL_show_cg(const float* p);
void OGL_show_probe(const float* p);
// Draws all four lists; purge empties them afterwards.
void OGL_draw_and_purge_physics(bool purge);
