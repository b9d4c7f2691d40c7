/*
 * Lends framebuffers from a fixed library that the first borrow builds. A borrow compares the free
 * entries pairwise and marks the winner in use with its purpose; a return clears the mark and
 * stamps the frame time. The per-frame cleaning reads that stamp to pick idle entries, whose
 * texture it unloads and whose size and purpose it zeroes, so they compare as empty until used
 * again.
 */
#include "gui_fbo_cache.h"

#include "OGL_framebuffer.h"
#include "tman.h"
#include "xtim.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Colour with alpha, stored as sRGB where the driver has it, no power-of-two warning.
constexpr tex_filter_type k_library_flags = tex_rgba | tex_srgb | tex_no_pow2_warning_a;

struct fbo_cache_state {
    // Holds raw pointers into owned; they survive that vector's growth because only the
    // unique_ptrs move.
    std::vector<fbo_info> s_fbo_library;
    std::vector<std::unique_ptr<OGL_framebuffer>> owned;
};

fbo_cache_state& state()
{
    static fbo_cache_state s;
    return s;
}

float now()
{
    return xtim.real_time.load(std::memory_order_relaxed);
}

void make_library()
{
    fbo_cache_state& st = state();
    for (int i = 0; i < gui_fbo_library_size; ++i) {
        st.owned.push_back(std::make_unique<OGL_framebuffer>(tman_ref_widget_fbo_first + i, k_library_flags,
                                                             fbo_make_depth_rb, 0, 0, 1, 0u, 0u, "library fbo",
                                                             false));
        fbo_info info;
        info.framebuffer = st.owned.back().get();
        st.s_fbo_library.push_back(info);
    }
}

long long area(const fbo_info& f)
{
    return (long long)f.framebuffer->width * f.framebuffer->height;
}

bool fits(const fbo_info& f, int w, int h)
{
    return f.framebuffer->width >= w && f.framebuffer->height >= h;
}

} // namespace

bool is_better_fbo_for_use(const fbo_info& a, const fbo_info& b, int w, int h, gui_fbo_purpose purpose)
{
    const bool a_same = a.purpose == purpose, b_same = b.purpose == purpose;
    if (a_same != b_same) return a_same;
    // anything with memory beats a framebuffer that has none
    const bool only_a_has_memory = area(b) == 0 && area(a) > 0;
    // A candidate too small wins only by having memory where b has none: for 200x200, 100x100
    // beats 0x0, but between 100x100 and 150x150 the one already held stays.
    if (!fits(a, w, h)) return only_a_has_memory;
    // For 256x256, a 512x512 candidate beats a 1024x1024 one, and either beats 128x128.
    if (area(a) < area(b) || !fits(b, w, h)) return true;
    return only_a_has_memory;
}

OGL_framebuffer* gui_borrow_fbo(int w, int h, gui_fbo_purpose purpose)
{
    fbo_cache_state& st = state();
    if (st.s_fbo_library.empty()) make_library();
    fbo_info* best = nullptr;
    for (fbo_info& f : st.s_fbo_library) {
        if (f.in_use) continue;
        // The first free entry is taken whatever its size, so the result may be smaller than w x
        // h; ties keep the earlier entry.
        if (!best || is_better_fbo_for_use(f, *best, w, h, purpose)) best = &f;
    }
    if (!best) return nullptr;
    best->in_use = 1;
    best->purpose = purpose;
    return best->framebuffer;
}

void gui_return_fbo(OGL_framebuffer* fbo)
{
    for (fbo_info& f : state().s_fbo_library)
        if (f.framebuffer == fbo) {
            // The purpose stays, so the next borrow for the same use prefers this entry.
            f.in_use = 0;
            f.returned_at = now();
            return;
        }
}

void gui_clean_fbo_cache_per_frame()
{
    const auto start = std::chrono::steady_clock::now();
    const float t = now();
    for (fbo_info& f : state().s_fbo_library) {
        // The -1 test keeps an already cleaned entry from being unloaded again every frame;
        // exactly five seconds idle is still kept.
        if (f.in_use || f.returned_at == -1.0f || t - f.returned_at <= gui_fbo_idle_seconds) continue;
        tman.unload_texture(f.framebuffer->tex_ref);
        f.framebuffer->color_tex = nullptr;   // gone with the table's slot; the next begin_render remakes it
        f.returned_at = -1.0f;
        f.purpose = 0;
        f.framebuffer->set_render_size(0, 0, 1);
    }
    const long long usec =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    if (usec > 500) std::printf("%s: %d usec\n", "nuke fbo library", int(usec));
}

const fbo_info* gui_fbo_library(int& count)
{
    count = int(state().s_fbo_library.size());
    return state().s_fbo_library.data();
}

void gui_fbo_cache_reset()
{
    // Deletes the framebuffers through owned, so pointers lent earlier dangle; the next borrow
    // builds a new library.
    state() = fbo_cache_state{};
}
