// tman: the texture manager's record: the table of texture objects by
// reference, the map from tidied paths to dynamic references, the mutex over
// both, the placeholder's GL name, the load-failure flags, the resolution
// ratio and the shared scratch image. Textures unregister themselves here on
// their last release. The mutex is held only for lookups and slot changes,
// never while a texture loads, binds or is deleted.
// [SECTION] the record
// [SECTION] shared images and names
#pragma once
#include "TEX_obj.h"
#include "image_standin.h"
#include "UTL_thread.h"

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

// References below this are manual (fixed numbers); from it up, dynamic.
constexpr int tman_first_dynamic_ref = 514;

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
    // Under the mutex; null for an empty slot or a reference outside the
    // table. No reference is taken.
    TEX_obj* fetch_ref(int ref);
    // Start-up, once the GL context exists and scratch_array is set; and the
    // load of an image into a fixed reference (0: a new dynamic one). Main
    // thread. Until texture loading lands, tex_load_standin.cpp notes the
    // calls and loads nothing (load_texture answers 0).
    void TEX_init();
    int load_texture(tex_fail_mode fail_mode, int ref, tex_filter_type flags, int load_time,
                     const std::string& path);
    TEX_obj* get_known_obj(int ref) { return fetch_ref(ref); }
    bool tex_exists(int ref) { return fetch_ref(ref) != nullptr; }
    // The ratio for the rendering options' texture resolution: 0..4 give
    // 1/32..1/2, anything else 1.
    float scale_rat() const;
    static float scale_rat_for(int tex_res);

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
    static void set(std::atomic<int>& flag, int from, int to)
    {
        flag.compare_exchange_strong(from, to);
    }
    std::atomic<bool> destroyed_{false};
};

extern tman_class tman;

// ---------------------------------------------------------------------------
// [SECTION] shared images and names
// The placeholder texture's GL name (reference 3); 0 until it is loaded.
extern std::atomic<unsigned> g_blank_gray;

// 16 MiB of 16-byte-aligned scratch pixels for one user at a time (start-up
// decoding, the placeholder loads, screen grabs, glyph uploads).
constexpr int scratch_array_bytes = 16 * 1024 * 1024;
extern unsigned char* scratch_array;
extern int scratch_dx, scratch_dy;
unsigned char* TEX_scratch_storage();   // the aligned block start-up points scratch_array at
