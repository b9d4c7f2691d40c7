/*
 * Drives UTL_worker_threads from an owner thread that enqueues tasks, collects the finished ones
 * and destroys the farm. A task occupies its slot from enqueue_task until the owner gets it back
 * from check_retired_tasks or wait_retired_tasks, so finishing alone frees nothing. Gates pin a
 * task inside do_work, which fixes the order of events without sleeps. The tests own the tasks
 * throughout; the farm is handed plain pointers.
 */
#include "UTL_worker_slots.h"

#include "thread_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using halden_test::gate;

namespace {

// Counts its runs, notes where it ran, and may hold its thread at a gate.
class counted_work : public UTL_work_task {
public:
    explicit counted_work(gate* hold = nullptr) : hold_(hold) {}
    void do_work() override
    {
        thread = UTL_get_current_thread();
        started.open();
        if (hold_) hold_->wait();
        // Counted after the gate, so a held task still shows 0 runs. finished opens last, yet
        // do_work has still to return, so it does not prove that the task can be collected.
        ++runs;
        finished.open();
    }
    const char* get_debug_name() override { return "counted"; }

    std::atomic<int> runs{0};
    // Not atomic: the running thread writes it, and the test reads it after collecting the task.
    unsigned long thread = 0;
    gate started, finished;

private:
    gate* hold_;
};

} // namespace

TEST(WorkerSlots, FreeSlotOnlyAfterCollecting)
{
    UTL_worker_threads farm(2, 2);
    EXPECT_EQ(nullptr, farm.wait_retired_tasks());   // nothing outstanding: no wait
    EXPECT_EQ(nullptr, farm.check_retired_tasks());
    EXPECT_EQ(1, farm.has_free_slot());

    gate hold;
    counted_work first, second(&hold);
    farm.enqueue_task(&first);
    farm.enqueue_task(&second);
    EXPECT_EQ(0, farm.has_free_slot());
    EXPECT_EQ(2, farm.count_total_tasks());

    // finished but not collected: still counts, still no free slot
    ASSERT_TRUE(first.finished.wait());
    ASSERT_TRUE(second.started.wait());
    EXPECT_EQ(2, farm.count_total_tasks());
    EXPECT_EQ(0, farm.has_free_slot());

    EXPECT_EQ(&first, farm.wait_retired_tasks());
    EXPECT_EQ(1, farm.has_free_slot());
    EXPECT_EQ(nullptr, farm.check_retired_tasks());   // the second is still held
    EXPECT_EQ(1, farm.count_total_tasks());

    hold.open();
    EXPECT_EQ(&second, farm.wait_retired_tasks());
    EXPECT_EQ(0, farm.count_total_tasks());
    EXPECT_EQ(1, first.runs.load());
    EXPECT_EQ(1, second.runs.load());
}

TEST(WorkerSlots, EveryTaskRunsOnceOffTheOwnerThread)
{
    UTL_worker_threads farm(3, 4);
    std::vector<std::unique_ptr<counted_work>> tasks;
    for (int i = 0; i < 200; ++i) tasks.push_back(std::make_unique<counted_work>());
    size_t next = 0;
    std::set<UTL_work_task*> collected;
    while (collected.size() < tasks.size()) {
        while (next < tasks.size() && farm.has_free_slot()) farm.enqueue_task(tasks[next++].get());
        EXPECT_LE(farm.count_total_tasks(), 4);
        UTL_work_task* done = farm.check_retired_tasks();
        // A null from check_retired_tasks means nothing is ready yet. The loop above has filled
        // the slots or handed out the last task, so something is outstanding and the waiting call
        // must return it.
        if (!done) done = farm.wait_retired_tasks();
        ASSERT_NE(nullptr, done);
        EXPECT_TRUE(collected.insert(done).second);
    }
    EXPECT_EQ(0, farm.count_total_tasks());
    for (const auto& t : tasks) {
        EXPECT_EQ(1, t->runs.load());
        EXPECT_NE(UTL_get_current_thread(), t->thread);
    }
}

TEST(WorkerSlots, DestroyRunsQueuedTasksFirstAndDeletesNone)
{
    std::vector<std::unique_ptr<counted_work>> tasks;
    gate hold;
    tasks.push_back(std::make_unique<counted_work>(&hold));
    for (int i = 0; i < 5; ++i) tasks.push_back(std::make_unique<counted_work>());
    auto farm = std::make_unique<UTL_worker_threads>(1, 10);
    for (auto& t : tasks) farm->enqueue_task(t.get());
    // With the one worker held here, the other five tasks must still be queued when destruction
    // begins.
    ASSERT_TRUE(tasks[0]->started.wait());

    halden_test::thread_id destroyer_id;
    std::thread destroyer([&] {
        destroyer_id.set_to_current();
        farm.reset();
    });
    // asleep in the join: the stop marker is queued behind the five
    const bool asleep = halden_test::wait_until_asleep(destroyer_id);
    hold.open();
    destroyer.join();
    // Looked at after the join, because the gate has to open and the thread be joined whatever the
    // answer was.
    EXPECT_TRUE(asleep);
    for (const auto& t : tasks) EXPECT_EQ(1, t->runs.load());   // ran, and still ours
}
