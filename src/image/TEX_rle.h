// TEX_rle: run-length packing of RGBA images into a stream of 32-bit words,
// and three unpackers of a rectangle of such a stream: plain, composited over
// an RGBA image, and mixed with a second stream through a 5 x 4 matrix.
// Every packed row is cut into chunks of a fixed length made of whole
// records, so a chunk-aligned rectangle is reached by skipping records
// without decoding them. Also TEX_pack_rgba, which interleaves four channel
// arrays. Pure functions on the caller's memory; only the packer allocates.
// [SECTION] the stream
// [SECTION] interleaving and packing
// [SECTION] unpacking
#pragma once
#include "TEX_image_desc.h"

#include <array>
#include <cstdint>

// ---------------------------------------------------------------------------
// [SECTION] the stream
// A texel is four bytes R, G, B, A in memory order. A record starts with a
// signed count in host byte order:
//   n > 0  n texels follow (literal)
//   n < 0  one texel follows, repeated -n times
//   0      end marker: the rest of the image is transparent black
// To unpack columns x0 .. x0 + w - 1 and rows y0 .. y0 + h - 1 of an image
// packed at width PW, pass first skip y0 * PW + x0, row skip PW - w, width w
// and height h. The skips are fastest when x0, w and PW are multiples of the
// chunk length; any other rectangle is unpacked exactly too, each record cut
// to the texels left in the row, never written past it. A null stream reads
// as an end marker.

// ---------------------------------------------------------------------------
// [SECTION] interleaving and packing

// count texels from the four channel arrays; a null array gives 0 for its channel.
void TEX_pack_rgba(const unsigned char* r, const unsigned char* g, const unsigned char* b, const unsigned char* a,
                   int count, unsigned char* out);

// Packs every row of the RGBA source (bottom row first, desc.pad bytes after
// each row) into packed_width / chunk_length chunks a row; the part of a
// chunk past the source's right edge is transparent black, and an end
// marker follows when the source has fewer rows than packed_height. `out`
// is a block from malloc_retry for the caller to free. Refused (false, out
// null) for a chunk length below 1, negative sizes, or a source wider than
// packed_width.
bool TEX_pack_image_rle(const TEX_image_desc& desc, const unsigned char* src, int packed_width, int packed_height,
                        int chunk_length, uint32_t*& out);

// ---------------------------------------------------------------------------
// [SECTION] unpacking
// Outputs are width x height RGBA texels, rows width x 4 bytes apart. No
// unpacker allocates.

// Texels after the end marker are 0. Returns width x 4, the row length in bytes.
long TEX_unpack_image_rle(const uint32_t* stream, int first_skip, int row_skip, int width, int height,
                          unsigned char* out);

// Blends the rectangle over dst: a texel of alpha 0 leaves its destination
// alone; otherwise with w = opacity x (alpha + 1) >> 8 the colour moves w/256
// of the way to the source and the alphas add up to at most 255. Opacity is
// 0 .. 256 (0: nothing at all); the end marker ends the call.
void TEX_unpack_composite_rle(const uint32_t* stream, int first_skip, int row_skip, int width, int height,
                              unsigned char* dst, int opacity);

// Walks two streams of the same packed size in step. Each output channel c is
// colour.c x F >> 8 with F = sum over k of (mix byte k x Wk[c] >> 8) + K[c],
// limited to 0 .. 256 (arithmetic shifts, each product on its own). Past the
// mix stream's end the colour passes unchanged; past the colour stream's end
// the output is 0.
using TEX_mix_row = std::array<int, 4>;
void TEX_unpack_multi_mix_rle(const uint32_t* colour, const uint32_t* mix, int first_skip, int row_skip, int width,
                              int height, unsigned char* out, const TEX_mix_row& w0, const TEX_mix_row& w1,
                              const TEX_mix_row& w2, const TEX_mix_row& w3, const TEX_mix_row& k);
