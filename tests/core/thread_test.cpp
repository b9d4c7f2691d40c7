/*
 * Checks the building blocks of threading in turn: thread start and join, the processor count, the
 * counting semaphore and the message queue on top of blocking reads. A semaphore count drops below
 * zero while a thread waits, so after each time-out the tests look both at the count and for a
 * leftover wake-up. One test swaps in its own timed wait to force a race that would rarely happen
 * by itself. The two stress tests then run many threads and compare totals, which hold whatever
 * the scheduling.
 */
#include "UTL_thread.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

void* return_arg(void* arg)
{
    return arg;
}

// Ends the thread from inside the call instead of by a return, so the join must get the same value
// by either way out.
void* exit_with_arg(void* arg)
{
    UTL_thread_exit(arg);
}

} // namespace

TEST(Thread, JoinReturnsExitValueAndCopiesHandle)
{
    int a = 0, b = 0;
    // The handle and its two copies start with different values, so the equalities below hold only
    // if the create call writes the copies.
    unsigned long t1 = 0, id_a = 1, id_b = 2;
    UTL_thread_create(return_arg, &a, &t1, &id_a, &id_b);
    EXPECT_EQ(t1, id_a);
    EXPECT_EQ(t1, id_b);
    EXPECT_EQ(&a, UTL_thread_join(&t1, nullptr));

    unsigned long t2 = 0, x = 0, y = 0;
    UTL_thread_create(exit_with_arg, &b, &t2, &x, &y);
    EXPECT_EQ(&b, UTL_thread_join(&t2, nullptr));
    EXPECT_NE(UTL_get_current_thread(), t2);
}

TEST(Thread, ProcessorCountFromCpuinfo)
{
    halden_test::temp_dir dir;
    // Three model name lines stand beside one processor line, so a result of 3 shows that the
    // model lines are what is counted.
    halden_test::write_file(dir / "three", "processor\t: 0\nmodel name\t: A\nmodel name\t: B\n"
                                           "flags\t: x\nmodel name\t: C\n");
    // Without a model line the count would be 0; the result is raised to 1 because callers need at
    // least one processor.
    halden_test::write_file(dir / "none", "processor\t: 0\nvendor_id\t: X\n");
    struct row { const char* name; std::string path; int want; };
    const row rows[] = {
        {"three model lines", dir / "three", 3},
        {"no model lines", dir / "none", 1},
        {"file missing", dir / "missing", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.want, UTL_count_processors_in(r.path.c_str()));
    }
    EXPECT_GE(UTL_count_processors(), 1);
}

TEST(Semaphore, TriesNeverWaitOrGoNegative)
{
    UTL_owned_semaphore s(0);
    // A time-out of 0 only tries. It must not leave a claim behind, or the count would read -1
    // here.
    EXPECT_EQ(0, UTL_semaphore_dec(s, 0));
    EXPECT_EQ(0, UTL_semaphore_count(s));

    UTL_semaphore_inc(s);
    UTL_semaphore_inc(s);
    EXPECT_EQ(1, UTL_semaphore_dec(s, 0));
    EXPECT_EQ(1, UTL_semaphore_dec(s, 0));
    EXPECT_EQ(0, UTL_semaphore_dec(s, 0));
    EXPECT_EQ(0, UTL_semaphore_count(s));

    UTL_owned_semaphore start(3);   // the bounded queue starts one with its capacity
    EXPECT_EQ(1, UTL_semaphore_dec(start, 0));
    EXPECT_EQ(2, UTL_semaphore_count(start));
}

TEST(Semaphore, ExpiredWaitRestoresCount)
{
    UTL_owned_semaphore s(0);
    // Unlike a try, this wait claims a unit and takes the count to -1; giving up has to bring it
    // back to 0.
    EXPECT_EQ(0, UTL_semaphore_dec(s, 20));
    EXPECT_EQ(0, UTL_semaphore_count(s));
    // the count is whole again: an increment is there for the next taker
    UTL_semaphore_inc(s);
    EXPECT_EQ(1, UTL_semaphore_dec(s, 0));
}

namespace {
// The wait hook is a plain function without room for context, so the semaphore under test reaches
// it through this pointer.
UTL_semaphore* g_racing = nullptr;
// Times out, but an increment lands just before the claim is withdrawn.
int expire_as_increment_arrives(sem_t* sem, const timespec* deadline)
{
    if (sem_timedwait(sem, deadline) == 0) return 0;
    UTL_semaphore_inc(g_racing);
    // Set after the increment, which may itself change errno, so that the semaphore reads this
    // failure as a time-out.
    errno = ETIMEDOUT;
    return -1;
}
} // namespace

TEST(Semaphore, IncrementRacingATimeOutIsTaken)
{
    UTL_owned_semaphore s(0);
    g_racing = s;
    UTL_semaphore_set_timedwait(expire_as_increment_arrives);
    // The claim takes the count from 0 to -1 and the hook's increment takes it back to 0. That
    // unit already belongs to this waiter, so the result is 1 although the wait reported a
    // time-out.
    int got = UTL_semaphore_dec(s, 5);
    // The hook comes out before the checks, since the 10 ms take below would otherwise pass
    // through it and receive an increment too.
    UTL_semaphore_set_timedwait(nullptr);
    EXPECT_EQ(1, got);
    EXPECT_EQ(0, UTL_semaphore_count(s));
    EXPECT_EQ(0, UTL_semaphore_dec(s, 10));   // no stray wake-up left behind
}

TEST(Semaphore, WaiterWokenByIncrement)
{
    UTL_owned_semaphore s(0);
    std::atomic<int> got{-1};
    std::thread waiter([&] { got = UTL_semaphore_dec(s, -1); });
    // the waiter's claim shows as a negative count
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Incrementing only after the claim is visible makes sure a sleeping waiter is woken, rather
    // than a late one finding a unit ready.
    while (UTL_semaphore_count(s) >= 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    UTL_semaphore_inc(s);
    waiter.join();
    EXPECT_EQ(1, got);
    EXPECT_EQ(0, UTL_semaphore_count(s));
}

TEST(Semaphore, DeadlineCarriesIntoNextSecond)
{
    struct row { const char* name; long sec, usec; int ms; long want_sec, want_nsec; };
    // For the largest carry, 999999 us and 999 ms add up to 1998999000 ns, which gives one more
    // second and 998999000 ns. The nanoseconds must stay below 1000000000, or sem_timedwait
    // rejects the deadline.
    const row rows[] = {
        {"whole seconds", 10, 0, 2000, 12, 0},
        {"stays below a second", 10, 999999, 1000, 11, 999999000},
        {"just under", 10, 0, 999, 10, 999000000},
        {"exactly one second over", 10, 1000, 999, 11, 0},
        {"largest carry", 10, 999999, 999, 11, 998999000},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        timespec t = UTL_semaphore_deadline(r.sec, r.usec, r.ms);
        EXPECT_EQ(r.want_sec, t.tv_sec);
        EXPECT_EQ(r.want_nsec, t.tv_nsec);
    }
}

// Consumers whose 1 ms waits keep expiring while paced producers add units:
// a time-out racing an increment must neither lose nor make a unit.
TEST(Semaphore, StressTimedWaitsLoseNoUnit)
{
    constexpr int producers = 2, consumers = 6, per_producer = 1000;
    constexpr int total = producers * per_producer;
    UTL_owned_semaphore s(0);
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < consumers; ++c)
        threads.emplace_back([&, c] {
            // No entry waits without limit, so each consumer keeps coming back to the check of
            // taken and can leave once all 2000 units are in. Adding c to the index keeps the
            // consumers out of step.
            const int timeouts[] = {1, 1, 0, 2};
            for (int i = 0; taken.load() < total; ++i)
                if (UTL_semaphore_dec(s, timeouts[(i + c) % 4])) ++taken;
        });
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&, p] {
            // Each producer has its own fixed seed, so the gaps differ between producers but
            // repeat from run to run.
            unsigned pace = 12345u + static_cast<unsigned>(p);
            for (int i = 0; i < per_producer; ++i) {
                // a spread of gaps up to about 1 ms, busy, so waits expire around increments
                pace = pace * 1103515245u + 12345u;
                auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(pace % 1000);
                while (std::chrono::steady_clock::now() < until) {}
                UTL_semaphore_inc(s);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(total, taken.load());
    EXPECT_EQ(0, UTL_semaphore_count(s));
    EXPECT_EQ(0, UTL_semaphore_dec(s, 10));   // no stray wake-up left behind
    EXPECT_EQ(0, UTL_semaphore_count(s));
}

TEST(MessageQueue, MultiWriteFrontAndBack)
{
    int a = 0, b = 0, c = 0, x = 0;
    int* abc[] = {&a, &b, &c};
    struct row { const char* name; int at_front; std::vector<int*> want; };
    const row rows[] = {
        {"at front", 1, {&a, &b, &c, &x}},
        {"at back", 0, {&x, &a, &b, &c}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        UTL_message_queue<int*> q;
        q.write(&x);
        UTL_message_queue_multi_write(q, abc, 3, r.at_front);
        // An empty batch must add nothing; a stray entry would show up in the list read back.
        UTL_message_queue_multi_write(q, abc, 0, r.at_front);
        std::vector<int*> got;
        int* item = nullptr;
        while (q.read(item, 0)) got.push_back(item);
        EXPECT_EQ(r.want, got);
    }
}

TEST(MessageQueue, EmptyReadTimesOutAndNullIsAnItem)
{
    UTL_message_queue<int*> q;
    int* item = nullptr;
    EXPECT_FALSE(q.read(item, 0));
    EXPECT_FALSE(q.read(item, 10));
    int v = 0;
    // Pointing item at v first proves that the read stored the null, and did not just leave the
    // old value.
    item = &v;
    q.write(nullptr);
    ASSERT_TRUE(q.read(item, -1));
    EXPECT_EQ(nullptr, item);
}

// Every item reaches exactly one consumer, and each consumer sees one
// producer's items in the order written; null markers stop the consumers.
TEST(MessageQueue, StressManyProducersAndConsumers)
{
    constexpr int producers = 4, consumers = 4, per_producer = 20000;
    std::vector<std::int32_t> items(producers * per_producer);
    // Each item holds its own index, so dividing by 20000 gives its producer: 45000 comes from
    // producer 2.
    for (size_t i = 0; i < items.size(); ++i) items[i] = static_cast<std::int32_t>(i);
    UTL_message_queue<std::int32_t*> q;
    std::vector<std::atomic<int>> seen(items.size());
    std::atomic<int> out_of_order{0};

    std::vector<std::thread> readers;
    for (int c = 0; c < consumers; ++c)
        readers.emplace_back([&, c] {
            std::vector<int> last(producers, -1);
            for (;;) {
                std::int32_t* item = nullptr;
                // Half the readers wait without limit and half for 5 ms, so both kinds of read
                // compete for the same items.
                bool got = c % 2 ? q.read(item, 5) : q.read(item, -1);
                if (!got) continue;
                if (!item) return;
                int v = *item;
                ++seen[v];
                int p = v / per_producer;
                // One producer's values only rise, so an equal value would be a repeat and a
                // smaller one a change of order.
                if (v <= last[p]) ++out_of_order;
                last[p] = v;
            }
        });
    std::vector<std::thread> writers;
    for (int p = 0; p < producers; ++p)
        writers.emplace_back([&, p] {
            for (int i = 0; i < per_producer; ++i) {
                std::int32_t* item = &items[p * per_producer + i];
                if (i % 3 == 0) UTL_message_queue_multi_write(q, &item, 1, 0);
                else q.write(item);
            }
        });
    for (auto& t : writers) t.join();
    // Written after the writers have ended, the markers lie behind every item. Each reader stops
    // at its first marker, so there is one per reader.
    for (int c = 0; c < consumers; ++c) q.write(nullptr);
    for (auto& t : readers) t.join();

    int wrong = 0;
    for (auto& n : seen) wrong += n.load() != 1;
    EXPECT_EQ(0, wrong);
    EXPECT_EQ(0, out_of_order.load());
}
