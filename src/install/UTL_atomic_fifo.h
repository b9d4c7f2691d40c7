// UTL_atomic_fifo: the bounded queue of pointers between pipeline stages.
// A fixed ring: a full queue makes writers wait, an empty one readers; reads and
// writes never allocate. The queue holds plain pointers and never deletes them:
// whoever takes an item out owns it.
// [SECTION] waiting
// [SECTION] bounded queue
#pragma once
#include "UTL_thread.h"

#include <atomic>
#include <cstdint>
#include <memory>

// [SECTION] waiting

// Where threads sleep until the other side of a queue moves. A thread that
// found nothing to do counts itself in, notes the generation, looks once more
// and sleeps only if the generation is still the one it noted; whoever
// changes the queue bumps the generation and wakes a sleeper, but only when
// somebody counted in, so the busy path never enters the kernel.
class UTL_fifo_waitpoint {
public:
    // Called after the change is visible to the other side.
    void wake_one()
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (m_waiters.load(std::memory_order_relaxed) > 0) bump_and_wake();
    }

    // Waits until `ready` returns true or deadline_us (UTL_monotonic_us; -1
    // without limit) passes; returns ready's last answer.
    template <class Ready>
    bool wait(Ready ready, int64_t deadline_us)
    {
        for (;;) {
            m_waiters.fetch_add(1, std::memory_order_seq_cst);
            const uint32_t generation = m_generation.load(std::memory_order_seq_cst);
            if (ready()) {
                m_waiters.fetch_sub(1, std::memory_order_relaxed);
                return true;
            }
            const bool in_time = sleep(generation, deadline_us);
            m_waiters.fetch_sub(1, std::memory_order_relaxed);
            if (!in_time) return ready();
            if (ready()) return true;
        }
    }

private:
    void bump_and_wake();
    // False once the deadline has passed.
    bool sleep(uint32_t generation, int64_t deadline_us);

    std::atomic<uint32_t> m_generation{0};
    std::atomic<int32_t> m_waiters{0};
};

// The deadline (UTL_monotonic_us) of a time-out in milliseconds, -1 for none.
int64_t UTL_fifo_deadline_us(int timeout_ms);
// How many times a waiter looks again before it sleeps, and the hint between
// looks that lets the processor's sibling hyper-thread run.
constexpr int k_fifo_spins = 400;
void UTL_fifo_pause();

// [SECTION] bounded queue

// Any number of threads may read and write at once. Time-outs are in
// milliseconds: -1 waits without limit, 0 only succeeds at once, n > 0 waits at
// most n. The owner destroys a queue only after every stage using it is gone.
//
// Each slot carries a turn number: a writer claims the next write position
// with one compare-and-swap and may fill its slot when the slot's turn is
// twice the position; a reader likewise when it is one more. (Twice, so a
// slot freed for the next lap never reads as filled, even in a ring of one.)
// So a lone producer and a lone consumer touch no lock and no shared counter
// but the positions, and a brief spin before sleeping catches the other
// side's next item.
template <class T>
class UTL_atomic_fifo {
public:
    // A capacity below 1 would block every writer for ever; it is taken as 1.
    explicit UTL_atomic_fifo(int capacity)
        : m_capacity(capacity > 0 ? uint64_t(capacity) : 1), m_slots(new slot[m_capacity])
    {
        for (uint64_t i = 0; i < m_capacity; ++i) m_slots[i].turn.store(2 * i, std::memory_order_relaxed);
    }
    UTL_atomic_fifo(const UTL_atomic_fifo&) = delete;
    UTL_atomic_fifo& operator=(const UTL_atomic_fifo&) = delete;

    // False when no slot freed up in time: the queue is unchanged and the caller
    // still owns item.
    bool write(const T& item, int timeout_ms)
    {
        if (!try_write(item) && !wait_for(m_writers_wait, timeout_ms, [&] { return try_write(item); }))
            return false;
        m_readers_wait.wake_one();
        return true;
    }

    // False when nothing arrived in time; item is then left as it was.
    bool read(T& item, int timeout_ms)
    {
        if (!try_read(item) && !wait_for(m_readers_wait, timeout_ms, [&] { return try_read(item); }))
            return false;
        m_writers_wait.wake_one();
        return true;
    }

    int capacity() const { return int(m_capacity); }

private:
    // a cache line each: neighbouring slots are used by different threads at once
    struct alignas(64) slot {
        std::atomic<uint64_t> turn;
        T item{};
    };

    bool try_write(const T& item)
    {
        uint64_t at = m_write_at.load(std::memory_order_relaxed);
        for (;;) {
            slot& s = m_slots[at % m_capacity];
            const int64_t d = int64_t(s.turn.load(std::memory_order_acquire) - 2 * at);
            if (d == 0) {
                if (m_write_at.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
                    s.item = item;
                    s.turn.store(2 * at + 1, std::memory_order_release);
                    return true;
                }
            } else if (d < 0) {
                return false;   // the slot still holds an item a lap behind: full
            } else {
                at = m_write_at.load(std::memory_order_relaxed);
            }
        }
    }

    bool try_read(T& item)
    {
        uint64_t at = m_read_at.load(std::memory_order_relaxed);
        for (;;) {
            slot& s = m_slots[at % m_capacity];
            const int64_t d = int64_t(s.turn.load(std::memory_order_acquire) - (2 * at + 1));
            if (d == 0) {
                if (m_read_at.compare_exchange_weak(at, at + 1, std::memory_order_relaxed)) {
                    item = s.item;   // the slot keeps its stale copy
                    s.turn.store(2 * (at + m_capacity), std::memory_order_release);
                    return true;
                }
            } else if (d < 0) {
                return false;   // not written yet: empty
            } else {
                at = m_read_at.load(std::memory_order_relaxed);
            }
        }
    }

    template <class Try>
    static bool wait_for(UTL_fifo_waitpoint& w, int timeout_ms, Try attempt)
    {
        if (timeout_ms == 0) return false;
        for (int i = 0; i < k_fifo_spins; ++i) {
            UTL_fifo_pause();
            if (attempt()) return true;
        }
        return w.wait(attempt, UTL_fifo_deadline_us(timeout_ms));
    }

    const uint64_t m_capacity;
    std::unique_ptr<slot[]> m_slots;
    alignas(64) std::atomic<uint64_t> m_write_at{0};
    alignas(64) std::atomic<uint64_t> m_read_at{0};
    alignas(64) UTL_fifo_waitpoint m_writers_wait;   // writers wait here for a free slot
    alignas(64) UTL_fifo_waitpoint m_readers_wait;   // readers wait here for an item
};
