#include "ZAZOVO_stack_guard.h"

#include <cstdlib>
#include <unistd.h>

void ZAZOVO_memory_corruption()
{
    static const char k_text[] = "Halden has encountered internal memory corruption.  Bailing out...\n";
    ssize_t written = write(STDOUT_FILENO, k_text, sizeof(k_text) - 1);
    (void)written;   // nothing more a corrupted process can do about it
    std::abort();
}

// The compiler's stack checks call this name; defined in the program it
// takes the place of the C library's own.
extern "C" [[noreturn]] void __stack_chk_fail()
{
    ZAZOVO_memory_corruption();
}
