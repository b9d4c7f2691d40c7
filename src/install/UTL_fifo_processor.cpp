// UTL_fifo_processor: the clock of the stage template, and the
// one instance nothing builds, kept compiling here.
#include "UTL_fifo_processor.h"

#include <time.h>

int64_t UTL_fifo_monotonic_us()
{
    return UTL_monotonic_us();
}

template class UTL_fifo_processor<int*, void*>;
template class UTL_atomic_fifo<int*>;
template class UTL_atomic_fifo<void*>;
