// Deferred work: the queue runs in creation order, deletes what it ran and
// takes in what the work itself queues.
#include <gtest/gtest.h>

#include "gui_defer.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using work_log = std::vector<std::string>;

// Writes a line to a shared log when it runs and another when it is destroyed, so the tests can
// compare the whole order of events. Creating one is enough to queue it, since the base class
// takes it in, and the optional callback runs inside do_deferred_work(), where it may queue more
// work.
class logged_work : public gui_defer {
public:
    logged_work(std::string name, work_log* log, std::function<void()> then = {})
        : name(std::move(name)), log(log), then(std::move(then))
    {
    }
    ~logged_work() override { log->push_back("deleted " + name); }
    void do_deferred_work() override
    {
        log->push_back("ran " + name);
        if (then) then();
    }

    std::string name;
    work_log* log;
    std::function<void()> then;
};

class DeferredWork : public testing::Test {
protected:
    // Runs while log still exists, because items write to it from their destructors.
    void TearDown() override { gui_defer::reset(); }
    work_log log;
};

TEST_F(DeferredWork, AnEmptyQueueDoesNothing)
{
    gui_defer::do_all_deferred_work();
    EXPECT_TRUE(gui_defer::sDeferred.empty());
}

TEST_F(DeferredWork, ItemsRunInCreationOrderAndAreDeleted)
{
    // the queue owns what it holds
    new logged_work("first", &log);
    new logged_work("second", &log);
    gui_defer::do_all_deferred_work();
    EXPECT_EQ((work_log{"ran first", "deleted first", "ran second", "deleted second"}), log);
    EXPECT_TRUE(gui_defer::sDeferred.empty());
}

TEST_F(DeferredWork, WorkQueuedDuringTheRunRunsInTheSamePass)
{
    // inner is queued while outer is still running, yet outer is deleted before inner runs.
    new logged_work("outer", &log, [this] { new logged_work("inner", &log); });
    gui_defer::do_all_deferred_work();
    EXPECT_EQ((work_log{"ran outer", "deleted outer", "ran inner", "deleted inner"}), log);
    EXPECT_TRUE(gui_defer::sDeferred.empty());
}

} // namespace
