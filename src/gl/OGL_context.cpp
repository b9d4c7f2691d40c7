#include "OGL_context.h"

#include "UTL_source_loc.h"
#include "ZAZOVO_alert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <pthread.h>

OGL_context g_gl;

namespace {

const float k_identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

pthread_key_t g_cur_gl_ctx;
pthread_once_t g_key_once = PTHREAD_ONCE_INIT;
bool g_key_made = false;
// The record a thread made for itself; gone with the thread at the latest.
thread_local std::unique_ptr<OGL_context> t_own_record;

// Made once, before any thread installs a record (the main window exists
// before workers start); a failure ends the program as a broken invariant.
void make_key()
{
    int ret = pthread_key_create(&g_cur_gl_ctx, nullptr);
    if (ret != 0) {
        ZAZOVO_rel_assert_failed("ret == 0", "OGL_setup_ctx_for_thread", UTL_SOURCE_HERE);
        return;
    }
    g_key_made = true;
}

bool have_key()
{
    pthread_once(&g_key_once, &make_key);
    return g_key_made;
}

} // namespace

OGL_context::OGL_context()
{
    std::copy(k_identity, k_identity + 16, mv_matrix);
    std::copy(k_identity, k_identity + 16, proj_matrix);
    cur_matrix = mv_matrix;
    cur_stack = &mv_stack[0][0];
    cur_stack_top = &mv_stack_top;
    OGL_init_blend_func_state(this);
}

OGL_context& OGL_context::operator=(const OGL_context& o)
{
    if (this == &o) return *this;
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), sizeof(OGL_context));
    const bool projection = o.cur_matrix == o.proj_matrix;
    cur_matrix = projection ? proj_matrix : mv_matrix;
    cur_stack = projection ? &proj_stack[0][0] : &mv_stack[0][0];
    cur_stack_top = projection ? &proj_stack_top : &mv_stack_top;
    return *this;
}

void OGL_context::reset()
{
    *this = OGL_context();
}

OGL_context* OGL_setup_ctx_for_thread(OGL_context* record)
{
    if (!have_key()) return nullptr;
    if (record) {
        record->reset();
        record->owned = 0;
    } else {
        t_own_record = std::make_unique<OGL_context>();
        record = t_own_record.get();
        record->owned = 1;
    }
    pthread_setspecific(g_cur_gl_ctx, record);
    return record;
}

OGL_context* OGL_swap_ctx_for_thread(OGL_context* record)
{
    if (!have_key()) return nullptr;
    auto* previous = static_cast<OGL_context*>(pthread_getspecific(g_cur_gl_ctx));
    pthread_setspecific(g_cur_gl_ctx, record);
    return previous;
}

void OGL_cleanup_ctx_for_thread()
{
    OGL_context* record = OGL_current_ctx();
    if (!record) return;
    // the key forgets the record too, so nothing reaches it once it is gone
    pthread_setspecific(g_cur_gl_ctx, nullptr);
    if (record->owned && record == t_own_record.get()) t_own_record.reset();
}

OGL_context* OGL_current_ctx()
{
    if (!have_key()) return nullptr;
    return static_cast<OGL_context*>(pthread_getspecific(g_cur_gl_ctx));
}
