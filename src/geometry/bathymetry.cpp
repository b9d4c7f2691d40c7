// bathymetry: barycentric interpolation in the x-z plane; see the header.
#include "bathymetry.h"

void OGL_bathy_interp(const float* A, const float* B, const float* C, float* out, int count, int stride,
                      int first, int last)
{
    const float ax = A[0], az = A[2], bx = B[0], bz = B[2], cx = C[0], cz = C[2];
    // The sign follows the triangle's winding and cancels in the divisions below, so either
    // winding gives the same weights.
    const float area = ((bx - ax) * (cz - bz) - (bz - az) * (cx - bx)) * 0.5f;
    for (int i = 0; i < count; ++i) {
        float* v = out + i * stride;
        if (area == 0.0f) {
            for (int j = first; j < last; ++j) v[j] = A[j];
            continue;
        }
        const float px = v[0], pz = v[2];
        // Each weight is the signed area opposite its corner over the whole. With A (0, 0), B (1,
        // 0), C (0, 1) in x-z, the point (0.25, 0.25) gets 0.5, 0.25 and 0.25.
        const float wa = ((pz - cz) * (cx - bx) - (px - cx) * (cz - bz)) * 0.5f / area;
        const float wb = ((ax - cx) * (pz - az) - (az - cz) * (px - ax)) * 0.5f / area;
        const float wc = ((pz - bz) * (bx - ax) - (px - bx) * (bz - az)) * 0.5f / area;
        for (int j = first; j < last; ++j) v[j] = A[j] * wa + B[j] * wb + C[j] * wc;
    }
}
