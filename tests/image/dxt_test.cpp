// S3TC block flips, end-point gamma correction and whole-image coding.
#include "TEX_dxt.h"
#include "TEX_utils.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using block8 = std::array<uint8_t, 8>;

// Lays out the 8 bytes as S3TC stores them: both end points low byte first, then one index byte
// for each row from the top. The order of c0 and c1 matters: c0 > c1 selects four colours,
// otherwise three and transparent.
block8 colour_block(uint16_t c0, uint16_t c1, std::array<uint8_t, 4> rows)
{
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), rows[0], rows[1], rows[2], rows[3]};
}

// Puts end point 0 or 1 together again from its two bytes, for the messages of failed comparisons.
uint16_t col(const uint8_t* b, int which)
{
    return uint16_t(b[2 * which] | (b[2 * which + 1] << 8));
}

// Four 2-bit indices a row, texel 0 in the low bits.
uint8_t index_row(int a, int b, int c, int d)
{
    // index_row(0, 1, 2, 3) gives 0 + 4 + 32 + 192 = 0xE4. Values above 3 would spill into the
    // next texel.
    return uint8_t(a | (b << 2) | (c << 4) | (d << 6));
}

std::vector<uint8_t> noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    // The seed is fixed by the caller, so every run sees the same bytes. The top byte is taken
    // because the low bits of such a generator repeat after short periods; the unsigned overflow
    // simply wraps.
    for (uint8_t& b : v) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    return v;
}

// Makes a gamma table from a function of the byte value. The parameter is a plain function
// pointer, so only lambdas without captures fit.
std::array<uint8_t, 256> table(int (*f)(int))
{
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(f(i));
    return t;
}

TEST(DxtFlip, TwiceRestoresEveryKind)
{
    const struct {
        const char* name;
        TEX_dxt_row_flip flip;
        size_t block_bytes;
    } kinds[] = {
        {"DXT1", nv_flip_blocks_dxtc1, 8},
        {"DXT3", nv_flip_blocks_dxtc3, 16},
        {"DXT5", nv_flip_blocks_dxtc5, 16},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::vector<uint8_t> row = noise(7 * k.block_bytes, 99);
        std::vector<uint8_t> flipped = row;
        k.flip(flipped.data(), 7, 0, nullptr);
        // Without this, a flip that did nothing would pass the round trip.
        EXPECT_NE(row, flipped);
        k.flip(flipped.data(), 7, 0, nullptr);
        EXPECT_EQ(row, flipped);
        // Counts of 0 and below must leave the blocks alone.
        k.flip(flipped.data(), 0, 0, nullptr);
        k.flip(flipped.data(), -3, 0, nullptr);
        EXPECT_EQ(row, flipped);
    }
}

TEST(DxtFlip, RowsTurnUpsideDown)
{
    // colour indices: row r holds index r in every texel
    block8 c = colour_block(0xF800, 0x001F, {0x00, 0x55, 0xAA, 0xFF});
    nv_flip_blocks_dxtc1(c.data(), 1, 0, nullptr);
    EXPECT_EQ(colour_block(0xF800, 0x001F, {0xFF, 0xAA, 0x55, 0x00}), c);

    // DXT3: 16-bit explicit alpha rows 0x1111, 0x2222, 0x3333, 0x4444
    std::array<uint8_t, 16> d3 = {0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44};
    nv_flip_blocks_dxtc3(d3.data(), 1, 0, nullptr);
    EXPECT_EQ((std::array<uint8_t, 8>{0x44, 0x44, 0x33, 0x33, 0x22, 0x22, 0x11, 0x11}),
              (std::array<uint8_t, 8>{d3[0], d3[1], d3[2], d3[3], d3[4], d3[5], d3[6], d3[7]}));

    // DXT5 alpha: 12-bit index rows A, B, C, D read D, C, B, A
    const uint32_t A = 0x123, B = 0x456, C = 0x789, D = 0xABC;
    // The 48 index bits are two groups of 24, each with two rows of 12 bits, the upper row in the
    // low bits. Turning the block over swaps the groups and also the rows inside each group.
    const uint32_t g0 = A | (B << 12), g1 = C | (D << 12);
    DXT5AlphaBlock a{200, 17, {uint8_t(g0), uint8_t(g0 >> 8), uint8_t(g0 >> 16), uint8_t(g1), uint8_t(g1 >> 8),
                               uint8_t(g1 >> 16)}};
    nv_flip_dxt5_alpha(&a);
    const uint32_t n0 = a.bits[0] | (a.bits[1] << 8) | (a.bits[2] << 16);
    const uint32_t n1 = a.bits[3] | (a.bits[4] << 8) | (a.bits[5] << 16);
    EXPECT_EQ(D, n0 & 0xFFF);
    EXPECT_EQ(C, n0 >> 12);
    EXPECT_EQ(B, n1 & 0xFFF);
    EXPECT_EQ(A, n1 >> 12);
    // The flip moves indices only. Exchanging the end points would change what every index means.
    EXPECT_EQ(200, a.alpha0);
    EXPECT_EQ(17, a.alpha1);
}

// The return value tells whether a transparent texel was met: index 3 in a block of three colours.
// Equal end points count as three colours, as in the last case. The flag passed in is carried
// through, so a caller can gather it over many rows.
TEST(DxtFlip, Dxt1TransparencyFlag)
{
    // Index 3 is an ordinary blended colour in a four-colour block, so has3 must not raise the
    // flag there.
    const uint8_t no3 = index_row(0, 1, 2, 2), has3 = index_row(0, 3, 1, 2);
    const struct {
        const char* name;
        block8 block;
        int given;
        int want;
    } cases[] = {
        {"four colours, flag clear", colour_block(0xFFFF, 0x0000, {has3, has3, has3, has3}), 0, 0},
        {"four colours, flag set", colour_block(0xFFFF, 0x0000, {no3, no3, no3, no3}), 1, 1},
        {"three colours, no index 3", colour_block(0x0000, 0xFFFF, {no3, no3, no3, no3}), 0, 0},
        {"three colours, one index 3", colour_block(0x1234, 0x1234, {no3, no3, no3, index_row(0, 0, 0, 3)}), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        block8 b = c.block;
        EXPECT_EQ(c.want, nv_flip_blocks_dxtc1(b.data(), 1, c.given, nullptr));
    }
    // a row: the flag found in the second block survives a third without it
    std::vector<uint8_t> row;
    for (const block8& b : {cases[0].block, cases[3].block, cases[2].block}) row.insert(row.end(), b.begin(), b.end());
    EXPECT_EQ(1, nv_flip_blocks_dxtc1(row.data(), 3, 0, nullptr));
}

// A table switches the end-point correction on and nullptr leaves it out, so both ways must agree
// byte for byte when the table changes no value. Noise brings end points in either order, and
// neither kind of block may be reordered without need.
TEST(DxtGamma, IdentityTableChangesNothing)
{
    const auto identity = table([](int i) { return i; });
    for (uint32_t seed = 1; seed < 200; ++seed) {
        // The same 64 bytes serve as 8 blocks of DXT1 or 4 of DXT5.
        const std::vector<uint8_t> row = noise(4 * 16, seed);
        std::vector<uint8_t> a = row, b = row;
        nv_flip_blocks_dxtc1(a.data(), 8, 0, identity.data());
        nv_flip_blocks_dxtc1(b.data(), 8, 0, nullptr);
        EXPECT_EQ(b, a);
        a = row;
        b = row;
        nv_flip_blocks_dxtc5(a.data(), 4, 0, identity.data());
        nv_flip_blocks_dxtc5(b.data(), 4, 0, nullptr);
        EXPECT_EQ(b, a);
    }
}

// Correction can make the end points equal or reverse their order, which would switch the block
// between four and three colours. They must then be parted or exchanged, and the indices rewritten
// so that each texel keeps its colour.
TEST(DxtGamma, EndPointsKeepTheBlocksMode)
{
    const auto grey = table([](int) { return 128; });
    const auto white = table([](int) { return 255; });
    const auto inverse = table([](int i) { return 255 - i; });
    const auto darker = table([](int i) { return i / 2; });
    const std::array<uint8_t, 4> rows = {index_row(0, 1, 2, 3), index_row(3, 2, 1, 0), index_row(0, 0, 1, 1),
                                         index_row(2, 2, 3, 3)};
    // For exchanged end points in a four-colour block: 0 and 1 trade places, and so do the two
    // blends 2 and 3, which is index ^ 1.
    const std::array<uint8_t, 4> xor1 = {index_row(1, 0, 3, 2), index_row(2, 3, 0, 1), index_row(1, 1, 0, 0),
                                         index_row(3, 3, 2, 2)};
    // With three colours, 2 is the midpoint and 3 is transparent, so exchanging the end points
    // touches 0 and 1 only.
    const std::array<uint8_t, 4> swap01 = {index_row(1, 0, 2, 3), index_row(3, 2, 0, 1), index_row(1, 1, 0, 0),
                                           index_row(2, 2, 3, 3)};
    const struct {
        const char* name;
        block8 in;
        const std::array<uint8_t, 256>& gamma;
        block8 want;
    } cases[] = {
        // grey 128 packs to 16, 32, 16
        {"meeting end points part by one green step", colour_block(0xF800, 0x001F, rows), grey,
         colour_block(0x8430, 0x8410, xor1)},
        {"meeting at white: the second goes down", colour_block(0xF800, 0x001F, rows), white,
         colour_block(0xFFFF, 0xFFDF, xor1)},
        {"three colours turned around", colour_block(0x0000, 0xFFFF, rows), inverse,
         colour_block(0x0000, 0xFFFF, swap01)},
        {"four colours turned around", colour_block(0xFFFF, 0x0000, rows), inverse,
         colour_block(0xFFFF, 0x0000, xor1)},
        {"same mode: end points only", colour_block(0xFFFF, 0x0000, rows), darker,
         colour_block(0x7BEF, 0x0000, rows)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        block8 b = c.in;
        // Called directly, not through a flip, so the rows stay in order and the index bytes show
        // the correction alone.
        nv_gamma_correct(reinterpret_cast<DXTColBlock*>(b.data()), c.gamma.data());
        EXPECT_EQ(c.want, b) << std::hex << col(b.data(), 0) << " " << col(b.data(), 1);
    }
}

// A step tries green first (0x0020), then blue (0x0001), then red (0x0800), and passes over a
// field at its limit instead of carrying into the next. 0x07E0 + 0x0020 would otherwise spill into
// red. The result is false when no field can move, and the value then stays as it was.
TEST(DxtGamma, StepsOf565)
{
    const struct {
        uint16_t in;
        bool up;
        bool changed;
        uint16_t out;
    } cases[] = {
        {0x07E0, true, true, 0x07E1},    // green full: blue goes up
        {0x0000, true, true, 0x0020},    // green first
        {0x07FF, true, true, 0x0FFF},    // green and blue full: red
        {0xFFFF, true, false, 0xFFFF},   // white stays
        {0x0000, false, false, 0x0000},  // black stays
        {0x0800, false, true, 0x0000},   // only red left
        {0xFFFF, false, true, 0xFFDF},   // green first
        {0x0801, false, true, 0x0800},   // blue before red
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        uint16_t v = c.in;
        EXPECT_EQ(c.changed, c.up ? IncColor565(v) : DecColor565(v));
        EXPECT_EQ(c.out, v);
    }
}

// Each case is compared with libsquish called directly with the expected flags, so the wrapper may
// add no change of its own. The plain GL_RGBA case shows that a format that is not S3TC is coded
// as DXT5.
TEST(DxtCoding, QualityPicksLibsquishFit)
{
    const int w = 12, h = 8;
    std::vector<uint8_t> rgba = noise(size_t(w) * h * 4, 7);
    const TEX_image_desc src{GL_RGBA, w, h, 0, 0};
    const struct {
        unsigned format;
        TEX_s3tc_quality quality;
        int flags;
    } cases[] = {
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, s3tc_quality_fast, squish::kDxt1 | squish::kColourRangeFit},
        {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, s3tc_quality_normal, squish::kDxt1 | squish::kColourClusterFit},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, s3tc_quality_best, squish::kDxt3 | squish::kColourIterativeClusterFit},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, s3tc_quality_normal, squish::kDxt5 | squish::kColourClusterFit},
        {GL_RGBA, s3tc_quality_fast, squish::kDxt5 | squish::kColourRangeFit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(c.flags, TEX_s3tc_flags(c.format, c.quality));
        const size_t n = size_t(TEX_level_bytes(c.format, w, h));
        // Both buffers start as zeros, so any bytes beyond the blocks must match too.
        std::vector<uint8_t> ours(n), theirs(n);
        // The target's sides are 0: the picture's size is taken from src.
        TEX_encode_s3tc(src, TEX_image_desc{c.format, 0, 0, 0, 0}, rgba.data(), ours.data(), c.quality);
        squish::CompressImage(rgba.data(), w, h, theirs.data(), c.flags);
        EXPECT_EQ(theirs, ours);
    }
}

TEST(DxtCoding, Dxt1DecodesEightBytesABlock)
{
    // two blocks side by side: red and blue, four colours each
    const block8 red = colour_block(0xF800, 0x0000, {0, 0, 0, 0});
    const block8 blue = colour_block(0x001F, 0x0000, {0, 0, 0, 0});
    std::vector<uint8_t> blocks(red.begin(), red.end());
    blocks.insert(blocks.end(), blue.begin(), blue.end());
    // Two blocks of 8 bytes. A decoder that stepped 16 bytes a block, as for DXT3 and DXT5, would
    // miss the blue one.
    ASSERT_EQ(blocks.size(), size_t(TEX_level_bytes(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8, 4)));
    std::vector<uint8_t> rgba(8 * 4 * 4);
    const TEX_image_desc src{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8, 4, 0, 0};
    TEX_decode_s3tc(src, src, blocks.data(), rgba.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t* t = &rgba[size_t(y * 8 + x) * 4];
            // The left four columns come from the first block, the right four from the second. A
            // full 5-bit channel widens to 255, so the comparison can be exact.
            EXPECT_EQ(x < 4 ? 255 : 0, t[0]);
            EXPECT_EQ(x < 4 ? 0 : 255, t[2]);
            EXPECT_EQ(255, t[3]);
        }
}

} // namespace
