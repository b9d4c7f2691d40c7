/*
 * Keeps texture objects in a table indexed by reference and a map from tidied path to dynamic
 * reference, both guarded by one mutex. A load finds or fills a slot under the mutex, then runs
 * the texture's own load after letting go. Binding and the single-texture queries go through
 * fetch_ref, whose handle keeps the texture alive while it is used. A last release comes back
 * through release_from_table, which empties the slot and the map entry in the same locked step.
 * TEX_init must run before other loads, and TEX_shutdown while the GL context is still current.
 */
#include "tman.h"

#include "UTL_log.h"

#include "TEX_field.h"
#include "UTL_app_info.h"
#include "UTL_string.h"
#include "UTL_translate.h"
#include "THREAD_layer.h"
#include "ZAZOVO_alert.h"
#include "reno.h"
#include "wins.h"
#include "xtim.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------
// [SECTION] the record

tman_class tman;

namespace {

// The table's side of a texture's last release (TEX_obj.h): the step to 0
// and the leaving are one act under the mutex. After the manager's
// destruction there is no table to leave.
bool release_from_table(TEX_obj* tex, bool stay_if_listed)
{
    const bool live = !tman.destroyed();
    StLocker lock(live ? tman.mutex.native() : nullptr);
    // False tells the caller to leave the texture alone: either others still hold it, or it stays
    // listed at a count of 0. True means this was the last reference and the table no longer names
    // it.
    if (!tex->drop_ref()) return false;
    if (live) {
        // a handle's texture still in the table waits for its owner or the purge
        if (stay_if_listed && tman.holds_locked(tex)) return false;
        tman.unregister_one_texture_locked(tex);
    }
    return true;
}

// A failed load's flag (TEX_obj.h) is the process's table's.
void flag_load_failure(tex_fail_mode fail_mode)
{
    // Mode 0, which TEX_init and field_load pass, raises no flag.
    switch (fail_mode) {
    case 1: tman.got_scene_load_fail(); break;
    case 2: tman.got_plane_load_fail(); break;
    case 3: tman.got_instl_load_fail(); break;
    default: break;
    }
}

// Installed with the process's table, before any texture can be listed in it.
[[maybe_unused]] const bool g_last_release_installed =
    (TEX_set_last_release(&release_from_table), TEX_set_load_failed(&flag_load_failure), true);

} // namespace

tman_class::tman_class()
{
    // Asks for at least 100 buckets up front, so the first loads don't rehash the map.
    path_refs.rehash(100);
}

tman_class::~tman_class()
{
    StLocker lock(mutex);
    // Raised under the mutex, so a thread inside a locked section finishes first. Releases that
    // come later during exit read the flag and stay off the table and the map.
    destroyed_.store(true);
    path_refs.clear();
}

void tman_class::unregister_one_texture(TEX_obj* tex)
{
    // Tested before the mutex is touched; the locked form tests again, because destruction may
    // come between this line and the lock.
    if (destroyed()) return;
    StLocker lock(mutex);
    unregister_one_texture_locked(tex);
}

void tman_class::unregister_one_texture_locked(TEX_obj* tex)
{
    if (destroyed()) return;
    // Only entries that still name this texture: a memory texture's debug
    // name may equal another texture's path.
    const auto it = path_refs.find(tex->name);
    // If "a.png" maps to 514 and a memory texture at 515 is also named "a.png", releasing 515 must
    // leave the entry for 514 in place.
    if (it != path_refs.end() && it->second == tex->ref) path_refs.erase(it);
    if (holds_locked(tex)) texes[tex->ref] = nullptr;
}

TEX_handle tman_class::fetch_ref(int ref)
{
    StLocker lock(mutex);
    if (ref < 0 || size_t(ref) >= texes.size() || !texes[ref]) return TEX_handle();
    // retained under the mutex: a release to 0 takes it too, so the
    // texture cannot be deleted between the lookup and the count
    texes[ref]->retain();
    return TEX_handle(texes[ref]);
}

bool tman_class::holds_locked(const TEX_obj* tex) const
{
    // Reads the reference through the pointer, so the texture must still exist. Comparing
    // addresses tells it apart from a newer texture that has since taken the slot.
    return tex->ref >= 0 && size_t(tex->ref) < texes.size() && texes[tex->ref] == tex;
}

bool tman_class::lists_locked(const TEX_obj* tex) const
{
    return std::find(texes.begin(), texes.end(), tex) != texes.end();
}

float tman_class::scale_rat() const
{
    return TEX_obj::res_ratio(reno.tex_res_level);
}

// ---------------------------------------------------------------------------
// [SECTION] loading, unloading and purging

namespace {

// Without a loading screen (headless tools, tests) the line goes to the log.
void show_on_loading_screen(const std::string& text)
{
    halden_log_write(halden_log_info, "TEX", "%s", text.c_str());
}

// The manager's state besides its record.
struct tman_module_state {
    std::atomic<TEX_loading_screen_t> loading_screen{show_on_loading_screen};
    // When load_texture ran last, in microseconds of the application clock.
    std::atomic<int64_t> last_load_us{0};
};
tman_module_state g_state;

// References whose loads never show the loading screen.
bool quiet_ref(int ref)
{
    // Reference 0 is quiet, so dynamic loads never show the line. 460 lies in the silent range and
    // is quiet too; 470 is not.
    return ref == tman_ref_none || ref == tman_ref_blank_gray || ref == tman_ref_silent ||
           ref == tman_ref_interface || (ref >= tman_ref_silent_first && ref <= tman_ref_silent_last);
}

// The value is passed as a double, so a format must use a floating-point conversion even for whole
// numbers: "%1.0f" turns 3 into "3". Text beyond 63 characters is cut.
std::string ref_text(const char* format, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

} // namespace

void TEX_set_loading_screen(TEX_loading_screen_t show)
{
    g_state.loading_screen.store(show ? show : show_on_loading_screen);
}

void TEX_reset_module_state()
{
    g_state.loading_screen.store(show_on_loading_screen);
    g_state.last_load_us.store(0);
}

void tman_class::grow_locked(int ref)
{
    // The table only grows: reference 5 on an empty table makes six slots, the new ones null.
    // Growing may move the vector's storage, so the mutex must be held.
    if (texes.size() < size_t(ref) + 1) texes.resize(size_t(ref) + 1, nullptr);
}

int tman_class::next_dynamic_ref_locked()
{
    // The lowest free dynamic slot is reused before the table grows, so a released reference can
    // later name another texture. With 472 slots in the table the answer is 514 and the table
    // grows to 515; with 516 slots and no dynamic one free it is 516.
    if (texes.size() > size_t(tman_first_dynamic_ref))
        for (size_t r = tman_first_dynamic_ref; r < texes.size(); ++r)
            if (!texes[r]) return int(r);
    const int ref = std::max(int(texes.size()), tman_first_dynamic_ref);
    grow_locked(ref);
    return ref;
}

int tman_class::load_texture(tex_fail_mode fail_mode, int ref, tex_filter_type flags, int load_time,
                             const std::string& path)
{
    if (path.empty()) return 0;
    const int64_t now = int64_t(xtim_class::microsecs());
    // Each call with a path restarts the clock, quiet and rejected ones included. If the last call
    // came at 5,000,000, one at 6,000,001 may show the line, while one at 6,000,000 may not.
    const int64_t before = g_state.last_load_us.exchange(now);
    if (now - before > 1000000 && load_time == 2 && !path.starts_with("scratch_array") && !quiet_ref(ref))
        // only the main thread may draw the window
        if (!THREAD_is_inited() || THREAD_is_main_thread())
            g_state.loading_screen.load()(UTL_translate_string("Loading bitmap ") + path + ".");
    if (load_time < 0 || load_time > 2) {
        ZAZOVO_ALERT("Trying to create an invalid texture load_time!", path, "value:",
                     ref_text("%1.0f", load_time), ZAZOVO_alert_assert);
        return 0;
    }
    if (ref < 0 || ref >= tman_first_dynamic_ref) {
        ZAZOVO_ALERT("Trying to bind too low or high a manual_ref!", path, "value:", std::to_string(ref),
                     ZAZOVO_alert_assert);
        return 0;
    }
    // The path serves only as a marker and debug name here; the pixels and their size come from
    // the shared scratch image, which must be filled beforehand.
    if (path.size() > 12 && path.starts_with("scratch_array"))
        return load_texture_mem_idx(ref, flags, scratch_array, scratch_dx, scratch_dy, 1, path);
    if (ref) return load_texture_idx(fail_mode, ref, flags, 2, path, 1);
    TEX_obj* t = load_texture_obj(fail_mode, flags, 2, path, 1);
    return t ? t->ref : 0;
}

int tman_class::load_texture_idx(tex_fail_mode fail_mode, int ref, tex_filter_type flags, int,
                                 const std::string& path, int depth)
{
    if (path.empty() || ref < 0) return 0;
    TEX_obj* t;
    {
        StLocker lock(mutex);
        grow_locked(ref);
        t = texes[ref];
        // A filled slot keeps its object and is re-pointed, so handles and kept pointers to it
        // stay valid. The flags and depth of this call then go unused.
        if (t)
            t->change_path(path, fail_mode);
        else
            texes[ref] = t = new TEX_obj(ref, 0, path, depth, flags, fail_mode);
    }
    // After a failed load the slot still holds the object, although 0 is returned.
    return t->load() ? ref : 0;
}

TEX_obj* tman_class::load_texture_obj(tex_fail_mode fail_mode, tex_filter_type flags, int,
                                      const std::string& path_in, int depth)
{
    if (path_in.empty()) return nullptr;
    std::string path = path_in;
    // Tidied before the lookup, so that different spellings of one path can meet in a single map
    // entry.
    crunch_path(path);
    TEX_obj* t;
    {
        // lookup, slot and map entry under one hold: concurrent first loads
        // of a path make one texture
        StLocker lock(mutex);
        // A known path gains a reference and is not loaded again, so the flags and fail mode of
        // its first load stand. This also revives a texture waiting at a count of 0 for the purge.
        if (const auto it = path_refs.find(path); it != path_refs.end()) {
            t = texes[it->second];
            t->retain();
            return t;
        }
        const int ref = next_dynamic_ref_locked();
        t = new TEX_obj(ref, 0, path, depth, flags, fail_mode);
        texes[ref] = t;
        path_refs[path] = ref;
    }
    t->load();
    return t;
}

TEX_obj* tman_class::load_texture_mem_obj(tex_filter_type flags, unsigned char* pixels, int width, int height,
                                          int depth, const std::string& debug_name)
{
    TEX_obj* t;
    {
        StLocker lock(mutex);
        // No entry goes into path_refs, so memory images are never shared: two calls with the same
        // debug name make two textures.
        const int ref = next_dynamic_ref_locked();
        t = new TEX_obj(ref, 0, flags, pixels, width, height, depth, debug_name);
        texes[ref] = t;
    }
    t->load();
    return t;
}

int tman_class::load_texture_mem_idx(int ref, tex_filter_type flags, unsigned char* pixels, int width, int height,
                                     int depth, const std::string& debug_name)
{
    if (ref < 0) return 0;
    TEX_obj* t;
    {
        StLocker lock(mutex);
        grow_locked(ref);
        t = texes[ref];
        if (t)
            t->change_mem(pixels, width, height, depth, debug_name);
        else
            texes[ref] = t = new TEX_obj(ref, 0, flags, pixels, width, height, depth, debug_name);
    }
    if (!t->load()) return 0;
    // Published only after the load, when the placeholder has its GL name; reloading reference 3
    // refreshes it.
    if (ref == tman_ref_blank_gray) g_blank_gray.store(t->gl_name.load());
    return ref;
}

void tman_class::unload_texture(int ref)
{
    if (ref < 0) return;
    if (ref >= tman_first_dynamic_ref) {
        const TEX_handle t = fetch_ref(ref);
        ZAZOVO_ALERT("Error: dynamic textures should be released, not unloaded.", t ? t->name : std::string(),
                     ref_text("%f", ref), "", ZAZOVO_alert_assert);
        return;
    }
    TEX_obj* t;
    {
        StLocker lock(mutex);
        if (size_t(ref) >= texes.size() || !texes[ref]) return;
        t = texes[ref];
        t->nuke_all_refs();
        texes[ref] = nullptr;
        // These pointers hold no count of their own, so they are cleared before the texture can
        // go.
        for (TEX_obj** kept : {&blank_gray_tex, &white_tex, &black_tex})
            if (*kept == t) *kept = nullptr;
        // the table's reference goes; a handle still out keeps the texture
        // until its own release, which finds it out of the table
        if (t->refs.fetch_sub(1) > 1) return;
    }
    // Reached when the count went from 1 to 0. With one handle out it went from 2 to 1, and the
    // function returned above.
    delete t;
}

void tman_class::purge_unused_texes()
{
    TEX_obj::delete_some_texes();
    std::vector<TEX_obj*> dead;
    {
        StLocker lock(mutex);
        for (size_t r = tman_first_dynamic_ref; r < texes.size(); ++r) {
            TEX_obj* t = texes[r];
            if (!t || t->has_refs()) continue;
            // Unlisted under the same hold as the count test, so fetch_ref or a load of the same
            // path cannot pick the texture up in between. Deletion waits until the mutex is free.
            unregister_one_texture_locked(t);
            dead.push_back(t);
        }
    }
    for (TEX_obj* t : dead) delete t;
}

void tman_class::TEX_shutdown()
{
    g_blank_gray.store(0);   // so the placeholder's own name goes with it
    size_t manual;
    {
        StLocker lock(mutex);
        // A table of 472 slots gives 472, one of 600 gives 514, so the loop never reaches a
        // dynamic reference. The lock ends here because unload_texture takes the mutex itself.
        manual = std::min(texes.size(), size_t(tman_first_dynamic_ref));
    }
    for (size_t r = 0; r < manual; ++r) unload_texture(int(r));
    purge_unused_texes();
    TEX_obj::kill_texes();
}

// ---------------------------------------------------------------------------
// [SECTION] binding and queries

void tman_class::bind_ref(int ref, int unit)
{
    const TEX_handle t = fetch_ref(ref);
    if (!t) {
        ZAZOVO_ALERT("Null texture - how?", "", ref_text("ref=%6.0f", ref), "", ZAZOVO_alert_assert);
        return;
    }
    t->bind(unit);
}

template <class F>
auto tman_class::read_ref(int ref, F read) -> decltype(read(std::declval<const TEX_obj&>()))
{
    // The handle, not the mutex, protects the read, so a slow reader doesn't block other threads.
    // The result is a value and outlives the handle; an empty slot gives a value-initialised one.
    const TEX_handle t = fetch_ref(ref);
    return t ? read(*t) : decltype(read(*t)){};
}

bool tman_class::tex_loaded(int ref)
{
    return read_ref(ref, [](const TEX_obj& t) { return t.loaded.load() == 1; });
}

bool tman_class::tex_err(int ref)
{
    // A failed load still counts as loaded, with no video memory; a texture not yet loaded is no
    // error.
    return read_ref(ref, [](const TEX_obj& t) { return t.loaded.load() == 1 && t.vram.load() == 0; });
}

int64_t tman_class::tex_vram(int ref)
{
    return read_ref(ref, [](const TEX_obj& t) { return t.vram.load(); });
}

int tman_class::tex_dz_tot(int ref)
{
    return read_ref(ref, [](const TEX_obj& t) { return t.dz_tot; });
}

int tman_class::tex_mode(int ref)
{
    return read_ref(ref, [](const TEX_obj& t) { return int(t.mode.load()); });
}

float tman_class::tex_dx_tot(int ref)
{
    return read_ref(ref, [](const TEX_obj& t) { return float(t.dx_tot.load()); });
}

float tman_class::tex_dy_tot(int ref)
{
    return read_ref(ref, [](const TEX_obj& t) { return float(t.dy_tot.load()); });
}

float tman_class::tex_dx_vis(int ref)
{
    return read_ref(ref, [](const TEX_obj& t) { return float(t.dx_vis.load()); });
}

float tman_class::tex_dy_vis(int ref)
{
    return read_ref(ref, [](const TEX_obj& t) { return float(t.dy_vis.load()); });
}

std::string tman_class::get_path(int ref)
{
    return read_ref(ref, [](const TEX_obj& t) { return t.name; });
}

bool tman_class::has_alpha(int ref)
{
    return read_ref(ref, [](const TEX_obj& t) {
        switch (t.mode.load()) {
        case GL_ALPHA: case GL_RGBA: case GL_BGRA:
        case 0x83F1: case 0x83F2: case 0x83F3:   // the S3TC formats with alpha
            return true;
        default:
            return false;
        }
    });
}

int64_t tman_class::tot_vram()
{
    int64_t total = 0;
    {
        StLocker lock(mutex);
        for (const TEX_obj* t : texes)
            if (t) total += t->vram.load();
    }
    // Four bytes a pixel: a 1920 by 1080 window adds 8,294,400. The cast comes first so the
    // product is computed in 64 bits.
    return total + int64_t(wins.window_w) * wins.window_h * 4;
}

// ---------------------------------------------------------------------------
// [SECTION] start-up

namespace {

TEX_obj* field_load(const std::string& path, tex_filter_type flags)
{
    TEX_obj* t = tman.load_texture_obj(0, flags, 2, path, 1);
    // Only a finished load without an image is turned away; a shared texture still loading on
    // another thread is kept.
    if (t && t->loaded.load() == 1 && t->vram.load() == 0) {
        t->release_kill();   // a field holds no texture without an image
        return nullptr;
    }
    return t;
}

// Has static storage, so the address handed over in TEX_init stays valid.
constexpr TEX_field_hooks k_field_hooks = {
    field_load,
    [](TEX_obj* t) { t->retain(); },
    [](TEX_obj* t) { t->release_kill(); },
};

} // namespace

void tman_class::TEX_init()
{
    TEX_obj::init_texes();
    if (!scratch_array) scratch_array = TEX_scratch_storage();
    // Two by two pixels of three bytes make the 12 bytes of grey that the placeholder load below
    // takes as its image.
    std::memset(scratch_array, 130, 12);
    scratch_dx = scratch_dy = 2;
    load_texture(0, tman_ref_blank_gray, tman_opts_placeholder, 2, "scratch_array-blank_gray");
    const std::string bitmaps = app_info::instance()->bitmaps_folder;
    load_texture(0, tman_ref_black, tman_opts_black_white, 2, bitmaps + "black.png");
    load_texture(0, tman_ref_white, tman_opts_black_white, 2, bitmaps + "white.png");
    // Each temporary handle gives its count back at the end of the statement; the table's own
    // reference keeps the texture, and unload_texture clears the pointer.
    blank_gray_tex = fetch_ref(tman_ref_blank_gray);
    white_tex = fetch_ref(tman_ref_white);
    black_tex = fetch_ref(tman_ref_black);
    TEX_field_install_hooks(&k_field_hooks);
}

int square_func(float x, float y, float)
{
    // The edges belong to the square. -1 has every bit set, so it stays full when cut to a byte.
    return (x >= 0.25f && x <= 0.75f && y >= 0.25f && y <= 0.75f) ? -1 : 0;
}

int circle_func(float x, float y, float w)
{
    if (w == 0) return 127;
    const float d = std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f));
    // A linear ramp across the edge: with w 0.1 it gives 255 at distance 0.20, about 127 at 0.25
    // and 0 at 0.30. The clamp flattens both sides, since the centre alone would give 765.
    const float v = -255.0f / w * (d - (0.25f - w / 2)) + 255.0f;
    return int(std::clamp(v, 0.0f, 255.0f));
}
