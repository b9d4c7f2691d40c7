// TEX_dxt: S3TC block flips, end-point gamma and whole-image coding.
// [SECTION] 5:6:5 colours
// [SECTION] row flips and gamma
// [SECTION] whole images
#include "TEX_dxt.h"

#include <squish.h>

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

void flip_colour_block(DXTColBlock* block)
{
    std::swap(block->row[0], block->row[3]);
    std::swap(block->row[1], block->row[2]);
}

bool three_colour(const DXTColBlock* block)
{
    return get16(block->col0) <= get16(block->col1);
}

bool uses_transparent_index(const DXTColBlock* block)
{
    for (uint8_t row : block->row)
        for (int k = 0; k < 8; k += 2)
            if (((row >> k) & 3) == 3) return true;
    return false;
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

int nv_flip_blocks_dxtc1(uint8_t* blocks, int count, int transparent, const uint8_t* gamma)
{
    for (int i = 0; i < count; ++i) {
        auto* block = reinterpret_cast<DXTColBlock*>(blocks + 8 * size_t(i));
        flip_colour_block(block);
        if (!transparent && three_colour(block) && uses_transparent_index(block)) transparent = 1;
        if (gamma) nv_gamma_correct(block, gamma);
    }
    return transparent;
}

int nv_flip_blocks_dxtc3(uint8_t* blocks, int count, int, const uint8_t* gamma)
{
    for (int i = 0; i < count; ++i) {
        uint8_t* block = blocks + 16 * size_t(i);
        std::swap(block[0], block[6]);
        std::swap(block[1], block[7]);
        std::swap(block[2], block[4]);
        std::swap(block[3], block[5]);
        auto* colour = reinterpret_cast<DXTColBlock*>(block + 8);
        flip_colour_block(colour);
        if (gamma) nv_gamma_correct(colour, gamma);
    }
    return 0;
}

void nv_flip_dxt5_alpha(DXT5AlphaBlock* block)
{
    uint8_t* b = block->bits;
    const uint32_t first = b[0] | (b[1] << 8) | (uint32_t(b[2]) << 16);    // rows 0 and 1
    const uint32_t second = b[3] | (b[4] << 8) | (uint32_t(b[5]) << 16);   // rows 2 and 3
    const uint32_t row0 = first & 0xFFF, row1 = first >> 12;
    const uint32_t row2 = second & 0xFFF, row3 = second >> 12;
    const uint32_t new_first = row3 | (row2 << 12), new_second = row1 | (row0 << 12);
    b[0] = uint8_t(new_first);
    b[1] = uint8_t(new_first >> 8);
    b[2] = uint8_t(new_first >> 16);
    b[3] = uint8_t(new_second);
    b[4] = uint8_t(new_second >> 8);
    b[5] = uint8_t(new_second >> 16);
}

int nv_flip_blocks_dxtc5(uint8_t* blocks, int count, int, const uint8_t* gamma)
{
    for (int i = 0; i < count; ++i) {
        uint8_t* block = blocks + 16 * size_t(i);
        nv_flip_dxt5_alpha(reinterpret_cast<DXT5AlphaBlock*>(block));
        auto* colour = reinterpret_cast<DXTColBlock*>(block + 8);
        flip_colour_block(colour);
        if (gamma) nv_gamma_correct(colour, gamma);
    }
    return 0;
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

size_t TEX_s3tc_bytes(unsigned format, int width, int height)
{
    return size_t(squish::GetStorageRequirements(width, height, block_kind(format)));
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
