/*
 * Decodes a bitmap already in memory into rows of RGB, RGBA or alpha texels. The header is read
 * field by field, and each size is checked against the data and the limits before a buffer is
 * chosen. The conversion loop then relies on those checks and tests no bounds itself. Rows keep
 * the file's order, and colour goes through a table of the shared colr object. The caller's out
 * and desc are set only at the end, so a failed call leaves both as they were.
 */
#include "TEX_bmp.h"

#include "UTL_log.h"
#include "UTL_memory.h"
#include "ZAZOVO_alert.h"
#include "colr.h"
#include "xmap.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {
constexpr ptrdiff_t bmp_header_bytes = 54;   // file header and the 40-byte information header
}

err_code_t TEX_load_bmp(const std::string& path, xmap_class* mf, unsigned char*& out, unsigned format,
                        int target_width, int pow2, TEX_image_desc& desc)
{
    if (!mf || !mf->begin || mf->cursor == mf->end) return make_own_err(own_image_damaged);
    size_t texel_bytes;
    switch (format) {
    case GL_RGB: texel_bytes = 3; break;
    case GL_RGBA: texel_bytes = 4; break;
    case GL_ALPHA: texel_bytes = 1; break;
    default:
        ZAZOVO_ALERT("Illegal desired format for bmp.", path, "", "", ZAZOVO_alert_stop);
        return make_own_err(own_image_unsupported);
    }
    // Covers all the header scans below: 14 bytes of file header and 40 of information header.
    if (mf->end - mf->cursor < bmp_header_bytes) return make_own_err(own_image_damaged);
    // Kept because the pixel offset counts from the start of the file, while the scans move the
    // cursor.
    const char* const file_start = mf->cursor;
    const size_t file_bytes = size_t(mf->end - mf->cursor);
    mf->swap_bytes = 0;
    (void)mf->BIN_shr_scan();   // "BM"
    (void)mf->BIN_int_scan();   // file size
    (void)mf->BIN_shr_scan();
    (void)mf->BIN_shr_scan();
    const uint32_t data_offset = uint32_t(mf->BIN_int_scan());
    (void)mf->BIN_int_scan();   // header size
    const int32_t width = mf->BIN_int_scan();
    const int32_t height = mf->BIN_int_scan();
    (void)mf->BIN_shr_scan();   // planes
    const int bits = mf->BIN_shr_scan();
    const int32_t compression = mf->BIN_int_scan();
    for (int i = 0; i < 5; ++i) (void)mf->BIN_int_scan();   // image size, resolutions, colour counts

    // other depths and compressed bitmaps are valid files we do not read:
    // the caller decides what the user hears of them
    if (bits != 24 || compression != 0) {
        halden_log_write(halden_log_warn, "TEX", "BMP of %d bits, compression %d, refused (24 bits, none): %s",
                         bits, int(compression), path.c_str());
        return make_own_err(own_image_unsupported);
    }
    // A negative height, the format's mark for rows stored top first, is refused here too, so the
    // loop can count on bottom row first.
    if (width <= 0 || height <= 0) return make_own_err(own_image_damaged);
    if (width > TEX_max_side || height > TEX_max_side) return make_own_err(own_image_too_large);
    const size_t w = size_t(width), h = size_t(height);
    // File rows are padded to 4 bytes: 5 texels take 15 bytes, stored as 16. Two such rows need at
    // least 16 + 15 = 31 bytes after the offset.
    const size_t file_row = (w * 3 + 3) & ~size_t(3);
    // the last row may go without its padding
    if (data_offset > file_bytes || file_bytes - data_offset < file_row * (h - 1) + w * 3)
        return make_own_err(own_image_damaged);
    if (target_width > 0 && size_t(target_width) < w) return make_own_err(own_image_too_large);

    size_t pad = target_width > 0 ? (size_t(target_width) - w) * texel_bytes : 0;
    size_t rows = h;
    if (pow2) {
        // Replaces the padding for target_width. The unit is bytes: an RGB row of 100 texels
        // widened to 128 gets 28 * 3 = 84.
        pad = (size_t(TEX_next_pow2(width)) - w) * texel_bytes;
        rows = size_t(TEX_next_pow2(height));
    }
    const size_t stride = pad + w * texel_bytes;
    unsigned char* buffer = out;
    if (!buffer) {
        buffer = static_cast<unsigned char*>(malloc_retry(stride * rows));
        if (!buffer) return make_err(err_domain_errno, ENOMEM);   // a worker's: the memory alert is on its way
    }
    // Padding that comes from target_width alone is not cleared and keeps whatever the buffer
    // held.
    if (pow2 && (pad > 0 || h < rows)) std::memset(buffer, 0, stride * rows);

    const unsigned char* gam = colr.gamma != 1.8f ? colr.gam_tab_18 : nullptr;
    for (size_t i = 0; i < h; ++i) {
        const auto* src = reinterpret_cast<const unsigned char*>(file_start + data_offset + i * file_row);
        unsigned char* dst = buffer + i * stride;
        for (size_t x = 0; x < w; ++x, src += 3) {
            const unsigned char b = src[0], g = src[1], r = src[2];
            if (format == GL_ALPHA) {
                *dst++ = (unsigned char)((b + g + r) / 3);
                continue;
            }
            // Compared on the file's own bytes, before the gamma table could shift them. The match
            // is exact: 254, 0, 255 stays an opaque colour.
            if (format == GL_RGBA && r == 255 && g == 0 && b == 255) {
                std::memset(dst, 0, 4);
                dst += 4;
                continue;
            }
            *dst++ = gam ? gam[r] : r;
            *dst++ = gam ? gam[g] : g;
            *dst++ = gam ? gam[b] : b;
            if (format == GL_RGBA) *dst++ = 255;
        }
    }
    out = buffer;
    // The height is the file's, even where pow2 gave the buffer more rows.
    desc = TEX_image_desc{format, width, height, int(pad), 0};
    return err_ok;
}
