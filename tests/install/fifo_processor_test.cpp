#include "UTL_fifo_processor.h"
#include "ins_records.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using halden_test::eventually;

struct job {
    int value = 0;
    float penalty = 0;
};

// Doubles each value; sits out the penalty the job asks for.
class doubler : public UTL_fifo_processor<job*, job*> {
public:
    doubler(int threads, UTL_atomic_fifo<job*>* in, UTL_atomic_fifo<job*>* out,
            const std::string& name = "Doubler", clock_fn clock = nullptr,
            std::function<void()> on_work = nullptr)
        : UTL_fifo_processor(threads, in, out, nullptr, name), m_on_work(std::move(on_work))
    {
        if (clock) set_clock(std::move(clock));
    }
    std::atomic<int> processed{0};
    std::atomic<int> cleanups{0};

protected:
    float process(job* const& in, job*& out) override
    {
        std::unique_ptr<job> done(in);
        if (m_on_work) m_on_work();
        out = new job{done->value * 2, 0};
        processed.fetch_add(1);
        return done->penalty;
    }
    void cleanup() override { cleanups.fetch_add(1); }

private:
    std::function<void()> m_on_work;
};

// Takes n results (generous time-out) and deletes them; returns their values.
std::vector<int> take(UTL_atomic_fifo<job*>& q, int n)
{
    std::vector<int> values;
    for (int i = 0; i < n; ++i) {
        job* j = nullptr;
        if (!q.read(j, 30000)) break;
        values.push_back(j->value);
        delete j;
    }
    return values;
}

TEST(FifoProcessor, EveryInputYieldsOneOutputInOrder)
{
    UTL_atomic_fifo<job*> in(8), out(8);
    auto stage = UTL_start_stage<doubler>(1, &in, &out);
    std::vector<int> want;
    for (int i = 1; i <= 50; ++i) {
        ASSERT_TRUE(in.write(new job{i, 0}, 30000));
        want.push_back(2 * i);
        if (i % 8 == 0) {
            // keep the output draining
            auto got = take(out, 8);
            EXPECT_EQ(std::vector<int>(want.end() - 8, want.end()), got);
        }
    }
    EXPECT_EQ(std::vector<int>(want.end() - 2, want.end()), take(out, 2));
}

TEST(FifoProcessor, HaltTokensGoOncePerWorkerAndNoMore)
{
    struct row {
        const char* name;
        bool send_halt_first;
    };
    for (const row& r : {row{"destroyed without send_halt", false},
                         row{"destroyed after send_halt", true}}) {
        SCOPED_TRACE(r.name);
        UTL_atomic_fifo<job*> in(16), out(16);
        auto stage = UTL_start_stage<doubler>(8, &in, &out);
        ASSERT_TRUE(in.write(new job{1, 0}, 0));
        if (r.send_halt_first) {
            stage->send_halt();
            stage->send_halt(); // a second call sends nothing
        }
        stage->stop();
        EXPECT_EQ(8, stage->cleanups.load());
        EXPECT_EQ(1, stage->processed.load());
        stage.reset();
        job* left = nullptr;
        EXPECT_FALSE(in.read(left, 0)) << "a stray halt token stayed in the queue";
        EXPECT_EQ(std::vector<int>{2}, take(out, 1));
    }
}

// Download stages of several servers read one request queue: every stage is
// told to halt before any is destroyed, whichever worker takes which token.
TEST(FifoProcessor, StagesSharingAQueueAllHaltBeforeAnyIsDestroyed)
{
    UTL_atomic_fifo<job*> in(4), out(64);
    std::vector<UTL_fifo_stage<doubler>> stages;
    for (int i = 0; i < 3; ++i) stages.push_back(UTL_start_stage<doubler>(2, &in, &out));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(in.write(new job{i, 0}, 30000));
    for (auto& s : stages) s->send_halt();
    stages.clear();
    EXPECT_EQ(20u, take(out, 20).size());
}

TEST(FifoProcessor, OnlyOneWorkerSitsInThePenaltyBox)
{
    UTL_atomic_fifo<job*> in(32), out(32);
    auto stage = UTL_start_stage<doubler>(2, &in, &out);
    EXPECT_FALSE(stage->is_in_penalty_box_now());
    // every job asks for a long penalty: one worker sits it out, the other
    // finds the box taken and keeps working
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(in.write(new job{i, 300}, 0));
    EXPECT_EQ(10u, take(out, 10).size());
    EXPECT_TRUE(eventually([&] { return stage->is_in_penalty_box_now(); }));

    stage->abort_penalty_box();
    EXPECT_FALSE(stage->is_in_penalty_box_now());
}

TEST(FifoProcessor, DestroyingDuringALongPenaltyReturnsAtOnce)
{
    UTL_atomic_fifo<job*> in(4), out(4);
    auto stage = UTL_start_stage<doubler>(1, &in, &out);
    ASSERT_TRUE(in.write(new job{1, 300}, 0));
    ASSERT_TRUE(eventually([&] { return stage->is_in_penalty_box_now(); }));
    auto start = std::chrono::steady_clock::now();
    stage.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(std::vector<int>{2}, take(out, 1));
}

// A penalty decided just before the owner stops must not hold the join up.
TEST(FifoProcessor, PenaltiesAfterTheStopAreNotSatOut)
{
    UTL_atomic_fifo<job*> in(64), out(64);
    auto stage = UTL_start_stage<doubler>(4, &in, &out);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(in.write(new job{i, 300}, 0));
    auto start = std::chrono::steady_clock::now();
    stage.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(40u, take(out, 40).size());
}

// Its table is complete only at the end of its constructor.
class slow_to_build : public UTL_fifo_processor<job*, job*> {
public:
    slow_to_build(UTL_atomic_fifo<job*>* in, UTL_atomic_fifo<job*>* out)
        : UTL_fifo_processor(2, in, out, nullptr, "Slow")
    {
        std::this_thread::sleep_for(50ms); // a window for an early worker
        m_table.assign(100, 3);
        m_ready = true;
    }
    std::atomic<int> early{0};

protected:
    float process(job* const& in, job*& out) override
    {
        std::unique_ptr<job> done(in);
        if (!m_ready) early.fetch_add(1);
        out = new job{m_ready ? m_table[done->value] : -1, 0};
        return 0;
    }

private:
    std::vector<int> m_table;
    bool m_ready = false;
};

TEST(FifoProcessor, ProcessNeverRunsBeforeTheStageIsBuilt)
{
    UTL_atomic_fifo<job*> in(16), out(16);
    // requests already waiting when the stage is built
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(in.write(new job{i, 0}, 0));
    auto stage = UTL_start_stage<slow_to_build>(&in, &out);
    EXPECT_EQ(std::vector<int>(10, 3), take(out, 10));
    EXPECT_EQ(0, stage->early.load());
}

TEST(FifoProcessor, StatisticsLineHasItsExactFormat)
{
    UTL_atomic_fifo<job*> in(4), out(4);
    // every clock reading moves 1 ms on; each process() adds 2 ms of work, so
    // two jobs give 3 ms input wait, 6 ms work and 2 ms output wait
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    auto stage = UTL_start_stage<doubler>(
        1, &in, &out, "Fake Stage", [now] { return now->fetch_add(1000); },
        [now] { now->fetch_add(2000); });
    ASSERT_TRUE(in.write(new job{1, 0}, 0));
    ASSERT_TRUE(in.write(new job{2, 0}, 0));
    EXPECT_EQ((std::vector<int>{2, 4}), take(out, 2));

    testing::internal::CaptureStdout();
    stage.reset();
    EXPECT_EQ("Fake Stage: 27.3% wait input, 54.5% work, 18.2% wait output.\n",
              testing::internal::GetCapturedStdout());

    testing::internal::CaptureStdout();
    {
        auto idle = UTL_start_stage<doubler>(0, &in, &out, "Idle");
    }
    EXPECT_EQ("Idle: 0.0% wait input, 0.0% work, 0.0% wait output.\n",
              testing::internal::GetCapturedStdout());
}

// A chain torn down while every queue is full and every worker blocked on its
// output: the owner drains the end while each stage stops, front to back.
TEST(FifoProcessor, ChainStopsInOrderWhileTheEndDrains)
{
    UTL_atomic_fifo<job*> q0(2), q1(2), q2(2);
    auto first = UTL_start_stage<doubler>(2, &q0, &q1, "First");
    auto second = UTL_start_stage<doubler>(3, &q1, &q2, "Second");
    size_t fed = 0;
    for (;;) {
        auto* j = new job{int(fed), 0};
        if (!q0.write(j, 200)) {
            delete j;
            break;
        }
        ++fed;
    }
    EXPECT_GE(fed, 11u); // 3 queues of 2 and 5 workers, each holding one
    std::vector<int> got;
    auto keep = [&](job* j) {
        got.push_back(j->value);
        delete j;
    };
    first->stop_draining(q2, keep);
    second->stop_draining(q2, keep);
    first.reset();
    second.reset();
    EXPECT_EQ(fed, got.size());
}

// A stage whose process() can fail in every way a real stage might.
class fragile_reader : public UTL_fifo_processor<ins_req_file*, ins_encoded_file*> {
public:
    fragile_reader(UTL_atomic_fifo<ins_req_file*>* in, UTL_atomic_fifo<ins_encoded_file*>* out)
        : UTL_fifo_processor(1, in, out, nullptr, "Fragile")
    {
    }

protected:
    float process(ins_req_file* const& in, ins_encoded_file*& out) override
    {
        std::unique_ptr<ins_req_file> req(in); // a throw frees the request
        if (req->path == "oom") throw std::bad_alloc();
        if (req->path == "boom") throw std::runtime_error("bad state");
        if (req->path == "none") return 0;
        if (req->path == "int") throw 42;
        out = new ins_encoded_file;
        out->slots = std::move(req->slots);
        out->name = req->path;
        return 0;
    }
};

TEST(FifoProcessor, AFailingProcessYieldsAFailureRecordAndTheStageGoesOn)
{
    struct row {
        const char* path;
        err_code_t code;
        const char* err_path;
    };
    const row rows[] = {
        {"oom", make_err(err_domain_errno, ENOMEM), "Fragile"},
        {"boom", make_err(err_domain_errno, ENOTRECOVERABLE), "Fragile: bad state"},
        {"none", make_err(err_domain_errno, ENOTRECOVERABLE), "Fragile: no output record"},
        {"int", make_err(err_domain_errno, ENOTRECOVERABLE), "Fragile"},
        {"fine", err_ok, ""},
    };
    UTL_atomic_fifo<ins_req_file*> in(8);
    UTL_atomic_fifo<ins_encoded_file*> out(8);
    auto stage = UTL_start_stage<fragile_reader>(&in, &out);
    int slot = 10;
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        auto* req = new ins_req_file;
        req->path = r.path;
        req->slots = {slot, slot + 1};
        ASSERT_TRUE(in.write(req, 0));
        ins_encoded_file* got = nullptr;
        ASSERT_TRUE(out.read(got, 30000));
        std::unique_ptr<ins_encoded_file> result(got);
        EXPECT_EQ(r.code, result->err.code);
        EXPECT_EQ((std::vector<int>{slot, slot + 1}), result->slots)
            << "the result must still name its request's slots";
        if (r.code != err_ok) {
            EXPECT_EQ(r.err_path, result->err.path);
            EXPECT_NE(nullptr, result->err.src_file);
            EXPECT_TRUE(result->data.empty());
        } else {
            EXPECT_EQ("fine", result->name);
        }
        slot += 10;
    }
}

} // namespace
