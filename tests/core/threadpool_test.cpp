/*
 * Runs small recording tasks through the worker pool and judges order, ownership and shut-down by
 * what they wrote down. Gates hold a worker in place where a test must fill the queue before
 * anything else runs. The result of do_it settles ownership: 0 leaves the task with its maker, 1
 * hands it over for deletion. The later tests cover the helpers built on the pool, namely a
 * meeting of all workers, a barrier that parks them and a swarm whose owner works along.
 */
#include "UTL_threadpool.h"
#include "UTL_stat.h"
#include "UTL_thread.h"

#include "thread_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using halden_test::gate;

namespace {

// What ran, in order, and on which worker numbers.
struct run_log {
    std::mutex lock;
    std::vector<std::string> names;
    std::vector<int> workers;
    std::atomic<int> runs{0};
    void add(const std::string& name, int worker)
    {
        std::lock_guard<std::mutex> hold(lock);
        names.push_back(name);
        workers.push_back(worker);
        // Raised after both vectors have grown, so a thread that sees the expected number here can
        // read them without the lock, provided no more runs are to come.
        ++runs;
    }
};

// A task that notes its runs; deleted by the pool when keep is false, and
// then notes whether the pool still counted it as pending.
class noting_task : public UTL_pool_task {
public:
    // A caller that passes deleted_while_pending must pass the pool as well, because the
    // destructor asks the pool whether it is empty.
    noting_task(run_log& log, std::string name, bool keep = true, UTL_threadpool* pool = nullptr,
                int* deleted_while_pending = nullptr)
        : log_(log), name_(std::move(name)), keep_(keep), pool_(pool),
          deleted_while_pending_(deleted_while_pending)
    {
    }
    ~noting_task() override
    {
        if (deleted_while_pending_) *deleted_while_pending_ = pool_->empty() ? 0 : 1;
    }
    int do_it(int worker) override
    {
        log_.add(name_, worker);
        return keep_ ? 0 : 1;
    }
    const char* get_debug_name() override { return name_.c_str(); }

private:
    run_log& log_;
    std::string name_;
    bool keep_;
    UTL_threadpool* pool_;
    int* deleted_while_pending_;
};

// Holds its worker until the gate opens; says when it has started.
class blocking_task : public UTL_pool_task {
public:
    gate started, go;
    int do_it(int) override
    {
        started.open();
        // The result is ignored: when the gate's time limit passes, the task ends anyway and its
        // worker is not held for good.
        go.wait();
        return 0;
    }
    const char* get_debug_name() override { return "blocking"; }
};

// A task counts as pending until it has run and, if it asked for that, been deleted. An empty pool
// therefore means that the log is complete and the tasks are no longer in use.
bool wait_until_empty(UTL_threadpool& pool)
{
    return halden_test::eventually([&] { return pool.empty() == 1; });
}

// Hands out the live setting by reference, so a test can change what the swarm reads.
float& wait_workers_tunable()
{
    UTL_stat::init_stats();
    for (UTL_stat* s : UTL_stat::stats_of_kind(stat_type_setting))
        if (std::string(s->name) == "time/wait_workers") return s->value;
    ADD_FAILURE() << "time/wait_workers is not registered";
    // ADD_FAILURE does not stop the test, so the caller still needs a reference that outlives this
    // call.
    static float none = 0.0f;
    return none;
}

} // namespace

TEST(ThreadPool, WithoutWorkersTasksRunOnlyThroughHelpABit)
{
    UTL_threadpool pool(0);
    EXPECT_EQ(0, pool.get_num_threads());
    EXPECT_EQ(1, pool.empty());
    EXPECT_EQ(0, pool.help_a_bit());

    run_log log;
    // The same object is queued three times, so it must be a kept task; deletion after the first
    // run would leave two dead pointers in the queue.
    noting_task t(log, "t");
    pool.queue_task_multi(&t, 3, 0);
    EXPECT_EQ(0, pool.empty());
    EXPECT_EQ(1, pool.help_a_bit());
    EXPECT_EQ(1, pool.help_a_bit());
    EXPECT_EQ(0, pool.empty());   // pending was raised by 3
    EXPECT_EQ(1, pool.help_a_bit());
    EXPECT_EQ(1, pool.empty());
    EXPECT_EQ(0, pool.help_a_bit());
    EXPECT_EQ((std::vector<int>{0, 0, 0}), log.workers);

    // a null marker is consumed and reported as nothing done
    UTL_pool_task* stop = nullptr;
    // Written straight to the queue, the marker does not pass through the calls that raise the
    // pending count.
    UTL_message_queue_multi_write(pool.tasks, &stop, 1, 0);
    EXPECT_EQ(0, pool.help_a_bit());
    EXPECT_EQ(0, pool.help_a_bit());
}

TEST(ThreadPool, FrontBatchesGoBeforeEverythingQueued)
{
    UTL_threadpool pool(1);
    blocking_task busy;
    pool.queue_task(&busy, 0);
    // The single worker must have taken the blocking task off the queue first, or the front
    // entries below could overtake it.
    ASSERT_TRUE(busy.started.wait());

    run_log log;
    noting_task a(log, "a"), b(log, "b"), c(log, "c"), d(log, "d"), e(log, "e");
    pool.queue_task(&a, 0);
    pool.queue_task(&b, 0);
    // The queue goes from a, b to c, a, b here, and to d, e, c, a, b after the batch.
    pool.queue_task(&c, 1);
    UTL_pool_task* front_batch[] = {&d, &e};
    pool.queue_tasks(front_batch, front_batch + 2, 1);   // later front batch, in its own order
    busy.go.open();
    ASSERT_TRUE(wait_until_empty(pool));
    EXPECT_EQ((std::vector<std::string>{"d", "e", "c", "a", "b"}), log.names);
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1}), log.workers);
}

TEST(ThreadPool, DeletesOnlyTasksThatAskAndBeforePendingFalls)
{
    UTL_threadpool pool(2);
    run_log log;
    // Neither 0 nor 1, so the check below also fails if the destructor never ran.
    int deleted_while_pending = -1;
    auto kept = std::make_unique<noting_task>(log, "kept");
    pool.queue_task(kept.get(), 0);
    pool.queue_task(new noting_task(log, "dropped", false, &pool, &deleted_while_pending), 0);
    ASSERT_TRUE(wait_until_empty(pool));
    EXPECT_EQ(2, log.runs.load());
    EXPECT_EQ(1, deleted_while_pending);
    EXPECT_EQ(0, kept->do_it(7));   // still alive: the pool left it alone
}

TEST(ThreadPool, ManyTasksFromManyThreadsRunOnceEach)
{
    UTL_threadpool pool(3);
    run_log log;
    std::vector<std::unique_ptr<noting_task>> tasks;
    for (int i = 0; i < 400; ++i) tasks.push_back(std::make_unique<noting_task>(log, std::to_string(i)));
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back([&, p] {
            // Producer p takes p, p + 4, p + 8 and so on, so the four share out the 400 tasks
            // without overlap. Every third index goes to the front, which mixes both ends of the
            // queue.
            for (int i = p; i < 400; i += 4) pool.queue_task(tasks[i].get(), i % 3 == 0);
        });
    for (auto& t : producers) t.join();
    ASSERT_TRUE(wait_until_empty(pool));
    std::set<std::string> seen(log.names.begin(), log.names.end());
    EXPECT_EQ(400u, log.names.size());
    // The names are unique, so 400 entries with 400 different names mean that none ran twice and
    // none was missed.
    EXPECT_EQ(400u, seen.size());
    for (int w : log.workers) EXPECT_TRUE(w >= 1 && w <= 3);
}

// Once a worker has started a task, destroying the pool lets that task
// finish and drops everything still queued, neither run nor deleted.
TEST(ThreadPool, DestroyStopsAfterCurrentTaskAndDropsTheRest)
{
    auto pool = std::make_unique<UTL_threadpool>(1);
    blocking_task busy;
    pool->queue_task(&busy, 0);
    ASSERT_TRUE(busy.started.wait());
    run_log log;
    // The test keeps ownership, since the pool does not delete the tasks it drops.
    std::vector<std::unique_ptr<noting_task>> queued;
    for (int i = 0; i < 5; ++i) {
        queued.push_back(std::make_unique<noting_task>(log, "late"));
        pool->queue_task(queued.back().get(), 0);
    }

    halden_test::thread_id destroyer_id;
    // Destruction blocks until the busy task ends, and this thread has to open the gate for that,
    // so the reset needs a thread of its own.
    std::thread destroyer([&] {
        destroyer_id.set_to_current();
        pool.reset();
    });
    // the destroyer sleeps in the join only once the stop markers are queued
    const bool asleep = halden_test::wait_until_asleep(destroyer_id);
    // Opened even if the sleep was not seen, because the join below would otherwise have to wait
    // for the gate's time limit.
    busy.go.open();
    destroyer.join();
    EXPECT_TRUE(asleep);
    EXPECT_EQ(0, log.runs.load());
}

TEST(ThreadPool, RendezvousRunsOnceOnTheLastWorkerWhileTheOthersWait)
{
    struct meeting {
        std::atomic<int> calls{0};
        int arrived_when_called = 0;
        unsigned long thread = 0;
    } m;
    // Notes every worker that came, and when the pool deletes it.
    class noted_sync : public UTL_threadpool_sync {
    public:
        noted_sync(UTL_threadpool* pool, std::mutex& lock, std::set<int>& workers, gate& deleted)
            : UTL_threadpool_sync(pool, "meeting"), lock_(lock), workers_(workers), deleted_(deleted)
        {
        }
        ~noted_sync() override { deleted_.open(); }
        int do_it(int worker) override
        {
            {
                std::lock_guard<std::mutex> hold(lock_);
                workers_.insert(worker);
            }
            // The worker is noted before this call, which holds it until the others have come. No
            // worker can therefore come twice, and four workers give four numbers.
            return UTL_threadpool_sync::do_it(worker);
        }

    private:
        std::mutex& lock_;
        std::set<int>& workers_;
        gate& deleted_;
    };

    UTL_threadpool pool(4);
    std::mutex lock;
    std::set<int> workers;
    gate deleted;
    auto* sync = new noted_sync(&pool, lock, workers, deleted);
    // The callback captures nothing, so it finds the object and the notes through static pointers.
    // They are set before queue_me, since the workers may call it at once.
    static noted_sync* s_sync;
    static meeting* s_meeting;
    s_sync = sync;
    s_meeting = &m;
    sync->queue_me(
        [](void*) {
            ++s_meeting->calls;
            s_meeting->arrived_when_called = s_sync->arrived.load();
            s_meeting->thread = UTL_get_current_thread();
        },
        nullptr, 1, 0);
    ASSERT_TRUE(deleted.wait());   // the last worker out let the pool delete it
    // The gate opens inside the destructor, while the task still counts as pending, so the pool
    // needs this further wait to come to rest.
    ASSERT_TRUE(wait_until_empty(pool));
    EXPECT_EQ(1, m.calls.load());
    EXPECT_EQ(4, m.arrived_when_called);   // nobody had left yet
    EXPECT_NE(UTL_get_current_thread(), m.thread);
    EXPECT_EQ((std::set<int>{1, 2, 3, 4}), workers);
}

TEST(ThreadPool, BarrierParksEveryWorkerUntilRestart)
{
    UTL_threadpool pool(3);
    UTL_threadpool_barrier barrier(&pool, "parking");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        run_log ordinary, parked;
        noting_task plain(ordinary, "plain");
        barrier.halt_pool_start(0);
        // The start call only sends the workers on their way; this one returns when they have all
        // arrived. Without it a free worker could still pick up the plain task.
        barrier.halt_pool_finish();   // every worker sits in the barrier now
        pool.queue_task(&plain, 0);

        std::vector<std::unique_ptr<noting_task>> handed;
        for (int i = 0; i < 6; ++i) {
            handed.push_back(std::make_unique<noting_task>(parked, "handed"));
            barrier.queue_task(handed.back().get());
        }
        ASSERT_TRUE(halden_test::eventually([&] { return parked.runs.load() == 6; }));
        EXPECT_EQ(0, ordinary.runs.load());   // the pool's own queue is not read meanwhile
        for (int w : parked.workers) EXPECT_TRUE(w >= 1 && w <= 3);

        barrier.restart_pool();
        // Besides running the plain task, this waits until the workers have left the barrier, so
        // the next round starts with the whole pool and this round's logs can go.
        ASSERT_TRUE(wait_until_empty(pool));
        EXPECT_EQ(1, ordinary.runs.load());
    }
}

TEST(ThreadPool, SwarmRunsEveryTaskOnceAndCanBeReused)
{
    float& wait_workers = wait_workers_tunable();
    struct row { const char* name; float wait_workers; int pool_size; };
    const row rows[] = {
        {"owner does not wait for the workers", 0.0f, 3},
        {"owner waits for the workers", 1.0f, 3},
        {"pool without workers: the owner does it all", 0.0f, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        wait_workers = r.wait_workers;
        UTL_threadpool pool(r.pool_size);
        {
            UTL_threadpool_swarm swarm("swarm");
            EXPECT_STREQ("swarm", swarm.get_debug_name());
            for (int round = 0; round < 3; ++round) {
                run_log log;
                swarm.launch_workers(&pool);   // before or after adding: both work
                // These tasks return 1 from do_it and so are deleted after their run; the test
                // keeps no pointer to them.
                for (int i = 0; i < 50; ++i) swarm.add_task(new noting_task(log, std::to_string(i), false));
                swarm.help_and_wait();
                EXPECT_EQ(50, log.runs.load());
                std::set<std::string> seen(log.names.begin(), log.names.end());
                EXPECT_EQ(50u, seen.size());
                // The owner runs tasks under number -1. With a pool size of 0 the second range is
                // empty, so only the owner passes.
                for (int w : log.workers) EXPECT_TRUE(w == -1 || (w >= 1 && w <= r.pool_size));
                // Both counters must be back at 0 before the next round launches and adds again on
                // the same swarm.
                EXPECT_EQ(0, swarm.tasks);
                EXPECT_EQ(0, swarm.launched);
            }
        }   // destroyed at once: copies still queued must not run it afterwards
        ASSERT_TRUE(wait_until_empty(pool));
    }
    // The setting outlives this test, so the value from the last row is not relied on and 0 is
    // left for whatever runs next.
    wait_workers = 0.0f;
}
