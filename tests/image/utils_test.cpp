// The image utilities: sizes, flips (DXT included, checked against
// libsquish's decode), downscaling, edge cleaning, gradients, keying,
// compositing and loading by content.
#include "TEX_utils.h"

#include "image_fixture.h"
#include "test_support.h"

#include <GL/glext.h>
#include <gtest/gtest.h>
#include <squish.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

using image_test::convert;

namespace {

// The same seed gives the same bytes on each run, so a failing case can be repeated. The seed is
// taken by value: the caller's own does not move on.
std::vector<uint8_t> noise(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    // The unsigned product wraps at 32 bits by definition. The top byte is used because the low
    // bits of such a generator repeat after a short cycle.
    for (uint8_t& b : v) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
    return v;
}

TEST(TexUtils, BytesNeededForImage)
{
    // The descriptor holds format, width, height, padding bytes per row and a mipmap flag. With
    // mipmaps, RGBA 4 x 4 takes 64 + 16 + 4 = 84 bytes, and DXT5 8 x 8 takes 64 + 16 + 16 + 16 =
    // 112, since the levels below a block still fill one. Padding counts once a row: RGB 3 x 2
    // with one byte is (9 + 1) * 2 = 20. An unknown format gives 0.
    struct row {
        TEX_image_desc desc;
        int64_t bytes;
    } rows[] = {
        {{GL_RGBA16F, 16384, 16384, 0, 0}, int64_t(1) << 31},   // past what an int holds
        {{GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, 8, 0, 0}, 32},    // DXT1 with alpha: 8-byte blocks
        {{GL_RGBA, 4, 4, 0, 1}, 84},
        {{GL_RGBA, 1, 1, 3, 1}, 7},
        {{GL_RGB, 3, 2, 1, 0}, 20},
        {{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 2, 2, 0, 0}, 8},
        {{GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 8, 8, 0, 1}, 112},
        {{GL_DEPTH_COMPONENT24, 2, 2, 5, 0}, 12},   // no padding for depth
        {{GL_RGBA, 4, 1, 0, 1}, 16 + 8 + 4},         // halves stop at 1
        {{0x1234, 4, 4, 0, 1}, 0},
    };
    for (const row& r : rows) EXPECT_EQ(r.bytes, TEX_bytes_needed_for_image(r.desc)) << std::hex << r.desc.format;
}

// The four S3TC formats, DXT1 with alpha included, and no other, are
// compressed; a level's size is that of its blocks, partial ones whole.
TEST(TexUtils, S3tcFormatsAndLevelBytes)
{
    // Partial blocks round up in each direction: 5 x 4 in DXT3 is two blocks of 16 bytes, 2 x 8 in
    // DXT1 two of 8. The last two formats lie just outside the run of the four S3TC values, so a
    // range test that is off by one at either end fails here.
    struct row {
        unsigned format;
        bool s3tc;
        int w, h;
        int64_t bytes;
    } rows[] = {
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, true, 1, 1, 8},
        {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, true, 2, 8, 16},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, true, 5, 4, 32},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, true, 8, 8, 64},
        {GL_BGRA, false, 3, 2, 24},
        {GL_BGR, false, 3, 2, 18},
        {0x83F4, false, 4, 4, 0},
        {0x83EF, false, 4, 4, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.format);
        EXPECT_EQ(r.s3tc, TEX_is_s3tc(r.format));
        EXPECT_EQ(r.bytes, TEX_level_bytes(r.format, r.w, r.h));
    }
}

TEST(TexUtils, FlipRgbOddHeightWithGammaKeepsMiddleRowAndPadding)
{
    // 2 x 3 RGB with one padding byte a row
    std::array<uint8_t, 256> gamma{};
    // An inverting table makes a mapped byte easy to tell from a moved one: 20 becomes 235, while
    // a byte that was only moved stays 20.
    for (int i = 0; i < 256; ++i) gamma[i] = uint8_t(255 - i);
    std::vector<uint8_t> img = {1, 2, 3, 4, 5, 6, 200, 10, 11, 12, 13, 14, 15, 201, 20, 21, 22, 23, 24, 25, 202};
    TEX_image_desc d{GL_RGB, 2, 3, 1, 0};
    EXPECT_EQ(0, TEX_flip_y(d, img.data(), gamma.data()));
    // The outer rows change places and the middle one stays, but its colours still go through the
    // table (10 gives 245). The padding bytes 200 and 202 travel with their rows unmapped.
    const std::vector<uint8_t> want = {235, 234, 233, 232, 231, 230, 202, 245, 244, 243, 242, 241, 240, 201,
                                       254, 253, 252, 251, 250, 249, 200};
    EXPECT_EQ(want, img);

    // RGBA: alpha is never mapped
    std::vector<uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    TEX_image_desc d2{GL_RGBA, 1, 2, 0, 0};
    TEX_flip_y(d2, rgba.data(), gamma.data());
    // The alphas 4 and 8 change rows with their texels and keep their values.
    EXPECT_EQ((std::vector<uint8_t>{250, 249, 248, 8, 254, 253, 252, 4}), rgba);
}

// The flags must name the same block layout as the format, because squish decodes by the flags and
// the flip works by the format. Both DXT1 formats use kDxt1.
struct dxt_case {
    unsigned format;
    int flags;
    int width, height;
};

TEST(TexUtils, FlipDxtLevelsMatchAFlippedDecode)
{
    // At height 12 the middle block row keeps its place, yet the texel rows inside it must still
    // reverse: row 4 has to end up as row 7.
    const dxt_case cases[] = {
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, squish::kDxt1, 4, 4},
        {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, squish::kDxt1, 8, 4},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, squish::kDxt3, 8, 4},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, squish::kDxt5, 4, 4},
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, squish::kDxt1, 8, 12},    // three block rows
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, squish::kDxt3, 4, 12},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, squish::kDxt5, 8, 12},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, squish::kDxt5, 8, 16},
        // levels below a block: their rows sit at the top of the blocks
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, squish::kDxt1, 2, 2},
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, squish::kDxt1, 1, 1},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, squish::kDxt3, 2, 8},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, squish::kDxt3, 8, 2},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, squish::kDxt5, 2, 2},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, squish::kDxt5, 4, 1},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, squish::kDxt5, 1, 4},
    };
    uint32_t seed = 7;
    for (const dxt_case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << std::dec << " " << c.width << "x" << c.height);
        const int size = squish::GetStorageRequirements(c.width, c.height, c.flags);
        // Any bytes form a decodable block, so noise can stand in for compressed pictures. The
        // seed moves on so that the cases do not share their data.
        std::vector<uint8_t> blocks = noise(size_t(size), seed++);
        std::vector<uint8_t> before(size_t(c.width) * c.height * 4), after(before.size());
        // The picture has to be decoded before the flip, which overwrites the blocks in place.
        squish::DecompressImage(before.data(), c.width, c.height, blocks.data(), c.flags);
        TEX_image_desc d{c.format, c.width, c.height, 0, 0};
        TEX_flip_y(d, blocks.data(), nullptr);
        squish::DecompressImage(after.data(), c.width, c.height, blocks.data(), c.flags);
        const size_t row = size_t(c.width) * 4;
        // Rows are mirrored over the level's height and not the block's: in a 2 x 2 level row 0
        // must match row 1, although its block stores four rows. Exact equality is fair, as a flip
        // only has to move indices and alphas and leaves the end colours alone.
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(0, std::memcmp(&before[y * row], &after[(c.height - 1 - y) * row], row)) << "row " << y;
    }
}

// DXT1 end points: c0 > c1 gives four colours, c0 <= c1 three and a
// transparent index 3.
std::array<uint8_t, 8> dxt1_block(uint16_t c0, uint16_t c1, uint8_t rows)
{
    // Both end points are stored low byte first, followed by one index byte for each texel row,
    // here the same for all four.
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8), rows, rows, rows, rows};
}

// A DXT1 level below a block counts only its own texels: index 3 outside
// them is not transparency, inside it is.
TEST(TexUtils, FlipCountsDxt1TransparencyOnlyInsideASmallLevel)
{
    // Two bits a texel from the low end: 0xF0 sets index 3 on texels 2 and 3, outside a width of
    // 2, while 0x0C sets it on texel 1, which is inside. 0xFC spares only texel 0.
    struct row {
        const char* name;
        int w, h;
        uint8_t rows[4];   // 2-bit indices, texel 0 in the low bits, top row first
        int transparent;
    } rows[] = {
        {"2 x 2, index 3 right of it", 2, 2, {0xF0, 0xF0, 0x00, 0x00}, 0},
        {"2 x 2, index 3 below it", 2, 2, {0x00, 0x00, 0xFF, 0xFF}, 0},
        {"2 x 2, index 3 inside", 2, 2, {0x00, 0x0C, 0xFF, 0xFF}, 1},
        {"1 x 1, index 3 beside it", 1, 1, {0xFC, 0xFF, 0xFF, 0xFF}, 0},
        {"1 x 1, index 3 on it", 1, 1, {0x03, 0x00, 0x00, 0x00}, 1},
        {"2 x 8, index 3 right of it", 2, 8, {0xF0, 0xF0, 0xF0, 0xF0}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<uint8_t> img;
        // Each level is one block wide, and its height rounds up to whole blocks: 2 rows need one
        // block, 8 rows two.
        for (int b = 0; b < (r.h + 3) / 4; ++b) {
            // 0x001F is below 0xF800, so index 3 means transparent in this block. The index bytes
            // given here are placeholders, overwritten from byte 4 on by the row's own.
            std::array<uint8_t, 8> block = dxt1_block(0x001F, 0xF800, 0);   // three colours
            std::copy(r.rows, r.rows + 4, block.begin() + 4);
            img.insert(img.end(), block.begin(), block.end());
        }
        const TEX_image_desc d{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, r.w, r.h, 0, 0};
        // The result is compared exactly: one transparent texel inside the level must give 1, not
        // merely something other than 0.
        EXPECT_EQ(r.transparent, TEX_flip_y(d, img.data(), nullptr));
    }
}

TEST(TexUtils, FlipReportsDxt1TransparencyFromALowerLevel)
{
    // 8 x 8 with mipmaps: four opaque blocks, then the 4 x 4 level, then 2 x 2
    // and 1 x 1
    std::vector<uint8_t> img;
    auto add = [&](std::array<uint8_t, 8> b) { img.insert(img.end(), b.begin(), b.end()); };
    // With the larger end point first, index 3 is an ordinary opaque colour. The top level is full
    // of it and must still report nothing.
    for (int i = 0; i < 4; ++i) add(dxt1_block(0xF800, 0x001F, 0xFF));   // four colours, index 3
    // The offset of the 4 x 4 level: four blocks of 8 bytes, so 32.
    const size_t lower = img.size();
    add(dxt1_block(0x001F, 0xF800, 0x00));                                // three colours, indices 0
    add(dxt1_block(0x001F, 0xF800, 0x00));
    add(dxt1_block(0x001F, 0xF800, 0x00));
    const TEX_image_desc d{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8, 8, 0, 1};
    // Checks the hand-built layout, 32 + 3 * 8 = 56 bytes, before the flip walks all levels of the
    // buffer.
    ASSERT_EQ(int64_t(img.size()), TEX_bytes_needed_for_image(d));
    // The flip works in place, so the opaque run gets a copy and img stays in its original order
    // for the second run.
    std::vector<uint8_t> copy = img;
    EXPECT_EQ(0, TEX_flip_y(d, copy.data(), nullptr));

    // Byte 4 of a block is its first index row, and 0x03 sets index 3 on texel 0. The end points
    // there already select three colours, so this texel alone makes the picture transparent.
    img[lower + 4] = 0x03;   // one texel of the 4 x 4 level uses index 3
    EXPECT_NE(0, TEX_flip_y(d, img.data(), nullptr));
}

TEST(TexUtils, Downscale)
{
    std::vector<uint8_t> img = {1, 2, 3, 4, 5, 6, 7, 8};
    TEX_image_desc d{GL_ALPHA, 4, 2, 0, 0};
    // The last two arguments are divisors for width and height, not target sizes. Each output is
    // the truncated mean of a 2 x 2 box: (1 + 2 + 5 + 6) / 4 gives 3 and (3 + 4 + 7 + 8) / 4 gives
    // 5.
    TEX_downscale(d, img.data(), 2, 2);
    EXPECT_EQ(2, d.width);
    EXPECT_EQ(1, d.height);
    EXPECT_EQ(3, img[0]);
    EXPECT_EQ(5, img[1]);

    std::vector<uint8_t> same = {9, 8, 7, 6, 5, 4};
    TEX_image_desc d1{GL_RGB, 2, 1, 0, 0};
    // Divisors of 1 must leave both the bytes and the descriptor as they were.
    TEX_downscale(d1, same.data(), 1, 1);
    EXPECT_EQ((std::vector<uint8_t>{9, 8, 7, 6, 5, 4}), same);
    EXPECT_EQ(2, d1.width);
    EXPECT_EQ(1, d1.height);

    // RGBA with row padding: each output row starts at its new stride
    std::vector<uint8_t> rgba(2 * (2 * 4 + 2), 0);
    // The stride is 10: 8 bytes of texels and 2 of padding. The four texels hold 0, 4, 8 and 12
    // plus 40 for each channel, so the means are 6, 46, 86 and 126; a padding byte read as a texel
    // would upset them.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 4; ++k) rgba[y * 10 + x * 4 + k] = uint8_t(4 * (y * 2 + x) + k * 40);
    TEX_image_desc d2{GL_RGBA, 2, 2, 2, 0};
    TEX_downscale(d2, rgba.data(), 2, 2);
    EXPECT_EQ((std::vector<uint8_t>{6, 46, 86, 126}), std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4));
}

TEST(TexUtils, CleanEdgeFillsFromOpaqueNeighboursOnly)
{
    const int w = 6, h = 6;
    std::vector<uint8_t> img(size_t(w) * h * 4);
    for (size_t i = 0; i < img.size(); i += 4) img[i] = img[i + 1] = img[i + 2] = 9;   // alpha 0
    auto px = [&](int x, int y) { return &img[(size_t(y) * w + x) * 4]; };
    px(0, 0)[0] = 255, px(0, 0)[1] = 0, px(0, 0)[2] = 0, px(0, 0)[3] = 255;
    TEX_image_desc d{GL_RGBA, w, h, 0, 0};
    TEX_clean_edge(d, img.data());
    // The transparent neighbour takes the red but keeps alpha 0, so the filling does not change
    // what is visible.
    EXPECT_EQ((std::array<uint8_t, 4>{255, 0, 0, 0}), (std::array<uint8_t, 4>{px(1, 1)[0], px(1, 1)[1], px(1, 1)[2], px(1, 1)[3]}));
    // The fill reaches two texels and no further. A filled texel is no source for the next one, or
    // the red would spread on to column 3.
    EXPECT_EQ(255, px(2, 2)[0]);
    EXPECT_EQ(9, px(3, 0)[0]);   // three columns away
    EXPECT_EQ(9, px(5, 5)[1]);
    // a second opaque texel is averaged in (integer division)
    px(0, 0)[3] = 255;
    // Alpha 7 counts as much as alpha 255, as the mean is not weighted: (255 + 0) / 2 is 127, (0 +
    // 100) / 2 is 50 and (0 + 1) / 2 is 0.
    px(1, 0)[0] = 0, px(1, 0)[1] = 100, px(1, 0)[2] = 1, px(1, 0)[3] = 7;
    TEX_clean_edge(d, img.data());
    EXPECT_EQ(127, px(2, 0)[0]);
    EXPECT_EQ(50, px(2, 0)[1]);
    EXPECT_EQ(0, px(2, 0)[2]);
}

TEST(TexUtils, GradientOfAFlatHeightField)
{
    std::vector<uint8_t> rgba(3 * 2 * 4, 77);
    TEX_image_desc d{GL_RGBA, 3, 2, 0, 0};
    // With no slope both gradient channels sit at the midpoint 127. Blue keeps its value and alpha
    // is cleared.
    TEX_make_gradient(rgba.data(), d, 1.0f);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        EXPECT_EQ(127, rgba[i]);
        EXPECT_EQ(127, rgba[i + 1]);
        EXPECT_EQ(77, rgba[i + 2]);
        EXPECT_EQ(0, rgba[i + 3]);
    }
    // a step in x wraps around: the last column looks back at the first
    std::vector<uint8_t> rgb = {0, 0, 0, 0, 0, 255};
    TEX_image_desc d2{GL_RGB, 2, 1, 0, 0};
    TEX_make_gradient(rgb.data(), d2, 1.0f);
    // Only the blue bytes differ, so the step is read from there. Column 0 sees a rise of 255 and
    // saturates at 255; column 1 wraps to column 0, sees the same fall and ends at 0.
    EXPECT_EQ(255, rgb[0]);
    EXPECT_EQ(0, rgb[3]);
}

TEST(TexUtils, ChromaKeyTolerance)
{
    const uint8_t key[3] = {10, 20, 30};
    for (int tolerance : {0, 1, 2}) {
        std::vector<uint8_t> img = {10, 20, 30, 255, 11, 20, 30, 255, 0, 0, 0, 255};
        TEX_image_desc d{GL_RGBA, 3, 1, 0, 0};
        TEX_chroma_key(d, img.data(), key, tolerance);
        // The comparison is strict: tolerance 0 keys out nothing, not even an exact match, and the
        // second texel, one off in red, needs a tolerance of 2.
        EXPECT_EQ(tolerance >= 1 ? 0 : 255, img[3]) << tolerance;
        EXPECT_EQ(tolerance >= 2 ? 0 : 255, img[7]) << tolerance;
        EXPECT_EQ(255, img[11]);
        // Keying clears alpha only; the colour stays.
        EXPECT_EQ(10, img[0]);
    }
}

TEST(TexUtils, CompositeDegenerateRectangleAndClipping)
{
    // 4 x 4 RGB source, each texel (x * 10, y * 10, 1)
    std::vector<uint8_t> src(4 * 4 * 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            src[(y * 4 + x) * 3] = uint8_t(x * 10);
            src[(y * 4 + x) * 3 + 1] = uint8_t(y * 10);
            src[(y * 4 + x) * 3 + 2] = 1;
        }
    const TEX_image_desc sd{GL_RGB, 4, 4, 0, 0};
    std::vector<uint8_t> one = {99, 99, 99};
    const TEX_image_desc od{GL_RGB, 1, 1, 0, 0};
    // The rectangle has no area, so a weight taken from the covered area would be 0. The texel
    // under the point must be taken whole instead of leaving the 99s or dividing by zero.
    TEX_composite(sd, od, src.data(), one.data(), 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ((std::vector<uint8_t>{20, 20, 1}), one);   // texel (2, 2) at full weight

    // a uniform 2 x 2 source over -2..2: only the 2 x 2 corner of a 4 x 4
    // RGBA destination is reached
    std::vector<uint8_t> solid = {50, 60, 70, 50, 60, 70, 50, 60, 70, 50, 60, 70};
    const TEX_image_desc ud{GL_RGB, 2, 2, 0, 0};
    std::vector<uint8_t> dst(4 * 4 * 4, 0);
    const TEX_image_desc dd{GL_RGBA, 4, 4, 0, 0};
    TEX_composite(ud, dd, solid.data(), dst.data(), -2, -2, 2, 2);
    // The source has no alpha, so a texel that is reached becomes opaque.
    EXPECT_EQ((std::vector<uint8_t>{50, 60, 70, 255}), std::vector<uint8_t>(dst.begin(), dst.begin() + 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if (x >= 2 || y >= 2) {
                // The OR is 0 only when red and alpha are both still 0, which shows that the texel
                // was not written.
                EXPECT_EQ(0, dst[(y * 4 + x) * 4] | dst[(y * 4 + x) * 4 + 3]) << x << "," << y;
            }
}

TEST(TexUtils, CopyPlacesTheSourceWithPadding)
{
    std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE};   // 2 x 2 RGB, pad 1
    // The destination stride is 3 * 3 + 2 = 11, so with an offset of (1, 1) the two source rows
    // start at bytes 11 + 3 and 22 + 3.
    std::vector<uint8_t> dst(3 * (3 * 3 + 2), 0);
    TEX_copy({GL_RGB, 2, 2, 1, 0}, {GL_RGB, 3, 3, 2, 0}, src.data(), dst.data(), 1, 1);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6}), std::vector<uint8_t>(dst.begin() + 11 + 3, dst.begin() + 11 + 9));
    EXPECT_EQ((std::vector<uint8_t>{7, 8, 9, 10, 11, 12}), std::vector<uint8_t>(dst.begin() + 22 + 3, dst.begin() + 22 + 9));
    // This byte follows the six copied ones. Copying a whole source stride would put the source's
    // padding byte 0xEE here.
    EXPECT_EQ(0, dst[11 + 9]);   // padding untouched
}

class TexLoadAny : public testing::Test {
protected:
    static int load(const std::string& path, TEX_image_desc& d, int ext = 0)
    {
        // Starting from null lets the free below run after a failed load too. The pixels are
        // dropped: the tests judge a load by its result and by the size left in d.
        unsigned char* out = nullptr;
        const int ok = ext ? TEX_load_any_ext(path, out, GL_RGB, 0, png_alpha_mode(0), 1, d)
                           : TEX_load_any(path, out, GL_RGB, 0, png_alpha_mode(0), 1, d);
        std::free(out);
        return ok;
    }
    // A flat grey picture returned as file bytes. The tests tell their pictures apart by size
    // alone, so each one in a test needs its own width.
    static std::string png(int w, int h)
    {
        image_test::png_recipe s;
        s.width = w;
        s.height = h;
        s.samples.assign(size_t(w) * h * 3, 128);
        return image_test::make_png(s);
    }
    halden_test::temp_dir dir_;
};

TEST_F(TexLoadAny, ChoosesByContentNotName)
{
    halden_test::write_file(dir_ / "pic.bmp", png(3, 2));
    TEX_image_desc d{};
    ASSERT_NE(0, load(dir_ / "pic.bmp", d));
    EXPECT_EQ(3, d.width);
    EXPECT_EQ(2, d.height);

    // The BMP3: prefix fixes the format, which the .png name would otherwise choose.
    convert("-size 5x1 xc:#204080 BMP3:" + dir_ / "real.png");
    ASSERT_NE(0, load(dir_ / "real.png", d));
    EXPECT_EQ(5, d.width);

    // Seven bytes are one short of the PNG signature, so the check must cope with a file that ends
    // inside it.
    halden_test::write_file(dir_ / "short.png", png(1, 1).substr(0, 7));
    EXPECT_EQ(0, load(dir_ / "short.png", d));
    halden_test::write_file(dir_ / "text.png", "neither a bmp nor a png");
    EXPECT_EQ(0, load(dir_ / "text.png", d));
    EXPECT_EQ(0, load(dir_ / "missing.png", d));
}

TEST_F(TexLoadAny, ExtTriesPngThenBmp)
{
    TEX_image_desc d{};
    halden_test::write_file(dir_ / "a.png", png(2, 1));
    convert("-size 6x1 xc:#204080 BMP3:" + dir_ / "a.bmp");
    // No .dds file exists. The extension is replaced by each candidate in turn, and the widths 2
    // and 6 show which file was taken.
    EXPECT_EQ(1, load(dir_ / "a.dds", d, 1));
    EXPECT_EQ(2, d.width);   // the PNG first

    convert("-size 6x1 xc:#204080 BMP3:" + dir_ / "b.bmp");
    EXPECT_EQ(1, load(dir_ / "b.dds", d, 1));
    EXPECT_EQ(6, d.width);
    EXPECT_EQ(0, load(dir_ / "c.dds", d, 1));

    // a path of four characters with no dot keeps all four
    halden_test::write_file(dir_ / "abcd.png", png(4, 1));
    // The name must be exactly four characters, which rules out a full path, so the test works
    // from inside the temporary directory.
    const std::string here = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    // An EXPECT and not an ASSERT: a failure must still reach the next line, or later tests would
    // run in a directory that has been removed.
    EXPECT_EQ(1, load("abcd", d, 1));
    std::filesystem::current_path(here);
    EXPECT_EQ(4, d.width);
}

} // namespace
