// UTL_convex_hull: the incremental hull (Chull3D) behind plain float
// vectors. Points are three floats each (x, y, z); triangles nine (three
// corners), their corners clockwise seen from outside, so the right-hand
// normal (P1 - P0) x (P2 - P0) points into the hull; planes four (a, b, c, d),
// one per triangle in the same order, with that normal unnormalised, so a
// point p inside gives a*p.x + b*p.y + c*p.z + d > 0 for every plane.
// Point lists hold whole points and plane lists whole planes. Degenerate
// input leaves the outputs empty (fewer than three points, collinear points)
// or gives the two triangles of a flat hull (coplanar points). A coordinate
// that is not a number, infinite or 2^53 or more in size has no grid cell:
// the front-ends print "Some vertex coordinates are out of range" and leave
// both outputs empty.
#pragma once
#include <vector>

// Snaps the points to a grid of 1/1024 (toward zero), drops repeats, and
// replaces both outputs with the hull.
void UTL_create_ch_brute_force(const std::vector<float>& points, std::vector<float>& planes,
                               std::vector<float>& triangles);

// The same hull, faster on large inputs that span all three axes: the points
// (snapped) strictly inside the hull of the six axis-extreme points are
// dropped first. Prints how many floats it would have used and how many it
// does.
void UTL_create_ch_two_stage(const std::vector<float>& points, std::vector<float>& planes,
                             std::vector<float>& triangles);

// keep_inside true keeps the points inside or on the planes' hull; false
// keeps the points on or outside it. The survivors keep their order. With no
// planes, true keeps every point and false none.
void UTL_trim_to_inside_hull(const std::vector<float>& planes, std::vector<float>& points, bool keep_inside);
