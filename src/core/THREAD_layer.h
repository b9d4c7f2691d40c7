// THREAD_layer: the process-wide threading state: which thread is the main
// thread, and the two queues that carry alerts raised on other threads to it
// (mode 1 in one, modes 2 and 3 in the other; mode 0 is dropped).
// The main thread shows them when it calls THREAD_check_exception, which the
// frame calls once per frame.
// [SECTION] set-up and identity
// [SECTION] alerts from other threads
#pragma once

class exce_class;

// ---------------------------------------------------------------------------
// [SECTION] set-up and identity
void THREAD_init();              // main thread, at start-up
int THREAD_is_inited();
int THREAD_is_main_thread();     // 0 everywhere before THREAD_init
// Main thread, at shut-down: shuts the run loop down, drops alerts still
// queued and writes "Clean exit from threads." to the log file.
void THREAD_shutdown();

// ---------------------------------------------------------------------------
// [SECTION] alerts from other threads
// Queues a copy: mode 1 for the next check, modes 2 and 3 too, and then ends
// the calling thread unless it is the main thread.
void THREAD_send_exception(const exce_class& alert);
// Main thread: re-issues queued alerts of modes 2 and 3 (and of mode 1 when
// also_warnings is not 0), oldest first. A mode 2 or 3 alert ends the program.
void THREAD_check_exception(int also_warnings);
