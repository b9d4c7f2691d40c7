// UTL_worker_slots: the work farm's plain threads, its bounded count of
// outstanding tasks and the queue of finished ones.
#include "UTL_worker_slots.h"

UTL_worker_threads::UTL_worker_threads(int n, int slot_count)
    : slots(slot_count), threads(n > 0 ? n : 0, 0), thread_ids_a(threads.size(), 0),
      thread_ids_b(threads.size(), 0)
{
    for (size_t i = 0; i < threads.size(); ++i)
        UTL_thread_create(thread_func, this, &threads[i], &thread_ids_a[i], &thread_ids_b[i]);
}

UTL_worker_threads::~UTL_worker_threads()
{
    // at the back, so whatever is queued runs first
    for (size_t i = 0; i < threads.size(); ++i) work.write(nullptr);
    for (size_t i = 0; i < threads.size(); ++i) UTL_thread_join(&threads[i], &thread_ids_a[i]);
}

void UTL_worker_threads::enqueue_task(UTL_work_task* task)
{
    ++total_tasks;
    work.write(task);
}

UTL_work_task* UTL_worker_threads::check_retired_tasks()
{
    UTL_work_task* task = nullptr;
    if (!retired.read(task, 0)) return nullptr;
    --total_tasks;
    return task;
}

UTL_work_task* UTL_worker_threads::wait_retired_tasks()
{
    if (total_tasks <= 0) return nullptr;
    UTL_work_task* task = nullptr;
    retired.read(task, -1);
    --total_tasks;
    return task;
}

void* UTL_worker_threads::thread_func(void* self)
{
    auto* me = static_cast<UTL_worker_threads*>(self);
    for (;;) {
        UTL_work_task* task = nullptr;
        me->work.read(task, -1);
        if (!task) return nullptr;
        task->do_work();
        me->retired.write(task);
    }
}
