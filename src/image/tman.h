// tman: the texture manager. Every texture object lives in its table under
// an integer reference: 0 to 513 manual (fixed by the code that loads them,
// named in tman_refs.h), 514 up dynamic (handed out
// per path, one texture shared by every load of that path, or per memory
// image). Drawing code binds by reference. The record also holds the path
// map, the mutex over table and map, the load-failure flags and the
// resolution ratio; it loads from the shared scratch image (TEX_scratch).
// Textures leave the table on their last release, through the side of that
// release the manager installs (TEX_set_last_release). The mutex is held
// only for lookups and slot changes, never while a texture loads, binds or
// is deleted.
// [SECTION] the record
// [SECTION] loading, unloading and purging
// [SECTION] binding and queries
// [SECTION] start-up
// [SECTION] shared images and names
#pragma once
#include "TEX_obj.h"
#include "TEX_scratch.h"
#include "tman_refs.h"
#include "UTL_thread.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// References below this are manual (fixed numbers); from it up, dynamic.
constexpr int tman_first_dynamic_ref = 514;

// The option words of the manual textures, from their bits.
constexpr tex_filter_type tman_opts_placeholder = tex_rgb | tex_prefer_png;   // 0x401
constexpr tex_filter_type tman_opts_black_white = tex_rgba | tex_prefer_png;  // 0x402
constexpr tex_filter_type tman_opts_interface = tex_rgba | tex_nearest | tex_prefer_png | tex_res_full;   // 0x200482
constexpr tex_filter_type tman_opts_sheet = tman_opts_interface | tex_no_pow2_warning_b;   // 0x240482
constexpr tex_filter_type tman_opts_background = tex_rgb | tex_nearest | tex_prefer_png | tex_res_full |
                                                 tex_no_pow2_warning_b;   // 0x240481

// ---------------------------------------------------------------------------
// [SECTION] the record
class tman_class {
public:
    tman_class();
    ~tman_class();   // the textures themselves are left alone
    tman_class(const tman_class&) = delete;
    tman_class& operator=(const tman_class&) = delete;

    // Any thread. Does nothing once the manager is destroyed.
    void unregister_one_texture(TEX_obj* tex);
    // The same with the mutex already held by the caller.
    void unregister_one_texture_locked(TEX_obj* tex);
    // Any thread: the texture of the slot, held for as long as the handle
    // lives (so no other thread deletes it meanwhile); empty for an empty
    // slot or a reference outside the table.
    TEX_handle fetch_ref(int ref);
    TEX_handle get_known_obj(int ref) { return fetch_ref(ref); }
    bool tex_exists(int ref) { return fetch_ref(ref).get() != nullptr; }
    // With the mutex held: whether the texture is still in its slot.
    bool holds_locked(const TEX_obj* tex) const;
    // With the mutex held: whether any slot holds this address. Reads nothing
    // through it, so it also answers for a texture that may be gone.
    bool lists_locked(const TEX_obj* tex) const;
    // The ratio for the rendering options' texture resolution
    // (TEX_obj::res_ratio).
    float scale_rat() const;

    // Load-failure flags, changed by compare-and-swap only.
    void got_scene_load_fail() { set(scene_fail, 0, 1); }
    void mute_scene_load_fail() { set(scene_mute, 0, 1); }
    void reset_scene_load_fail() { set(scene_fail, 1, 0); }
    bool has_scene_load_fail() const { return scene_fail.load() && !scene_mute.load(); }
    void got_plane_load_fail() { set(plane_fail, 0, 1); }
    void mute_plane_load_fail() { set(plane_mute, 0, 1); }
    void reset_plane_load_fail() { set(plane_fail, 1, 0); }
    bool has_plane_load_fail() const { return plane_fail.load() && !plane_mute.load(); }
    void got_instl_load_fail() { set(instl_fail, 0, 1); }
    void mute_instl_load_fail() { set(instl_mute, 0, 1); }
    void reset_instl_load_fail() { set(instl_fail, 1, 0); }
    bool has_instl_load_fail() const { return instl_fail.load() && !instl_mute.load(); }

    bool destroyed() const { return destroyed_.load(); }

    // -----------------------------------------------------------------------
    // [SECTION] loading, unloading and purging
    // Each returns after the texture's load ran on the calling thread, which
    // needs a current GL context. load_time: 0 to 2; 2 may show the loading
    // screen's "Loading bitmap" line. Manual references take 1 to 513.

    // A manual texture (ref 1..513), a dynamic one (ref 0: the new
    // reference), or the scratch image when path begins "scratch_array".
    // The reference, or 0 when nothing was loaded (a dynamic texture whose
    // load failed still gives its reference).
    int load_texture(tex_fail_mode fail_mode, int ref, tex_filter_type flags, int load_time,
                     const std::string& path);
    // The file into slot ref (re-pointed when it holds a texture); ref or 0.
    int load_texture_idx(tex_fail_mode fail_mode, int ref, tex_filter_type flags, int load_time,
                         const std::string& path, int depth);
    // The path's shared dynamic texture, loaded on first use; the caller owns
    // one reference. Returned even when its load failed (vram 0).
    TEX_obj* load_texture_obj(tex_fail_mode fail_mode, tex_filter_type flags, int load_time,
                              const std::string& path, int depth);
    // Pixels (taken over, freed with free) as a new dynamic texture with its
    // one reference.
    TEX_obj* load_texture_mem_obj(tex_filter_type flags, unsigned char* pixels, int width, int height, int depth,
                                  const std::string& debug_name);
    // Pixels into slot ref; null pixels make storage without content. ref or 0.
    int load_texture_mem_idx(int ref, tex_filter_type flags, unsigned char* pixels, int width, int height,
                             int depth, const std::string& debug_name);
    // Main thread. Takes a manual texture out of the table and drops the
    // table's reference: it is deleted now, or by the last handle still out.
    // A dynamic reference is a caller's error (released, never unloaded).
    void unload_texture(int ref);
    // Main thread: drains the kill queue, then deletes every dynamic texture
    // nobody holds any more (left at 0 by release_suspend or a pool load).
    void purge_unused_texes();
    // Main thread, at shut-down while the GL context is still current: every
    // manual texture unloaded (the placeholder's name with it), the unused
    // dynamic ones purged, the kill queue drained and gone. A texture still
    // held stays with its holder, whose release deletes it.
    void TEX_shutdown();

    // -----------------------------------------------------------------------
    // [SECTION] binding and queries
    // An empty reference reads as empty (0, "", false).
    void bind_ref(int ref, int unit);   // drawing thread; empty: a caller's error
    bool tex_loaded(int ref);
    bool tex_err(int ref);   // loaded, but with no image
    int64_t tex_vram(int ref);
    int tex_dz_tot(int ref);
    int tex_mode(int ref);
    float tex_dx_tot(int ref);
    float tex_dy_tot(int ref);
    float tex_dx_vis(int ref);
    float tex_dy_vis(int ref);
    std::string get_path(int ref);
    bool has_alpha(int ref);
    // Video memory of every texture plus the window's frame buffer.
    int64_t tot_vram();

    // -----------------------------------------------------------------------
    // [SECTION] start-up
    // Main thread, once, with the GL context current and scratch_array set:
    // the kill queue, the placeholder (3), black (1) and white (2) from the
    // bitmaps folder, the anti-aliased line texture (5); texture fields load
    // through the manager from then on.
    void TEX_init();

    std::vector<TEX_obj*> texes;                  // by reference; null where empty
    std::unordered_map<std::string, int> path_refs;   // tidied path -> dynamic reference
    TEX_obj* blank_gray_tex = nullptr;   // references 3, 2, 1 (not counted)
    TEX_obj* white_tex = nullptr;
    TEX_obj* black_tex = nullptr;
    std::atomic<int> scene_fail{0}, scene_mute{0};
    std::atomic<int> plane_fail{0}, plane_mute{0};
    std::atomic<int> instl_fail{0}, instl_mute{0};
    UTL_mutex mutex;   // guards texes and path_refs; never destroyed

    // The process-wide instance's destruction, for tests of the exit path on
    // an instance of their own.
    void mark_destroyed() { destroyed_.store(true); }

private:
    // The slot's texture read by read (a function of const TEX_obj&), or
    // the empty value of read's type for an empty slot.
    template <class F>
    auto read_ref(int ref, F read) -> decltype(read(std::declval<const TEX_obj&>()));
    static void set(std::atomic<int>& flag, int from, int to)
    {
        flag.compare_exchange_strong(from, to);
    }
    // Under the mutex: the slot for a new dynamic texture, the table grown.
    int next_dynamic_ref_locked();
    void grow_locked(int ref);
    std::atomic<bool> destroyed_{false};
};

extern tman_class tman;

// ---------------------------------------------------------------------------
// [SECTION] shared images and names
// The module's own state besides tman: when load_texture ran last and
// where its loading-screen line goes. Tests reset it between cases.
void TEX_reset_module_state();

// Where the status line of loads that come more than a second after the
// previous one goes ("Loading bitmap <path>.", main thread only): the
// loading screen (ZAZOVO_show_init) unless a test puts another function
// here; null restores the loading screen.
typedef void (*TEX_loading_screen_t)(const std::string& text);
void TEX_set_loading_screen(TEX_loading_screen_t show);

// Two patterns of the unit square kept for the line drawer's textures:
// all bits set inside the centre square [0.25, 0.75]^2, else 0; and the byte
// coverage of a disc of radius 0.25 around the centre with a soft edge of
// width w (127 when w is 0).
int square_func(float x, float y, float);
int circle_func(float x, float y, float w);
