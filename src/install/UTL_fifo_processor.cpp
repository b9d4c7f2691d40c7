// UTL_fifo_processor: the clock and spin hint of the stage template, and the
// one instance nothing builds, kept compiling here.
#include "UTL_fifo_processor.h"

#include <time.h>

int64_t UTL_fifo_monotonic_us()
{
    return UTL_monotonic_us();
}

void UTL_fifo_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

template class UTL_fifo_processor<int*, void*>;
template class UTL_atomic_fifo<int*>;
template class UTL_atomic_fifo<void*>;
