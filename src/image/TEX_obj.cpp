#include "TEX_obj.h"

#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_gl_table.h"
#include "OGL_state.h"
#include "TEX_scratch.h"
#include "THREAD_layer.h"
#include "UTL_thread.h"
#include "ZAZOVO_alert.h"

#include <GL/glext.h>

#include <cstdlib>
#include <deque>

std::atomic<unsigned> g_blank_gray{0};

namespace {

// Names of textures destroyed off the main thread, oldest first; one
// semaphore count for each, so the drain polls without blocking.
struct kill_queue {
    UTL_mutex mutex;
    UTL_owned_semaphore count{0};
    std::deque<unsigned> names;
};

// What every texture object shares. The counters follow the objects that
// exist and are never reset; the queue lives from init_texes to kill_texes.
struct tex_obj_module_state {
    std::atomic<int> total_texes{0};
    std::atomic<int> loaded_texes{0};
    std::atomic<kill_queue*> queue{nullptr};
};
tex_obj_module_state g_texes;

// No table: the count drops with nothing to leave.
bool release_unlisted(TEX_obj* tex, bool)
{
    return tex->drop_ref();
}

TEX_last_release_t g_last_release = &release_unlisted;

bool is_pow2(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

void check_mem_dims(tex_filter_type flags, int width, int height, const std::string& debug_name)
{
    if (flags == 0 && (!is_pow2(width) || !is_pow2(height)))
        ZAZOVO_ALERT("Error: texture buffer has non-power-of-2 dims", debug_name, "", "", ZAZOVO_alert_stop);
}

void delete_gl_name(unsigned name)
{
    glExt.glDeleteTextures(1, &name);
}

int target_index(unsigned target)
{
    switch (target) {
    case GL_TEXTURE_2D: return 0;
    case GL_TEXTURE_3D: return 1;
    case GL_TEXTURE_CUBE_MAP: return 2;
    case GL_TEXTURE_2D_ARRAY: return 3;
    default: return -1;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the object

TEX_obj::TEX_obj(int ref, unsigned gl_name, const std::string& path, int depth, tex_filter_type flags,
                 tex_fail_mode fail_mode)
    : name(path), source(1), ref(ref), gl_name(gl_name), dz_tot(depth), flags(flags), fail_mode(fail_mode)
{
    set_target();
    g_texes.total_texes.fetch_add(1);
}

TEX_obj::TEX_obj(int ref, unsigned gl_name, tex_filter_type flags, unsigned char* pixels, int width, int height,
                 int depth, const std::string& debug_name)
    : name(debug_name), source(0), mem_image(pixels), ref(ref), gl_name(gl_name), dx_vis(width), dy_vis(height),
      dz_tot(depth), flags(flags), fail_mode(4)
{
    set_target();
    g_texes.total_texes.fetch_add(1);
    check_mem_dims(flags, width, height, debug_name);
}

TEX_obj::~TEX_obj()
{
    g_texes.total_texes.fetch_sub(1);
    if (loaded.load() == 1) g_texes.loaded_texes.fetch_sub(1);
    delete evaluator.exchange(nullptr);
    delete_name(gl_name.load());
    if (mem_image && mem_image != scratch_array) std::free(mem_image);
}

void TEX_obj::delete_name(unsigned n)
{
    if (n == 0 || n == g_blank_gray.load()) return;
    if (!THREAD_is_inited() || THREAD_is_main_thread()) {
        delete_gl_name(n);
        if (OGL_current_ctx()) OGL_invalidate_tex_bindings();
    } else if (kill_queue* q = g_texes.queue.load()) {
        {
            StLocker lock(q->mutex);
            q->names.push_back(n);
        }
        UTL_semaphore_inc(q->count);
    }
    // Without a queue (before start-up or after shut-down) the name goes
    // with its context.
}

void TEX_obj::set_target()
{
    switch (flags & tex_target_mask) {
    case tex_target_cube: target = GL_TEXTURE_CUBE_MAP; break;
    case tex_target_array: target = GL_TEXTURE_2D_ARRAY; break;
    case tex_target_3d: target = GL_TEXTURE_3D; break;
    default: target = GL_TEXTURE_2D; break;
    }
}

int TEX_obj::init_validate()
{
    set_target();
    g_texes.total_texes.fetch_add(1);
    return int(flags & tex_target_mask);
}

void TEX_obj::change_path(const std::string& path, tex_fail_mode mode)
{
    name = path;
    fail_mode = mode;
}

void TEX_obj::change_mem(unsigned char* pixels, int width, int height, int depth, const std::string& debug_name)
{
    if (mem_image && mem_image != pixels && mem_image != scratch_array) std::free(mem_image);
    mem_image = pixels;
    dx_vis = width;
    dy_vis = height;
    dz_tot = depth;
    fail_mode = 4;
    check_mem_dims(flags, width, height, debug_name);
}

void TEX_obj::retain()
{
    if (refs.fetch_add(1) + 1 <= 0)
        ZAZOVO_ALERT("Ref count never went positive", "", name, "", ZAZOVO_alert_assert);
}

void TEX_obj::release_suspend()
{
    if (refs.fetch_sub(1) - 1 < 0) ZAZOVO_ALERT("Ref count went negative", "", name, "", ZAZOVO_alert_assert);
}

void TEX_obj::release_kill()
{
    release(false);
}

void TEX_obj::release_handle()
{
    release(true);
}

void TEX_obj::release(bool stay_if_listed)
{
    // Above 1 the decrement needs no lock. The step to 0 happens under the
    // table's mutex, which every lookup by path holds while it retains, so
    // no lookup can revive a texture that is about to be deleted.
    int c = refs.load();
    while (c > 1)
        if (refs.compare_exchange_weak(c, c - 1)) return;
    if (g_last_release(this, stay_if_listed)) delete this;
}

bool TEX_obj::drop_ref()
{
    const int before = refs.fetch_sub(1);
    if (before < 1) ZAZOVO_ALERT("Ref count went negative", "", name, "", ZAZOVO_alert_assert);
    return before == 1;
}

void TEX_set_last_release(TEX_last_release_t last_release)
{
    g_last_release = last_release ? last_release : &release_unlisted;
}

void TEX_obj::replace_evaluator(TEX_evaluator* ev)
{
    if (ev) ev->tex = this;
    delete evaluator.exchange(ev);
}

void TEX_obj::bind(int unit)
{
    bind_cached(target, unit, (loaded.load() == 1 && vram.load() > 0) ? gl_name.load() : g_blank_gray.load());
}

void TEX_obj::bind_cached(unsigned target, int unit, unsigned name)
{
    const int ti = target_index(target);
    if (ti < 0 || unit < 0 || unit >= 16) return;
    if (OGL_context* ctx = OGL_current_ctx()) {
        if (ctx->tex_bindings[ti][unit] == name) return;
        ctx->tex_bindings[ti][unit] = name;
    }
    if (unit) glExt.glActiveTexture(GL_TEXTURE0 + unit);
    glExt.glBindTexture(target, name);
    if (unit) glExt.glActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------------------
// [SECTION] counters and the kill queue

int TEX_obj::total_texes()
{
    return g_texes.total_texes.load();
}

int TEX_obj::loaded_texes()
{
    return g_texes.loaded_texes.load();
}

void TEX_obj::count_loaded()
{
    g_texes.loaded_texes.fetch_add(1);
}

void TEX_obj::init_texes()
{
    if (!g_texes.queue.load()) g_texes.queue.store(new kill_queue);
}

void TEX_obj::delete_some_texes()
{
    kill_queue* q = g_texes.queue.load();
    if (!q) return;
    int deleted = 0;
    while (UTL_semaphore_dec(q->count, 0)) {
        unsigned n;
        {
            StLocker lock(q->mutex);
            if (q->names.empty()) break;
            n = q->names.front();
            q->names.pop_front();
        }
        if (!n) break;
        delete_gl_name(n);
        ++deleted;
    }
    // A deleted name may be handed out again: the cache must not take it for
    // one still bound.
    if (deleted && OGL_current_ctx()) OGL_invalidate_tex_bindings();
}

void TEX_obj::kill_texes()
{
    delete_some_texes();
    delete g_texes.queue.exchange(nullptr);
}

int TEX_obj::tex_want_red()
{
    return glExt.texture_rg ? 9 : 2;
}
