// TEX_obj: one OpenGL texture and where its image comes from (a file path or
// "RESOURCE:" name, or pixels in memory). Shared through an atomic reference
// count; the last release_kill unregisters it from the texture table and
// deletes it. Bound on the drawing thread through that thread's binding
// cache, with the grey placeholder until an image is loaded. GL names are
// deleted only on the main thread: a texture destroyed elsewhere hands its
// name to the kill queue, which the main thread drains once a frame.
// The load (decode, scale, upload, publish) lives in TEX_load.cpp.
// [SECTION] options
// [SECTION] the object
// [SECTION] counters and the kill queue
// [SECTION] the table's side of the last release
#pragma once
#include "FILE_errors.h"
#include "OGL_normal_mode.h"
#include "UTL_threadpool.h"

#include <GL/gl.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

class TEX_obj;
class TEX_handle;
class xmap_class;
struct TEX_image_desc;

// ---------------------------------------------------------------------------
// [SECTION] options
// Bits of a texture's options (24 bits).
typedef unsigned tex_filter_type;
constexpr tex_filter_type tex_colour_mask = 0x0F;
constexpr tex_filter_type tex_rgb = 1;                // colour modes (the low four bits)
constexpr tex_filter_type tex_rgba = 2;
constexpr tex_filter_type tex_alpha = 3;
constexpr tex_filter_type tex_depth = 7;
constexpr tex_filter_type tex_red_green = 10;
constexpr tex_filter_type tex_target_mask = 0x30;
constexpr tex_filter_type tex_target_3d = 0x10;
constexpr tex_filter_type tex_target_cube = 0x20;
constexpr tex_filter_type tex_target_array = 0x30;
constexpr tex_filter_type tex_mipmap = 0x40;
constexpr tex_filter_type tex_nearest = 0x80;
constexpr tex_filter_type tex_prefer_png = 0x400;     // look for ".png" before ".dds"
constexpr tex_filter_type tex_clamp = 0x800;          // clamp to edge in S, T (and R)
constexpr tex_filter_type tex_clamp_s = 0x1000;       // clamp to edge in S only
constexpr tex_filter_type tex_float = 0x2000;         // float texels, 16-bit float formats
constexpr tex_filter_type tex_integer = 0x4000;       // integer texels, 16-bit integer formats
constexpr tex_filter_type tex_srgb = 0x8000;          // sRGB storage when the driver has it
constexpr tex_filter_type tex_sized = 0x10000;        // GL_RGB8 / GL_RGBA8 storage
constexpr tex_filter_type tex_no_pow2_warning_a = 0x20000;
constexpr tex_filter_type tex_no_pow2_warning_b = 0x40000;
constexpr tex_filter_type tex_no_pow2_warning = tex_no_pow2_warning_a | tex_no_pow2_warning_b;   // either bit
constexpr tex_filter_type tex_res_double = 0x80000;   // twice the resolution option
constexpr tex_filter_type tex_res_half = 0x100000;    // half the resolution option
constexpr tex_filter_type tex_res_full = 0x200000;    // full resolution whatever the option
constexpr tex_filter_type tex_no_gamma = 0x400000;    // no gamma, no edge cleaning
constexpr tex_filter_type tex_gradient = 0x800000;    // a slope map of the image
constexpr tex_filter_type tex_max_flags = 0xFFFFFF;

// What a load that gives no image does besides the placeholder: 0 nothing,
// 1/2/3 the scene/plane/instrument failure flag and a log line, 4 the
// missing-file alert (the program stops), above 4 the log line. A memory
// texture has 4.
typedef int tex_fail_mode;

// A hook that may change a texture's path and scale just before its file is
// looked up. Owned by its texture.
class TEX_evaluator {
public:
    virtual ~TEX_evaluator() = default;
    virtual void evaluate(std::string& path, float& scale) = 0;
    TEX_obj* tex = nullptr;   // the owning texture
};

// ---------------------------------------------------------------------------
// [SECTION] the object
class TEX_obj : public UTL_pool_task {
public:
    // A file texture; nothing is loaded.
    TEX_obj(int ref, unsigned gl_name, const std::string& path, int depth, tex_filter_type flags,
            tex_fail_mode fail_mode);
    // A memory texture owning pixels (freed with free) until a load consumes
    // them. With flags 0 the sides must be powers of two, or the program stops.
    TEX_obj(int ref, unsigned gl_name, tex_filter_type flags, unsigned char* pixels, int width, int height,
            int depth, const std::string& debug_name);
    // Any thread; the GL name is deleted here on the main thread, else queued.
    ~TEX_obj() override;
    TEX_obj(const TEX_obj&) = delete;
    TEX_obj& operator=(const TEX_obj&) = delete;

    void change_path(const std::string& path, tex_fail_mode fail_mode);
    void change_mem(unsigned char* pixels, int width, int height, int depth, const std::string& debug_name);

    // Any thread.
    void retain();
    void release_suspend();   // may leave the count at 0 for the purge
    void release_kill();      // the step to 0 unregisters and deletes
    bool has_refs() const { return refs.load() != 0; }
    int ref_count() const { return refs.load(); }
    // Does nothing: the manager calls it before it unloads a manual texture,
    // whose last holder then deletes it.
    void nuke_all_refs() {}
    // A handle's release: like release_suspend, but the step to 0 of a
    // texture that is no longer in the table deletes it.
    void release_handle();
    // The count down by one, with an alert below 0; true at the step to 0.
    // For the table's side of the last release only (TEX_set_last_release).
    bool drop_ref();

    // Any thread with a current GL context; loads of one object must not
    // overlap. Decodes the file or takes the memory image, scales, uploads
    // and publishes. 1 when an image was uploaded; 0 after the failure path
    // (sides 2 x 2, vram 0, the placeholder bound, the fail mode's effect).
    int load();
    // The resolution scale for a picture of width x height (0 < scale <= 1);
    // stores the scaled sides in dx_vis and dy_vis.
    float get_scale(float scale, int width, int height);
    // The ratio for the rendering options' texture resolution: 0..4 give
    // 1/32..1/2, anything else 1.
    static float res_ratio(int tex_res);
    // Any thread. Queues one load on the pool and holds a reference for it;
    // nothing when a load is already queued.
    void queue_load(UTL_threadpool* pool);
    // The pool's call: load, then the queued mark and the reference go.
    int do_it(int worker) override;
    const char* get_debug_name() override { return name.c_str(); }

    void replace_evaluator(TEX_evaluator* ev);
    int init_validate();

    // Drawing thread: binds the image, or the placeholder until there is one.
    void bind(int unit);
    // Binds name on the unit through the calling thread's binding cache,
    // which skips a binding it already holds; unit 0 is left active.
    static void bind_cached(unsigned target, int unit, unsigned name);

    std::string name;
    int source;                     // 1: from name; 0: from mem_image
    unsigned char* mem_image = nullptr;
    int ref;
    std::atomic<unsigned> gl_name;
    // What a load publishes when it is complete (a worker's load included):
    // each may be read on any thread while another loads.
    std::atomic<int> dx_vis{0}, dy_vis{0};
    std::atomic<int> dx_tot{0}, dy_tot{0};
    int dz_tot = 1;
    std::atomic<int64_t> vram{0};
    std::atomic<unsigned> mode{GL_RGBA};
    tex_filter_type flags;
    tex_fail_mode fail_mode;
    unsigned target = GL_TEXTURE_2D;
    std::atomic<OGL_normal_mode> normal_mode{};
    std::atomic<int> loaded{0};
    std::atomic<int> queued{0};
    std::atomic<int> refs{1};
    std::atomic<TEX_evaluator*> evaluator{nullptr};

    // -----------------------------------------------------------------------
    // [SECTION] counters and the kill queue
    static int total_texes();
    static int loaded_texes();
    static void count_loaded();   // a first load finished
    static void init_texes();     // main thread, at start-up
    static void delete_some_texes();   // main thread, once a frame
    static void kill_texes();     // main thread, at shut-down
    static int tex_want_red();
    // Deletes a GL name now on the main thread, else hands it to the kill
    // queue; 0 and the placeholder's name are left alone.
    static void delete_name(unsigned gl_name);

    // The load's working records (TEX_load.cpp).
    struct published;
    struct decoded;

private:
    // The count down by one; the step to 0 unregisters and deletes, unless
    // stay_if_listed and the table still holds the texture.
    void release(bool stay_if_listed);
    void set_target();
    // The load's steps, in order.
    bool check_options(unsigned& format, int& alpha_mode);
    bool take_memory_image(decoded& img);
    err_code_t decode_file(unsigned format, int alpha_mode, decoded& img, published& out);
    err_code_t take_dds_chain(const std::string& path, const xmap_class& mf, const unsigned char* dds_data,
                              const TEX_image_desc& dds_desc, float dds_gamma, float f, decoded& img,
                              const published& out);
    void prepare_picture(decoded& img);
    void upload_and_publish(decoded& img, published& out);
    void publish(const published& out);
    float scale_of(float scale, int width, int height, published& out) const;
    int fail_load(err_code_t why, const std::string& path);
};

// ---------------------------------------------------------------------------
// [SECTION] the table's side of the last release
// The texture manager (tman) stands on this module and lists textures in its
// table. A texture's step to 0 and its leaving that table are one act under
// the table's lock, so no lookup by path revives a texture about to be
// deleted. The manager installs its side as the process starts; the
// default, no table, drops the count with no lock and nothing to leave.
// last_release(tex, stay_if_listed) runs tex->drop_ref() under the lock and,
// when that was the last reference, takes tex out of the table, unless
// stay_if_listed and the table still holds it; true when tex is to be
// deleted.
typedef bool (*TEX_last_release_t)(TEX_obj* tex, bool stay_if_listed);
void TEX_set_last_release(TEX_last_release_t last_release);   // null restores the default

// Where a failed load's scene, plane or instrument flag (fail modes 1 to 3)
// goes: the manager keeps the flags and installs its side as the process
// starts; the default, no manager, keeps none. Any thread.
typedef void (*TEX_load_failed_t)(tex_fail_mode fail_mode);
void TEX_set_load_failed(TEX_load_failed_t load_failed);   // null restores the default

// The placeholder texture's GL name (reference 3), bound while a texture has
// no image; 0 until it is loaded.
extern std::atomic<unsigned> g_blank_gray;

// A counted hold on a texture: while it lives the texture is not deleted,
// whatever other threads release or unload. Empty when the slot was.
class TEX_handle {
public:
    TEX_handle() = default;
    explicit TEX_handle(TEX_obj* retained) : tex_(retained) {}   // takes over one reference
    TEX_handle(const TEX_handle& o) : tex_(o.tex_)
    {
        if (tex_) tex_->retain();
    }
    TEX_handle(TEX_handle&& o) noexcept : tex_(o.tex_) { o.tex_ = nullptr; }
    TEX_handle& operator=(TEX_handle o) noexcept
    {
        std::swap(tex_, o.tex_);
        return *this;
    }
    ~TEX_handle()
    {
        if (tex_) tex_->release_handle();
    }
    TEX_obj* get() const { return tex_; }
    TEX_obj* operator->() const { return tex_; }
    TEX_obj& operator*() const { return *tex_; }
    // For callers that only look for as long as the statement runs.
    operator TEX_obj*() const { return tex_; }

private:
    TEX_obj* tex_ = nullptr;
};
