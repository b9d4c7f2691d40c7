// TEX_dxt: operations on the 4 x 4 texel blocks of S3TC images (DXT1, DXT3,
// DXT5) and whole-image S3TC coding through libsquish. The row flips turn a
// row of blocks upside down in place (a DDS image is stored top row first,
// textures bottom row first), optionally bringing each block's colour end
// points through a gamma table. Re-entrant; nothing is reported.
// [SECTION] blocks
// [SECTION] row flips and gamma
// [SECTION] whole images
#pragma once
#include "TEX_image_desc.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// [SECTION] blocks
// All values little-endian; texels 0 to 15 row by row, row 0 first.

// The colour half of every block: two 5:6:5 end points and 2-bit indices,
// one byte a texel row (texel 0 in bits 1-0).
struct DXTColBlock {
    uint8_t col0[2];
    uint8_t col1[2];
    uint8_t row[4];
};
static_assert(sizeof(DXTColBlock) == 8);

// The alpha half of a DXT5 block: two end points and 48 bits of 3-bit
// indices in two 24-bit groups (rows 0 and 1, rows 2 and 3).
struct DXT5AlphaBlock {
    uint8_t alpha0;
    uint8_t alpha1;
    uint8_t bits[6];
};
static_assert(sizeof(DXT5AlphaBlock) == 8);

// One step brighter (green first, then blue, then red); false for white.
bool IncColor565(uint16_t& colour);
// One step darker (green first, then blue, then red); false for black.
bool DecColor565(uint16_t& colour);

// ---------------------------------------------------------------------------
// [SECTION] row flips and gamma
// gamma: 256 entries (an 8-bit channel to its corrected value), or null.
// A block count of 0 or less does nothing.

// transparent: 1 once a block of three colours uses its transparent index;
// returns it updated (a 1 stays 1).
int nv_flip_blocks_dxtc1(uint8_t* blocks, int count, int transparent, const uint8_t* gamma);
int nv_flip_blocks_dxtc3(uint8_t* blocks, int count, int transparent, const uint8_t* gamma); // 0
int nv_flip_blocks_dxtc5(uint8_t* blocks, int count, int transparent, const uint8_t* gamma); // 0
typedef int (*TEX_dxt_row_flip)(uint8_t* blocks, int count, int transparent, const uint8_t* gamma);

void nv_flip_dxt5_alpha(DXT5AlphaBlock* block);

// One level of width x height texels in an S3TC format upright in place.
// A level lower than 4 texels turns over only its rows at the top of each
// block; narrower or lower ones check only their own texels for DXT1
// transparency. Returns transparent updated.
int TEX_flip_dxt_level(unsigned format, uint8_t* data, int width, int height, int transparent,
                       const uint8_t* gamma);
// Corrects both end points, keeping the block's three- or four-colour mode
// (its indices remapped where the end points must change places).
void nv_gamma_correct(DXTColBlock* block, const uint8_t* gamma);

// ---------------------------------------------------------------------------
// [SECTION] whole images
// The block kind comes from a GL format: the DXT1 formats (0x83F0, 0x83F1),
// DXT3 (0x83F2), anything else DXT5.
enum TEX_s3tc_quality : int {
    s3tc_quality_fast = 0,    // range fit
    s3tc_quality_normal = 1,  // cluster fit
    s3tc_quality_best = 2,    // iterative cluster fit
};

// The libsquish flags for a GL format and a quality.
int TEX_s3tc_flags(unsigned format, TEX_s3tc_quality quality);
// src_texels: RGBA, 4 bytes a texel, rows without padding, of src's size;
// blocks: room for TEX_level_bytes(dst.format, ...) (TEX_utils.h).
void TEX_encode_s3tc(const TEX_image_desc& src, const TEX_image_desc& dst, const unsigned char* src_texels,
                     unsigned char* blocks, TEX_s3tc_quality quality);
// RGBA out, 4 bytes a texel; the second descriptor is not consulted.
void TEX_decode_s3tc(const TEX_image_desc& src, const TEX_image_desc& unused, const unsigned char* blocks,
                     unsigned char* texels);
