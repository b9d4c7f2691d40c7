// THREAD_start: the thread layer's base: which thread is the main thread,
// thread start-up that turns an exception escaping a thread into an alert for
// the main thread, and the two queues that carry alerts raised on other
// threads to it (mode 1 in one, modes 2 and 3 in the other; mode 0 is
// dropped). While the layer is up it is the alert entry's forward hook. The
// main thread shows queued alerts when it calls THREAD_check_exception, which
// the frame calls once per frame. The worker pool stands on this;
// THREAD_layer, above the pool, owns the global pool and the shut-down.
// [SECTION] set-up and identity
// [SECTION] starting threads
// [SECTION] alerts from other threads
#pragma once

class exce_class;

// ---------------------------------------------------------------------------
// [SECTION] set-up and identity
void THREAD_init();              // main thread, at start-up
int THREAD_is_inited();
int THREAD_is_main_thread();     // 0 everywhere before THREAD_init
// Main thread, at shut-down once no other thread runs (THREAD_shutdown):
// drops alerts still queued and takes the layer down again.
void THREAD_stop_alerts();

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
