/*
 * Turns image descriptors into byte counts through a format table, and flips, filters, combines
 * and loads pixels in the caller's buffers. The flip takes its row length and its step to the next
 * mip level from that table, while the pixel operations work out their own strides from format,
 * width and row padding. Nothing is kept between calls: the descriptor and the bytes passed in are
 * the whole state, so the two must agree. Loading maps a file, looks at its first bytes and hands
 * the same mapping to the BMP or PNG reader.
 */
#include "TEX_utils.h"

#include "TEX_bmp.h"
#include "TEX_dxt.h"
#include "ZAZOVO_alert.h"
#include "xmap.h"

#include <GL/glext.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

// ---------------------------------------------------------------------------
// [SECTION] sizes and flips

namespace {

// Chooses the size formula in level_bytes: padded formats add the descriptor's padding to each
// row, unpadded ones ignore it, and the two DXT kinds count whole 4x4 blocks.
enum class size_kind { unknown, padded, unpadded, dxt1, dxt35 };

struct texel_size {
    size_kind kind;
    // Per texel, or per 4x4 block for the DXT kinds.
    int bytes;
};

// A format not listed comes back as unknown with 0 bytes, and its size is then 0, so a new format
// has to be entered here before the size functions can handle it.
texel_size size_of_format(unsigned format)
{
    switch (format) {
    case GL_RED: case GL_ALPHA: case GL_LUMINANCE: case GL_COMPRESSED_ALPHA:
        return {size_kind::padded, 1};
    case GL_ALPHA16: case GL_RG: case GL_R16: case GL_R16F: case GL_R16I: case GL_ALPHA16F_ARB:
    case GL_ALPHA16I_EXT:
        return {size_kind::padded, 2};
    case GL_RGB: case GL_RGB8: case GL_BGR: case GL_SRGB: case GL_SRGB8:
        return {size_kind::padded, 3};
    case GL_RGBA: case GL_RGBA8: case GL_BGRA: case GL_RG16: case GL_R32F: case GL_RG16F: case GL_RG16I:
    case GL_ALPHA32F_ARB: case GL_SRGB_ALPHA: case GL_SRGB8_ALPHA8: case GL_RED_INTEGER: case GL_ALPHA_INTEGER:
        return {size_kind::padded, 4};
    case GL_RGB16: case GL_RGB16F: case GL_RGB16I:
        return {size_kind::padded, 6};
    case GL_RGBA16: case GL_RG_INTEGER: case GL_RG32F: case GL_RGBA16F: case GL_RGBA16I:
        return {size_kind::padded, 8};
    case GL_RGB32F: case GL_RGB_INTEGER:
        return {size_kind::padded, 12};
    case GL_RGBA32F: case GL_RGBA_INTEGER:
        return {size_kind::padded, 16};
    case GL_DEPTH_COMPONENT16:
        return {size_kind::unpadded, 2};
    case GL_DEPTH_COMPONENT24:
        return {size_kind::unpadded, 3};
    case GL_DEPTH_COMPONENT: case GL_DEPTH_COMPONENT32:
        return {size_kind::unpadded, 4};
    // The generic compressed formats name no block layout of their own; they are sized as DXT1.
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: case GL_COMPRESSED_RGB:
    case GL_COMPRESSED_RGBA:
        return {size_kind::dxt1, 8};
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
        return {size_kind::dxt35, 16};
    default:
        return {size_kind::unknown, 0};
    }
}

// Each product starts from a 64-bit value, so large levels do not overflow int. A DXT side is
// rounded up to whole blocks: a 5x3 DXT1 level has 2 x 1 blocks of 8 bytes, 16 in all.
int64_t level_bytes(texel_size ts, int w, int h, int pad)
{
    switch (ts.kind) {
    case size_kind::padded: return int64_t(h) * (int64_t(w) * ts.bytes + pad);
    case size_kind::unpadded: return int64_t(h) * w * ts.bytes;
    case size_kind::dxt1:
    case size_kind::dxt35: return int64_t((w + 3) / 4) * ((h + 3) / 4) * ts.bytes;
    default: return 0;
    }
}

void swap_rows(unsigned char* a, unsigned char* b, int64_t bytes)
{
    std::swap_ranges(a, a + bytes, b);
}

} // namespace

int64_t TEX_bytes_needed_for_image(const TEX_image_desc& desc)
{
    const texel_size ts = size_of_format(desc.format);
    if (ts.kind == size_kind::unknown) return 0;
    int w = desc.width, h = desc.height;
    int64_t total = 0;
    for (;;) {
        total += level_bytes(ts, w, h, desc.pad);
        if ((w == 1 && h == 1) || !desc.has_mips) break;
        // Each side halves rounding down but stays at least 1, so the chain ends only when both
        // are 1. An 8x2 RGB image without padding goes on to 4x1, 2x1 and 1x1: 48 + 12 + 6 + 3 =
        // 69 bytes.
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return total;
}

int64_t TEX_level_bytes(unsigned format, int width, int height)
{
    return level_bytes(size_of_format(format), width, height, 0);
}

// Works level by level through the chain, with data moving on to the start of each one. The levels
// must therefore lie back to back, sized as TEX_bytes_needed_for_image counts them.
int TEX_flip_y(const TEX_image_desc& desc, unsigned char* data, const uint8_t* gamma)
{
    // Describes a single level without the chain, so the size taken from it below is both this
    // level's length and the step to the next.
    TEX_image_desc level{desc.format, desc.width, desc.height, desc.pad, 0};
    int transparent = 0;
    for (;;) {
        const int64_t size = TEX_bytes_needed_for_image(level);
        const int h = level.height, w = level.width;
        switch (level.format) {
        case GL_ALPHA: case GL_RGB: case GL_RGBA: case GL_BGR: case GL_BGRA: {
            // The quotient includes the row padding, so padding bytes travel with their row.
            const int64_t row = h > 0 ? size / h : 0;
            // Gamma runs as a pass of its own before the swap, because the swap never touches the
            // middle row of an odd height. GL_ALPHA has no colour to map, and the fourth channel
            // is left alone.
            if (gamma && level.format != GL_ALPHA) {
                const int c = (level.format == GL_RGB || level.format == GL_BGR) ? 3 : 4;
                for (int y = 0; y < h; ++y) {
                    unsigned char* p = data + y * row;
                    for (int x = 0; x < w; ++x, p += c)
                        for (int k = 0; k < 3; ++k) p[k] = gamma[p[k]];
                }
            }
            // Stopping at h / 2 keeps the two rows distinct, as swap_ranges needs ranges that do
            // not overlap; going further would swap the rows back.
            for (int r = 0; r < h / 2; ++r) swap_rows(data + r * row, data + (h - 1 - r) * row, row);
            break;
        }
        case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
        case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
            // The result so far goes in and comes back, so a transparent block found in one level
            // is still reported after the later ones.
            transparent = TEX_flip_dxt_level(level.format, data, w, h, transparent, gamma);
            break;
        default:
            // The format is the same for all levels, so this is reached on the first one, before
            // any byte has changed.
            ZAZOVO_ALERT("Illegal format!", "", "", "", ZAZOVO_alert_assert);
            return transparent;
        }
        if ((w == 1 && h == 1) || !desc.has_mips) break;
        level.width = std::max(1, w / 2);
        level.height = std::max(1, h / 2);
        data += size;
    }
    return transparent;
}

// ---------------------------------------------------------------------------
// [SECTION] pixel operations

namespace {

// The smallest shift whose power of two reaches factor: 1 gives 0, 4 gives 2. Only for exact
// powers of two does shifting equal dividing by factor.
int shift_for(int factor)
{
    int s = 0;
    while ((1 << s) < factor) ++s;
    return s;
}

// Anything but GL_RGBA counts as three channels, GL_BGRA included, so callers pass GL_RGB or
// GL_RGBA.
int bytes_rgba_else_3(unsigned format)
{
    return format == GL_RGBA ? 4 : 3;
}

// The fraction is cut off, not rounded: 127.5 becomes 127.
unsigned char clamp_byte(float v)
{
    if (v < 0) return 0;
    if (v > 255) return 255;
    return (unsigned char)int(v);
}

} // namespace

// Source and result share the buffer. This works because the result is written front to back and a
// written byte never lies beyond the block just read, so no unread source is overwritten.
void TEX_downscale(TEX_image_desc& desc, unsigned char* data, int fx, int fy)
{
    const int c = desc.format == GL_RGBA ? 4 : desc.format == GL_RGB ? 3 : 1;
    const int s = shift_for(fx) + shift_for(fy);
    // Columns or rows left over by the division are dropped.
    const int W = desc.width / fx, H = desc.height / fy;
    const int64_t src_stride = int64_t(desc.width) * c + desc.pad;
    const int64_t dst_stride = int64_t(W) * c + desc.pad;
    for (int Y = 0; Y < H; ++Y) {
        for (int X = 0; X < W; ++X) {
            for (int k = 0; k < c; ++k) {
                int32_t sum = 0;
                for (int y = 0; y < fy; ++y) {
                    const unsigned char* row = data + (int64_t(Y) * fy + y) * src_stride;
                    for (int x = 0; x < fx; ++x) sum += row[(int64_t(X) * fx + x) * c + k];
                }
                // The mean rounds down: for 2x2 the shift is 2, and 10, 11, 11, 11 sum to 43,
                // giving 10.
                data[Y * dst_stride + int64_t(X) * c + k] = (unsigned char)(sum >> s);
            }
        }
    }
    desc.width = W;
    desc.height = H;
}

// Filled texels keep alpha 0 and so never count as a source for their neighbours. That makes the
// result independent of the scan order although it is written in place.
void TEX_clean_edge(const TEX_image_desc& desc, unsigned char* data)
{
    const int w = desc.width, h = desc.height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* t = data + (int64_t(y) * w + x) * 4;
            if (t[3] != 0) continue;
            int n = 0, r = 0, g = 0, b = 0;
            for (int yy = std::max(0, y - 2); yy <= std::min(h - 1, y + 2); ++yy)
                for (int xx = std::max(0, x - 2); xx <= std::min(w - 1, x + 2); ++xx) {
                    const unsigned char* o = data + (int64_t(yy) * w + xx) * 4;
                    // Any alpha above 0 counts fully; the mean is not weighted by it.
                    if (!o[3]) continue;
                    ++n;
                    r += o[0];
                    g += o[1];
                    b += o[2];
                }
            // With no visible texel in the window the old colour stays, which also avoids a
            // division by zero.
            if (n) {
                t[0] = (unsigned char)(r / n);
                t[1] = (unsigned char)(g / n);
                t[2] = (unsigned char)(b / n);
            }
        }
    }
}

// Only channels 0, 1 and 3 are written, so the heights in channel 2 are still intact when a
// neighbour reads them.
void TEX_make_gradient(unsigned char* data, const TEX_image_desc& desc, float scale)
{
    const int c = bytes_rgba_else_3(desc.format);
    const int w = desc.width, h = desc.height;
    const int64_t stride = int64_t(w) * c + desc.pad;
    auto at = [&](int x, int y) { return data + y * stride + int64_t(x) * c; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* t = at(x, y);
            const float hh = t[2] / 255.0f;
            // The right and lower neighbours wrap around, so the map tiles without a seam.
            const float hr = at((x + 1) % w, y)[2] / 255.0f;
            const float hd = at(x, (y + 1) % h)[2] / 255.0f;
            const float dx = (hr - hh) * scale, dy = (hd - hh) * scale;
            // A slope of -1..1 maps to 0..255 and steeper ones clamp. A height step of 51 at scale
            // 2 gives dx = 0.4, stored as 178; with dy = 0 the alpha becomes 20.
            t[0] = clamp_byte((dx + 1) * 127.5f);
            t[1] = clamp_byte((dy + 1) * 127.5f);
            if (c == 4) t[3] = clamp_byte((dx * dx + dy * dy) * 127.5f);
        }
    }
}

// Heights are used as they are, not divided by 255, and flat is 0.5 here. Results are not clamped
// and a fourth channel is left untouched.
void TEX_make_gradient(float* data, const TEX_image_desc& desc, float scale)
{
    const int c = bytes_rgba_else_3(desc.format);
    const int w = desc.width, h = desc.height;
    // Pointer steps are in floats, so pad counts floats here, not bytes.
    const int64_t stride = int64_t(w) * c + desc.pad;
    auto at = [&](int x, int y) { return data + y * stride + int64_t(x) * c; };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float* t = at(x, y);
            const float hh = t[2];
            t[0] = (at((x + 1) % w, y)[2] - hh) * scale + 0.5f;
            t[1] = (at(x, (y + 1) % h)[2] - hh) * scale + 0.5f;
        }
    }
}

namespace {

// Calls f with a pointer to each texel, skipping the row padding. The format is not checked:
// texels are taken as four bytes whatever desc says.
template <class F>
void each_rgba_texel(const TEX_image_desc& desc, unsigned char* data, F f)
{
    const int64_t stride = int64_t(desc.width) * 4 + desc.pad;
    for (int y = 0; y < desc.height; ++y) {
        unsigned char* t = data + y * stride;
        for (int x = 0; x < desc.width; ++x, t += 4) f(t);
    }
}

} // namespace

void TEX_zap_alpha(const TEX_image_desc& desc, unsigned char* data)
{
    each_rgba_texel(desc, data, [](unsigned char* t) {
        if (!t[3]) t[0] = t[1] = t[2] = 0;
    });
}

void TEX_chroma_key(const TEX_image_desc& desc, unsigned char* data, const uint8_t key[3], int tolerance)
{
    each_rgba_texel(desc, data, [&](unsigned char* t) {
        const int d = std::abs(t[0] - key[0]) + std::abs(t[1] - key[1]) + std::abs(t[2] - key[2]);
        // The comparison is strict: tolerance 0 clears nothing and 1 clears exact matches only.
        // Colour stays, and other texels keep their alpha.
        if (d < tolerance) t[3] = 0;
    });
}

void TEX_copy(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
              unsigned char* dst, int x, int y)
{
    // The source's texel size is used for both strides, so both images need the same number of
    // channels.
    const int c = bytes_rgba_else_3(src_desc.format);
    const int64_t src_stride = int64_t(src_desc.width) * c + src_desc.pad;
    const int64_t dst_stride = int64_t(dst_desc.width) * c + dst_desc.pad;
    unsigned char* d = dst + int64_t(x) * c + y * dst_stride;
    // Copies the texels without the padding, leaving the destination's padding bytes alone. The
    // buffers must not overlap.
    for (int r = 0; r < src_desc.height; ++r, src += src_stride, d += dst_stride)
        std::memcpy(d, src, size_t(src_desc.width) * c);
}

// Maps each covered destination texel back into the source and mixes the four source texels around
// that point, weighted by nearness and then by alpha.
void TEX_composite(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
                   unsigned char* dst, float x1, float y1, float x2, float y2)
{
    const int sc = bytes_rgba_else_3(src_desc.format), dc = bytes_rgba_else_3(dst_desc.format);
    const bool src_alpha = src_desc.format == GL_RGBA, dst_alpha = dst_desc.format == GL_RGBA;
    const int sw = src_desc.width, sh = src_desc.height;
    const int64_t s_stride = int64_t(sw) * sc + src_desc.pad;
    const int64_t d_stride = int64_t(dst_desc.width) * dc + dst_desc.pad;
    const int x_lo = std::max(0, int(std::floor(x1))), x_hi = std::min(dst_desc.width, int(std::ceil(x2)));
    const int y_lo = std::max(0, int(std::floor(y1))), y_hi = std::min(dst_desc.height, int(std::ceil(y2)));
    for (int Y = y_lo; Y < y_hi; ++Y) {
        // A rectangle without extent would divide by zero, so the middle of the source is sampled
        // instead.
        const float v = y1 == y2 ? sh * 0.5f : float(sh) / (y2 - y1) * (float(Y) - y1);
        for (int X = x_lo; X < x_hi; ++X) {
            const float u = x1 == x2 ? sw * 0.5f : float(sw) / (x2 - x1) * (float(X) - x1);
            const int i = int(std::floor(u)), j = int(std::floor(v));
            const float fu = u - float(i), fv = v - float(j);
            const int ci[4] = {i, i + 1, i, i + 1};
            const int cj[4] = {j, j, j + 1, j + 1};
            float wt[4] = {(1 - fu) * (1 - fv), fu * (1 - fv), (1 - fu) * fv, fu * fv};
            const unsigned char* s[4] = {};
            for (int n = 0; n < 4; ++n) {
                // Neighbours outside the source lose their weight and the destination keeps that
                // share, so edges blend softly. With 4 texels stretched over 8, the last column
                // has u = 3.5 and takes half from the destination.
                if (ci[n] < 0 || ci[n] >= sw || cj[n] < 0 || cj[n] >= sh) wt[n] = 0;
                if (wt[n] != 0) s[n] = src + cj[n] * s_stride + int64_t(ci[n]) * sc;
            }
            unsigned char* d = dst + Y * d_stride + int64_t(X) * dc;
            if (src_alpha) {
                if (dst_alpha) {
                    // Destination alpha has to be summed first, while the weights are still purely
                    // positional; below they are multiplied by source alpha. Coverage adds to what
                    // is there and clamps at 255.
                    float a = d[3];
                    for (int n = 0; n < 4; ++n)
                        if (s[n]) a += wt[n] * s[n][3];
                    d[3] = clamp_byte(a);
                }
                for (int n = 0; n < 4; ++n)
                    if (s[n]) wt[n] *= s[n][3] / 255.0f;
            } else if (dst_alpha) {
                d[3] = clamp_byte(d[3] + 255.0f * (wt[0] + wt[1] + wt[2] + wt[3]));
            }
            // The share left to the destination. With a total weight of 0.2, a 100 under a source
            // value of 203 becomes 80 + 40.6, stored as 120.
            const float k = 1 - (wt[0] + wt[1] + wt[2] + wt[3]);
            for (int ch = 0; ch < 3; ++ch) {
                float sum = d[ch] * k;
                for (int n = 0; n < 4; ++n)
                    if (s[n]) sum += wt[n] * s[n][ch];
                d[ch] = clamp_byte(sum);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// [SECTION] loading by content

int TEX_load_any(const std::string& path, unsigned char*& out, unsigned format, int option,
                 png_alpha_mode alpha_mode, int flag, TEX_image_desc& desc)
{
    xmap_class map(path);
    int result = 0;
    // The signature check reads 8 bytes, so a shorter file must not get that far.
    if (map.begin && map.end - map.begin >= 8) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(map.begin);
        if (bytes[0] == 'B' && bytes[1] == 'M')
            result = TEX_load_bmp(path, &map, out, format, option, 0, desc) == err_ok;
        else if (png_sig_cmp(bytes, 0, 8) == 0)
            result = TEX_load_png(path, &map, out, format, option, 0, alpha_mode, flag, desc, nullptr) == err_ok;
    }
    // Closed only after the reader is done, since it works from this mapping.
    map.close();
    return result;
}

int TEX_load_any_ext(const std::string& path, unsigned char*& out, unsigned format, int option,
                     png_alpha_mode alpha_mode, int flag, TEX_image_desc& desc)
{
    std::string base = path;
    nuke_ext(base);
    // A PNG that exists but fails to load also falls through to the ".bmp" name.
    if (TEX_load_any(base + ".png", out, format, option, alpha_mode, flag, desc)) return 1;
    return TEX_load_any(base + ".bmp", out, format, option, alpha_mode, flag, desc) ? 1 : 0;
}
