// THREAD_layer: the process-wide threading state: the global worker pool, a
// call run once on the pool and the shut-down of both. Which thread is the
// main one, thread start-up and the alerts from other threads are the
// layer's base (THREAD_start), which the pool stands on and this header
// brings along.
// [SECTION] shut-down
// [SECTION] the worker pool
// [SECTION] calls on the pool
#pragma once

#include "THREAD_start.h"
#include "UTL_thread.h"
#include "UTL_threadpool.h"

#include <memory>

// ---------------------------------------------------------------------------
// [SECTION] shut-down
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
