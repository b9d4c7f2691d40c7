// OGL_sphere_section: a latitude-longitude patch meshed into a draw list;
// see the header.
#include "OGL_sphere_section.h"

#include "ZAZOVO_alert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Builds the grid of a latitude-longitude patch inside a draw list, vertices first and then the
// indices that join them. Each grid step becomes degrees, then a point in a frame whose origin
// lies on the geoid's surface, and the normal and colour are derived from that point. The grid's
// size is checked before its space is reserved; the loops then advance the reserved pointers and
// must write exactly as many vertices and indices as were asked for.
constexpr double deg_to_rad = 0.017453292519943278;
constexpr int mode_triangles = 4, mode_quads = 7; // the GL primitive modes

// Step k of n from a to b, kept between the two; the mean when n is 0.
float spread(float a, float b, int k, int n)
{
    if (n == 0) return (a + b) * 0.5f;
    const float v = a + (b - a) * float(k) / float(n);
    // Rounding could carry the last step slightly past b. The min and max are needed because a may
    // be the larger end.
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

// The same without the clamp, for looking one step past the patch.
float spread_open(float a, float b, int k, int n)
{
    // From 0 to 10 in 5 steps, k = 6 gives 12 here, where spread would stop at 10.
    if (n == 0) return (a + b) * 0.5f;
    return a + (b - a) * float(k) / float(n);
}

struct dvec {
    double x, y, z;
};

// Longitude and latitude in degrees, at radius + altitude, in the local frame.
dvec local_position(const UTL_geoid& g, float lon, float lat, float altitude)
{
    const double r = g.radius + double(altitude);
    const double d = double(lon) * deg_to_rad - g.ref_lon_rad;
    const double phi = double(lat) * deg_to_rad;
    const double C = g.ref_lat_cos, D = g.ref_lat_sin;
    const double x = r * std::sin(d) * std::cos(phi);
    // Subtracting the reference point puts it at the origin. The rotation in the return makes up
    // there +y: at altitude h, v = h * C and w = -h * D, which gives (0, h, 0) as C * C + D * D is
    // 1.
    const double v = r * std::cos(d) * std::cos(phi) - g.radius * C;
    const double w = -r * std::sin(phi) + g.radius * D;
    return {x, C * v - D * w, C * w + D * v};
}

// A zero vector comes back unchanged instead of being divided by 0. With 0 columns the two points
// behind the colour coincide, so the colour becomes 0.5, 0.5, 0.5.
dvec unit_or_zero(dvec v)
{
    const double len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 0) return {v.x / len, v.y / len, v.z / len};
    return v;
}

void put3(float* out, dvec v)
{
    out[0] = float(v.x);
    out[1] = float(v.y);
    out[2] = float(v.z);
}

} // namespace

xdl* OGL_make_sphere_section(xdl_group* group, xdl* list, const UTL_geoid* geoid, const float* patch,
                             const float* texture, int columns, int rows, float altitude, bool triangles,
                             float* corner_normals)
{
    if (!list) list = xdl_allocate(group, triangles ? mode_triangles : mode_quads, 1, 1, 1, 0, 0);
    const UTL_geoid& g = *geoid;

    // The counts are the caller's: in 64 bits, so their product cannot wrap
    // before it is checked against what a draw list holds.
    if (!rel_assert(columns >= 0 && rows >= 0)) return list;
    const long long vertices = (static_cast<long long>(columns) + 1) * (static_cast<long long>(rows) + 1);
    const long long indices = static_cast<long long>(columns) * rows * (triangles ? 6 : 4);
    if (!rel_assert(vertices <= OGL_sphere_section_max_vertices && indices <= OGL_sphere_section_max_indices))
        return list;

    float *pos = nullptr, *nrm = nullptr, *col = nullptr, *tex = nullptr;
    uint32_t* idx = nullptr;
    int base = 0, stride = 0;
    xdl_reserve_command(list, int(vertices), int(indices), &pos, &nrm, &col, &tex, nullptr, &idx, &base, &stride);

    for (int i = 0; i <= rows; ++i) {
        const float lat = spread(patch[1], patch[3], i, rows);
        const float t = spread(texture[1], texture[3], i, rows);
        for (int j = 0; j <= columns; ++j) {
            const float lon = spread(patch[0], patch[2], j, columns);
            const dvec p = local_position(g, lon, lat, altitude);
            put3(pos, p);
            // The sphere's centre is at (0, -radius, 0) in the local frame, so this is the vector
            // from the centre.
            const dvec n = unit_or_zero({p.x, p.y + g.radius, p.z});
            put3(nrm, n);

            // The last column needs the unclamped step, or both points would coincide there.
            const dvec q = local_position(g, spread_open(patch[0], patch[2], j + 1, columns), lat, altitude);
            const dvec east = unit_or_zero({q.x - p.x, q.y - p.y, q.z - p.z});
            col[0] = float(east.x * 0.5 + 0.5);
            col[1] = float(east.y * 0.5 + 0.5);
            col[2] = float(east.z * 0.5 + 0.5);
            col[3] = 1.0f;

            tex[0] = spread(texture[0], texture[2], j, columns);
            tex[1] = t;

            if (corner_normals) {
                int slot = -1;
                if (i == 0 && j == 0)
                    slot = 0;
                else if (i == rows && j == 0)
                    slot = 1;
                else if (i == 0 && j == columns)
                    slot = 2;
                else if (i == rows && j == columns)
                    slot = 3;
                if (slot >= 0) put3(corner_normals + 3 * slot, n);
            }
            // The stride counts floats, since it moves float pointers.
            pos += stride, nrm += stride, col += stride, tex += stride;
        }
    }

    const auto vertex = [&](int i, int j) { return uint32_t(base + i * (columns + 1) + j); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            // With 2 columns, cell (0, 0) joins base, base + 3, base + 4 and base + 1. The
            // triangles share the diagonal a-c and keep the quad's winding.
            const uint32_t a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i + 1, j + 1), d = vertex(i, j + 1);
            if (triangles) {
                for (uint32_t v : {a, b, c, a, c, d}) *idx++ = v;
            } else {
                for (uint32_t v : {a, b, c, d}) *idx++ = v;
            }
        }
    return list;
}
