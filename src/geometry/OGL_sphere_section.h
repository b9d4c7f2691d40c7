// OGL_sphere_section: the mesh of a latitude-longitude patch of a sphere
// concentric with the earth model, recorded into a draw list: positions in
// the geoid's local frame, unit normals away from the centre, a colour that
// encodes the eastward direction, texture coordinates over a texture
// rectangle, and quads or triangles joining the grid. Nothing is reported
// but the refusals below.
#pragma once

#include "OGL_xdl.h"
#include "UTL_geoid.h"

#include <climits>

constexpr long long OGL_sphere_section_max_vertices = INT_MAX / 64;
constexpr long long OGL_sphere_section_max_indices = INT_MAX / 4;

// patch: first longitude, first latitude, last longitude, last latitude, in
// degrees (a first longitude above the last runs westward). texture: first
// s, first t, last s, last t. columns, rows >= 0; 0 gives one column (row) at
// the mean longitude (latitude) and no cells. The grid has rows + 1 rows of
// columns + 1 vertices, row by row from the first latitude, so vertex (i, j)
// is base + i * (columns + 1) + j, base being the list's vertex count before.
// A null list makes a new one in group (triangles or quads; normals, colours
// and one texture pair); a given list must have those four arrays. The
// optional corner_normals (12 floats) receive the normals of (0, 0),
// (rows, 0), (0, columns) and (rows, columns) in that order; a vertex that
// is two corners fills only its first slot. Returns the list.
// Negative counts, and a grid past the most vertices or indices below (a
// draw list counts its bytes in an int, at up to 64 bytes a vertex), are
// refused by the release assertion; the list comes back as it was.
xdl* OGL_make_sphere_section(xdl_group* group, xdl* list, const UTL_geoid* geoid, const float* patch,
                             const float* texture, int columns, int rows, float altitude, bool triangles,
                             float* corner_normals);
