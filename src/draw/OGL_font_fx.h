// OGL_font_fx: what a font stores in its glyph atlas for each glyph: the
// plain coverage (solid), coverage and stroked outline in two channels
// (outline), a Gaussian-blurred coverage for drop shadows (blur), or the
// coverage split between two colours by distance from the cell's middle row
// (shiny). Pure functions on 8-bit coverage in plain memory: no GL, no
// FreeType calls (FT_Bitmap is only the carrier of the rendered bytes).
// A font copies one row of g_font_fx when it is cleared and calls its
// operations once per glyph, when the glyph enters the cache.
// [SECTION] the effect table
// [SECTION] operations, one set per effect
// [SECTION] the blur pass
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the effect table

enum font_fx_type : int { fx_solid = 0, fx_outline = 1, fx_blur = 2, fx_shiny = 3, fx_count = 4 };

// Bitmaps handed to composite_bitmap are 8-bit coverage, bottom row first,
// rows `width` bytes apart. The cell belongs to the atlas and arrives zeroed:
// texel (x, y) is at dst + y * row_stride + x * bytes_per_texel, y upward;
// byte 0 is the main channel, byte 1 the second one. Nothing is written
// outside the width x height cell.
struct OGL_font_fx {
    int two_channel;     // 1: byte 1 of each texel is written (BORDER shader, premultiplied)
    float strength;      // outline ratio, blur sigma in pixels, or shiny fall-off a row
    float stroke_ratio;  // > 0: the font strokes each glyph with radius pixel size x this
    int pad_h, pad_v;    // pixels the effect adds around glyphs
    void (*configure_for_ratio)(OGL_font_fx* fx, float ratio, int pixel_size);
    // glyph and stroke bounds in, cell bounds out; each {x0, y0, x1, y1}, y up
    void (*compute_bounds)(OGL_font_fx* fx, const int* glyph, const int* stroke, int* out);
    void (*composite_bitmap)(OGL_font_fx* fx, const FT_Bitmap* glyph, int gx, int gy, const FT_Bitmap* stroke,
                             int sx, int sy, unsigned char* dst, int bytes_per_texel, int row_stride, int width,
                             int height);
};

// Constant after start-up; indexed by font_fx_type.
extern const OGL_font_fx g_font_fx[fx_count];

// ---------------------------------------------------------------------------
// [SECTION] operations, one set per effect
// A null stroke bitmap or stroke bounds means the glyph has no outline.

void fx_solid_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size);
void fx_solid_compute_bounds(OGL_font_fx* fx, const int* glyph, const int* stroke, int* out);
void fx_solid_composite_bitmap(OGL_font_fx* fx, const FT_Bitmap* glyph, int gx, int gy, const FT_Bitmap* stroke,
                               int sx, int sy, unsigned char* dst, int bytes_per_texel, int row_stride, int width,
                               int height);

void fx_outline_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size);
void fx_outline_compute_bounds(OGL_font_fx* fx, const int* glyph, const int* stroke, int* out);
void fx_outline_composite_bitmap(OGL_font_fx* fx, const FT_Bitmap* glyph, int gx, int gy, const FT_Bitmap* stroke,
                                 int sx, int sy, unsigned char* dst, int bytes_per_texel, int row_stride, int width,
                                 int height);

// A strength of 0 or less (or not a number) means no blur: no padding, the
// glyph copied as it is.
void fx_blur_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size);
void fx_blur_compute_bounds(OGL_font_fx* fx, const int* glyph, const int* stroke, int* out);
void fx_blur_composite_bitmap(OGL_font_fx* fx, const FT_Bitmap* glyph, int gx, int gy, const FT_Bitmap* stroke,
                              int sx, int sy, unsigned char* dst, int bytes_per_texel, int row_stride, int width,
                              int height);

void fx_shiny_configure_for_ratio(OGL_font_fx* fx, float ratio, int pixel_size);
void fx_shiny_compute_bounds(OGL_font_fx* fx, const int* glyph, const int* stroke, int* out);
void fx_shiny_composite_bitmap(OGL_font_fx* fx, const FT_Bitmap* glyph, int gx, int gy, const FT_Bitmap* stroke,
                               int sx, int sy, unsigned char* dst, int bytes_per_texel, int row_stride, int width,
                               int height);

// ---------------------------------------------------------------------------
// [SECTION] the blur pass

// The blur's integer weights (8.8 fixed point) for sigma, trimmed of zero
// ends; empty when sigma is not above 0.
std::vector<unsigned> fx_blur_kernel(float sigma);

// One pass of the blur: for each row i < height and position j < width,
// dst[i * dst_row_step + j * dst_step] = (sum of src[i * src_stride + g *
// src_step] x kernel[R + g - j] over the window cut off at the row's ends)
// >> 8 & 0xFF, R = kernel size / 2. With dst_row_step 1 and dst_step the
// destination's row length it transposes, so one pass serves both directions.
void apply_kernel_flip(const unsigned char* src, int src_step, int src_stride, unsigned char* dst, int dst_row_step,
                       int dst_step, int width, int height, const std::vector<unsigned>& kernel);
