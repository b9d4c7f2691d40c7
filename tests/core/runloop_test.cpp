/*
 * Checks the queue that carries tasks to the thread calling UTL_runloop_run: order, limit per
 * call, timing report, shut-down and use from several threads. The fixture opens the loop before
 * each test, then drains and closes it, so every test starts with an empty queue and the real
 * clock. Queued tasks are raw pointers, so whoever creates one must keep it alive until it has run
 * or been dropped, unless it deletes itself.
 */
#include "UTL_runloop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Records the order in which tasks ran; may run extra work.
struct recording_task : UTL_runloop_task {
    recording_task(std::vector<int>& log, int id) : log(log), id(id) {}
    void do_runloop_work() override
    {
        log.push_back(id);
        if (extra) extra();
    }
    const char* get_runloop_name() override { return "recording task"; }
    std::vector<int>& log;
    int id;
    std::function<void()> extra;
};

class Runloop : public testing::Test {
protected:
    void SetUp() override { UTL_runloop_init(); }
    // Draining first runs what a test left behind, while the tasks still exist, and spares the
    // warning that shutdown prints for a queue with entries. The clock is global and would
    // otherwise stay replaced for later tests.
    void TearDown() override
    {
        UTL_runloop_drain();
        UTL_runloop_shutdown();
        UTL_runloop_set_clock(nullptr);
    }
    recording_task& add(int id)
    {
        // The vector may move its pointers as it grows, but the tasks stay where they are, so the
        // addresses in the queue remain valid.
        tasks_.push_back(std::make_unique<recording_task>(ran_, id));
        UTL_runloop_queue(tasks_.back().get());
        return *tasks_.back();
    }
    std::vector<int> ran_;
    std::vector<std::unique_ptr<recording_task>> tasks_;
};

std::uint64_t g_fake_us = 0;
std::uint64_t fake_clock() { return g_fake_us; }

} // namespace

TEST_F(Runloop, AtMostTheLimitInQueueOrder)
{
    for (int i = 0; i < 15; ++i) add(i);
    EXPECT_EQ(0, UTL_runloop_run(0));
    EXPECT_TRUE(ran_.empty());
    EXPECT_EQ(10, UTL_runloop_run(10));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), ran_);
    EXPECT_EQ(5, UTL_runloop_run(10));
    EXPECT_EQ(15u, ran_.size());
    EXPECT_EQ(14, ran_.back());
    EXPECT_EQ(0, UTL_runloop_run(10));
}

TEST_F(Runloop, TaskQueuedByATaskRunsInTheSameCall)
{
    recording_task& first = add(1);
    first.extra = [this] { add(2); };
    EXPECT_EQ(2, UTL_runloop_run(10));
    EXPECT_EQ((std::vector<int>{1, 2}), ran_);
}

TEST_F(Runloop, NullEntryEndsTheCallAndIsConsumed)
{
    add(1);
    // The queue holds 1, null, 2. The first call runs 1 and stops at the null without counting it;
    // the second starts behind it and runs 2.
    UTL_runloop_queue(nullptr);
    add(2);
    EXPECT_EQ(1, UTL_runloop_run(-1));
    EXPECT_EQ(1, UTL_runloop_run(-1));
    EXPECT_EQ((std::vector<int>{1, 2}), ran_);
}

TEST_F(Runloop, SlowWorkIsReported)
{
    UTL_runloop_set_clock(fake_clock);
    struct row { const char* name; std::uint64_t took; const char* want; };
    const row rows[] = {
        {"at the limit", 400, ""},
        {"just over", 401, "t->do_runloop_work(): 401 usec\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Fake time advances inside the task alone, so the measured duration is exactly r.took,
        // and a report needs more than 400.
        add(0).extra = [&] { g_fake_us += r.took; };
        testing::internal::CaptureStdout();
        EXPECT_EQ(1, UTL_runloop_run(10));
        EXPECT_EQ(r.want, testing::internal::GetCapturedStdout());
    }
}

TEST_F(Runloop, ShutdownDropsQueuedTasksWithOneWarning)
{
    add(1);
    add(2);
    testing::internal::CaptureStdout();
    UTL_runloop_shutdown();
    EXPECT_EQ("WARNING: runloop not empty.\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(ran_.empty());
    // after shut-down a task is refused, so its caller can free it
    recording_task late(ran_, 3);
    EXPECT_FALSE(UTL_runloop_queue(&late));
    UTL_runloop_init();   // for TearDown
    EXPECT_TRUE(UTL_runloop_queue(&late));
    // late lives on the stack, so it has to run before the test returns.
    UTL_runloop_drain();
    EXPECT_EQ(std::vector<int>{3}, ran_);
}

// Self-deleting tasks from several threads all reach the main thread, each
// thread's in its order, never more than 10 a call.
TEST_F(Runloop, TasksFromOtherThreadsReachTheMainThread)
{
    constexpr int threads = 4, per_thread = 500;
    struct counted : UTL_runloop_task {
        counted(std::vector<int>& next, int t, int i, int& bad) : next(next), t(t), i(i), bad(bad) {}
        void do_runloop_work() override
        {
            // Tasks run on the thread that calls UTL_runloop_run, so next and bad need no lock
            // although the tasks come from four threads.
            if (next[t] != i) ++bad;
            next[t] = i + 1;
            delete this;
        }
        const char* get_runloop_name() override { return "counted"; }
        std::vector<int>& next;
        int t, i;
        int& bad;
    };
    std::vector<int> next(threads, 0);
    int bad = 0;
    std::vector<std::thread> producers;
    for (int t = 0; t < threads; ++t)
        producers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) UTL_runloop_queue(new counted(next, t, i, bad));
        });
    int ran = 0, over_limit = 0;
    // The deadline turns a lost task into a failed count instead of an endless loop. The 4 * 500
    // tasks need at least 200 calls of 10.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ran < threads * per_thread && std::chrono::steady_clock::now() < until) {
        int n = UTL_runloop_run(10);
        over_limit += n > 10;
        ran += n;
    }
    for (auto& p : producers) p.join();
    EXPECT_EQ(threads * per_thread, ran);
    EXPECT_EQ(0, over_limit);
    EXPECT_EQ(0, bad);
}
