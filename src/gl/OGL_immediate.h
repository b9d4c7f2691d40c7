// OGL_immediate: vertex-by-vertex drawing in the style of the old fixed
// function API, without the driver's immediate mode. Each vertex, with the
// context's current normal, colour and texture coordinate, goes into a chunk
// of g_vbo; OGL_glEnd turns the primitive into points, lines or triangles
// with an index list and draws it at once. A primitive longer than a chunk
// is split, strips and fans without a seam. Set the shader state first.
// Main thread only; one primitive open at a time.
#pragma once

#include <GL/gl.h>

void OGL_glBegin(GLenum mode);   // GL_POINTS .. GL_POLYGON (drawn as a fan)
void OGL_Vertex3f(float x, float y, float z);
void OGL_Vertex3fv(const float* p);
void OGL_Vertex2f(float x, float y);
void OGL_Vertex2fv(const float* p);
void OGL_Vertex2i(int x, int y);
void OGL_glEnd();

// The current colour, normal and texture coordinate: kept in the context for
// the vertices that follow and sent as the constant attribute (a_color,
// a_normal, a_texcoord0) for layouts without an array of it.
void OGL_Color4f(float r, float g, float b, float a);
void OGL_Color4fv(const float* rgba);
void OGL_Normal3f(float x, float y, float z);
void OGL_Normal3fv(const float* n);
void OGL_TexCoord2f(float s, float t);

// Forgets an open primitive: the state of a fresh run.
void OGL_immediate_reset();
