// UTL_runloop: how work done on other threads comes back to the main thread.
// Any thread queues a UTL_runloop_task; the frame calls UTL_runloop_run(10)
// once per frame and the tasks run there, in the order they were queued.
// The run loop never deletes a task: a one-shot task deletes itself at the end
// of its work. A task may queue further tasks.
#pragma once

#include <cstdint>

class UTL_runloop_task {
public:
    virtual ~UTL_runloop_task() = default;
    virtual void do_runloop_work() = 0;
    virtual const char* get_runloop_name() = 0;   // for diagnostics
};

void UTL_runloop_init();                        // main thread, at start-up
// Any thread, between init and shut-down; false (the task left to its
// caller) when there is no run loop to take it.
bool UTL_runloop_queue(UTL_runloop_task* task);
// Main thread: runs queued tasks without waiting, at most max_tasks (a
// negative limit: until the queue is empty); returns how many ran. A null
// entry is consumed and ends the call. Work over 400 us is reported on
// standard output.
int UTL_runloop_run(int max_tasks);
int UTL_runloop_drain();                        // every queued task, untimed
// Drops queued tasks (neither run nor deleted); warns when any were left.
void UTL_runloop_shutdown();

// Tests: the microsecond clock that times the work (null: the monotonic clock).
void UTL_runloop_set_clock(std::uint64_t (*now_us)());
