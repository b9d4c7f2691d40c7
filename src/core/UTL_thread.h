// UTL_thread: the thread primitives under everything else: starting and
// joining threads, critical sections, a counting semaphore with a time-out and
// UTL_message_queue, the mutex-and-semaphore queue that hands work between
// threads. Sits directly on POSIX threads, mutexes and unnamed semaphores.
// A failing pthread call raises a fatal (mode 3) alert.
// Time-outs are ints in milliseconds: 0 polls, -1 waits without limit, a
// positive value is the longest wait.
// [SECTION] threads
// [SECTION] critical sections
// [SECTION] semaphores
// [SECTION] message queue
#pragma once

#include "UTL_clock.h"   // UTL_monotonic_us, which the time-outs here read

#include <atomic>
#include <cstdint>
#include <ctime>
#include <list>
#include <pthread.h>
#include <semaphore.h>

// ---------------------------------------------------------------------------
// [SECTION] threads
// A thread handle is the POSIX handle held in an unsigned 64-bit number.
static_assert(sizeof(unsigned long) == 8 && sizeof(pthread_t) == sizeof(unsigned long));

// Starts a joinable thread running fn(arg); the handle goes to *thread and is
// copied into *id_a and *id_b (all three must point somewhere).
void UTL_thread_create(void* (*fn)(void*), void* arg, unsigned long* thread,
                       unsigned long* id_a, unsigned long* id_b);
// As UTL_thread_create, for a caller that can do without the thread: a
// start the system refuses (EAGAIN at a thread or memory limit) raises no
// alert. Returns pthread_create's error, 0 when started; the outputs are
// written only then.
int UTL_thread_try_create(void* (*fn)(void*), void* arg, unsigned long* thread,
                          unsigned long* id_a, unsigned long* id_b);
// Stands in for pthread_create (tests: a system out of threads); null puts
// the real one back.
using UTL_thread_start_fn = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
void UTL_thread_set_start_fn(UTL_thread_start_fn fn);
// Waits for the thread to end and returns its exit value; id is not read.
void* UTL_thread_join(unsigned long* thread, unsigned long* id);
[[noreturn]] void UTL_thread_exit(void* result);
int UTL_thread_murder(unsigned long* thread);   // asks for cancellation; unused
unsigned long UTL_get_current_thread();
// Count of "model name" lines of /proc/cpuinfo, at least 1.
int UTL_count_processors();
int UTL_count_processors_in(const char* cpuinfo_path);   // same, from another file
void UTL_sleep(int ms);                                  // 0 or less: returns at once

// ---------------------------------------------------------------------------
// [SECTION] critical sections
// Plain (normal-type) mutexes the caller embeds; not recursive.
void UTL_critical_section_create(pthread_mutex_t* cs);
void UTL_critical_section_lock(pthread_mutex_t* cs);
void UTL_critical_section_unlock(pthread_mutex_t* cs);
void UTL_critical_section_destroy(pthread_mutex_t* cs);

// The mutex the code picks for itself wherever no record's layout names a
// pthread_mutex_t: a plain mutex ready from static initialisation, so a lock
// at file scope works before main and while the process exits. Not copied.
// Its destructor leaves the mutex alone: a normal-type mutex owns nothing, and
// a file-scope one may still be taken by a thread that outlives exit().
class UTL_mutex {
public:
    constexpr UTL_mutex() = default;
    UTL_mutex(const UTL_mutex&) = delete;
    UTL_mutex& operator=(const UTL_mutex&) = delete;
    pthread_mutex_t* native() { return &m_; }

private:
    pthread_mutex_t m_ = PTHREAD_MUTEX_INITIALIZER;
};

// The one scoped lock: holds a critical section for the life of the object.
// A null one is allowed and then nothing is locked.
class StLocker {
public:
    explicit StLocker(pthread_mutex_t* mutex) : m_mutex(mutex)
    {
        if (m_mutex) UTL_critical_section_lock(m_mutex);
    }
    explicit StLocker(UTL_mutex& mutex) : StLocker(mutex.native()) {}
    ~StLocker()
    {
        if (m_mutex) UTL_critical_section_unlock(m_mutex);
    }
    StLocker(const StLocker&) = delete;
    StLocker& operator=(const StLocker&) = delete;

private:
    pthread_mutex_t* m_mutex;
};

// ---------------------------------------------------------------------------
// [SECTION] semaphores
// count >= 0: units available, nobody waits; count = -n: n threads claimed a
// unit that was not there and wait (or are about to) on `waiters`, which is
// posted once per increment that finds a claimant. Fast paths never enter the
// kernel.
struct UTL_semaphore {
    std::atomic<std::int32_t> count{0};
    sem_t waiters;
};

void UTL_semaphore_create(UTL_semaphore** out, int initial);
void UTL_semaphore_inc(UTL_semaphore* s);                   // any thread
int UTL_semaphore_dec(UTL_semaphore* s, int timeout_ms);    // 1 took a unit, 0 did not
void UTL_semaphore_destroy(UTL_semaphore* s);               // nobody may be waiting

// How a record holds a semaphore of its own: created with the record,
// destroyed with it, and passed wherever a UTL_semaphore* is asked for.
class UTL_owned_semaphore {
public:
    explicit UTL_owned_semaphore(int initial) { UTL_semaphore_create(&m_sem, initial); }
    ~UTL_owned_semaphore() { UTL_semaphore_destroy(m_sem); }
    UTL_owned_semaphore(const UTL_owned_semaphore&) = delete;
    UTL_owned_semaphore& operator=(const UTL_owned_semaphore&) = delete;
    operator UTL_semaphore*() const { return m_sem; }

private:
    UTL_semaphore* m_sem = nullptr;
};
int UTL_semaphore_count(const UTL_semaphore* s);            // diagnostics and tests
// Tests: the timed wait on the POSIX semaphore (null: sem_timedwait), to put
// an increment right between a time-out and the withdrawal of the claim.
void UTL_semaphore_set_timedwait(int (*timedwait)(sem_t*, const timespec*));

// The absolute wall-clock deadline of a timed wait of timeout_ms > 0 that
// starts at now_sec seconds and now_usec microseconds.
timespec UTL_semaphore_deadline(long now_sec, long now_usec, int timeout_ms);

// ---------------------------------------------------------------------------
// [SECTION] message queue
// Items are pointers; a null item is an ordinary value that consumers use as
// their stop marker. The semaphore counts the items: it is raised after an
// item is linked in and lowered before one is taken. The lock is held only
// while the list changes, never while waiting. Destroying the queue frees its
// entries, never the objects they point to.
template <class T>
class UTL_message_queue {
public:
    UTL_message_queue() { UTL_critical_section_create(&lock_); }
    ~UTL_message_queue() { UTL_critical_section_destroy(&lock_); }
    UTL_message_queue(const UTL_message_queue&) = delete;
    UTL_message_queue& operator=(const UTL_message_queue&) = delete;

    void write(T item)   // any thread
    {
        {
            StLocker hold(&lock_);
            items_.push_back(item);
        }
        UTL_semaphore_inc(avail_);
    }

    // Takes the oldest item; false when none came within the time-out.
    bool read(T& item, int timeout_ms)
    {
        if (timeout_ms < 0) {
            for (;;) {
                UTL_semaphore_dec(avail_, -1);
                UTL_critical_section_lock(&lock_);
                if (!items_.empty()) break;
                UTL_critical_section_unlock(&lock_);
            }
        } else {
            if (!UTL_semaphore_dec(avail_, timeout_ms)) return false;
            UTL_critical_section_lock(&lock_);
            if (items_.empty()) {
                UTL_critical_section_unlock(&lock_);
                return false;
            }
        }
        item = items_.front();
        items_.pop_front();
        UTL_critical_section_unlock(&lock_);
        return true;
    }

    template <class U>
    friend void UTL_message_queue_multi_write(UTL_message_queue<U>& q, const U* items,
                                              int count, int at_front);

private:
    pthread_mutex_t lock_;
    UTL_owned_semaphore avail_{0};
    std::list<T> items_;
};

// Links count items in, in the given order, before the first item (at_front
// not 0) or after the last.
template <class T>
void UTL_message_queue_multi_write(UTL_message_queue<T>& q, const T* items, int count,
                                   int at_front)
{
    std::list<T> chain;
    for (int i = 0; i < count; ++i) chain.push_back(items[i]);
    {
        StLocker hold(&q.lock_);
        q.items_.splice(at_front ? q.items_.begin() : q.items_.end(), chain);
    }
    // one at a time, outside the lock, so each wakes at most one waiter
    for (int i = 0; i < count; ++i) UTL_semaphore_inc(q.avail_);
}
