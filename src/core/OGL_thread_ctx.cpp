#include "OGL_thread_ctx.h"

#include "UTL_thread.h"

namespace {

// Read on every thread start from whichever thread starts it; a lock keeps
// a test that swaps the set between runs well defined.
UTL_mutex g_ops_lock;
OGL_thread_ctx_ops g_ops{};

OGL_thread_ctx_ops current_ops()
{
    StLocker hold(g_ops_lock);
    return g_ops;
}

} // namespace

void OGL_set_thread_ctx_ops(const OGL_thread_ctx_ops& ops)
{
    StLocker hold(g_ops_lock);
    g_ops = ops;
}

OGL_thread_ctx_ops OGL_get_thread_ctx_ops()
{
    return current_ops();
}

int OGL_thread_gl_available()
{
    auto f = current_ops().threaded_avail;
    return f ? f() : 0;
}

void OGL_thread_gl_failed()
{
    if (auto f = current_ops().threaded_ogl_failed) f();
}

void* OGL_thread_make_loader()
{
    auto f = current_ops().make_loader;
    return f ? f() : nullptr;
}

int OGL_thread_attach_loader(void* loader)
{
    auto f = current_ops().attach_loader;
    return f ? f(loader) : 0;
}

void OGL_thread_release_loader(void* loader)
{
    if (!loader) return;
    if (auto f = current_ops().release_loader) f(loader);
}

OGL_context* OGL_thread_setup_ctx(OGL_context* state)
{
    auto f = current_ops().setup_ctx_for_thread;
    return f ? f(state) : nullptr;
}

void OGL_thread_cleanup_ctx()
{
    if (auto f = current_ops().cleanup_ctx_for_thread) f();
}
