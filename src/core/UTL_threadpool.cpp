// UTL_threadpool: the pool's workers and its shared queue, and the swarm,
// rendezvous and barrier built on them.
// [SECTION] the pool
// [SECTION] swarm
// [SECTION] rendezvous
// [SECTION] barrier
#include "UTL_threadpool.h"

#include "THREAD_start.h"
#include "UTL_stat.h"

#include <chrono>
#include <memory>

namespace {

UTL_stat s_thread_sync_wait("time/thread_sync_wait", stat_type_size_time, 0.0f);
UTL_stat s_wait_workers("time/wait_workers", stat_type_setting, 0.0f);

// What a starting worker needs; it frees the record itself.
struct worker_record {
    UTL_threadpool* pool;
    int worker;
};

// Runs a task and disposes of it as its result asks.
void run_task(UTL_pool_task* task, int worker)
{
    if (task->do_it(worker)) delete task;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the pool

UTL_threadpool::UTL_threadpool(int n)
    : threads(n > 0 ? n : 0, 0), thread_ids_a(threads.size(), 0), thread_ids_b(threads.size(), 0)
{
    for (size_t i = 0; i < threads.size(); ++i) {
        auto record = std::make_unique<worker_record>(worker_record{this, static_cast<int>(i) + 1});
        // THREAD_create returns once the worker has its GL state and the record
        THREAD_create(thread_func, record.release(), &threads[i], &thread_ids_a[i],
                      &thread_ids_b[i], 1);
    }
}

UTL_threadpool::~UTL_threadpool()
{
    const int n = get_num_threads();
    if (n > 0) {
        std::vector<UTL_pool_task*> stops(n, nullptr);
        UTL_message_queue_multi_write(tasks, stops.data(), n, 1);
    }
    // A worker that died on an alert is joined all the same; its marker stays.
    for (int i = 0; i < n; ++i) UTL_thread_join(&threads[i], &thread_ids_a[i]);
}

void UTL_threadpool::queue_task(UTL_pool_task* task, int at_front)
{
    pending.fetch_add(1);
    UTL_message_queue_multi_write(tasks, &task, 1, at_front);
}

void UTL_threadpool::queue_tasks(UTL_pool_task** first, UTL_pool_task** last, int at_front)
{
    const int count = static_cast<int>(last - first);
    if (count <= 0) return;
    pending.fetch_add(count);
    UTL_message_queue_multi_write(tasks, first, count, at_front);
}

void UTL_threadpool::queue_task_multi(UTL_pool_task* task, int copies, int at_front)
{
    if (copies <= 0) return;
    pending.fetch_add(copies);
    std::vector<UTL_pool_task*> batch(copies, task);
    UTL_message_queue_multi_write(tasks, batch.data(), copies, at_front);
}

int UTL_threadpool::help_a_bit()
{
    UTL_pool_task* task = nullptr;
    if (!tasks.read(task, 0) || !task) return 0;
    run_task(task, 0);
    pending.fetch_sub(1);
    return 1;
}

void* UTL_threadpool::thread_func(void* record)
{
    std::unique_ptr<worker_record> me(static_cast<worker_record*>(record));
    UTL_threadpool* pool = me->pool;
    const int worker = me->worker;
    me.reset();
    for (;;) {
        UTL_pool_task* task = nullptr;
        pool->tasks.read(task, -1);
        if (!task) return nullptr;
        run_task(task, worker);
        // only after the run, so empty() means finished, not merely taken
        pool->pending.fetch_sub(1);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] swarm

UTL_threadpool_swarm::UTL_threadpool_swarm(const std::string& name) : debug_name(name) {}

UTL_threadpool_swarm::~UTL_threadpool_swarm()
{
    // Copies that help_and_wait did not wait for may still sit in the pool.
    wait_units(workers_done, copies_unwaited_);
}

void UTL_threadpool_swarm::add_task(UTL_pool_task* task)
{
    swarm_tasks.write(task);
    ++tasks;
}

void UTL_threadpool_swarm::launch_workers(UTL_threadpool* pool)
{
    launched = pool->get_num_threads();
    copies_unwaited_ += launched;
    pool->queue_task_multi(this, launched, 1);
}

void UTL_threadpool_swarm::run_own_tasks(int worker)
{
    UTL_pool_task* task = nullptr;
    while (swarm_tasks.read(task, 0) && task) {
        run_task(task, worker);
        UTL_semaphore_inc(tasks_done);
    }
}

void UTL_threadpool_swarm::wait_units(UTL_semaphore* s, int count)
{
    for (int i = 0; i < count; ++i) {
        for (;;) {
            const int took = UTL_semaphore_dec(s, 5000);
            THREAD_check_exception(0);
            if (took) break;
        }
    }
}

int UTL_threadpool_swarm::do_it(int worker)
{
    run_own_tasks(worker);
    // Always counted, so the destructor can wait for copies nobody waited for;
    // the last touch of this object.
    UTL_semaphore_inc(workers_done);
    return 0;
}

void UTL_threadpool_swarm::help_and_wait()
{
    run_own_tasks(-1);
    const auto start = std::chrono::steady_clock::now();
    wait_units(tasks_done, tasks);
    tasks = 0;
    if (s_wait_workers.value != 0.0f) {
        wait_units(workers_done, launched);
        copies_unwaited_ -= launched;
    }
    launched = 0;
    const std::chrono::duration<float> waited = std::chrono::steady_clock::now() - start;
    s_thread_sync_wait.value += waited.count();
}

// ---------------------------------------------------------------------------
// [SECTION] rendezvous

UTL_threadpool_sync::UTL_threadpool_sync(UTL_threadpool* p, const char* name)
    : pool(p), debug_name(name)
{
}

UTL_threadpool_sync::~UTL_threadpool_sync() = default;

void UTL_threadpool_sync::queue_me(void (*f)(void*), void* a, int delete_done, int at_front)
{
    fn = f;
    arg = a;
    delete_when_done = delete_done;
    arrived = 0;
    expected = pool->get_num_threads();
    pool->queue_task_multi(this, expected, at_front);
}

int UTL_threadpool_sync::do_it(int)
{
    const int k = arrived.fetch_add(1) + 1;
    if (k == expected) {
        if (fn) fn(arg);
        for (int i = 0; i < expected - 1; ++i) UTL_semaphore_inc(release);
    } else {
        UTL_semaphore_dec(release, -1);
    }
    // the last one out may let the pool delete us; nobody touches us after it
    const int result = delete_when_done;
    return arrived.fetch_sub(1) == 1 ? result : 0;
}

// ---------------------------------------------------------------------------
// [SECTION] barrier

UTL_threadpool_barrier::UTL_threadpool_barrier(UTL_threadpool* p, const char* name)
    : pool(p), debug_name(name)
{
}

UTL_threadpool_barrier::~UTL_threadpool_barrier() = default;

void UTL_threadpool_barrier::halt_pool_start(int at_front)
{
    pool->queue_task_multi(this, pool->get_num_threads(), at_front);
}

void UTL_threadpool_barrier::halt_pool_finish()
{
    for (int i = 0; i < pool->get_num_threads(); ++i) UTL_semaphore_dec(parked, -1);
}

void UTL_threadpool_barrier::queue_task(UTL_pool_task* task)
{
    barrier_tasks.write(task);
}

void UTL_threadpool_barrier::restart_pool()
{
    const int n = pool->get_num_threads();
    for (int i = 0; i < n; ++i) barrier_tasks.write(nullptr);
    for (int i = 0; i < n; ++i) UTL_semaphore_dec(parked, -1);
}

int UTL_threadpool_barrier::do_it(int worker)
{
    UTL_semaphore_inc(parked);
    UTL_pool_task* task = nullptr;
    for (;;) {
        barrier_tasks.read(task, -1);
        if (!task) break;
        run_task(task, worker);
    }
    UTL_semaphore_inc(parked);
    return 0;
}
