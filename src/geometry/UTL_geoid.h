// UTL_geoid: the earth model, a sphere with a reference point on it. Its
// local frame has the origin at the reference point, +x east, +y up and -z
// north, so the sphere's centre lies at (0, -radius, 0). A plain record,
// filled by its owner; the meshing and network code only read it.
#pragma once

struct UTL_geoid {
    double radius = 0;      // of the reference sphere, metres
    double ref_lon_rad = 0; // longitude of the frame's origin, radians
    double ref_lat_sin = 0; // sine of the origin's latitude
    double ref_lat_cos = 1; // cosine of the origin's latitude
    float ref_lon_deg = 0;  // ref_lon_rad in degrees
};
