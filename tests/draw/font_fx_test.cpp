// The glyph effects on plain byte cells: the copies, the outline's
// knock-out, the shiny split, the blur's kernels and passes, and the cell
// bounds each effect asks for.
#include "OGL_font_fx.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An atlas cell of w x h texels with a guard band around it, so a write
// outside the cell shows in the band.
class cell {
public:
    // Eight texels on each side bound how far astray a write can go and still be seen. The
    // furthest overrun provoked below is three texels.
    static constexpr int guard = 8;
    // The check compares values, so a stray write of this same byte goes unnoticed; test data
    // should stay clear of it.
    static constexpr unsigned char band = 0xA5;

    // The stride counts both guards: 3 x 2 texels of 2 bytes give (3 + 16) x 2 = 38 bytes a row
    // and 18 rows. bytes_ is sized from stride_, so stride_ must stay declared before it.
    cell(int w, int h, int bytes_per_texel, unsigned char fill = 0)
        : w_(w), h_(h), bpt_(bytes_per_texel), stride_((w + 2 * guard) * bytes_per_texel),
          bytes_(size_t(stride_) * (h + 2 * guard), band)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < bpt_; ++k) at(x, y)[k] = fill;
    }
    // The guard is added before the cast to size_t, so coordinates from -guard up to w + guard - 1
    // are valid and reach the band.
    unsigned char* at(int x, int y) { return &bytes_[size_t(y + guard) * stride_ + size_t(x + guard) * bpt_]; }
    unsigned char* dst() { return at(0, 0); }
    int stride() const { return stride_; }
    int bpt() const { return bpt_; }
    int w() const { return w_; }
    int h() const { return h_; }
    int byte(int x, int y, int k) { return at(x, y)[k]; }
    bool band_intact()
    {
        // Walks the whole buffer, guards included, and skips the texels of the cell itself, which
        // an effect may change freely.
        for (int y = -guard; y < h_ + guard; ++y)
            for (int x = -guard; x < w_ + guard; ++x)
                if (x < 0 || y < 0 || x >= w_ || y >= h_)
                    for (int k = 0; k < bpt_; ++k)
                        if (at(x, y)[k] != band) return false;
        return true;
    }

private:
    int w_, h_, bpt_, stride_;
    std::vector<unsigned char> bytes_;
};

// A coverage bitmap, bottom row first, rows `width` bytes apart.
struct bitmap {
    std::vector<unsigned char> bytes;
    // bm only borrows the buffer of bytes, so it is usable just as long as this object lives and
    // bytes is not resized.
    FT_Bitmap bm{};
    // The pitch equals the width, so v must hold w x h bytes with no padding between rows.
    bitmap(int w, int h, std::vector<unsigned char> v) : bytes(std::move(v))
    {
        bm.width = unsigned(w);
        bm.rows = unsigned(h);
        bm.pitch = w;
        bm.buffer = bytes.data();
        bm.num_grays = 256;
        bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    }
    bitmap(int w, int h, unsigned char v) : bitmap(w, h, std::vector<unsigned char>(size_t(w) * h, v)) {}
};

// Offsets are in texels from the cell's corner and may be negative. A null s stands for a glyph
// without a second bitmap and reaches the effect as a null pointer.
void composite(OGL_font_fx& fx, const bitmap& g, int gx, int gy, const bitmap* s, int sx, int sy, cell& c)
{
    fx.composite_bitmap(&fx, &g.bm, gx, gy, s ? &s->bm : nullptr, sx, sy, c.dst(), c.bpt(), c.stride(), c.w(),
                        c.h());
}

TEST(FontFx, TableHoldsOnlyTheChannelFlags)
{
    // Indexed by effect type. An effect added to the enum without an entry here is expected to be
    // 0.
    const int two[fx_count] = {0, 1, 0, 1};
    for (int i = 0; i < fx_count; ++i) {
        SCOPED_TRACE(i);
        // This reads the shared table itself. The other tests configure copies, so the zeros
        // checked here do not depend on the order in which tests run.
        const OGL_font_fx& fx = g_font_fx[i];
        EXPECT_EQ(two[i], fx.two_channel);
        EXPECT_EQ(0.0f, fx.strength);
        EXPECT_EQ(0.0f, fx.stroke_ratio);
        EXPECT_EQ(0, fx.pad_h);
        EXPECT_EQ(0, fx.pad_v);
    }
    EXPECT_EQ(&fx_blur_composite_bitmap, g_font_fx[fx_blur].composite_bitmap);
    EXPECT_EQ(&fx_outline_compute_bounds, g_font_fx[fx_outline].compute_bounds);
}

TEST(FontFx, ConfigureForRatio)
{
    // Blur pads by twice its strength, rounded up: 8 pixels at 0.1 give 0.8, doubled 1.6, so 2. A
    // negative ratio keeps its negative strength, -2.4, but pads nothing. Shiny comes to 51 / 12 =
    // 4.25 and needs no padding.
    struct row {
        const char* name;
        font_fx_type type;
        float ratio;
        int pixels;
        float strength, stroke;
        int pad;
    } rows[] = {
        {"solid", fx_solid, 0.1f, 12, 0, 0, 0},
        {"outline", fx_outline, 0.1f, 12, 0.1f, 0.1f, 2},        // ceil(1.2)
        {"outline whole", fx_outline, 0.25f, 8, 0.25f, 0.25f, 2},
        {"blur", fx_blur, 0.1f, 12, 12 * 0.1f, 0, 3},            // ceil(2.4)
        {"blur small", fx_blur, 0.1f, 8, 8 * 0.1f, 0, 2},
        {"blur none", fx_blur, 0, 12, 0, 0, 0},
        {"blur negative", fx_blur, -0.2f, 12, 12 * -0.2f, 0, 0},
        {"shiny", fx_shiny, 0.1f, 12, 2 * 255 * 0.1f / 12, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        OGL_font_fx fx = g_font_fx[r.type];
        fx.configure_for_ratio(&fx, r.ratio, r.pixels);
        EXPECT_FLOAT_EQ(r.strength, fx.strength);
        EXPECT_FLOAT_EQ(r.stroke, fx.stroke_ratio);
        EXPECT_EQ(r.pad, fx.pad_h);
        EXPECT_EQ(r.pad, fx.pad_v);
    }
}

TEST(FontFx, SolidCopiesTheMainChannelOnly)
{
    OGL_font_fx fx = g_font_fx[fx_solid];
    // The non-zero fill tells a second byte left alone from one that was cleared.
    cell c(3, 2, 2, 0x11);
    const bitmap g(3, 2, {1, 2, 3, 4, 5, 6});
    composite(fx, g, 0, 0, nullptr, 0, 0, c);
    const int want[2][3] = {{1, 2, 3}, {4, 5, 6}};   // first row is the bottom one
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(want[y][x], c.byte(x, y, 0));
            EXPECT_EQ(0x11, c.byte(x, y, 1)) << "byte 1 of " << x << "," << y;
        }
    EXPECT_TRUE(c.band_intact());
}

TEST(FontFx, OutlineKnocksTheBodyOutUnderTheOutline)
{
    // The body is what the outline leaves of the glyph, glyph x (255 - outline) / 255 rounded
    // down: 200 x 127 / 255 = 99.6 gives 99. An outline of 0 leaves the body whole, one of 255
    // removes it.
    struct row {
        int glyph, outline, body;
    } rows[] = {{200, 128, 99}, {255, 255, 0}, {255, 0, 255}, {0, 200, 0}, {255, 1, 254}};
    for (int bpt : {2, 4}) {
        SCOPED_TRACE(bpt);
        OGL_font_fx fx = g_font_fx[fx_outline];
        fx.configure_for_ratio(&fx, 0.1f, 12);
        const int n = int(std::size(rows));
        std::vector<unsigned char> gv, sv;
        for (const row& r : rows) {
            gv.push_back((unsigned char)r.glyph);
            sv.push_back((unsigned char)r.outline);
        }
        const bitmap g(n, 1, gv), s(n, 1, sv);
        // One spare texel on every side, with both bitmaps placed at (1, 1), makes the offsets
        // count.
        cell c(n + 2, 3, bpt, 0);
        composite(fx, g, 1, 1, &s, 1, 1, c);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].body, c.byte(1 + i, 1, 0));
            EXPECT_EQ(rows[i].outline, c.byte(1 + i, 1, 1));
            if (bpt == 4) {
                EXPECT_EQ(0, c.byte(1 + i, 1, 2));
                EXPECT_EQ(0, c.byte(1 + i, 1, 3));
            }
        }
        EXPECT_TRUE(c.band_intact());
    }
}

TEST(FontFx, OutlineBoundsAreTheUnion)
{
    OGL_font_fx fx = g_font_fx[fx_outline];
    // Each edge is taken separately: the smaller of the first two values, the larger of the last
    // two. The final 9 comes from the glyph and the rest from the stroke, so returning either box
    // alone fails.
    const int glyph[4] = {0, -2, 6, 9}, stroke[4] = {-1, -3, 7, 8};
    int out[4];
    fx.compute_bounds(&fx, glyph, stroke, out);
    EXPECT_EQ((std::vector<int>{-1, -3, 7, 9}), std::vector<int>(out, out + 4));
    fx.compute_bounds(&fx, glyph, nullptr, out);   // a glyph without an outline
    EXPECT_EQ((std::vector<int>{0, -2, 6, 9}), std::vector<int>(out, out + 4));
}

TEST(FontFx, ShinyMovesCoverageAwayFromTheMiddleRow)
{
    OGL_font_fx fx = g_font_fx[fx_shiny];
    // Set directly, so each row away from the middle moves 40 more: row 0 is two rows from row 2
    // and moves 80.
    fx.strength = 40;
    cell c(2, 5, 2);
    // Column 0 has full coverage, column 1 only 30, less than the 40 or 80 its outer rows would
    // move.
    const bitmap g(2, 5, {255, 30, 255, 30, 255, 30, 255, 30, 255, 30});
    composite(fx, g, 0, 0, nullptr, 0, 0, c);
    const int moved[5] = {80, 40, 0, 40, 80};
    for (int y = 0; y < 5; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(255 - moved[y], c.byte(0, y, 0));
        EXPECT_EQ(moved[y], c.byte(0, y, 1));
        // low coverage: what moves is clamped by it and the sum stays whole
        EXPECT_EQ(30, c.byte(1, y, 0) + c.byte(1, y, 1));
        EXPECT_EQ(std::min(30, moved[y]), c.byte(1, y, 1));
    }
    EXPECT_TRUE(c.band_intact());
}

TEST(FontFx, BlurKernels)
{
    struct row {
        const char* name;
        int pixels;
        std::vector<unsigned> kernel;
    } rows[] = {
        {"12 points", 12, {3, 21, 60, 85, 60, 21, 3}},
        {"8 points", 8, {5, 58, 127, 58, 5}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        OGL_font_fx fx = g_font_fx[fx_blur];
        fx.configure_for_ratio(&fx, 0.1f, r.pixels);
        // Both kernels have twice the padding plus one weights, 7 and 5, and both sum to 253
        // rather than 256, which is why full coverage comes out slightly darker.
        EXPECT_EQ(r.kernel, fx_blur_kernel(fx.strength));
    }
    EXPECT_TRUE(fx_blur_kernel(0).empty());
    EXPECT_TRUE(fx_blur_kernel(-1).empty());
    // a very narrow Gaussian keeps one weight once its zero ends are trimmed;
    // w x (1 / s) lands just below 1, so even it darkens a little
    EXPECT_EQ((std::vector<unsigned>{255}), fx_blur_kernel(0.01f));
}

TEST(FontFx, BlurOfOneTexelSpreadsIt)
{
    OGL_font_fx fx = g_font_fx[fx_blur];
    fx.strength = 1.2f;
    const std::vector<unsigned> k = fx_blur_kernel(fx.strength);

    // the first pass alone, along the row and transposed into a scratch
    const unsigned char row[7] = {0, 0, 0, 255, 0, 0, 0};
    unsigned char column[7] = {};
    apply_kernel_flip(row, 1, 7, column, 1, 1, 7, 1, k);
    // Products are cut, not rounded: 255 x 85 >> 8 is 84.67, so 84. The second pass starts from
    // these cut values.
    EXPECT_EQ(84, column[3]);
    EXPECT_EQ(255 * 60 >> 8, column[2]);
    EXPECT_EQ(255 * 3 >> 8, column[0]);

    cell c(7, 7, 1);
    const bitmap g(1, 1, 255);
    composite(fx, g, 3, 3, nullptr, 0, 0, c);
    EXPECT_EQ(27, c.byte(3, 3, 0));   // 84 x 85 >> 8
    EXPECT_EQ(84 * 60 >> 8, c.byte(3, 2, 0));
    // Here the row pass gives 59 and the column pass 59 x 85 >> 8 = 19. The texel above takes 84 x
    // 60 >> 8, also 19, so one expression serves both despite the different order of weights.
    EXPECT_EQ(84 * 60 >> 8, c.byte(2, 3, 0));
    EXPECT_EQ((255 * 60 >> 8) * 60 >> 8, c.byte(4, 4, 0));
    // The texel sits in the exact centre, so a result shifted by either pass breaks this point
    // symmetry.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(c.byte(x, y, 0), c.byte(6 - x, 6 - y, 0)) << x << "," << y;
    EXPECT_TRUE(c.band_intact());
}

TEST(FontFx, ApplyKernelFlipCutsTheWindowAtTheEnds)
{
    // full coverage: the edges lose what falls outside and are not renormalised
    const std::vector<unsigned> k = {5, 58, 127, 58, 5};
    const unsigned char src[5] = {255, 255, 255, 255, 255};
    unsigned char dst[5] = {};
    apply_kernel_flip(src, 1, 5, dst, 1, 1, 5, 1, k);
    // At the first texel two of the five weights fall outside, leaving 190: 255 x 190 >> 8 = 189.
    // One texel in, only one weight is lost and 247 remains; the middle reaches 252.
    EXPECT_EQ(255 * (127 + 58 + 5) >> 8, dst[0]);
    EXPECT_EQ(255 * (58 + 127 + 58 + 5) >> 8, dst[1]);
    EXPECT_EQ(255 * 253 >> 8, dst[2]);
    EXPECT_EQ(dst[0], dst[4]);
}

TEST(FontFx, BlurCellGrowsByTheRadius)
{
    OGL_font_fx fx = g_font_fx[fx_blur];
    fx.configure_for_ratio(&fx, 0.1f, 12);   // sigma 1.2
    const int glyph[4] = {10, 20, 15, 28};   // 5 x 8
    int out[4];
    fx.compute_bounds(&fx, glyph, nullptr, out);
    const int w = out[2] - out[0], h = out[3] - out[1];
    EXPECT_EQ(11, w);
    EXPECT_EQ(14, h);
    // These differences are also the glyph's offset inside the cell, used as such for the
    // composite below.
    EXPECT_EQ(3, glyph[0] - out[0]);
    EXPECT_EQ(3, glyph[1] - out[1]);

    cell c(w, h, 1);
    composite(fx, bitmap(5, 8, 255), glyph[0] - out[0], glyph[1] - out[1], nullptr, 0, 0, c);
    EXPECT_TRUE(c.band_intact());
    // the padding is the kernel's reach: the edge column gets the last weight
    EXPECT_EQ((255 * 3 >> 8) * 253 >> 8, c.byte(0, 7, 0));
    // in the middle the row pass sees the glyph's edges, the column pass the
    // whole kernel, and each pass darkens a little
    const int across = 255 * (21 + 60 + 85 + 60 + 21) >> 8;
    // The glyph fills columns 3 to 7, while the window around column 5 spans 2 to 8, so both outer
    // weights of 3 are lost: 255 x 247 >> 8 = 246, then 246 x 253 >> 8 = 243.
    EXPECT_EQ(across * 253 >> 8, c.byte(5, 7, 0));
}

TEST(FontFx, NoBlurAtStrengthZeroOrLess)
{
    // The kernel is empty for both ratios, so the effect has to fall back to a plain copy instead
    // of writing a blank cell.
    for (float ratio : {0.0f, -0.1f}) {
        SCOPED_TRACE(ratio);
        OGL_font_fx fx = g_font_fx[fx_blur];
        fx.configure_for_ratio(&fx, ratio, 12);
        const int glyph[4] = {0, 0, 2, 2};
        int out[4];
        fx.compute_bounds(&fx, glyph, nullptr, out);
        EXPECT_EQ((std::vector<int>{0, 0, 2, 2}), std::vector<int>(out, out + 4));
        cell c(2, 2, 1);
        composite(fx, bitmap(2, 2, {10, 20, 30, 40}), 0, 0, nullptr, 0, 0, c);
        EXPECT_EQ(10, c.byte(0, 0, 0));
        EXPECT_EQ(40, c.byte(1, 1, 0));
        EXPECT_TRUE(c.band_intact());
    }
}

TEST(FontFx, BitmapsLargerThanTheCellAreCut)
{
    // bounds and bitmap disagreeing must not reach a neighbouring cell
    for (int type = 0; type < fx_count; ++type) {
        SCOPED_TRACE(type);
        OGL_font_fx fx = g_font_fx[type];
        fx.configure_for_ratio(&fx, 0.1f, 12);
        cell c(4, 3, 2);
        const bitmap big(6, 5, 200);
        // The main bitmap overhangs the 4 x 3 cell by one texel on all sides; the second starts
        // inside and runs three past the far edges. Every effect is handed both, whether or not it
        // uses the second.
        fx.composite_bitmap(&fx, &big.bm, -1, -1, &big.bm, 1, 1, c.dst(), c.bpt(), c.stride(), c.w(), c.h());
        EXPECT_TRUE(c.band_intact());
    }
}

} // namespace
