// TEX_load: TEX_obj::load and what it needs. A load finds and decodes the
// file (the content picks the reader, not the extension) or takes the memory
// image, scales it to the resolution option and the driver's limit, chooses
// the GL formats from the option bits, uploads every level, sets sampling
// and publishes. On a worker it uploads into a fresh GL name and swaps it in
// only once the GPU has the image, so the main thread never draws a half
// texture; the old name goes to the kill queue.
// [SECTION] formats and options
// [SECTION] finding and decoding the file
// [SECTION] upload
// [SECTION] the load
// [SECTION] scale and pool loads
#include "TEX_obj.h"

#include "FILE_ops.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "TEX_bmp.h"
#include "TEX_dds.h"
#include "TEX_png.h"
#include "TEX_scratch.h"
#include "TEX_utils.h"
#include "THREAD_layer.h"
#include "UTL_log.h"
#include "UTL_memory.h"
#include "UTL_resource.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "colr.h"
#include "reno.h"
#include "xmap.h"

#include <GL/glext.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The image a load works on: its descriptor and bytes (owned: freed at the
// end), and the slice count of a 3-D or array image.
struct TEX_obj::decoded {
    TEX_image_desc desc{};
    unsigned char* bytes = nullptr;
    bool owned = false;
    int slices = -1;
    decoded() = default;
    decoded(const decoded&) = delete;
    decoded& operator=(const decoded&) = delete;
    ~decoded()
    {
        if (owned) std::free(bytes);
    }
};

// What a load gathers while it runs and writes to the object in one step
// when it is complete.
struct TEX_obj::published {
    int dx_vis = 0, dy_vis = 0;
    int dx_tot = 2, dy_tot = 2;
    int64_t vram = 0;
    unsigned mode = GL_RGB;
    OGL_normal_mode normal_mode = normal_mode_unset;
};

namespace {

using decoded = TEX_obj::decoded;

// No manager: a failed load's flag goes nowhere.
void keep_no_flag(tex_fail_mode) {}

std::atomic<TEX_load_failed_t> g_load_failed{&keep_no_flag};

// ---------------------------------------------------------------------------
// [SECTION] formats and options

struct colour_mode_row {
    unsigned format;
    png_alpha_mode alpha;
};

// Colour mode (flags & 0xF) -> the format asked of the readers.
colour_mode_row colour_mode(unsigned mode)
{
    switch (mode) {
    case 2: return {GL_RGBA, png_alpha_keep};
    case 3: return {GL_ALPHA, png_alpha_keep};
    case 4: return {GL_RGB, png_alpha_file};
    case 5: return {GL_RGB, png_alpha_follow};
    case 6: return {GL_RGBA, png_alpha_follow};
    case 7: return {GL_DEPTH_COMPONENT, png_alpha_keep};
    case 8: return {GL_BGRA, png_alpha_keep};
    case 9: return {GL_RED, png_alpha_keep};
    case 10: return {GL_RG, png_alpha_keep};
    default: return {GL_RGB, png_alpha_keep};   // 1 and 11 to 15
    }
}

bool is_pow2(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// The largest power of two not above n (n >= 1): the box filter takes
// power-of-two factors only.
int floor_pow2(int n)
{
    int p = 1;
    while (p * 2 <= n) p *= 2;
    return p;
}

bool on_main_thread()
{
    return !THREAD_is_inited() || THREAD_is_main_thread();
}

// The driver's limit, or the readers' own before the probe has run.
int max_side()
{
    return glExt.max_texture_size > 0 ? glExt.max_texture_size : TEX_max_side;
}

// What GL is told: the bytes' format, the storage format, the texel type.
struct gl_formats {
    unsigned upload = 0;
    unsigned internal = 0;
    unsigned type = GL_UNSIGNED_BYTE;
    bool compressed = false;
};

gl_formats choose_formats(unsigned format, tex_filter_type flags)
{
    gl_formats f;
    f.upload = format;
    switch (format) {
    case GL_BGRA: f.internal = GL_RGBA; break;
    case GL_BGR: f.internal = GL_RGB; break;
    case GL_DEPTH_COMPONENT: f.internal = GL_DEPTH_COMPONENT24; break;
    default: f.internal = format; break;
    }
    if (flags & tex_float) {
        switch (f.internal) {
        case GL_RGB: f.internal = GL_RGB16F; break;
        case GL_RED: f.internal = GL_R16F; break;
        case GL_ALPHA: f.internal = GL_ALPHA16F_ARB; break;
        case GL_RGBA: f.internal = GL_RGBA16F; break;
        case GL_RG: f.internal = GL_RG16F; break;
        }
    }
    if ((flags & tex_srgb) && glExt.framebuffer_srgb) {
        if (f.internal == GL_RGB) f.internal = GL_SRGB;
        else if (f.internal == GL_RGBA) f.internal = GL_SRGB_ALPHA;
    }
    if (flags & tex_integer) {
        switch (f.internal) {
        case GL_RGB: f.upload = GL_RGB_INTEGER; f.internal = GL_RGB16I; break;
        case GL_RED: f.upload = GL_RED_INTEGER; f.internal = GL_R16I; break;
        case GL_ALPHA: f.upload = GL_ALPHA_INTEGER_EXT; f.internal = GL_ALPHA16I_EXT; break;
        case GL_RGBA: f.upload = GL_RGBA_INTEGER; f.internal = GL_RGBA16I; break;
        case GL_RG: f.upload = GL_RG_INTEGER; f.internal = GL_RG16I; break;
        }
    } else {
        f.compressed = TEX_is_s3tc(format);
    }
    if (flags & tex_sized) {
        if (f.internal == GL_RGB) f.internal = GL_RGB8;
        else if (f.internal == GL_RGBA) f.internal = GL_RGBA8;
    }
    f.type = (flags & tex_float) ? GL_FLOAT : GL_UNSIGNED_BYTE;
    return f;
}

// ---------------------------------------------------------------------------
// [SECTION] finding and decoding the file

// A disk path's file: the same base name as ".dds", ".png" or ".bmp",
// compressed first unless the texture prefers ".png" or the option is off;
// the path itself when none exists.
std::string pick_file(const std::string& path, tex_filter_type flags)
{
    std::string base = path;
    nuke_ext(base);
    const bool dds_first = !(flags & tex_prefer_png) && reno.comp_texes;
    const char* const order[2][3] = {{".png", ".dds", ".bmp"}, {".dds", ".png", ".bmp"}};
    for (const char* ext : order[dds_first ? 1 : 0]) {
        std::string candidate = base + ext;
        if (file_exists(candidate)) return candidate;
    }
    return path;
}

const uint8_t* dds_gamma_table(float file_gamma, tex_filter_type flags)
{
    if (flags & tex_no_gamma) return nullptr;
    if (file_gamma == 1.8f && colr.gamma != 1.8f) return colr.gam_tab_18;
    if (file_gamma == 2.2f && colr.gamma != 2.2f) return colr.gam_tab_22;
    return nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] upload

// The box filter knows RGB, RGBA and one channel; BGR and BGRA average alike.
unsigned downscale_format(unsigned format)
{
    if (format == GL_BGRA) return GL_RGBA;
    if (format == GL_BGR) return GL_RGB;
    return format;
}

void upload_2d(unsigned target, const decoded& img, const gl_formats& f, bool in_place, bool gen_mips,
               tex_filter_type flags)
{
    const unsigned fmt = img.desc.format;
    unsigned char* p = img.bytes;
    int w = img.desc.width, h = img.desc.height;
    for (int level = 0;; ++level) {
        const int64_t size = TEX_level_bytes(fmt, w, h);
        if (f.compressed)
            glExt.glCompressedTexImage2D(target, level, f.internal, w, h, 0, size, p);
        else if (!in_place)
            glExt.glTexImage2D(target, level, GLint(f.internal), w, h, 0, f.upload, f.type, p);
        else if (p)
            glExt.glTexSubImage2D(target, level, 0, 0, w, h, f.upload, f.type, p);
        if (w == 1 && h == 1) break;
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        if ((flags & tex_mipmap) && img.desc.has_mips) {
            if (p) p += size;
        } else if (gen_mips) {
            if (p) {
                TEX_image_desc d{downscale_format(fmt), w, h, 0, 0};
                TEX_downscale(d, p, w > 1 ? 2 : 1, h > 1 ? 2 : 1);
            }
        } else {
            break;
        }
        w = nw;
        h = nh;
    }
}

void upload(unsigned target, const decoded& img, const gl_formats& f, bool in_place, bool gen_mips,
            tex_filter_type flags)
{
    const int slices = img.slices > 0 ? img.slices : 1;
    switch (target) {
    case GL_TEXTURE_2D_ARRAY: {
        // every level from the start of the same bytes
        for (int level = 0, w = img.desc.width, h = img.desc.height;; ++level) {
            glExt.glTexImage3D(target, level, GLint(f.internal), w, h, slices, 0, f.upload, f.type, img.bytes);
            if (!(flags & tex_mipmap) || (w == 1 && h == 1)) break;
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
        break;
    }
    case GL_TEXTURE_CUBE_MAP: {
        const unsigned char* p = img.bytes;
        for (int level = 0, w = img.desc.width, h = img.desc.height;; ++level) {
            for (unsigned face = 0; face < 6; ++face) {
                glExt.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, level, GLint(f.internal), w, h, 0,
                                   f.upload, f.type, p);
                if (p) p += TEX_level_bytes(img.desc.format, w, h);
            }
            if (!(flags & tex_mipmap) || w <= 1) break;
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
        break;
    }
    case GL_TEXTURE_3D:
        glExt.glTexImage3D(target, 0, GLint(f.internal), img.desc.width, img.desc.height, slices, 0, f.upload,
                           f.type, img.bytes);
        break;
    default:
        upload_2d(target, img, f, in_place, gen_mips, flags);
        break;
    }
}

void set_parameters(unsigned target, tex_filter_type flags, unsigned internal)
{
    const GLint wrap_s = (flags & (tex_clamp | tex_clamp_s)) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    const GLint wrap_t = (flags & tex_clamp) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glExt.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap_s);
    glExt.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap_t);
    if (target == GL_TEXTURE_3D) glExt.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap_t);
    if (glExt.aniso_avail) glExt.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    if (flags & tex_nearest) {
        glExt.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glExt.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    } else {
        glExt.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glExt.glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                              (flags & tex_mipmap) ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    }
    if (internal == GL_DEPTH_COMPONENT24) {
        glExt.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glExt.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

} // namespace

void TEX_set_load_failed(TEX_load_failed_t load_failed)
{
    g_load_failed.store(load_failed ? load_failed : &keep_no_flag);
}

// ---------------------------------------------------------------------------
// [SECTION] the load

int TEX_obj::load()
{
    unsigned format;
    int alpha_mode;
    if (!check_options(format, alpha_mode)) return 0;
    decoded img;
    img.desc.format = format;
    if (UTL_are_we_mem_panicked() && fail_mode != 4) return fail_load(make_err(err_domain_errno, ENOMEM), name);
    published out;
    out.normal_mode = normal_mode.load();
    if (source == 0) {
        if (!take_memory_image(img)) return 0;
        out.dx_vis = img.desc.width;
        out.dy_vis = img.desc.height;
    } else {
        if (const err_code_t e = decode_file(format, alpha_mode, img, out)) return fail_load(e, name);
    }
    prepare_picture(img);
    upload_and_publish(img, out);
    return 1;
}

// Step 1: the option bits name a colour mode, and no bit above the 24.
bool TEX_obj::check_options(unsigned& format, int& alpha_mode)
{
    if (flags > tex_max_flags) {
        ZAZOVO_ALERT("Trying to bind an invalid filter type!", name, "value:", std::to_string(flags),
                     ZAZOVO_alert_assert);
        return false;
    }
    if ((flags & tex_colour_mask) == 0) {
        ZAZOVO_ALERT("BAD color enum for tman - see tman for valid colors!  We cannot pass 0.", name, "", "",
                     ZAZOVO_alert_assert);
        return false;
    }
    const colour_mode_row cm = colour_mode(flags & tex_colour_mask);
    format = cm.format;
    alpha_mode = cm.alpha;
    return true;
}

// Step 3: the memory image, which the load consumes unless it is the
// scratch image.
bool TEX_obj::take_memory_image(decoded& img)
{
    const int w = dx_vis.load(), h = dy_vis.load();
    for (const int side : {w, h})
        if (side < 1 || side > max_side()) {
            ZAZOVO_ALERT("Trying to create a texture either less than 1 or greater than the hw size!", name,
                         "value:", std::to_string(side), ZAZOVO_alert_assert);
            return false;
        }
    img.bytes = mem_image;
    if (mem_image && mem_image != scratch_array) {
        img.owned = true;
        mem_image = nullptr;
    }
    img.desc = TEX_image_desc{img.desc.format, w, h, 0, 0};
    img.slices = dz_tot;
    return true;
}

// Step 4: find the file, let its content pick the reader, decode and scale.
// The readers report; this decides nothing the user sees (fail_load does).
err_code_t TEX_obj::decode_file(unsigned format, int alpha_mode, decoded& img, published& out)
{
    std::string path = name;
    float scale = 1.0f;
    if (TEX_evaluator* ev = evaluator.load()) ev->evaluate(path, scale);
    xmap_class mf;
    std::vector<char> file_bytes;
    std::string bare = path;
    if (UTL_path_is_resource(bare)) {
        mf.retry(path, 0, 0);
    } else {
        // Read, not mapped: every byte is used once, and a plain read
        // costs a fraction of faulting the pages of a mapping in.
        path = pick_file(path, flags);
        if (FILE_disk_to_buffer_uncached(path, file_bytes) == 0)
            mf.open_memory(file_bytes.data(), file_bytes.size(), path);
    }
    if (!mf.begin || mf.end - mf.begin < 8) return make_own_err(own_file_open_failed);
    const auto* head = reinterpret_cast<const unsigned char*>(mf.cursor);

    const unsigned char* dds_data = nullptr;
    TEX_image_desc dds_desc{};
    float dds_gamma = 2.2f;
    err_code_t err = make_own_err(own_image_damaged);
    const bool dds_magic = std::memcmp(head, "DDS ", 4) == 0;
    if (dds_magic) err = TEX_load_dds(path, &mf, dds_data, dds_desc, dds_gamma);
    // a DDS file without its mip chain is read like any other file: it fails
    const bool dds = dds_magic && !err && dds_desc.has_mips;
    out.normal_mode = normal_mode_ordinary;
    if (dds) {
        img.desc = dds_desc;
    } else if (!dds_magic || !err) {
        if (head[0] == 'B' && head[1] == 'M')
            err = TEX_load_bmp(path, &mf, img.bytes, format, 0, 1, img.desc);
        else if (png_sig_cmp(head, 0, 8) == 0)
            err = TEX_load_png(path, &mf, img.bytes, format, 0, 1, png_alpha_mode(alpha_mode),
                               (flags & tex_no_gamma) ? 0 : 1, img.desc, &out.normal_mode);
        else
            err = make_own_err(own_image_damaged);
        img.owned = img.bytes != nullptr;
    }
    if (err) return err;
    // the readers refuse larger pictures themselves; this holds whatever reader answered
    if (img.desc.width > TEX_max_side || img.desc.height > TEX_max_side) return make_own_err(own_image_too_large);
    const float f = 1.0f / scale_of(scale, img.desc.width, img.desc.height, out);

    if (!dds) {
        if ((!is_pow2(img.desc.width) || !is_pow2(img.desc.height)) && !(flags & tex_no_pow2_warning))
            halden_log_text("WARNING: texture " + name +
                            " has a size that is not a power of 2; it may not render correctly.\n");
        // the readers padded the buffer to these sides
        img.desc.width = TEX_next_pow2(img.desc.width);
        img.desc.height = TEX_next_pow2(img.desc.height);
        img.desc.pad = 0;
        if (f != 1.0f) {
            const int fi = floor_pow2(std::max(1, int(f)));
            TEX_downscale(img.desc, img.bytes, std::min(fi, img.desc.width), std::min(fi, img.desc.height));
        }
    } else if (const err_code_t e = take_dds_chain(path, mf, dds_data, dds_desc, dds_gamma, f, img, out)) {
        return e;
    }
    img.slices = dz_tot > 0 ? dz_tot : 1;
    img.desc.height /= img.slices;
    mf.close();
    return err_ok;
}

// Step 4.8: the mip chain of a DDS file from the first level the scale
// keeps, copied out of the file and turned bottom row first.
err_code_t TEX_obj::take_dds_chain(const std::string& path, const xmap_class& mf, const unsigned char* dds_data,
                                   const TEX_image_desc& dds_desc, float dds_gamma, float f, decoded& img,
                                   const published& out)
{
    if (!is_pow2(dds_desc.width) || !is_pow2(dds_desc.height)) {
        // a file from outside never ends the program: the texture fails
        ZAZOVO_ALERT(UTL_translate_string("Error: the texture"), path,
                     UTL_translate_string("is DDS but its size is not power of 2."), "", ZAZOVO_alert_notice);
        return make_own_err(own_image_unsupported);
    }
    // whole levels are skipped, never decompressed
    const unsigned char* p = dds_data;
    int w = dds_desc.width, h = dds_desc.height;
    for (float left = f; left > 1.0f && !(w == 1 && h == 1); left /= 2) {
        p += TEX_level_bytes(dds_desc.format, w, h);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    const TEX_image_desc chain{dds_desc.format, w, h, 0, 1};
    const size_t n = size_t(TEX_bytes_needed_for_image(chain));
    // the reader checked the whole chain lies in the file; the copy
    // is a tail of it and stays within the mapped bytes
    if (n == 0 || p + n > reinterpret_cast<const unsigned char*>(mf.end)) return make_own_err(own_image_damaged);
    img.bytes = static_cast<unsigned char*>(malloc_can_fail(n));
    if (!img.bytes) return make_err(err_domain_errno, ENOMEM);
    img.owned = true;
    std::memcpy(img.bytes, p, n);
    img.desc = chain;
    if (TEX_flip_y(chain, img.bytes, dds_gamma_table(dds_gamma, flags)) &&
        img.desc.format == GL_COMPRESSED_RGB_S3TC_DXT1_EXT)
        img.desc.format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    img.desc.width = out.dx_vis;
    img.desc.height = out.dy_vis;
    return err_ok;
}

// Step 5: edge cleaning and the slope map.
void TEX_obj::prepare_picture(decoded& img)
{
    if (source == 1 && img.desc.format == GL_RGBA && img.bytes && !img.desc.has_mips && !(flags & tex_no_gamma))
        TEX_clean_edge(img.desc, img.bytes);
    if ((flags & tex_gradient) && img.bytes) TEX_make_gradient(img.bytes, img.desc, 1.0f);
}

// Steps 6 to 15: formats, upload on a working name, then publish.
void TEX_obj::upload_and_publish(decoded& img, published& out)
{
    const gl_formats f = choose_formats(img.desc.format, flags);
    const bool main = on_main_thread();
    // Same format and size on the main thread: refresh the storage in place.
    // Only over an image this texture really holds: after a failed load the
    // recorded sides are the placeholder's, not the storage's.
    const bool in_place = loaded.load() == 1 && main && vram.load() > 0 && gl_name.load() != 0 &&
                          mode.load() == img.desc.format && dx_tot.load() == img.desc.width &&
                          dy_tot.load() == img.desc.height && !(flags & tex_mipmap) && glExt.subtex_avail;
    const bool gen_mips = (flags & tex_mipmap) && !img.desc.has_mips;

    out.mode = img.desc.format;
    out.dx_tot = img.desc.width;
    out.dy_tot = img.desc.height;
    out.vram = TEX_bytes_needed_for_image(TEX_image_desc{f.internal, img.desc.width, img.desc.height, 0,
                                                         img.desc.has_mips});

    // A worker works on a fresh name, which goes live only once complete.
    unsigned work = gl_name.load();
    if (work == 0 || !main) {
        glExt.glGenTextures(1, &work);
        if (main) gl_name.store(work);
    }
    bind_cached(target, 0, work);
    // Sampling first: a driver that sees no mipmap filter at the first
    // upload keeps room for level 0 only.
    set_parameters(target, flags, f.internal);
    upload(target, img, f, in_place, gen_mips, flags);

    if (f.compressed) {
        GLint is_compressed = 0, size = 0;
        glExt.glGetTexLevelParameteriv(target, 0, GL_TEXTURE_COMPRESSED, &is_compressed);
        if (is_compressed) {
            glExt.glGetTexLevelParameteriv(target, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
            out.vram = int64_t(double(size) * ((flags & tex_mipmap) ? 1.33 : 1.0));
        }
    }
    if (!main) {
        bind_cached(target, 0, 0);
        glExt.finish_loading_objects();
    }
    publish(out);
    if (gl_name.load() != work) delete_name(gl_name.exchange(work));
    if (loaded.exchange(1) == 0) count_loaded();
}

void TEX_obj::publish(const published& out)
{
    dx_vis.store(out.dx_vis);
    dy_vis.store(out.dy_vis);
    dx_tot.store(out.dx_tot);
    dy_tot.store(out.dy_tot);
    mode.store(out.mode);
    normal_mode.store(out.normal_mode);
    vram.store(out.vram);
}

// The failure path: the placeholder's sides and no video memory, published
// at once, then what the fail mode and the reason ask for.
int TEX_obj::fail_load(err_code_t why, const std::string& path)
{
    published out;
    out.dx_vis = out.dy_vis = 2;
    out.normal_mode = normal_mode.load();
    publish(out);
    if (loaded.exchange(1) == 0) count_loaded();
    const bool too_large = why == make_own_err(own_image_too_large);
    if (too_large)
        ZAZOVO_ALERT(UTL_translate_string("Too large a texture!"), UTL_translate_string("I can't load this!"), "",
                     path, ZAZOVO_alert_notice);
    if (why && !too_large) halden_log_write(halden_log_warn, "TEX", "%s: %s", path.c_str(), error_str(why).c_str());
    switch (fail_mode) {
    case 0: return 0;
    case 1:
    case 2:
    case 3: g_load_failed.load()(fail_mode); break;
    case 4:
        // the picture is there, only larger than we take: the alert above said so
        if (too_large) break;
        ZAZOVO_ALERT(UTL_translate_string("Trying to load a texture that you do not have!"),
                     UTL_translate_string("This smacks of a mis-installed copy of Halden!"),
                     UTL_string_sub(UTL_translate_string("Please get a new download of Halden from %1:site%. "
                                                         "The missing file is:"),
                                    OGL_maker_web_address()),
                     name, ZAZOVO_alert_stop);
        return 0;
    default: break;
    }
    halden_log_text("WARNING: we are missing the texture: " + name + ".\n");
    return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] scale and pool loads

float TEX_obj::get_scale(float scale, int width, int height)
{
    published out;
    const float s = scale_of(scale, width, height, out);
    dx_vis.store(out.dx_vis);
    dy_vis.store(out.dy_vis);
    return s;
}

float TEX_obj::res_ratio(int tex_res)
{
    switch (tex_res) {
    case 0: return 1.0f / 32;
    case 1: return 1.0f / 16;
    case 2: return 1.0f / 8;
    case 3: return 1.0f / 4;
    case 4: return 1.0f / 2;
    default: return 1.0f;
    }
}

float TEX_obj::scale_of(float scale, int width, int height, published& out) const
{
    float r = res_ratio(reno.tex_res_level);
    if (flags & tex_res_double) r = std::clamp(r * 2, 0.0f, 1.0f);
    if (flags & tex_res_half) r = std::clamp(r / 2, 0.0f, 1.0f);
    if (flags & tex_res_full) r = 1.0f;
    float s = std::min(r, scale);
    s = std::max(s, 1.0f / float(width));
    s = std::max(s, 1.0f / float(height));
    const float limit = float(max_side());
    while (float(width) * s > limit || float(height) * s > limit) s /= 2;
    out.dx_vis = int(float(width) * s);
    out.dy_vis = int(float(height) * s);
    return s;
}

void TEX_obj::queue_load(UTL_threadpool* pool)
{
    int idle = 0;
    if (!queued.compare_exchange_strong(idle, 1)) return;
    retain();
    pool->queue_task(this, 0);
}

int TEX_obj::do_it(int)
{
    load();
    queued.store(0);
    refs.fetch_sub(1);   // never deletes: a texture left at 0 waits for the purge
    return 0;
}
