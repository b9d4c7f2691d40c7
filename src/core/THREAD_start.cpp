// THREAD_start: the thread layer's base: the main thread's identity, thread
// start-up with its exception catcher, and the queues that carry alerts from
// other threads to the main thread.
// [SECTION] set-up and identity
// [SECTION] starting threads
// [SECTION] alerts from other threads
#include "THREAD_start.h"

#include "OGL_thread_ctx.h"
#include "UTL_exception.h"
#include "UTL_memory.h"
#include "UTL_source_loc.h"
#include "UTL_thread.h"
#include "ZAZOVO_alert.h"

#include <atomic>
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

// The alert entry's forward hook while the layer is up: an alert raised off
// the main thread goes to the main thread's queues.
bool forward_to_main(const std::string& title, const std::string& text, const std::string& line3,
                     const std::string& line4, ZAZOVO_alert_mode_t mode, const char* source_file,
                     int line)
{
    if (!THREAD_is_inited() || THREAD_is_main_thread()) return false;
    THREAD_send_exception(exce_class(title, text, line3, line4, source_file, line, mode));
    return true;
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

// ---------------------------------------------------------------------------
// [SECTION] set-up and identity

void THREAD_init()
{
    main_thread = UTL_get_current_thread();
    warn_exce = std::make_unique<alert_queue>();
    quit_exce = std::make_unique<alert_queue>();
    threads_inited = 1;
    ZAZOVO_set_alert_forward(forward_to_main);
}

int THREAD_is_inited()
{
    return threads_inited;
}

int THREAD_is_main_thread()
{
    return threads_inited && main_thread == UTL_get_current_thread() ? 1 : 0;
}

void THREAD_stop_alerts()
{
    if (warn_exce) drop_all(*warn_exce);
    if (quit_exce) drop_all(*quit_exce);
    ZAZOVO_set_alert_forward(nullptr);
    threads_inited = 0;
    warn_exce.reset();
    quit_exce.reset();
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
