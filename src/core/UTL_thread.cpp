// UTL_thread: thread start and join, critical sections and the counting
// semaphore over POSIX threads and unnamed semaphores; every failed system
// call becomes an operating-system alert.
// [SECTION] threads
// [SECTION] critical sections
// [SECTION] semaphores
#include "UTL_thread.h"

#include "UTL_log.h"
#include "UTL_source_loc.h"
#include "ZAZOVO_alert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/time.h>
#include <unistd.h>

namespace {

// A failing pthread call is fatal: the alert ends the program on the main
// thread and the calling thread elsewhere.
void os_fail(const char* call, int err, const char* file, int line)
{
    char num[64];
    // The number is printed as a floating-point value, so error 22 appears as "err=22.000000".
    std::snprintf(num, sizeof num, "err=%f", static_cast<double>(err));
    ZAZOVO_alert(std::string("\"") + call + "\" OS error", num, "", "", ZAZOVO_alert_assert,
                   file, line);
}

// The expression is evaluated once, and anything but 0 counts as an error number, which is how
// pthread calls report failure; they do not use errno. Being a macro, it passes on the place of
// the check and not that of os_fail.
#define UTL_OS_CHECK(call_name, expr)                                  \
    do {                                                              \
        int os_err_ = (expr);                                         \
        if (os_err_) os_fail(call_name, os_err_, UTL_SOURCE_HERE);   \
    } while (0)

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] threads

namespace {
std::atomic<UTL_thread_start_fn> s_start_fn{nullptr};

int start_thread(pthread_t* handle, void* (*fn)(void*), void* arg)
{
    // The pointer is loaded once, so the test and the call see the same function even if another
    // thread replaces it in between.
    const UTL_thread_start_fn start = s_start_fn.load();
    return start ? start(handle, nullptr, fn, arg) : pthread_create(handle, nullptr, fn, arg);
}
} // namespace

// Null brings back pthread_create. Threads already started are not affected.
void UTL_thread_set_start_fn(UTL_thread_start_fn fn) { s_start_fn.store(fn); }

int UTL_thread_try_create(void* (*fn)(void*), void* arg, unsigned long* thread,
                          unsigned long* id_a, unsigned long* id_b)
{
    pthread_t handle{};
    // On failure the error number goes back to the caller without an alert, and the three outputs
    // are left untouched.
    if (const int err = start_thread(&handle, fn, arg)) return err;
    *thread = handle;
    *id_a = *thread;
    *id_b = *thread;
    return 0;
}

void UTL_thread_create(void* (*fn)(void*), void* arg, unsigned long* thread,
                       unsigned long* id_a, unsigned long* id_b)
{
    pthread_t handle{};
    UTL_OS_CHECK("pthread_create", start_thread(&handle, fn, arg));
    *thread = handle;
    *id_a = *thread;
    *id_b = *thread;
}

void* UTL_thread_join(unsigned long* thread, unsigned long* /*id*/)
{
    void* result = nullptr;
    // The thread must be joinable and joined once. After UTL_thread_murder the result may be
    // PTHREAD_CANCELED instead of a pointer the thread returned; when the join fails it stays
    // null.
    int err = pthread_join(static_cast<pthread_t>(*thread), &result);
    if (err) halden_log_line() << "Warning: wait on thread cleanup failed with error " << err << "\n";
    return result;
}

void UTL_thread_exit(void* result)
{
    // The result is handed to whoever joins the thread, so it must not point into this thread's
    // own stack.
    pthread_exit(result);
}

int UTL_thread_murder(unsigned long* thread)
{
    // This only asks for cancellation and returns without waiting. By default the thread ends at
    // its next cancellation point, and it still has to be joined.
    return pthread_cancel(static_cast<pthread_t>(*thread));
}

unsigned long UTL_get_current_thread()
{
    return pthread_self();
}

int UTL_count_processors_in(const char* cpuinfo_path)
{
    // The "e" sets close-on-exec, so a program started meanwhile does not inherit the file.
    FILE* f = std::fopen(cpuinfo_path, "re");
    if (!f) {
        std::fprintf(stderr,
                     "LINUX: I could not open /proc/cpuinfo to determine how many CPUs you have!\n"
                     "Please make sure that I have read access to that file if you want SMP\n"
                     "support. I'll assume for right now that you have one CPU. The error that\n"
                     "I got was:\n\t%s\n",
                     std::strerror(errno));
        halden_log_text("Linux CPU detect failed -- /proc/cpuinfo couldn't be opened\n");
        return 1;
    }
    int count = 0;
    char buf[512];
    // A line longer than 511 characters arrives in pieces, and a piece counts if it begins with
    // "model name". On x86 Linux that entry appears once per logical processor, so hardware
    // threads are counted and not cores.
    while (std::fgets(buf, sizeof buf, f))
        if (std::strncmp(buf, "model name", 10) == 0) ++count;
    std::fclose(f);
    if (count > 0) return count;
    std::fprintf(stderr,
                 "LINUX: I searched /proc/cpuinfo for processors, and did not find any. I\n"
                 "have no idea how your computer is working right now. "
                 "In the mean time, I'll assume for right now\nthat you have one CPU.\n");
    halden_log_text("Linux CPU detect failed -- no processors in /proc/cpuinfo\n");
    return 1;
}

int UTL_count_processors()
{
    return UTL_count_processors_in("/proc/cpuinfo");
}

void UTL_sleep(int ms)
{
    // Zero and negative times return at once; a negative one would turn into a huge unsigned
    // delay.
    if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
}

// ---------------------------------------------------------------------------
// [SECTION] critical sections

void UTL_critical_section_create(pthread_mutex_t* cs)
{
    // each step runs even when an earlier one failed
    pthread_mutexattr_t attr;
    UTL_OS_CHECK("::pthread_mutexattr_init", pthread_mutexattr_init(&attr));
    // A normal mutex is not recursive: a thread that locks it again while holding it waits for
    // itself forever.
    UTL_OS_CHECK("::pthread_mutexattr_settype", pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_NORMAL));
    UTL_OS_CHECK("::pthread_mutex_init", pthread_mutex_init(cs, &attr));
    // The mutex took its settings at initialisation, so the attributes can go while it lives on.
    UTL_OS_CHECK("::pthread_mutexattr_destroy", pthread_mutexattr_destroy(&attr));
}

void UTL_critical_section_lock(pthread_mutex_t* cs)
{
    UTL_OS_CHECK("pthread_mutex_lock", pthread_mutex_lock(cs));
}

void UTL_critical_section_unlock(pthread_mutex_t* cs)
{
    UTL_OS_CHECK("pthread_mutex_unlock", pthread_mutex_unlock(cs));
}

void UTL_critical_section_destroy(pthread_mutex_t* cs)
{
    UTL_OS_CHECK("::pthread_mutex_destroy", pthread_mutex_destroy(cs));
}

// ---------------------------------------------------------------------------
// [SECTION] semaphores

void UTL_semaphore_create(UTL_semaphore** out, int initial)
{
    auto* s = new UTL_semaphore;   // the queue and pipeline hold it by raw pointer
    s->count.store(initial);
    // The system semaphore starts at 0 whatever initial is, because free units live in count. It
    // carries just the wake-ups for threads that found no unit.
    if (sem_init(&s->waiters, 0, 0) != 0) std::printf("init failed: %d\n", errno);
    *out = s;
}

void UTL_semaphore_inc(UTL_semaphore* s)
{
    // fetch_add returns the old value, so the sum is the new count. Going from -1 to 0 means a
    // thread had claimed a unit and waits, so it gets a post; going from 0 to 1 nobody waits and
    // no system call is made.
    if (s->count.fetch_add(1) + 1 <= 0)
        if (sem_post(&s->waiters) != 0) std::printf("post failed: %d\n", errno);
}

timespec UTL_semaphore_deadline(long now_sec, long now_usec, int timeout_ms)
{
    timespec t{};
    t.tv_sec = now_sec + timeout_ms / 1000;
    t.tv_nsec = now_usec * 1000 + static_cast<long>(timeout_ms % 1000) * 1000000;
    // One carry is enough, as both parts are below a second. At 10 s and 900000 us with a timeout
    // of 1250 ms, the sum is 11 s and 1150000000 ns, which becomes 12 s and 150000000 ns.
    if (t.tv_nsec > 999999999) {
        t.tv_nsec -= 1000000000;
        t.tv_sec += 1;
    }
    return t;
}

namespace {

int (*s_timedwait)(sem_t*, const timespec*) = sem_timedwait;

// A signal may interrupt a wait; that is not a unit, so wait again rather
// than count a post that never came.
void wait_forever(UTL_semaphore* s)
{
    while (sem_wait(&s->waiters) != 0) {
        if (errno == EINTR) continue;
        std::printf("sem_wait: %d\n", errno);
        return;
    }
}

bool wait_until(UTL_semaphore* s, const timespec& deadline)
{
    // The deadline is a point in time and not a length, so waiting again after a signal does not
    // stretch the timeout.
    while (s_timedwait(&s->waiters, &deadline) != 0) {
        if (errno == EINTR) continue;
        // Any other error is printed and then handled like a timeout, so the caller withdraws its
        // claim.
        if (errno != ETIMEDOUT) std::printf("sem_timedwait: %d\n", errno);
        return false;
    }
    return true;
}

} // namespace

int UTL_semaphore_dec(UTL_semaphore* s, int timeout_ms)
{
    if (timeout_ms == 0) {
        std::int32_t c = s->count.load();
        // A poll must not leave a claim behind, so the count is lowered only while it is positive.
        // A failed exchange reloads c, and the loop tests the fresh value.
        while (c > 0)
            if (s->count.compare_exchange_weak(c, c - 1)) return 1;
        return 0;
    }
    // The claim comes first: from 2 the count drops to 1 and the unit is taken without waiting,
    // while from 0 it drops to -1, which tells UTL_semaphore_inc to post.
    if (s->count.fetch_sub(1) - 1 >= 0) return 1;
    if (timeout_ms < 0) {
        wait_forever(s);
        return 1;
    }
    timeval now{};
    // sem_timedwait measures its deadline against the real-time clock, the one gettimeofday reads.
    gettimeofday(&now, nullptr);
    if (wait_until(s, UTL_semaphore_deadline(now.tv_sec, now.tv_usec, timeout_ms))) return 1;

    // Withdraw the claim; if an increment already counted it, its post is
    // on the way and must be taken, or a unit would be lost.
    std::int32_t c = s->count.load();
    // A count still below 0 means there is a claim no increment has answered, so raising it by one
    // takes ours back. If an increment got in after the timeout, -1 has become 0, the loop does
    // not run and the post is collected below, giving 1 despite the timeout.
    while (c < 0)
        if (s->count.compare_exchange_weak(c, c + 1)) return 0;
    wait_forever(s);
    return 1;
}

void UTL_semaphore_destroy(UTL_semaphore* s)
{
    if (!s) return;
    // No thread may still wait on the semaphore or use it later; the memory is released even when
    // sem_destroy reports an error.
    if (sem_destroy(&s->waiters) != 0) std::printf("destroy failed: %d\n", errno);
    delete s;
}

void UTL_semaphore_set_timedwait(int (*timedwait)(sem_t*, const timespec*))
{
    // The pointer is a plain variable shared by all semaphores, so it must be changed while no
    // other thread is in a timed wait. Null restores sem_timedwait.
    s_timedwait = timedwait ? timedwait : sem_timedwait;
}

int UTL_semaphore_count(const UTL_semaphore* s)
{
    // A negative result counts claims not yet answered: -3 stands for three. Other threads may
    // change the count before the caller looks at it.
    return s->count.load();
}
