// TEX_dds: DirectDraw surface files. The reader recognises DXT1, DXT3 and
// DXT5 and uncompressed BGR(A) surfaces and points into the mapped file (no
// copy; the caller keeps it mapped); the writer compresses an RGB or RGBA
// image with its whole mipmap chain into a DXT1 or DXT5 file.
// Any thread; nothing is kept between calls.
#pragma once
#include "FILE_errors.h"
#include "TEX_image_desc.h"

#include <string>

class xmap_class;

// err_ok when mf (from its cursor) holds a DDS image whose sides lie in 1 to
// TEX_max_side and whose bytes cover level 0, or the whole chain down to
// 1 x 1 when the file says it has mipmaps: then data points at the first
// level, desc describes it (format GL_BGR, GL_BGRA or an S3TC format, pad 0)
// and gamma is the file's gamma tag (1.8 or 2.2). Otherwise, outputs
// untouched and nothing reported: own_image_too_large for a side above
// TEX_max_side, own_image_unsupported for a pixel format it does not know,
// own_image_damaged for anything else.
err_code_t TEX_load_dds(const std::string& path, xmap_class* mf, const unsigned char*& data, TEX_image_desc& desc,
                        float& gamma);

// GL_RGB (as DXT1) or GL_RGBA (as DXT5) bytes, bottom row first; any other
// format is a caller's error (an assertion alert). A failed write returns
// false and leaves no file behind.
bool TEX_save_dds(const std::string& path, const unsigned char* bytes, const TEX_image_desc& desc);

