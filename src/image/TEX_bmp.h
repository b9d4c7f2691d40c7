// TEX_bmp: uncompressed 24-bit Windows bitmaps (rows stored bottom row
// first) into the layout of TEX_image_desc, with magenta as the colour key
// for transparency. Any thread.
#pragma once
#include "FILE_errors.h"
#include "TEX_image_desc.h"

#include <string>

class xmap_class;

// Reads from mf's cursor (its byte order is set to little-endian); path
// names the file in messages. format: GL_RGB, GL_RGBA or GL_ALPHA.
// target_width > 0 pads every row to that many texels; pow2 pads rows and
// row count to powers of two, the padding zeroed. Colour bytes of RGB and
// RGBA pass through the table for images authored at gamma 1.8 unless the
// display gamma is 1.8; in RGBA magenta (255, 0, 255) becomes transparent
// black. out null: the buffer is allocated (free it with free); out given:
// the caller guarantees its size.
// Raises nothing for the file's sake: err_ok read; own_image_damaged for no
// data, a short header, a side of 0 or less, or pixel data the file cannot
// hold; own_image_unsupported for another depth than 24 bits or
// compression; own_image_too_large for a side above TEX_max_side or wider
// than target_width (all before anything is allocated). Another format is
// a caller's error (a mode 2 alert).
err_code_t TEX_load_bmp(const std::string& path, xmap_class* mf, unsigned char*& out, unsigned format,
                        int target_width, int pow2, TEX_image_desc& desc);
