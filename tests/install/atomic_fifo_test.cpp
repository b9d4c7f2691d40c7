/*
 * Checks a bounded queue between threads, first with slots and timeouts that can be counted by
 * hand, then under load. Integers travel as void pointers and are not dereferenced. The last
 * argument of read and write is the wait in milliseconds: 0 answers at once, -1 waits until there
 * is an item or a free slot. The load tests look at the results after joining the threads, so
 * their plain vectors and sums need no lock.
 */
#include "UTL_atomic_fifo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

void* as_item(uintptr_t v) { return reinterpret_cast<void*>(v); }
uintptr_t as_value(void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(AtomicFifo, FullQueueRefusesAtOnceAndTakesAgainAfterARead)
{
    UTL_atomic_fifo<void*> q(2);
    EXPECT_TRUE(q.write(as_item(1), 0));
    EXPECT_TRUE(q.write(as_item(2), 0));
    EXPECT_FALSE(q.write(as_item(3), 0));

    void* got = nullptr;
    ASSERT_TRUE(q.read(got, 0));
    EXPECT_EQ(1u, as_value(got));
    EXPECT_TRUE(q.write(as_item(3), 0));

    // the ring wraps and keeps the order
    ASSERT_TRUE(q.read(got, 0));
    EXPECT_EQ(2u, as_value(got));
    ASSERT_TRUE(q.read(got, 0));
    EXPECT_EQ(3u, as_value(got));
    EXPECT_FALSE(q.read(got, 0));
}

TEST(AtomicFifo, EmptyReadTimesOutAndLeavesTheItemAlone)
{
    UTL_atomic_fifo<void*> q(4);
    // 77 was never queued; finding it unchanged shows that a failed read does not write to its
    // argument.
    void* got = as_item(77);
    EXPECT_FALSE(q.read(got, 0));
    EXPECT_EQ(77u, as_value(got));

    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(q.read(got, 300));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(77u, as_value(got));

    // a timed-out read must not have eaten a unit: the queue still works exactly
    ASSERT_TRUE(q.write(as_item(5), 0));
    ASSERT_TRUE(q.read(got, 0));
    EXPECT_EQ(5u, as_value(got));
}

TEST(AtomicFifo, BlockedWriterGoesOnWhenAReaderFreesASlot)
{
    UTL_atomic_fifo<void*> q(1);
    ASSERT_TRUE(q.write(as_item(1), 0));
    // Item 2 fits only after the first read below takes item 1, whichever thread runs first.
    std::thread writer([&] { EXPECT_TRUE(q.write(as_item(2), -1)); });
    void* got = nullptr;
    ASSERT_TRUE(q.read(got, 30000));
    ASSERT_TRUE(q.read(got, 30000));
    EXPECT_EQ(2u, as_value(got));
    writer.join();
}

TEST(AtomicFifo, TimedWriteOnAFullQueueGivesUpAndATimedReadTakesALateItem)
{
    UTL_atomic_fifo<void*> q(1);
    ASSERT_TRUE(q.write(as_item(1), 0));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(q.write(as_item(2), 200));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    void* got = nullptr;
    ASSERT_TRUE(q.read(got, 0));
    EXPECT_EQ(1u, as_value(got));   // the refused item never went in
    EXPECT_FALSE(q.read(got, 0));

    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        q.write(as_item(3), -1);
    });
    EXPECT_TRUE(q.read(got, 30000));
    EXPECT_EQ(3u, as_value(got));
    late.join();
}

// A one-slot queue makes both sides sleep and wake on nearly every item; a
// lost wake-up would hang here.
TEST(AtomicFifo, OneSlotHandsOverEveryItem)
{
    constexpr uintptr_t items = 200000;
    UTL_atomic_fifo<void*> q(1);
    uintptr_t sum = 0;
    std::thread reader([&] {
        for (uintptr_t i = 0; i < items; ++i) {
            void* item = nullptr;
            // Odd turns wait without limit and even ones with a timeout. A failed read would leave
            // item null, add 0 and show up as a short sum.
            q.read(item, i % 2 ? -1 : 60000);
            sum += as_value(item);
        }
    });
    for (uintptr_t i = 1; i <= items; ++i) q.write(as_item(i), i % 3 ? -1 : 60000);
    reader.join();
    EXPECT_EQ(items * (items + 1) / 2, sum);
}

// 8 writers and 4 readers; each writer's items are numbered, so every item must
// turn up exactly once and each reader must see one writer's items in order.
TEST(AtomicFifo, ManyWritersAndReadersPassEveryItemOnceInOrder)
{
    constexpr int writers = 8, readers = 4, per_writer = 100000;
    // All bits set cannot be a writer's item, as those have at most 7 in the upper half.
    constexpr uintptr_t stop = ~uintptr_t(0);
    UTL_atomic_fifo<void*> q(64);

    std::vector<std::vector<uint8_t>> seen(writers, std::vector<uint8_t>(per_writer, 0));
    std::vector<std::vector<uintptr_t>> got(readers);
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r)
        threads.emplace_back([&, r] {
            for (;;) {
                void* item = nullptr;
                q.read(item, -1);
                if (as_value(item) == stop) return;
                got[r].push_back(as_value(item));
            }
        });
    std::vector<std::thread> producers;
    for (int w = 0; w < writers; ++w)
        producers.emplace_back([&, w] {
            // The writer's number goes in the upper 32 bits, the item's in the lower: writer 2's
            // first item is 0x200000001. Counting from 1 keeps writer 0's first item from being
            // null and lets last start at 0.
            for (int i = 0; i < per_writer; ++i)
                q.write(as_item((uintptr_t(w) << 32) | uintptr_t(i + 1)), -1);
        });
    for (auto& p : producers) p.join();
    // One stop for each reader, as a reader leaves at its first. They are queued after the writers
    // have ended, so they come out behind the items.
    for (int r = 0; r < readers; ++r) q.write(as_item(stop), -1);
    for (auto& t : threads) t.join();

    size_t total = 0, duplicates = 0, out_of_order = 0;
    for (int r = 0; r < readers; ++r) {
        std::vector<int64_t> last(writers, 0);
        for (uintptr_t v : got[r]) {
            int w = int(v >> 32);
            int64_t i = int64_t(v & 0xFFFFFFFFu);
            ASSERT_LT(w, writers);
            ASSERT_LE(i, per_writer);
            if (seen[w][i - 1]++) ++duplicates;
            // Gaps are fine, since other readers take the items between; only a number not above
            // the last one from the same writer counts.
            if (i <= last[w]) ++out_of_order;
            last[w] = i;
        }
        total += got[r].size();
    }
    EXPECT_EQ(size_t(writers) * per_writer, total);
    EXPECT_EQ(0u, duplicates);
    EXPECT_EQ(0u, out_of_order);
}

} // namespace
