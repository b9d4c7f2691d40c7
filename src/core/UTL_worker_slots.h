// UTL_worker_slots: UTL_worker_threads, a small work farm with a bounded
// number of outstanding tasks. The owner hands UTL_work_task objects to a
// fixed set of plain threads (no GL contexts) and collects the finished ones
// from a second queue, always on its own thread. Tasks are never deleted
// here: a finished task goes back to the owner, who deletes it.
// A task belongs to the owner until enqueued, to one thread while it runs,
// and to the owner again once collected.
#pragma once

#include "UTL_thread.h"

#include <vector>

class UTL_work_task {
public:
    virtual ~UTL_work_task() = default;
    virtual void do_work() = 0;   // on one of the threads
    virtual const char* get_debug_name() = 0;   // diagnostics; the slots never call it
};

// Every member but thread_func is for the owner thread only.
class UTL_worker_threads {
public:
    UTL_worker_threads(int threads, int slots);
    // Queued tasks are still run first; then the threads end and are joined.
    // Finished tasks not collected are left undeleted.
    ~UTL_worker_threads();
    UTL_worker_threads(const UTL_worker_threads&) = delete;
    UTL_worker_threads& operator=(const UTL_worker_threads&) = delete;

    // The bound is the owner's to keep: ask has_free_slot first.
    void enqueue_task(UTL_work_task* task);
    int has_free_slot() const { return total_tasks < slots ? 1 : 0; }
    int count_total_tasks() const { return total_tasks; }   // handed in, not yet collected
    UTL_work_task* check_retired_tasks();   // a finished task, or null at once
    // Null at once when nothing is outstanding; else waits for a finished task.
    UTL_work_task* wait_retired_tasks();

    static void* thread_func(void* self);

    UTL_message_queue<UTL_work_task*> work;
    UTL_message_queue<UTL_work_task*> retired;
    int slots;
    int total_tasks = 0;
    std::vector<unsigned long> threads;
    std::vector<unsigned long> thread_ids_a;
    std::vector<unsigned long> thread_ids_b;
};
