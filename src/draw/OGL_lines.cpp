#include "OGL_lines.h"

#include "OGL_extensions.h"
#include "tman.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int k_width = 256, k_height = 128;
constexpr tex_filter_type k_flags = tex_alpha | tex_mipmap | tex_prefer_png | tex_res_full;   // 0x200443

// One level: the soft dot of radius H / 4 (one-texel linear edge) on the
// left, the square of H / 2 on the right, each a quarter of the half's side
// from its lower-left corner. Single precision throughout.
void fill_level(unsigned char* out, int w, int h)
{
    if (w < 4) {
        std::fill(out, out + w * h, 128);
        return;
    }
    const float H = float(h);
    const float inner = 0.25f - 0.5f / H, outer = 0.25f + 0.5f / H;
    for (int y = 0; y < h; ++y) {
        const float Y = float(y + 0.5) / H + 0.25f;
        for (int x = 0; x < w; ++x) {
            unsigned char& t = out[y * w + x];
            if (x < h) {
                const float X = float(x + 0.5) / H + 0.25f;
                const float d = sqrtf((0.5f - X) * (0.5f - X) + (0.5f - Y) * (0.5f - Y));
                const float v = 255.0f - 255.0f / (outer - inner) * (d - inner);
                t = v < 0 ? 0 : v > 255 ? 255 : (unsigned char)int(v);
            } else {
                const float X = float(x - h + 0.5) / H + 0.25f;
                t = (X >= 0.25f && X <= 0.75f && Y >= 0.25f && Y <= 0.75f) ? 255 : 0;
            }
        }
    }
}

} // namespace

template <class Traits>
void OGL_lines<Traits>::setup_texture(int ref)
{
    TEX_obj* t;
    {
        StLocker lock(tman.mutex);
        if (tman.texes.size() < size_t(ref) + 1) tman.texes.resize(size_t(ref) + 1, nullptr);
        t = tman.texes[ref];
        if (t)
            t->change_mem(nullptr, k_width, k_height, 1, "aa-lines");
        else
            tman.texes[ref] = t = new TEX_obj(ref, 0, k_flags, nullptr, k_width, k_height, 1, "aa-lines");
    }
    // the load makes the storage of every level, empty
    if (t->load() && ref == 3) g_blank_gray.store(t->gl_name.load());
    tman.bind_ref(ref, 0);

    std::vector<unsigned char> level(size_t(k_width) * k_height);
    for (int i = 0; i <= 8; ++i) {
        const int w = 1 << i, h = std::max(1, w / 2);
        fill_level(level.data(), w, h);
        glExt.glTexSubImage2D(GL_TEXTURE_2D, 8 - i, 0, 0, w, h, GL_ALPHA, GL_UNSIGNED_BYTE, level.data());
    }
}

template class OGL_lines<OGL_stream_traits_sub_vbo<4u, 2, 0, 4, 2, 0>>;
