// A stack-protection check that fails reaches the program's own handler: its
// words on standard output, then an abort.
#include "display_fixture.h"

#include "ZAZOVO_stack_guard.h"

#include <cstddef>

using namespace halden_test;

namespace {

const char k_words[] = "Halden has encountered internal memory corruption.  Bailing out...\n";

// Writes past its own array through a volatile pointer the compiler cannot
// see through, so the guard behind the array is overwritten.
__attribute__((noinline)) void overrun_own_array(size_t count)
{
    char buf[16];
    volatile char* p = buf;
    for (size_t i = 0; i < count; ++i) p[i] = 'x';
}

} // namespace

TEST(StackGuard, AnOverrunStackArrayEndsInTheHandlerAndAborts)
{
    struct row {
        const char* name;
        void (*run)();
    };
    const row rows[] = {
        {"the handler itself", [] { ZAZOVO_memory_corruption(); }},
        {"a real overrun", [] { overrun_own_array(64); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
#if defined(__SANITIZE_ADDRESS__)
        // the address checker stops a real overrun before the guard is read
        if (r.run != rows[0].run) continue;
#endif
        child_result c = run_in_child(r.run);
        EXPECT_EQ(-1, c.status) << "ended by a signal: " << c.out;
        EXPECT_NE(std::string::npos, c.out.find(k_words)) << c.out;
    }
}
