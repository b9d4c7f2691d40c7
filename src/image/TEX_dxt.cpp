// TEX_dxt: S3TC block flips, end-point gamma and whole-image coding.
// [SECTION] 5:6:5 colours
// [SECTION] row flips and gamma
// [SECTION] whole images
#include "TEX_dxt.h"

#include <squish.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

uint16_t get16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Brings a 5:6:5 colour through an 8-bit table: widened by bit replication,
// packed again by truncation.
uint16_t correct565(uint16_t c, const uint8_t* gamma)
{
    const unsigned r5 = c >> 11, g6 = (c >> 5) & 63, b5 = c & 31;
    const unsigned r = gamma[(r5 << 3) | (r5 >> 2)];
    const unsigned g = gamma[(g6 << 2) | (g6 >> 4)];
    const unsigned b = gamma[(b5 << 3) | (b5 >> 2)];
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Every 2-bit index i of a four-colour block becomes i XOR 1.
void swap_four_colour_indices(DXTColBlock* block)
{
    for (uint8_t& row : block->row) row ^= 0x55;
}

// Indices 0 and 1 of a three-colour block exchange; 2 (the mid blend) and 3
// (transparent) keep their meaning.
void swap_three_colour_indices(DXTColBlock* block)
{
    for (uint8_t& row : block->row) row ^= uint8_t(0x55 & ~(row >> 1));
}

bool three_colour(const DXTColBlock* block)
{
    return get16(block->col0) <= get16(block->col1);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] 5:6:5 colours

bool IncColor565(uint16_t& colour)
{
    const unsigned r = colour >> 11, g = (colour >> 5) & 63, b = colour & 31;
    if (g < 63) colour = uint16_t(colour + (1 << 5));
    else if (b < 31) colour = uint16_t(colour + 1);
    else if (r < 31) colour = uint16_t(colour + (1 << 11));
    else return false;
    return true;
}

bool DecColor565(uint16_t& colour)
{
    const unsigned r = colour >> 11, g = (colour >> 5) & 63, b = colour & 31;
    if (g > 0) colour = uint16_t(colour - (1 << 5));
    else if (b > 0) colour = uint16_t(colour - 1);
    else if (r > 0) colour = uint16_t(colour - (1 << 11));
    else return false;
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] row flips and gamma

void nv_gamma_correct(DXTColBlock* block, const uint8_t* gamma)
{
    const uint16_t c0 = get16(block->col0), c1 = get16(block->col1);
    const uint16_t e0 = correct565(c0, gamma), e1 = correct565(c1, gamma);
    const bool was_three = c0 <= c1;
    if (was_three == (e0 <= e1)) {
        put16(block->col0, e0);
        put16(block->col1, e1);
        return;
    }
    // The corrected end points would switch the block's mode; exchanging
    // them restores it, and the indices follow.
    if (e0 != e1) {
        put16(block->col0, e1);
        put16(block->col1, e0);
        if (was_three) swap_three_colour_indices(block);
        else swap_four_colour_indices(block);
        return;
    }
    // A four-colour block whose end points met: part them by one step.
    uint16_t high = e0, low = e0;
    if (!IncColor565(high)) (void)DecColor565(low);   // white cannot go up: the other goes down
    put16(block->col0, high);
    put16(block->col1, low);
    swap_four_colour_indices(block);
}

namespace {

// Reverses the first n (1 to 4) of a colour block's texel rows.
void flip_colour_rows(DXTColBlock* block, int n)
{
    std::reverse(block->row, block->row + n);
}

// The same for the explicit alpha of a DXT3 block: a 16-bit word a row.
void flip_dxt3_alpha_rows(uint8_t* alpha, int n)
{
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        std::swap(alpha[2 * i], alpha[2 * j]);
        std::swap(alpha[2 * i + 1], alpha[2 * j + 1]);
    }
}

// The same for the 3-bit indices of a DXT5 alpha block: 12 bits a row.
void flip_dxt5_alpha_rows(DXT5AlphaBlock* block, int n)
{
    uint8_t* b = block->bits;
    uint64_t bits = 0;
    for (int i = 5; i >= 0; --i) bits = (bits << 8) | b[i];
    uint32_t row[4];
    for (int r = 0; r < 4; ++r) row[r] = uint32_t(bits >> (12 * r)) & 0xFFF;
    std::reverse(row, row + n);
    bits = 0;
    for (int r = 3; r >= 0; --r) bits = (bits << 12) | row[r];
    for (int i = 0; i < 6; ++i) b[i] = uint8_t(bits >> (8 * i));
}

// A three-colour block whose texels within cols x rows use index 3.
bool uses_transparent_index(const DXTColBlock* block, int cols, int rows)
{
    if (!three_colour(block)) return false;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (((block->row[r] >> (2 * c)) & 3) == 3) return true;
    return false;
}

// One block upright: its first rows texel rows reversed, its end points
// through gamma; 1 when a DXT1 block uses its transparent index within
// cols x rows texels.
int flip_block(uint8_t* block, unsigned format, int cols, int rows, const uint8_t* gamma)
{
    int transparent = 0;
    DXTColBlock* colour;
    if (format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT) {
        colour = reinterpret_cast<DXTColBlock*>(block);
        flip_colour_rows(colour, rows);
        transparent = uses_transparent_index(colour, cols, rows) ? 1 : 0;
    } else {
        if (format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT)
            flip_dxt3_alpha_rows(block, rows);
        else
            flip_dxt5_alpha_rows(reinterpret_cast<DXT5AlphaBlock*>(block), rows);
        colour = reinterpret_cast<DXTColBlock*>(block + 8);
        flip_colour_rows(colour, rows);
    }
    if (gamma) nv_gamma_correct(colour, gamma);
    return transparent;
}

size_t block_bytes(unsigned format)
{
    return format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT || format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16;
}

int flip_whole_blocks(unsigned format, uint8_t* blocks, int count, int transparent, const uint8_t* gamma)
{
    for (int i = 0; i < count; ++i) transparent |= flip_block(blocks + block_bytes(format) * size_t(i), format, 4, 4, gamma);
    return transparent;
}

} // namespace

int nv_flip_blocks_dxtc1(uint8_t* blocks, int count, int transparent, const uint8_t* gamma)
{
    return flip_whole_blocks(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, blocks, count, transparent, gamma);
}

int nv_flip_blocks_dxtc3(uint8_t* blocks, int count, int, const uint8_t* gamma)
{
    (void)flip_whole_blocks(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, blocks, count, 0, gamma);
    return 0;
}

void nv_flip_dxt5_alpha(DXT5AlphaBlock* block)
{
    flip_dxt5_alpha_rows(block, 4);
}

int nv_flip_blocks_dxtc5(uint8_t* blocks, int count, int, const uint8_t* gamma)
{
    (void)flip_whole_blocks(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, blocks, count, 0, gamma);
    return 0;
}

int TEX_flip_dxt_level(unsigned format, uint8_t* data, int width, int height, int transparent,
                       const uint8_t* gamma)
{
    if (width < 1 || height < 1) return transparent;
    const int per_row = (width + 3) / 4, rows = (height + 3) / 4;
    const size_t row_bytes = size_t(per_row) * block_bytes(format);
    // a level lower than a block holds its texel rows at the block's top
    const int texel_rows = height < 4 ? height : 4;
    auto flip_row = [&](uint8_t* row) {
        for (int bx = 0; bx < per_row; ++bx) {
            const int cols = std::min(4, width - 4 * bx);
            transparent |= flip_block(row + size_t(bx) * block_bytes(format), format, cols, texel_rows, gamma);
        }
    };
    for (int j = 0; j < rows / 2; ++j) {
        uint8_t* a = data + size_t(j) * row_bytes;
        uint8_t* b = data + size_t(rows - 1 - j) * row_bytes;
        flip_row(a);
        flip_row(b);
        std::swap_ranges(a, a + row_bytes, b);
    }
    // the middle (or only) block row stays in place, its texel rows turn over
    if (rows % 2) flip_row(data + size_t(rows / 2) * row_bytes);
    return transparent;
}

// ---------------------------------------------------------------------------
// [SECTION] whole images

namespace {

int block_kind(unsigned format)
{
    switch (format) {
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: return squish::kDxt1;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: return squish::kDxt3;
    default: return squish::kDxt5;
    }
}

} // namespace

int TEX_s3tc_flags(unsigned format, TEX_s3tc_quality quality)
{
    const int fit = quality == s3tc_quality_fast   ? squish::kColourRangeFit
                    : quality == s3tc_quality_best ? squish::kColourIterativeClusterFit
                                                   : squish::kColourClusterFit;
    return block_kind(format) | fit;
}

void TEX_encode_s3tc(const TEX_image_desc& src, const TEX_image_desc& dst, const unsigned char* src_texels,
                     unsigned char* blocks, TEX_s3tc_quality quality)
{
    squish::CompressImage(src_texels, src.width, src.height, blocks, TEX_s3tc_flags(dst.format, quality));
}

void TEX_decode_s3tc(const TEX_image_desc& src, const TEX_image_desc&, const unsigned char* blocks,
                     unsigned char* texels)
{
    squish::DecompressImage(texels, src.width, src.height, blocks, block_kind(src.format));
}
