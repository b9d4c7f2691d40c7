// TEX_png: PNG files into the layout of TEX_image_desc, and 8-bit PNG files
// out of it. The reader decodes from mapped bytes straight into the final
// buffer (bottom row first, optional power-of-two padding, display gamma);
// the writer stores 8-bit rows without interlacing or filtering.
// Any thread; each call has its own libpng state.
// [SECTION] reading
// [SECTION] writing
#pragma once
#include "FILE_errors.h"
#include "OGL_normal_mode.h"
#include "TEX_image_desc.h"

#include <cstdio>
#include <string>

class xmap_class;

// How the file's alpha meets the requested format. A file "has alpha" when
// its colour type carries alpha or it has a tRNS chunk.
enum png_alpha_mode : int {
    // keep the requested format: RGBA from a file without alpha gets alpha
    // 255; any other format loses the file's alpha
    png_alpha_keep = 0,
    // a file with alpha turns RGB into RGBA; a file without alpha turns RGBA
    // into RGB
    png_alpha_follow = 1,
    // the file's own layout: RGBA with alpha, else RGB (colour) or ALPHA (grey)
    png_alpha_file = 2,
};

// ---------------------------------------------------------------------------
// [SECTION] reading
// Reads from mf's cursor to its end; path names the file in messages.
// Formats: GL_RGB, GL_RGBA, GL_ALPHA, GL_RG (any other is a caller's error:
// an assertion alert). target_width > 0 pads every row to that many texels;
// pow2 pads rows and row count to powers of two, the padding zeroed.
// gamma: bring the picture from the file's gamma (gAMA; sRGB alone counts as
// 1/2.2; neither as 1/1.8) to the display gamma. normal_mode may be null.
// out null: the buffer is allocated (free it with free). out given: the
// picture is decoded into it when it needs at most out_capacity bytes, else
// the read fails. GL_RG rows are packed to 2 bytes a texel, pad counted so.
// Raises nothing (libpng's complaints go to the log); err_ok decoded, else
// own_image_damaged (not a PNG, damaged, cut short, or a chunk that claims
// more than such pictures need, refused before libpng allocates it; a side
// of 0), own_image_too_large (a side above TEX_max_side, checked before
// anything is allocated, or more than the caller's buffer or row holds),
// own_image_unsupported, or ENOMEM (the memory-panic flag is then set).
err_code_t TEX_load_png(const std::string& path, xmap_class* mf, unsigned char*& out, unsigned format,
                        int target_width, int pow2, png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc,
                        OGL_normal_mode* normal_mode, size_t out_capacity = 0);

// Removes a three-letter extension (".png") from a path longer than four
// characters; false, text unchanged, for anything else.
bool nuke_ext(std::string& path);

// ---------------------------------------------------------------------------
// [SECTION] writing
// GL_RGB, GL_RGBA or GL_ALPHA bytes, bottom row first, with gAMA 1 / display
// gamma. A failed write returns false and leaves no file behind.
bool TEX_save_png(const std::string& path, const TEX_image_desc& desc, const unsigned char* bytes);
// The same into a file the caller created (path is its full name, for
// messages and for removing it after a failure); closes the file.
bool TEX_write_png(FILE* file, const std::string& path, const TEX_image_desc& desc, const unsigned char* bytes);
// 4 channels: RGBA, anything else RGB; rows without padding.
bool write_png_to_disk(std::string path, int width, int height, int channels, const unsigned char* bytes);
