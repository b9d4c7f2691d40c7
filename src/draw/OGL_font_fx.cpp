// OGL_font_fx: the four glyph effects. The blur keeps its float/double mix
// and integer truncations exactly: the kernels, and so the atlas bytes,
// depend on them.
// [SECTION] copies
// [SECTION] solid
// [SECTION] outline
// [SECTION] blur
// [SECTION] shiny
// [SECTION] the effect table
#include "OGL_font_fx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] copies

// Bitmap byte (i, j) into channel `channel` of cell texel (x + j, y + i),
// cut to the cell: a bitmap that does not fit its bounds never reaches a
// neighbouring glyph or past the atlas.
void copy_channel(const FT_Bitmap* bm, int x, int y, int channel, unsigned char* dst, int bytes_per_texel,
                  int row_stride, int width, int height)
{
    if (!bm || !bm->buffer) return;
    // Source rows are stepped by bw bytes and the bitmap's pitch is not read, so the bitmap must
    // hold one byte per pixel with no padding between rows.
    const int bw = int(bm->width), bh = int(bm->rows);
    // The ranges are in bitmap coordinates. With x = -2, bw = 10 and width = 6, j runs from 2 to 7
    // and fills cell columns 0 to 5. A bitmap wholly outside the cell gives an empty range and
    // writes nothing.
    const int j0 = std::max(0, -x), j1 = std::min(bw, width - x);
    const int i0 = std::max(0, -y), i1 = std::min(bh, height - y);
    for (int i = i0; i < i1; ++i) {
        const unsigned char* src = bm->buffer + size_t(i) * bw;
        unsigned char* row = dst + size_t(y + i) * row_stride + channel;
        for (int j = j0; j < j1; ++j) row[size_t(x + j) * bytes_per_texel] = src[j];
    }
}

void copy_bounds(const int* from, int* out)
{
    for (int k = 0; k < 4; ++k) out[k] = from[k];
}

// The padding and radius of a blur of this strength: none when there is no blur.
int blur_reach(float strength)
{
    // The kernel, the padding and the cell bounds all take their reach from here, so they have to
    // change together. A strength of 1.2 gives ceil(2.4) = 3 pixels on each side.
    return strength > 0 ? int(std::ceil(2 * strength)) : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] solid

void fx_solid_configure_for_ratio(OGL_font_fx*, float, int) {}

void fx_solid_compute_bounds(OGL_font_fx*, const int* glyph, const int*, int* out)
{
    copy_bounds(glyph, out);
}

void fx_solid_composite_bitmap(OGL_font_fx*, const FT_Bitmap* glyph, int gx, int gy, const FT_Bitmap*, int, int,
                               unsigned char* dst, int bytes_per_texel, int row_stride, int width, int height)
{
    copy_channel(glyph, gx, gy, 0, dst, bytes_per_texel, row_stride, width, height);
}

// ---------------------------------------------------------------------------
// [SECTION] outline

void fx_outline_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size)
{
    fx->strength = ratio;
    fx->stroke_ratio = ratio;
    // Rounded up so that a partial pixel of outline still gets room: 20 pixels at ratio 0.08 is
    // 1.6, so the padding is 2.
    fx->pad_h = fx->pad_v = int(std::ceil(float(pixel_size) * ratio));
}

void fx_outline_compute_bounds(OGL_font_fx*, const int* glyph, const int* stroke, int* out)
{
    // Without a stroke the glyph's own box stands; otherwise the result is the union of both
    // boxes, low edges in 0 and 1, high edges in 2 and 3.
    copy_bounds(glyph, out);
    if (!stroke) return;
    out[0] = std::min(glyph[0], stroke[0]);
    out[1] = std::min(glyph[1], stroke[1]);
    out[2] = std::max(glyph[2], stroke[2]);
    out[3] = std::max(glyph[3], stroke[3]);
}

void fx_outline_composite_bitmap(OGL_font_fx*, const FT_Bitmap* glyph, int gx, int gy, const FT_Bitmap* stroke,
                                 int sx, int sy, unsigned char* dst, int bytes_per_texel, int row_stride, int width,
                                 int height)
{
    // Only texels under a bitmap are written, while the loop below reads channel 1 of the whole
    // cell, so the cell must arrive zeroed and have at least two bytes per texel.
    copy_channel(glyph, gx, gy, 0, dst, bytes_per_texel, row_stride, width, height);
    copy_channel(stroke, sx, sy, 1, dst, bytes_per_texel, row_stride, width, height);
    // the body keeps only what the outline does not cover
    for (int y = 0; y < height; ++y) {
        unsigned char* t = dst + size_t(y) * row_stride;
        for (int x = 0; x < width; ++x, t += bytes_per_texel) {
            const int o = t[1];
            // Body 200 under outline 128 becomes 200 * 127 / 255 = 99; a full outline of 255
            // leaves no body.
            if (o) t[0] = (unsigned char)(t[0] * (255 - o) / 255);
        }
    }
}

// ---------------------------------------------------------------------------
// [SECTION] blur

std::vector<unsigned> fx_blur_kernel(float sigma)
{
    // Written as a negation so that a NaN sigma also gives the empty kernel, which the compositor
    // takes as no blur.
    if (!(sigma > 0)) return {};
    const int r = blur_reach(sigma);
    // 2 pi sigma^2 in double, rounded to float before the root; the rest in float
    const float coef = 1.0f / std::sqrt(float(2.0 * std::numbers::pi * sigma * sigma));
    const float denom = -2.0f * sigma * sigma;
    std::vector<float> w(size_t(2 * r + 1));
    for (int i = -r; i <= r; ++i) w[size_t(i + r)] = coef * std::exp(float(i * i) / denom);
    float sum = 0;
    for (float v : w) sum += v;
    const float inv = 1.0f / sum;
    std::vector<unsigned> k(w.size());
    // Weights are in 1/256ths and truncated, so their sum falls a little short of 256. Sigma 1
    // gives 13, 62, 103, 62, 13, which add up to 253.
    for (size_t i = 0; i < w.size(); ++i) k[i] = unsigned(w[i] * inv * 256.0f);
    // The weights are symmetric, so a zero at the back means one at the front. Dropping both keeps
    // the length odd and the peak at size / 2, where the convolution expects it. Sigma 0.3 gives
    // 0, 254, 0 and ends as the single weight 254.
    while (k.size() > 1 && k.back() == 0) {
        k.pop_back();
        k.erase(k.begin());
    }
    return k;
}

// Filters each source row in one dimension. The two destination steps decide the output layout:
// swapping their roles transposes the image, which lets the same routine do the vertical pass.
// Source and destination must not overlap, since later samples still need unfiltered neighbours.
void apply_kernel_flip(const unsigned char* src, int src_step, int src_stride, unsigned char* dst, int dst_row_step,
                       int dst_step, int width, int height, const std::vector<unsigned>& kernel)
{
    const int r = int(kernel.size()) / 2;
    for (int i = 0; i < height; ++i) {
        const unsigned char* row = src + size_t(i) * src_stride;
        for (int j = 0; j < width; ++j) {
            // Samples beyond the row count as zero and the weights are not rescaled, so coverage
            // touching a cell edge fades. With r = 2 and j = 0, g runs from 0 to 2 and uses
            // weights 2 to 4.
            const int g0 = std::max(0, j - r), g1 = std::min(width, j + r + 1);
            unsigned sum = 0;
            for (int g = g0; g < g1; ++g) sum += row[size_t(g) * src_step] * kernel[size_t(r + g - j)];
            dst[size_t(i) * dst_row_step + size_t(j) * dst_step] = (unsigned char)((sum >> 8) & 0xFF);
        }
    }
}

void fx_blur_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size)
{
    fx->strength = float(pixel_size) * ratio;
    fx->pad_h = fx->pad_v = blur_reach(fx->strength);
}

void fx_blur_compute_bounds(OGL_font_fx* fx, const int* glyph, const int*, int* out)
{
    // The same reach as the untrimmed kernel, so the blurred edge stays inside the cell.
    const int grow = blur_reach(fx->strength);
    out[0] = glyph[0] - grow;
    out[1] = glyph[1] - grow;
    out[2] = glyph[2] + grow;
    out[3] = glyph[3] + grow;
}

void fx_blur_composite_bitmap(OGL_font_fx* fx, const FT_Bitmap* glyph, int gx, int gy, const FT_Bitmap*, int, int,
                              unsigned char* dst, int bytes_per_texel, int row_stride, int width, int height)
{
    // The blur below reads channel 0 of the whole cell, margins included, so those texels must be
    // zero beforehand.
    copy_channel(glyph, gx, gy, 0, dst, bytes_per_texel, row_stride, width, height);
    const std::vector<unsigned> kernel = fx_blur_kernel(fx->strength);
    if (kernel.empty() || width <= 0 || height <= 0) return;
    // the scratch is column by column, so both passes read along a row
    std::vector<unsigned char> scratch(size_t(width) * height);
    apply_kernel_flip(dst, bytes_per_texel, row_stride, scratch.data(), 1, height, width, height, kernel);
    // Width and height trade places because a scratch row is a cell column; the steps turn the
    // result upright again, over the sharp glyph in channel 0.
    apply_kernel_flip(scratch.data(), 1, height, dst, bytes_per_texel, row_stride, height, width, kernel);
}

// ---------------------------------------------------------------------------
// [SECTION] shiny

void fx_shiny_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size)
{
    // Coverage lost per row of distance from the middle: ratio 0.5 at 20 pixels gives 12.75, which
    // reaches 255 * ratio at half the pixel size.
    fx->strength = 2 * 255 * ratio / float(pixel_size);
    fx->pad_h = fx->pad_v = 0;
}

void fx_shiny_compute_bounds(OGL_font_fx*, const int* glyph, const int*, int* out)
{
    copy_bounds(glyph, out);
}

void fx_shiny_composite_bitmap(OGL_font_fx* fx, const FT_Bitmap* glyph, int gx, int gy, const FT_Bitmap*, int, int,
                               unsigned char* dst, int bytes_per_texel, int row_stride, int width, int height)
{
    copy_channel(glyph, gx, gy, 0, dst, bytes_per_texel, row_stride, width, height);
    // The middle is that of this glyph's cell, not of the text line, so short and tall glyphs each
    // shade around their own centre.
    const int middle = height / 2;
    for (int y = 0; y < height; ++y) {
        const int k = int(fx->strength * float(std::abs(y - middle)));
        unsigned char* t = dst + size_t(y) * row_stride;
        for (int x = 0; x < width; ++x, t += bytes_per_texel) {
            const int c = t[0];
            // Four rows from the middle at strength 12.75, k is 51: coverage 200 splits into 149
            // and 51, and coverage 30 into 0 and 30. With k at zero or above, the two channels add
            // up to the original coverage.
            const int kept = std::clamp(c - k, 0, 255);
            t[0] = (unsigned char)kept;
            t[1] = (unsigned char)std::max(0, c - kept);
        }
    }
}

// ---------------------------------------------------------------------------
// [SECTION] the effect table

const OGL_font_fx g_font_fx[fx_count] = {
    {0, 0, 0, 0, 0, fx_solid_configure_for_ratio, fx_solid_compute_bounds, fx_solid_composite_bitmap},
    {1, 0, 0, 0, 0, fx_outline_configure_for_ratio, fx_outline_compute_bounds, fx_outline_composite_bitmap},
    {0, 0, 0, 0, 0, fx_blur_configure_for_ratio, fx_blur_compute_bounds, fx_blur_composite_bitmap},
    {1, 0, 0, 0, 0, fx_shiny_configure_for_ratio, fx_shiny_compute_bounds, fx_shiny_composite_bitmap},
};
