// TEX_dds: the DDS reader and writer.
// [SECTION] the header
// [SECTION] reading
// [SECTION] writing
#include "TEX_dds.h"

#include "FILE_paths.h"
#include "TEX_dxt.h"
#include "TEX_file_out.h"
#include "TEX_utils.h"
#include "ZAZOVO_alert.h"
#include "xmap.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] the header
// Offsets into the 128 bytes: the magic and the 124-byte surface description.
constexpr size_t dds_header_bytes = 128;
constexpr size_t at_desc_size = 4, at_flags = 8, at_height = 12, at_width = 16, at_linear_size = 20,
                 at_mip_count = 28, at_pf_size = 76, at_pf_flags = 80, at_fourcc = 84, at_caps1 = 108;

constexpr uint32_t flag_mip_count = 0x20000;
constexpr uint32_t flags_written = 0xA1007;   // caps, height, width, pixel format, mipmap count, linear size
constexpr uint32_t pf_alpha_pixels = 0x1, pf_fourcc = 0x4, pf_rgb = 0x40;
constexpr uint32_t caps_complex = 0x8, caps_mipmap = 0x400000;
constexpr uint32_t caps_written = 0x401008;   // complex, texture, mipmap

// Assembled byte by byte, so neither the alignment of the address nor the byte order of the
// machine matters: 00 04 00 00 reads as 1024.
uint32_t get32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] reading

err_code_t TEX_load_dds(const std::string&, xmap_class* mf, const unsigned char*& data, TEX_image_desc& desc,
                        float& gamma)
{
    const err_code_t damaged = make_own_err(own_image_damaged);
    // Must come first: every header read below, and the later subtraction of the header size, rely
    // on these 128 bytes being there.
    if (!mf || !mf->begin || mf->end - mf->cursor < ptrdiff_t(dds_header_bytes)) return damaged;
    const auto* p = reinterpret_cast<const unsigned char*>(mf->cursor);
    const size_t size = size_t(mf->end - mf->cursor);
    if (std::memcmp(p, "DDS ", 4) != 0) return damaged;

    const uint32_t pf_flags = get32(p + at_pf_flags);
    unsigned format = 0;
    if (pf_flags & pf_fourcc) {
        const unsigned char* code = p + at_fourcc;
        if (std::memcmp(code, "DXT1", 4) == 0) format = GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
        else if (std::memcmp(code, "DXT3", 4) == 0) format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
        else if (std::memcmp(code, "DXT5", 4) == 0) format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        else return make_own_err(own_image_unsupported);
    }
    // Runs after the four-character code, so a header with both flags set is taken as
    // uncompressed.
    if (pf_flags & pf_rgb) format = (pf_flags & pf_alpha_pixels) ? GL_BGRA : GL_BGR;
    if (!format) return make_own_err(own_image_unsupported);

    const uint32_t width = get32(p + at_width), height = get32(p + at_height);
    if (width < 1 || height < 1) return damaged;
    // Compared unsigned, so a value too big for int is turned away before the casts below.
    if (width > uint32_t(TEX_max_side) || height > uint32_t(TEX_max_side)) return make_own_err(own_image_too_large);
    const uint32_t caps1 = get32(p + at_caps1);
    // Both marks are needed. The mipmap count in the header is not read; a file with both is taken
    // to hold the full chain down to 1 x 1.
    const int has_mips = (get32(p + at_flags) & flag_mip_count) && (caps1 & caps_mipmap) ? 1 : 0;

    // the texture upload reads every level it is promised
    size_t need = 0;
    // A side that reaches 1 stays there while the other goes on halving: 8 x 2 is followed by 4 x
    // 1, 2 x 1 and 1 x 1.
    for (int w = int(width), h = int(height);;) {
        need += size_t(TEX_level_bytes(format, w, h));
        if (!has_mips || (w == 1 && h == 1)) break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    if (size - dds_header_bytes < need) return damaged;

    // The complex flag picks the gamma. TEX_save_dds sets it, so its files come back as 1.8, and
    // with has_mips set.
    gamma = (caps1 & caps_complex) ? 1.8f : 2.2f;
    desc = TEX_image_desc{format, int(width), int(height), 0, has_mips};
    // Points into mf's memory, with no copy made, so data is usable only as long as that memory
    // is. The cursor stays where it was.
    data = p + dds_header_bytes;
    return err_ok;
}

// ---------------------------------------------------------------------------
// [SECTION] writing

namespace {

// The next level of an RGBA image in place: 2 x 2 squares, or pairs along
// the one side that is still above 1; odd remainders dropped.
void reduce_level(unsigned char* texels, int& width, int& height)
{
    // Working in place is possible because each result lands at or before the texels it is made
    // from, so nothing still to be read is overwritten. An image of 5 x 3 becomes 2 x 1, without
    // its last column and row.
    if (width > 1 && height > 1) {
        const int w = width / 2, h = height / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* a = texels + (size_t(2 * y) * size_t(width) + size_t(2 * x)) * 4;
                const unsigned char* c = a + size_t(width) * 4;
                unsigned char* out = texels + (size_t(y) * size_t(w) + size_t(x)) * 4;
                // The sum is an int, at most 1020, and the shift rounds down: 10, 20, 30 and 41
                // give 101 >> 2 = 25.
                for (int k = 0; k < 4; ++k) out[k] = uint8_t((a[k] + a[4 + k] + c[k] + c[4 + k]) >> 2);
            }
        // Changed only after the loops, which index the source by the old width.
        width = w;
        height = h;
        return;
    }
    // one texel wide or one row high: the texels form a single run either way
    const int n = (width > 1 ? width : height) / 2;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k)
            texels[size_t(i) * 4 + k] = uint8_t((texels[size_t(2 * i) * 4 + k] + texels[size_t(2 * i + 1) * 4 + k]) >> 1);
    // A 1 x 1 image would end up with height 0 here, so callers have to stop before that.
    if (width > 1) width = n;
    else height = n;
}

bool write_all(FILE* file, const void* bytes, size_t n)
{
    return std::fwrite(bytes, 1, n, file) == n;
}

} // namespace

bool TEX_save_dds(const std::string& path_in, const unsigned char* bytes, const TEX_image_desc& desc)
{
    if (desc.format != GL_RGBA && desc.format != GL_RGB) {
        ZAZOVO_rel_assert_failed("in_desc.format == GL_RGBA || in_desc.format == GL_RGB", "TEX_save_dds",
                                 UTL_SOURCE_HERE);
        return false;
    }
    // Checked before the file is opened, because opening for writing empties an existing one.
    if (desc.width < 1 || desc.height < 1) return false;
    std::string path = path_in;
    set_path_to_full(path);
    FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file) return false;

    const bool rgba = desc.format == GL_RGBA;
    const unsigned block_format = rgba ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    const size_t w = size_t(desc.width), h = size_t(desc.height), channels = rgba ? 4 : 3;
    // The pad of the description counts bytes, not texels.
    const size_t stride = size_t(desc.pad) + w * channels;

    // libsquish reads top row first; RGB gets opaque alpha
    std::vector<unsigned char> work(w * h * 4);
    for (size_t i = 0; i < h; ++i) {
        const unsigned char* src = bytes + i * stride;
        // Turns the rows over: of 4 rows, source row 0 goes to row 3.
        unsigned char* dst = work.data() + (h - 1 - i) * w * 4;
        for (size_t x = 0; x < w; ++x, src += channels, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            dst[3] = rgba ? src[3] : 255;
        }
    }
    // Sized for the full image, the largest level, and reused for all the smaller ones.
    std::vector<unsigned char> blocks(size_t(TEX_level_bytes(block_format, desc.width, desc.height)));

    // Zeroed, so every header field not set below is written as 0.
    unsigned char header[dds_header_bytes] = {};
    std::memcpy(header, "DDS ", 4);
    put32(header + at_desc_size, 124);
    put32(header + at_flags, flags_written);
    put32(header + at_height, uint32_t(h));
    put32(header + at_width, uint32_t(w));
    // The size of the first level alone, not of the whole chain.
    put32(header + at_linear_size, uint32_t(blocks.size()));
    uint32_t levels = 1;
    // Has to agree with the number of levels the loop below writes. The longer side decides: 300 x
    // 20 runs 300, 150, 75, 37, 18, 9, 4, 2, 1, which makes 9.
    for (size_t side = w > h ? w : h; side > 1; side /= 2) ++levels;
    put32(header + at_mip_count, levels);
    put32(header + at_pf_size, 32);
    put32(header + at_pf_flags, pf_fourcc);
    std::memcpy(header + at_fourcc, rgba ? "DXT5" : "DXT1", 4);
    put32(header + at_caps1, caps_written);
    bool ok = write_all(file, header, sizeof(header));

    const TEX_image_desc target{block_format, 0, 0, 0, 0};
    // Each level is encoded and written before reduce_level overwrites work with the next, so
    // every level is made from the one before it. A failed write ends the loop.
    for (int lw = desc.width, lh = desc.height; ok;) {
        const TEX_image_desc level{GL_RGBA, lw, lh, 0, 0};
        TEX_encode_s3tc(level, target, work.data(), blocks.data(), s3tc_quality_best);
        ok = write_all(file, blocks.data(), size_t(TEX_level_bytes(block_format, lw, lh)));
        // Leaves before the reduction, which must not be given a 1 x 1 image.
        if (lw == 1 && lh == 1) break;
        reduce_level(work.data(), lw, lh);
    }

    // Reached after failed writes too, with ok telling which, so the open file is handed over in
    // either case.
    return TEX_close_output(file, ok, path);
}
