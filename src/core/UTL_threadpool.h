// UTL_threadpool: a fixed set of worker threads that take UTL_pool_task
// objects from one shared queue and run them, plus three group patterns built
// on it: a swarm (the owner and every worker share a private task list), a
// rendezvous (every worker meets, one function runs while they are held) and
// a barrier (every worker is parked and runs what is handed to the barrier).
// Workers start through THREAD_create, each with a GL context when the GL
// layer allows it, so an exception escaping a task becomes an alert for the
// main thread and ends only that worker.
// [SECTION] tasks
// [SECTION] the pool
// [SECTION] swarm
// [SECTION] rendezvous
// [SECTION] barrier
#pragma once

#include "UTL_thread.h"

#include <atomic>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] tasks
// worker: 1..N on a pool worker, 0 inside help_a_bit, -1 on a swarm's owner
// or when run on the caller because the pool has no workers.
class UTL_pool_task {
public:
    virtual ~UTL_pool_task() = default;
    // Not 0: the pool deletes the task after the run. 0: it lives on.
    virtual int do_it(int worker) = 0;
    virtual const char* get_debug_name() = 0;
};

// ---------------------------------------------------------------------------
// [SECTION] the pool
class UTL_threadpool {
public:
    // Starts workers 1..n in order; returns once each has its GL state set
    // up. n = 0 makes a pool whose tasks run only through help_a_bit.
    explicit UTL_threadpool(int n);
    // Stops every worker after its current task (null markers go in front of
    // whatever is queued) and joins them; queued tasks are neither run nor
    // deleted.
    ~UTL_threadpool();
    UTL_threadpool(const UTL_threadpool&) = delete;
    UTL_threadpool& operator=(const UTL_threadpool&) = delete;

    int get_num_threads() const { return static_cast<int>(threads.size()); }

    // Any thread. A batch with at_front set goes, in its own order, before
    // everything already queued; otherwise behind everything.
    void queue_task(UTL_pool_task* task, int at_front);
    void queue_tasks(UTL_pool_task** first, UTL_pool_task** last, int at_front);
    void queue_task_multi(UTL_pool_task* task, int copies, int at_front);   // runs it copies times

    // Runs one queued task (worker 0) on the calling thread without waiting;
    // 1 when it ran one, 0 when nothing was queued or it met a null marker.
    int help_a_bit();
    // 1 once every queued run has finished (not merely been taken).
    int empty() const { return pending.load() == 0 ? 1 : 0; }

    static void* thread_func(void* record);

    std::vector<unsigned long> threads;
    std::vector<unsigned long> thread_ids_a;
    std::vector<unsigned long> thread_ids_b;
    UTL_message_queue<UTL_pool_task*> tasks;
    std::atomic<int> pending{0};   // queued runs not yet finished; k copies count k
};

// ---------------------------------------------------------------------------
// [SECTION] swarm
// The owner adds tasks, launches the pool's workers on them and helps until
// all are done. Owner thread only; reusable after help_and_wait. Destroy it
// before the pool it was launched on: the destructor waits until no copy of
// the swarm is left in that pool, so a worker never runs a freed swarm.
class UTL_threadpool_swarm : public UTL_pool_task {
public:
    explicit UTL_threadpool_swarm(const std::string& name);
    ~UTL_threadpool_swarm() override;

    void add_task(UTL_pool_task* task);
    void launch_workers(UTL_threadpool* pool);
    // Runs tasks itself (worker -1), then waits for every added task to
    // finish, showing alerts of other threads every 5 s while it waits.
    void help_and_wait();

    int do_it(int worker) override;   // always 0: the pool never deletes a swarm
    const char* get_debug_name() override { return debug_name.c_str(); }

    std::string debug_name;
    int launched = 0;   // copies queued by the last launch_workers
    int tasks = 0;      // added since the last wait
    UTL_message_queue<UTL_pool_task*> swarm_tasks;
    UTL_owned_semaphore workers_done{0};
    UTL_owned_semaphore tasks_done{0};

private:
    void run_own_tasks(int worker);
    void wait_units(UTL_semaphore* s, int count);
    int copies_unwaited_ = 0;   // launched copies whose workers_done unit nobody took yet
};

// ---------------------------------------------------------------------------
// [SECTION] rendezvous
// Every worker of the pool meets; the last to arrive runs fn(arg) while the
// others are held, then all go back to the queue. It takes every worker, so
// start no other rendezvous or barrier until it has finished.
class UTL_threadpool_sync : public UTL_pool_task {
public:
    UTL_threadpool_sync(UTL_threadpool* pool, const char* name);   // name kept by pointer
    ~UTL_threadpool_sync() override;

    // delete_when_done not 0: the pool deletes this object once the last
    // worker has left it.
    void queue_me(void (*fn)(void*), void* arg, int delete_when_done, int at_front);

    int do_it(int worker) override;
    const char* get_debug_name() override { return debug_name; }

    UTL_owned_semaphore release{0};
    UTL_threadpool* pool;
    void (*fn)(void*) = nullptr;
    void* arg = nullptr;
    std::atomic<int> arrived{0};
    int expected = 0;
    int delete_when_done = 0;
    const char* debug_name;
};

// ---------------------------------------------------------------------------
// [SECTION] barrier
// halt_pool_start, halt_pool_finish (every worker parked), any queue_task
// (run by the parked workers, not counted in the pool's pending),
// restart_pool (every worker back on the pool's queue). Reusable.
class UTL_threadpool_barrier : public UTL_pool_task {
public:
    UTL_threadpool_barrier(UTL_threadpool* pool, const char* name);   // name kept by pointer
    ~UTL_threadpool_barrier() override;

    void halt_pool_start(int at_front);
    void halt_pool_finish();
    void queue_task(UTL_pool_task* task);
    void restart_pool();

    int do_it(int worker) override;   // always 0
    const char* get_debug_name() override { return debug_name; }

    UTL_message_queue<UTL_pool_task*> barrier_tasks;
    UTL_owned_semaphore parked{0};
    UTL_threadpool* pool;
    const char* debug_name;
};
