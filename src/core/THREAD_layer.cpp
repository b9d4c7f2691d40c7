// THREAD_layer: the global pool, calls run once on it, and the shut-down of
// the pool and the layer's base.
// [SECTION] shut-down
// [SECTION] the worker pool
// [SECTION] calls on the pool
#include "THREAD_layer.h"

#include "OGL_thread_ctx.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "UTL_runloop.h"
#include "UTL_thread.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

std::unique_ptr<UTL_threadpool> g_threadpool;

// ---------------------------------------------------------------------------
// [SECTION] shut-down

void THREAD_shutdown()
{
    g_threadpool.reset();   // workers finish their current task and are joined
    UTL_runloop_shutdown();
    THREAD_stop_alerts();
    halden_log_text("Clean exit from threads.\n");
}

// ---------------------------------------------------------------------------
// [SECTION] the worker pool

int THREAD_count_workers(int processors, const char* num_workers, int threaded_gl)
{
    if (num_workers) {
        // bounded first, so a huge value cannot overflow the + 1
        const long asked = std::clamp(std::strtol(num_workers, nullptr, 10), -1000L, 1000L);
        processors = static_cast<int>(asked) + 1;
    }
    if (!threaded_gl) return 0;
    return std::clamp(processors - 1, 1, 32);
}

void THREAD_make_workers()
{
    const int n = UTL_count_processors();
    halden_log_line() << "CPU count        : " << n << "\n";
    const std::string option = cmdline.get_option("--num_workers");
    const bool has_option = cmdline.has_option("--num_workers");
    const int workers =
        THREAD_count_workers(n, has_option ? option.c_str() : nullptr, OGL_thread_gl_available());
    g_threadpool = std::make_unique<UTL_threadpool>(workers);
    UTL_runloop_init();
}

// ---------------------------------------------------------------------------
// [SECTION] calls on the pool

int THREAD_call::do_it(int)
{
    result = fn(arg);
    done.write(this);
    return 0;
}

THREAD_call* THREAD_run_async(void* (*fn)(void*), void* arg)
{
    auto call = std::make_unique<THREAD_call>(fn, arg);
    if (g_threadpool && g_threadpool->get_num_threads() > 0)
        g_threadpool->queue_task(call.get(), 1);
    else
        call->do_it(-1);
    return call.release();   // the caller hands it back to THREAD_cleanup
}

int THREAD_is_done(THREAD_call* call, int timeout_ms)
{
    THREAD_check_exception(0);
    if (call->done_seen) return 1;
    if (!g_threadpool || g_threadpool->get_num_threads() == 0) {
        call->done_seen = true;
        return 1;
    }
    THREAD_call* entry = nullptr;
    const bool got = call->done.read(entry, timeout_ms < 0 ? -1 : timeout_ms);
    THREAD_check_exception(0);
    if (!got || !entry) return 0;
    call->done_seen = true;
    return 1;
}

void* THREAD_cleanup(THREAD_call* call)
{
    THREAD_check_exception(0);
    std::unique_ptr<THREAD_call> owned(call);
    // deleting a call a worker still holds would pull it from under the worker
    // A worker that died on an exception never answers; its alert then ends
    // the program from here when this is the main thread. A call the pool
    // dropped at shut-down never runs, so there is nothing to wait for.
    THREAD_call* entry = nullptr;
    while (!owned->done_seen) {
        if (owned->done.read(entry, g_threadpool ? 1000 : 0) || !g_threadpool) break;
        THREAD_check_exception(0);
    }
    return owned->result;
}
