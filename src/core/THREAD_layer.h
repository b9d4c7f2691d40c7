// THREAD_layer: the process-wide threading state: which thread is the main
// thread, the global worker pool, thread start-up that turns an exception
// escaping a thread into an alert for the main thread, the two queues that
// carry alerts raised on other threads to it (mode 1 in one, modes 2 and 3
// in the other; mode 0 is dropped), and a call run once on the pool.
// The main thread shows queued alerts when it calls THREAD_check_exception,
// which the frame calls once per frame.
// [SECTION] set-up and identity
// [SECTION] the worker pool
// [SECTION] starting threads
// [SECTION] alerts from other threads
// [SECTION] calls on the pool
#pragma once

#include "UTL_thread.h"
#include "UTL_threadpool.h"

#include <memory>

class exce_class;

// ---------------------------------------------------------------------------
// [SECTION] set-up and identity
void THREAD_init();              // main thread, at start-up
int THREAD_is_inited();
int THREAD_is_main_thread();     // 0 everywhere before THREAD_init
// Main thread, at shut-down: stops and joins the pool's workers (each
// finishes its current task), shuts the run loop down, drops alerts still
// queued and writes "Clean exit from threads." to the log file.
void THREAD_shutdown();

// ---------------------------------------------------------------------------
// [SECTION] the worker pool
// Null before THREAD_make_workers and after THREAD_shutdown.
extern std::unique_ptr<UTL_threadpool> g_threadpool;

// Main thread, once the main window and its GL context exist: logs the
// processor count, makes g_threadpool and starts the run loop.
void THREAD_make_workers();
// The pool's size: one worker per processor but one, 1 to 32, with
// "--num_workers=k" standing for k + 1 processors (text that is no number
// reads as 0); no workers at all without threaded GL. num_workers is the
// option's value, null when the option is absent.
int THREAD_count_workers(int processors, const char* num_workers, int threaded_gl);

// ---------------------------------------------------------------------------
// [SECTION] starting threads
// Starts fn(arg) on a new thread through UTL_thread_create and returns once
// the thread has set its GL state up and taken fn and arg. With want_gl and
// threaded GL available the thread gets a context sharing the main window's
// objects; when none can be made, threaded GL is switched off and the thread
// runs without. An exception escaping fn becomes an alert for the main
// thread (an allocation failure: the out-of-memory report) and ends only
// this thread, with a null result.
void THREAD_create(void* (*fn)(void*), void* arg, unsigned long* thread, unsigned long* id_a,
                   unsigned long* id_b, int want_gl);

// ---------------------------------------------------------------------------
// [SECTION] alerts from other threads
// Queues a copy: mode 1 for the next check, modes 2 and 3 too, and then ends
// the calling thread unless it is the main thread.
void THREAD_send_exception(const exce_class& alert);
// Main thread: re-issues queued alerts of modes 2 and 3 (and of mode 1 when
// also_warnings is not 0), oldest first. A mode 2 or 3 alert ends the program.
void THREAD_check_exception(int also_warnings);

// ---------------------------------------------------------------------------
// [SECTION] calls on the pool
// fn(arg) run once on a pool worker (on the caller when the pool has no
// workers), its result handed back. Run, ask THREAD_is_done until it says 1,
// then THREAD_cleanup.
class THREAD_call : public UTL_pool_task {
public:
    THREAD_call(void* (*fn)(void*), void* arg) : fn(fn), arg(arg) {}
    int do_it(int worker) override;   // 0: the caller deletes it through THREAD_cleanup
    const char* get_debug_name() override { return "THREAD_call async call"; }

    UTL_message_queue<THREAD_call*> done;
    void* (*fn)(void*);
    void* arg;
    void* result = nullptr;
    bool done_seen = false;   // THREAD_is_done said 1; the caller's thread only
};

THREAD_call* THREAD_run_async(void* (*fn)(void*), void* arg);
// 1 once the call has run (at once when the pool has no workers), else 0
// after waiting up to timeout_ms (-1: without limit). Shows queued fatal
// alerts of other threads before and after it waits.
int THREAD_is_done(THREAD_call* call, int timeout_ms);
// Waits for the call if it has not been seen done, deletes it and returns
// fn's result.
void* THREAD_cleanup(THREAD_call* call);
