// UTL_runloop: the queue of tasks for the main thread and the per-frame call
// that runs them, in the order they were queued.
#include "UTL_runloop.h"

#include "UTL_thread.h"

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<UTL_message_queue<UTL_runloop_task*>> s_runloop_q;
std::uint64_t (*s_clock)() = nullptr;

std::uint64_t monotonic_us()
{
    return std::uint64_t(UTL_monotonic_us());
}

// A task from the queue without waiting; null when there is none.
UTL_runloop_task* take()
{
    UTL_runloop_task* t = nullptr;
    if (!s_runloop_q || !s_runloop_q->read(t, 0)) return nullptr;
    return t;
}

} // namespace

void UTL_runloop_init()
{
    s_runloop_q = std::make_unique<UTL_message_queue<UTL_runloop_task*>>();
}

bool UTL_runloop_queue(UTL_runloop_task* task)
{
    // outside init .. shut-down there is nowhere to put it; not a crash
    if (!s_runloop_q) return false;
    s_runloop_q->write(task);
    return true;
}

int UTL_runloop_run(int max_tasks)
{
    if (max_tasks == 0) return 0;
    std::uint64_t (*now)() = s_clock ? s_clock : monotonic_us;
    int ran = 0;
    while (UTL_runloop_task* t = take()) {
        (void)t->get_runloop_name();
        std::uint64_t t0 = now();
        t->do_runloop_work();   // may delete t
        std::uint64_t took = now() - t0;
        // The name is asked for, yet the line names the call: its text is the
        // program's established output, which readers of standard output match.
        if (took > 400) std::printf("%s: %d usec\n", "t->do_runloop_work()", static_cast<int>(took));
        if (++ran == max_tasks) break;
    }
    return ran;
}

int UTL_runloop_drain()
{
    int ran = 0;
    while (UTL_runloop_task* t = take()) {
        t->do_runloop_work();
        ++ran;
    }
    return ran;
}

void UTL_runloop_shutdown()
{
    if (!s_runloop_q) return;
    if (UTL_runloop_task* t = take()) {
        (void)t;   // left to its owner: neither run nor deleted
        std::printf("WARNING: runloop not empty.\n");
    }
    s_runloop_q.reset();
}

void UTL_runloop_set_clock(std::uint64_t (*now_us)())
{
    s_clock = now_us;
}
