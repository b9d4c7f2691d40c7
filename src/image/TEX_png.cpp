// TEX_png: the PNG reader and writer over libpng.
// libpng reports errors by long-jumping to the caller's setjmp. A long jump
// over a live C++ object skips its destructor, so each recovery region is a
// plain function over a plain job record: no object with a destructor lives
// in it or in the hooks while libpng runs, and the alerts are raised from
// helpers whose strings are gone before control returns to libpng.
// [SECTION] hooks
// [SECTION] reading
// [SECTION] writing
#include "TEX_png.h"

#include "FILE_paths.h"
#include "TEX_file_out.h"
#include "UTL_log.h"
#include "UTL_memory.h"
#include "UTL_source_loc.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "colr.h"
#include "xmap.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] hooks

struct png_context {
    const char* path;   // for messages
    xmap_class* mf;     // reader only: the bytes, consumed from the cursor
};

[[gnu::noinline]] void raise_alert(const char* title, const char* text, const char* path,
                                   ZAZOVO_alert_mode_t mode, const char* source_file, int line)
{
    ZAZOVO_alert(title, text, path, "", mode, source_file, line);
}

// Reading raises nothing: a damaged file is the caller's to report, so the
// reader's errors only reach the log. The writer's still alert: the file it
// could not write is the user's.
[[gnu::noinline]] void log_error(const char* message, const char* path)
{
    halden_log_text(std::string("PNG error! ") + message + ", " + path + "\n");
}

void my_error(png_structp png, png_const_charp message)
{
    const auto* ctx = static_cast<const png_context*>(png_get_error_ptr(png));
    if (ctx->mf)
        log_error(message, ctx->path);
    else
        raise_alert(UTL_TRANSLATABLE("PNG error!"), message, ctx->path, ZAZOVO_alert_notice, UTL_SOURCE_HERE);
    png_longjmp(png, 1);
}

[[gnu::noinline]] void log_warning(const char* message, const char* path)
{
    halden_log_text(std::string("PNG warning! ") + message + ", " + path + "\n");
}

void my_warning(png_structp png, png_const_charp message)
{
    const auto* ctx = static_cast<const png_context*>(png_get_error_ptr(png));
    log_warning(message, ctx->path);
}

png_voidp my_malloc(png_structp png, png_alloc_size_t size);

void my_free(png_structp, png_voidp block)
{
    free(block);
}

void my_readbuf(png_structp png, png_bytep data, png_size_t length)
{
    auto* ctx = static_cast<png_context*>(png_get_io_ptr(png));
    xmap_class* mf = ctx->mf;
    if (length > size_t(mf->end - mf->cursor)) png_error(png, "PNG Read Error, overran end of buffer!");
    std::memcpy(data, mf->cursor, length);
    mf->cursor += length;
}

// ---------------------------------------------------------------------------
// [SECTION] reading

struct read_job {
    // asked
    const char* path;
    unsigned format;
    int target_width;
    int pow2;
    png_alpha_mode alpha_mode;
    int gamma;
    OGL_normal_mode* normal_mode;
    unsigned char* given;   // the caller's buffer, or null
    size_t capacity;        // of the caller's buffer
    // made
    TEX_image_desc desc;
    err_code_t err;             // why the region gave up; damaged when it long-jumped
    unsigned char* allocated;   // freed unless the read succeeds
    png_bytep* rows;            // always freed
};

// The largest ancillary chunk libpng may hold in memory: text, colour
// profiles and the like of the pictures we draw need far less, and a chunk
// that claims more is a damaged file, not a reason to allocate.
constexpr png_alloc_size_t chunk_bytes_max = 1u << 20;
// How many ancillary chunks of one kind libpng keeps before it drops the rest.
constexpr png_uint_32 chunk_count_max = 128;
// libpng only warns of a text chunk above its limit and allocates it all
// the same (zeroed, so every page is touched): its blocks are capped here.
// A claim above the cap is the file's fault, so it leaves the memory-panic
// flag alone; libpng then skips the chunk and runs off the end of the data.
constexpr png_alloc_size_t libpng_block_max = chunk_bytes_max + 4096;

png_voidp my_malloc(png_structp, png_alloc_size_t size)
{
    if (size > libpng_block_max) return nullptr;
    return malloc_can_fail(size);
}

unsigned decide_format(const read_job* job, bool has_alpha, bool grey)
{
    switch (job->alpha_mode) {
    case png_alpha_keep: break;
    case png_alpha_follow:
        if (has_alpha && job->format == GL_RGB) return GL_RGBA;
        if (!has_alpha && job->format == GL_RGBA) return GL_RGB;
        break;
    case png_alpha_file:
        if (has_alpha) return GL_RGBA;
        return grey ? GL_ALPHA : GL_RGB;
    }
    return job->format;
}

OGL_normal_mode normal_hint(png_structp png, png_infop info)
{
    png_textp text = nullptr;
    int count = 0;
    png_get_text(png, info, &text, &count);
    for (int i = 0; i < count; ++i) {
        if (!text[i].key || strcasecmp(text[i].key, "comment") != 0) continue;
        if (!text[i].text || !text[i].text[0]) continue;
        if (std::strstr(text[i].text, "NORMAL_SEPARATE_ALPHA")) return normal_mode_separate_alpha;
        if (std::strstr(text[i].text, "NORMAL_HIGH_PRECISION")) return normal_mode_high_precision;
        break;
    }
    return normal_mode_ordinary;
}

uint32_t get_be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The header read straight from the bytes, before libpng allocates
// anything: the first chunk must be a 13-byte IHDR with sides the readers
// take.
err_code_t check_header(const xmap_class* mf, const char* path)
{
    const auto* p = reinterpret_cast<const unsigned char*>(mf->cursor);
    constexpr ptrdiff_t ihdr_end = 8 + 8 + 13;   // signature, chunk length and type, header data
    if (mf->end - mf->cursor < ihdr_end || get_be32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return make_own_err(own_image_damaged);
    const uint32_t width = get_be32(p + 16), height = get_be32(p + 20);
    if (width == 0 || height == 0) return make_own_err(own_image_damaged);
    if (width > uint32_t(TEX_max_side) || height > uint32_t(TEX_max_side)) {
        halden_log_write(halden_log_warn, "TEX", "PNG of %u x %u refused (sides 1 to %d): %s", unsigned(width),
                         unsigned(height), TEX_max_side, path);
        return make_own_err(own_image_too_large);
    }
    return err_ok;
}

// Puts the rows of 3-byte texels that GL_RG is decoded as into 2-byte
// texels, row by row: each row starts at its own stride. The padding of a
// power-of-two buffer is zeroed again afterwards. Returns the new pad.
size_t pack_rg_rows(unsigned char* buffer, size_t w, size_t h, size_t pad3, size_t rows, bool zero_pad)
{
    const size_t in_stride = pad3 + w * 3;
    const size_t pad2 = pad3 / 3 * 2;
    const size_t out_stride = pad2 + w * 2;
    // forward in place: every write lands at or before the bytes still to read
    for (size_t r = 0; r < h; ++r) {
        const unsigned char* src = buffer + r * in_stride;
        unsigned char* dst = buffer + r * out_stride;
        for (size_t x = 0; x < w; ++x) {
            dst[2 * x] = src[3 * x];
            dst[2 * x + 1] = src[3 * x + 1];
        }
        if (zero_pad) std::memset(dst + w * 2, 0, pad2);
    }
    // the rows above and the tail the narrower rows left behind
    if (zero_pad) std::memset(buffer + h * out_stride, 0, rows * in_stride - h * out_stride);
    return pad2;
}

// The recovery region: 1 with job->desc and the decoded rows, 0 with
// job->err otherwise.
int decode_region(png_structp png, png_infop info, read_job* job)
{
    job->err = make_own_err(own_image_damaged);   // what a long jump out of libpng means
    if (setjmp(png_jmpbuf(png))) return 0;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int color_type = png_get_color_type(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool has_alpha = (color_type & PNG_COLOR_MASK_ALPHA) || has_trns;
    const bool grey = !(color_type & PNG_COLOR_MASK_COLOR);

    png_set_interlace_handling(png);
    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (grey && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (has_trns) png_set_tRNS_to_alpha(png);
    if (bit_depth == 16) png_set_strip_16(png);
    if (bit_depth < 8) png_set_packing(png);

    const unsigned format = decide_format(job, has_alpha, grey);
    if (format == GL_RGBA && !has_alpha) png_set_filler(png, 255, PNG_FILLER_AFTER);
    if (has_alpha && format != GL_RGBA) png_set_strip_alpha(png);

    if (format == GL_ALPHA) {
        if (!grey) png_set_rgb_to_gray(png, PNG_ERROR_ACTION_NONE, -1.0, -1.0);
    } else {
        if (grey) png_set_gray_to_rgb(png);
        if (job->gamma) {
            double file_gamma = 1.0 / 1.8;   // what a file that says nothing was authored at
            if (png_get_valid(png, info, PNG_INFO_gAMA))
                png_get_gAMA(png, info, &file_gamma);
            else if (png_get_valid(png, info, PNG_INFO_sRGB))
                file_gamma = 1.0 / 2.2;
            png_set_gamma(png, colr.gamma, file_gamma);
        }
    }

    if (job->normal_mode) *job->normal_mode = format == GL_ALPHA ? normal_mode_alpha : normal_hint(png, info);

    size_t texel_bytes;
    switch (format) {
    case GL_ALPHA: texel_bytes = 1; break;
    case GL_RGBA: texel_bytes = 4; break;
    case GL_RGB:
    case GL_RG: texel_bytes = 3; break;   // GL_RG is packed from RGB afterwards
    default:
        raise_alert("Illegal bits per pixel", "", job->path, ZAZOVO_alert_assert, UTL_SOURCE_HERE);
        job->err = make_own_err(own_image_unsupported);
        return 0;
    }

    const size_t w = width, h = height;
    size_t pad = 0;
    if (job->target_width > 0) {
        if (size_t(job->target_width) < w) {
            halden_log_write(halden_log_warn, "TEX", "PNG of width %u is wider than its row of %d: %s",
                             unsigned(width), job->target_width, job->path);
            job->err = make_own_err(own_image_too_large);
            return 0;
        }
        pad = (size_t(job->target_width) - w) * texel_bytes;
    }
    size_t rows = h;
    if (job->pow2) {
        pad = (size_t(TEX_next_pow2(int(width))) - w) * texel_bytes;
        rows = size_t(TEX_next_pow2(int(height)));
    }
    const size_t stride = pad + w * texel_bytes;
    const size_t need = stride * rows;

    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != w * texel_bytes) {
        // our transformations and libpng disagree: never write past a row
        halden_log_write(halden_log_error, "TEX", "PNG rows of %zu bytes, expected %zu: %s",
                         size_t(png_get_rowbytes(png, info)), w * texel_bytes, job->path);
        job->err = make_own_err(own_image_unsupported);
        return 0;
    }
    if (job->given && need > job->capacity) {
        halden_log_write(halden_log_warn, "TEX", "PNG needs %zu bytes, the buffer holds %zu: %s", need,
                         job->capacity, job->path);
        job->err = make_own_err(own_image_too_large);
        return 0;
    }
    job->err = make_err(err_domain_errno, ENOMEM);
    job->rows = static_cast<png_bytep*>(malloc_can_fail(h * sizeof(png_bytep)));
    if (!job->rows) return 0;
    unsigned char* buffer = job->given;
    if (!buffer) {
        job->allocated = static_cast<unsigned char*>(malloc_can_fail(need));
        if (!job->allocated) return 0;
        buffer = job->allocated;
    }
    job->err = make_own_err(own_image_damaged);
    if (job->pow2 && (pad > 0 || h < rows)) std::memset(buffer, 0, need);
    for (size_t i = 0; i < h; ++i) job->rows[i] = buffer + (h - 1 - i) * stride;
    png_read_image(png, job->rows);

    if (format == GL_RG) pad = pack_rg_rows(buffer, w, h, pad, rows, job->pow2 != 0);
    job->desc = TEX_image_desc{format, int(width), int(height), int(pad), 0};
    job->err = err_ok;
    return 1;
}

// ---------------------------------------------------------------------------
// [SECTION] writing

struct write_job {
    FILE* file;
    const TEX_image_desc* desc;
    const unsigned char* bytes;
    int channels;
    int color_type;
};

int encode_region(png_structp png, png_infop info, write_job* job)
{
    if (setjmp(png_jmpbuf(png))) return 0;
    png_init_io(png, job->file);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_compression_window_bits(png, 15);
    png_set_compression_method(png, 8);
    png_set_compression_buffer_size(png, 8192);
    png_set_gAMA(png, info, 1.0 / colr.gamma);
    const TEX_image_desc& d = *job->desc;
    png_set_IHDR(png, info, png_uint_32(d.width), png_uint_32(d.height), 8, job->color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = size_t(d.pad) + size_t(d.width) * size_t(job->channels);
    for (size_t i = 0, h = size_t(d.height); i < h; ++i)
        png_write_row(png, job->bytes + (h - 1 - i) * stride);   // the file's first row is the top one
    png_write_end(png, info);
    return 1;
}

} // namespace

err_code_t TEX_load_png(const std::string& path, xmap_class* mf, unsigned char*& out, unsigned format,
                        int target_width, int pow2, png_alpha_mode alpha_mode, int gamma, TEX_image_desc& desc,
                        OGL_normal_mode* normal_mode, size_t out_capacity)
{
    if (!mf || !mf->begin || mf->end - mf->cursor < 8) return make_own_err(own_image_damaged);
    if (png_sig_cmp(reinterpret_cast<png_const_bytep>(mf->cursor), 0, 8) != 0)
        return make_own_err(own_image_damaged);
    if (const err_code_t e = check_header(mf, path.c_str())) return e;
    png_context ctx{path.c_str(), mf};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &ctx, my_error, my_warning, &ctx,
                                               my_malloc, my_free);
    if (!png) return make_err(err_domain_errno, ENOMEM);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return make_err(err_domain_errno, ENOMEM);
    }
    // whatever the chunks claim, libpng allocates no more than such
    // pictures need: a larger claim fails as a damaged file
    png_set_user_limits(png, TEX_max_side, TEX_max_side);
    png_set_chunk_malloc_max(png, chunk_bytes_max);
    png_set_chunk_cache_max(png, chunk_count_max);
    png_set_read_fn(png, &ctx, my_readbuf);
    png_set_sig_bytes(png, 8);
    mf->cursor += 8;

    read_job job{};
    job.path = path.c_str();
    job.format = format;
    job.target_width = target_width;
    job.pow2 = pow2;
    job.alpha_mode = alpha_mode;
    job.gamma = gamma;
    job.normal_mode = normal_mode;
    job.given = out;
    job.capacity = out_capacity;
    const int ok = decode_region(png, info, &job);

    free(job.rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        free(job.allocated);
        return job.err;
    }
    if (job.allocated) out = job.allocated;
    desc = job.desc;
    return err_ok;
}

bool nuke_ext(std::string& path)
{
    const size_t n = path.size();
    if (n <= 4 || path[n - 4] != '.') return false;
    path.erase(n - 4);
    return true;
}

bool TEX_save_png(const std::string& path_in, const TEX_image_desc& desc, const unsigned char* bytes)
{
    std::string path = path_in;
    set_path_to_full(path);
    FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file) return false;
    return TEX_write_png(file, path, desc, bytes);
}

bool TEX_write_png(FILE* file, const std::string& path, const TEX_image_desc& desc, const unsigned char* bytes)
{
    write_job job{file, &desc, bytes, 1, PNG_COLOR_TYPE_GRAY};
    switch (desc.format) {
    case GL_RGB:
        job.channels = 3;
        job.color_type = PNG_COLOR_TYPE_RGB;
        break;
    case GL_RGBA:
        job.channels = 4;
        job.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
        break;
    case GL_ALPHA: break;
    default:
        raise_alert("Illegal pixel format for png-write.", path.c_str(), "", ZAZOVO_alert_assert, UTL_SOURCE_HERE);
        break;
    }
    png_context ctx{path.c_str(), nullptr};

    int ok = 0;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx, my_error, my_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png && info) ok = encode_region(png, info, &job);
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);

    return TEX_close_output(file, ok != 0, path);
}

bool write_png_to_disk(std::string path, int width, int height, int channels, const unsigned char* bytes)
{
    const TEX_image_desc desc{channels == 4 ? unsigned(GL_RGBA) : unsigned(GL_RGB), width, height, 0, 0};
    return TEX_save_png(path, desc, bytes);
}
