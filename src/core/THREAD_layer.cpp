// THREAD_layer: the process-wide thread state, the global pool, thread
// start-up with its exception catcher, and the queues that carry alerts from
// other threads to the main thread.
// [SECTION] set-up and identity
// [SECTION] the worker pool
// [SECTION] starting threads
// [SECTION] alerts from other threads
// [SECTION] calls on the pool
#include "THREAD_layer.h"

#include "OGL_thread_ctx.h"
#include "UTL_cmdline.h"
#include "UTL_exception.h"
#include "UTL_log.h"
#include "UTL_memory.h"
#include "UTL_runloop.h"
#include "UTL_source_loc.h"
#include "UTL_thread.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <new>

namespace {

using alert_queue = UTL_message_queue<exce_class*>;

// Written by the main thread before other threads exist or after they were
// joined; atomics keep a stray late reader well defined.
std::atomic<unsigned long> main_thread{0};
std::atomic<int> threads_inited{0};
std::unique_ptr<alert_queue> warn_exce;   // mode 1
std::unique_ptr<alert_queue> quit_exce;   // modes 2 and 3

void report_all(alert_queue& q)
{
    exce_class* e = nullptr;
    while (q.read(e, 0) && e) {
        std::unique_ptr<exce_class> owned(e);
        owned->Report();
    }
}

void drop_all(alert_queue& q)
{
    exce_class* e = nullptr;
    while (q.read(e, 0)) delete e;
}

void report_fatal()
{
    if (threads_inited) report_all(*quit_exce);
}

// Lives on the creating thread's stack until the new thread has put its
// marker into start_q.
struct start_record {
    void* (*fn)(void*) = nullptr;
    void* arg = nullptr;
    UTL_message_queue<void*> start_q;
    int gl = 0;                 // the new thread clears it when its context fails
    void* loader = nullptr;
};

// Releases the thread's own GL state record however the thread ends,
// including UTL_thread_exit after a fatal alert.
struct thread_gl_state {
    bool owned = false;
    void* loader = nullptr;   // the thread's context, attached or not
    ~thread_gl_state()
    {
        if (owned) OGL_thread_cleanup_ctx();
        OGL_thread_release_loader(loader);
    }
};

// Through the alert entry rather than straight into the queue, so an alert
// raised before the thread layer is up is shown, not dropped.
void report_escaped(const char* what_kind, const char* what, const char* source_file, int line)
{
    exce_class(what_kind, what, "", "", source_file, line, ZAZOVO_alert_assert).Report();
}

// The unwinding of a thread that ends through UTL_thread_exit carries no
// exception object: the catch below binds its reference to null by design,
// which the null check of UndefinedBehaviorSanitizer would stop on.
__attribute__((no_sanitize("null"))) void* THREAD_launch(void* record)
{
    auto* rec = static_cast<start_record*>(record);
    thread_gl_state gl_state;
    gl_state.loader = rec->loader;
    if (rec->gl) {
        if (!OGL_thread_attach_loader(rec->loader)) rec->gl = 0;
        // with or without a current context the thread keeps its own state
        OGL_thread_setup_ctx(nullptr);
        gl_state.owned = true;
    }
    void* (*fn)(void*) = rec->fn;
    void* arg = rec->arg;
    rec->start_q.write(nullptr);   // releases the creator; rec is gone after this
    try {
        return fn(arg);
    } catch (abi::__forced_unwind&) {
        throw;   // the thread is ending through UTL_thread_exit: let it
    } catch (const exce_class& e) {
        e.Report();
    } catch (const std::bad_alloc&) {
        UTL_total_mem_fail_msg();
    } catch (const std::exception& e) {
        report_escaped("Caught an unhandled C++ exception", e.what(), UTL_SOURCE_HERE);
    } catch (...) {
        report_escaped("Caught an unhandled unknown exception", "", UTL_SOURCE_HERE);
    }
    return nullptr;
}

} // namespace

std::unique_ptr<UTL_threadpool> g_threadpool;

// ---------------------------------------------------------------------------
// [SECTION] set-up and identity

void THREAD_init()
{
    main_thread = UTL_get_current_thread();
    warn_exce = std::make_unique<alert_queue>();
    quit_exce = std::make_unique<alert_queue>();
    threads_inited = 1;
}

int THREAD_is_inited()
{
    return threads_inited;
}

int THREAD_is_main_thread()
{
    return threads_inited && main_thread == UTL_get_current_thread() ? 1 : 0;
}

void THREAD_shutdown()
{
    g_threadpool.reset();   // workers finish their current task and are joined
    UTL_runloop_shutdown();
    if (warn_exce) drop_all(*warn_exce);
    if (quit_exce) drop_all(*quit_exce);
    threads_inited = 0;
    warn_exce.reset();
    quit_exce.reset();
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
// [SECTION] starting threads

void THREAD_create(void* (*fn)(void*), void* arg, unsigned long* thread, unsigned long* id_a,
                   unsigned long* id_b, int want_gl)
{
    int gl = want_gl && OGL_thread_gl_available() ? 1 : 0;
    void* loader = nullptr;
    if (gl) {
        loader = OGL_thread_make_loader();
        if (!loader) {
            OGL_thread_gl_failed();
            gl = 0;
        }
    }
    start_record rec;
    rec.fn = fn;
    rec.arg = arg;
    rec.gl = gl;
    rec.loader = loader;
    UTL_thread_create(THREAD_launch, &rec, thread, id_a, id_b);
    void* marker = nullptr;
    rec.start_q.read(marker, -1);
    if (gl && !rec.gl) OGL_thread_gl_failed();   // the context would not become current there
}

// ---------------------------------------------------------------------------
// [SECTION] alerts from other threads

void THREAD_send_exception(const exce_class& alert)
{
    if (!threads_inited) return;
    if (alert.mode == ZAZOVO_alert_notice) {
        warn_exce->write(new exce_class(alert));
        return;
    }
    if (alert.mode == ZAZOVO_alert_stop || alert.mode == ZAZOVO_alert_assert) {
        quit_exce->write(new exce_class(alert));
        if (!THREAD_is_main_thread()) UTL_thread_exit(nullptr);
    }
    // mode 0 and anything else: dropped
}

void THREAD_check_exception(int also_warnings)
{
    if (!threads_inited) return;
    report_all(*quit_exce);
    if (also_warnings) report_all(*warn_exce);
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
    report_fatal();
    if (call->done_seen) return 1;
    if (!g_threadpool || g_threadpool->get_num_threads() == 0) {
        call->done_seen = true;
        return 1;
    }
    THREAD_call* entry = nullptr;
    const bool got = call->done.read(entry, timeout_ms < 0 ? -1 : timeout_ms);
    report_fatal();
    if (!got || !entry) return 0;
    call->done_seen = true;
    return 1;
}

void* THREAD_cleanup(THREAD_call* call)
{
    report_fatal();
    std::unique_ptr<THREAD_call> owned(call);
    // deleting a call a worker still holds would pull it from under the worker
    // A worker that died on an exception never answers; its alert then ends
    // the program from here when this is the main thread. A call the pool
    // dropped at shut-down never runs, so there is nothing to wait for.
    THREAD_call* entry = nullptr;
    while (!owned->done_seen) {
        if (owned->done.read(entry, g_threadpool ? 1000 : 0) || !g_threadpool) break;
        report_fatal();
    }
    return owned->result;
}
