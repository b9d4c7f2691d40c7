/*
 * Puts threads to sleep and wakes them through the Linux futex call, using the generation counter
 * as the futex word, and supplies the deadline and spin-pause helpers.
 */
#include "UTL_atomic_fifo.h"

#include "UTL_thread.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

long futex(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* timeout)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, timeout, nullptr, 0);
}

} // namespace

void UTL_fifo_waitpoint::bump_and_wake()
{
    // Must precede the wake: the kernel compares the word before sleeping, so a thread holding the
    // old generation returns at once.
    m_generation.fetch_add(1, std::memory_order_seq_cst);
    futex(&m_generation, FUTEX_WAKE_PRIVATE, 1, nullptr);
}

bool UTL_fifo_waitpoint::sleep(uint32_t generation, int64_t deadline_us)
{
    if (deadline_us < 0) {
        futex(&m_generation, FUTEX_WAIT_PRIVATE, generation, nullptr);
        return true;   // woken, a changed generation or a signal: look again
    }
    const int64_t left = deadline_us - UTL_monotonic_us();
    if (left <= 0) return false;
    // The wait takes a relative time: 1500000 us left becomes 1 s and 500000000 ns.
    const timespec t{time_t(left / 1000000), long(left % 1000000) * 1000};
    return !(futex(&m_generation, FUTEX_WAIT_PRIVATE, generation, &t) == -1 && errno == ETIMEDOUT);
}

int64_t UTL_fifo_deadline_us(int timeout_ms)
{
    return timeout_ms < 0 ? -1 : UTL_monotonic_us() + int64_t(timeout_ms) * 1000;
}

void UTL_fifo_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
