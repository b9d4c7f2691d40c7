// TEX_alpha_mask: the alpha mask of a texture of the manager (see
// TEX_alpha_mask.h).
#include "TEX_alpha_mask.h"

#include "OGL_extensions.h"
#include "OGL_legacy.h"
#include "tman.h"

#include <vector>

namespace {

void mask_from_red(unsigned char* px, size_t bytes)
{
    for (size_t i = 0; i < bytes; i += 4) {
        px[i + 3] = static_cast<unsigned char>(255 - px[i]);
        px[i] = px[i + 1] = px[i + 2] = 0;
    }
}

// In place on purpose: each texel sees its upper and left neighbours
// already smoothed, which is the softer edge the mask is known for.
void smooth_alpha(unsigned char* px, int w, int h)
{
    if (w <= 2) return;
    const size_t row = size_t(w) * 4;
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            unsigned char* centre = px + size_t(y) * row + size_t(x) * 4 + 3;
            int sum = 0;
            for (const unsigned char* r : {centre - row, centre, centre + row})
                sum += r[-4] + r[0] + r[4];
            *centre = static_cast<unsigned char>(sum / 9);
        }
    }
}

} // namespace

void TEX_make_alpha_mask(int ref, int smooth)
{
    OGL_setstate_HALDENBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    tman.bind_ref(ref, 0);
    // Without an image of its own the texture binds the placeholder that every
    // missing texture shares (another target binds elsewhere): masking what
    // is bound would blacken all of them.
    const TEX_obj* t = tman.fetch_ref(ref);
    if (!t || t->target != GL_TEXTURE_2D || t->loaded.load() != 1 || t->vram == 0) return;
    const int w = int(tman.tex_dx_tot(ref)), h = int(tman.tex_dy_tot(ref));
    if (w <= 0 || h <= 0) return;

    const size_t bytes = size_t(w) * size_t(h) * 4;
    std::vector<unsigned char> own;   // only for an image the scratch image cannot hold
    unsigned char* px = scratch_array;
    if (!px || bytes > size_t(scratch_array_bytes)) {
        own.resize(bytes);
        px = own.data();
    } else {
        scratch_dx = w;
        scratch_dy = h;
    }
    glExt.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    mask_from_red(px, bytes);
    if (smooth) smooth_alpha(px, w, h);
    glExt.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px);
}
