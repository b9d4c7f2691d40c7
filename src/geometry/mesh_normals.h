// mesh_normals: per-vertex normals computed in place for the vertex arrays
// the engine draws: separate triangles, separate quads, quad strips, indexed
// triangle meshes, and a plain fill facing up. Up is +y: a face without area
// gets (0, 1, 0). Pure functions over caller memory, single precision, no
// allocation, any thread.
// [SECTION] flat arrays
// [SECTION] indexed meshes
#pragma once

// ---------------------------------------------------------------------------
// [SECTION] flat arrays
// Positions and normals share the stride (in floats): an interleaved vertex
// block is passed as two pointers into it. Element i is at stride * i. Only
// the three floats of each normal are written. Counts are trusted: a
// multiple of 4 for quads and of 3 for triangles, and an even count of at
// least 4 for a strip.
void OGL_up_normals(float* normals, int count, int stride);
// Each group's face normal, from its first three corners, goes to all of them.
void OGL_calc_quad_normals(const float* verts, float* normals, int count, int stride);
void OGL_calc_tri_normals(const float* verts, float* normals, int count, int stride);
// Both vertices of a pair share one normal: the first and last pairs take
// their quad's face normal, a middle pair the normalised sum of the two
// quads' normals, or the earlier quad's alone where the strip folds back by
// more than a right angle.
void OGL_calc_quad_strip_normals(const float* verts, float* normals, int count, int stride);

// ---------------------------------------------------------------------------
// [SECTION] indexed meshes
// Each vertex holds its position in floats 0-2 and its normal in the three
// floats from normal_offset. A vertex's normal is the normalised unweighted
// sum of the unit normals of the triangles that use it and face up (normal y
// above 0); a vertex without such a triangle faces up. Indices must lie in
// the vertex range. The int before normal_offset has no effect.
void OGL_calc_tri_mesh_normals(float** first_vertex, float** last_vertex, const int* first_index,
                               const int* last_index, int unused, int normal_offset);
