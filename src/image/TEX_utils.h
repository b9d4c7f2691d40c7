// TEX_utils: operations on decoded images in memory, each described by a
// TEX_image_desc beside its bytes: the byte size of a level or chain, the
// vertical flip (with an optional gamma table, DXT blocks included), box
// downscaling, colour fill under transparent texels, slope maps from a height
// channel, chroma keying, copy and scaled compositing, and loading a BMP or
// PNG file chosen by its leading bytes. Everything works in place on the
// caller's buffer and allocates nothing; all are re-entrant. The alpha mask
// of a texture of the manager stands above the manager (TEX_alpha_mask.h).
// [SECTION] sizes and flips
// [SECTION] pixel operations
// [SECTION] loading by content
#pragma once
#include "TEX_image_desc.h"
#include "TEX_png.h"

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] sizes and flips

// Bytes of the level, or of the whole chain with has_mips; 0 for a format
// the table does not know. 64-bit: a large float texture passes 2 GiB.
int64_t TEX_bytes_needed_for_image(const TEX_image_desc& desc);
// Bytes of one level of width x height texels without row padding: the one
// size rule for files, chains and compressed blocks alike.
int64_t TEX_level_bytes(unsigned format, int width, int height);

// Turns every level upside down in place; gamma (256 entries, or null) maps
// the colour bytes of RGB(A)/BGR(A) texels and DXT end points on the way.
// Returns non-zero when a DXT1 block uses its transparent index. Levels
// narrower or lower than a block are handled texel row by texel row. Another
// format than GL_ALPHA, RGB, RGBA, BGR, BGRA and the S3TC ones is a failed
// assertion ("Illegal format!").
int TEX_flip_y(const TEX_image_desc& desc, unsigned char* data, const uint8_t* gamma);

// ---------------------------------------------------------------------------
// [SECTION] pixel operations

// Box filter by factor_x x factor_y (powers of two dividing the sides);
// desc's width and height become the new ones.
void TEX_downscale(TEX_image_desc& desc, unsigned char* data, int factor_x, int factor_y);
// RGBA, rows without padding: every fully transparent texel takes the mean
// colour of the opaque texels within two columns and two rows.
void TEX_clean_edge(const TEX_image_desc& desc, unsigned char* data);
// Slope map of the height in channel 2: channel 0 the x slope, 1 the y
// slope (and 3 the squared length for RGBA), 127.5 meaning flat.
void TEX_make_gradient(unsigned char* data, const TEX_image_desc& desc, float scale);
void TEX_make_gradient(float* data, const TEX_image_desc& desc, float scale);
// RGBA: black colour under alpha 0.
void TEX_zap_alpha(const TEX_image_desc& desc, unsigned char* data);
// RGBA: alpha 0 where |dR| + |dG| + |dB| from key is below tolerance.
void TEX_chroma_key(const TEX_image_desc& desc, unsigned char* data, const uint8_t key[3], int tolerance);
// The whole source at texel (x, y) of the destination; no clipping.
void TEX_copy(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
              unsigned char* dst, int x, int y);
// The source stretched bilinearly over x1..x2, y1..y2 of the destination
// (clipped to it) and blended by its alpha.
void TEX_composite(const TEX_image_desc& src_desc, const TEX_image_desc& dst_desc, const unsigned char* src,
                   unsigned char* dst, float x1, float y1, float x2, float y2);

// ---------------------------------------------------------------------------
// [SECTION] loading by content
// BMP when the file starts with "BM", else PNG by its signature; the name's
// extension plays no part. The arguments go to the reader unchanged.
// Non-zero on success; 0 for a missing, short (< 8 bytes) or unknown file.
int TEX_load_any(const std::string& path, unsigned char*& out, unsigned format, int option,
                 png_alpha_mode alpha_mode, int flag, TEX_image_desc& desc);
// The path with its three-letter extension replaced by ".png", then ".bmp".
int TEX_load_any_ext(const std::string& path, unsigned char*& out, unsigned format, int option,
                     png_alpha_mode alpha_mode, int flag, TEX_image_desc& desc);

