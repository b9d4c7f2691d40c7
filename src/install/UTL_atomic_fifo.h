// UTL_atomic_fifo: the bounded queue of pointers between pipeline stages.
// A fixed ring: a full queue makes writers wait, an empty one readers; reads and
// writes never allocate. The queue holds plain pointers and never deletes them:
// whoever takes an item out owns it.
// [SECTION] bounded queue
#pragma once
#include "UTL_thread.h"

#include <pthread.h>

#include <cstdint>
#include <vector>

// [SECTION] bounded queue

// Any number of threads may read and write at once. Time-outs are in
// milliseconds: -1 waits without limit, 0 only succeeds at once, n > 0 waits at
// most n. The owner destroys a queue only after every stage using it is gone.
template <class T>
class UTL_atomic_fifo {
public:
    // A capacity below 1 would block every writer for ever; it is taken as 1.
    explicit UTL_atomic_fifo(int capacity)
        : m_free_slots(capacity > 0 ? capacity : 1), m_ring(capacity > 0 ? capacity : 1, T())
    {
        UTL_critical_section_create(&m_writers.lock);
        UTL_critical_section_create(&m_readers.lock);
    }
    ~UTL_atomic_fifo()
    {
        UTL_critical_section_destroy(&m_writers.lock);
        UTL_critical_section_destroy(&m_readers.lock);
    }
    UTL_atomic_fifo(const UTL_atomic_fifo&) = delete;
    UTL_atomic_fifo& operator=(const UTL_atomic_fifo&) = delete;

    // False when no slot freed up in time: the queue is unchanged and the caller
    // still owns item.
    bool write(const T& item, int timeout_ms)
    {
        if (!UTL_semaphore_dec(m_free_slots, timeout_ms)) return false;
        {
            StLocker lock(&m_writers.lock);
            m_ring[m_writers.advance(capacity())] = item;
        }
        UTL_semaphore_inc(m_filled_slots);
        return true;
    }

    // False when nothing arrived in time; item is then left as it was.
    bool read(T& item, int timeout_ms)
    {
        if (!UTL_semaphore_dec(m_filled_slots, timeout_ms)) return false;
        {
            StLocker lock(&m_readers.lock);
            item = m_ring[m_readers.advance(capacity())]; // the slot keeps its stale copy
        }
        UTL_semaphore_inc(m_free_slots);
        return true;
    }

    int capacity() const { return int(m_ring.size()); }

private:
    // One side of the ring. The semaphores let no more writers in than there
    // are free slots, nor readers than filled ones, so writers and readers
    // each need only a lock of their own: a lone producer and a lone consumer
    // never wait on each other's lock. Each side on a cache line of its own.
    struct alignas(64) ring_end {
        pthread_mutex_t lock;   // held while the index moves and its slot is used
        int32_t index = 0;

        // Moves the index one slot on and returns the slot it pointed at.
        int32_t advance(int32_t n)
        {
            const int32_t at = index;
            index = at + 1 == n ? 0 : at + 1;
            return at;
        }
    };

    ring_end m_writers;
    ring_end m_readers;
    UTL_owned_semaphore m_free_slots;         // empty slots
    UTL_owned_semaphore m_filled_slots{0};    // slots holding an item
    std::vector<T> m_ring;
};
