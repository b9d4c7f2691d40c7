// ZAZOVO_stack_guard: what happens when a stack-protection check finds its
// guard overwritten. The compiler's checks call the handler defined here in
// place of the C library's; it says so on standard output and aborts.
#pragma once

// Writes "Halden has encountered internal memory corruption.  Bailing
// out...\n" to standard output and aborts. Async-signal-safe: no stdio, no
// allocation, for the stack it runs on cannot be trusted.
[[noreturn]] void ZAZOVO_memory_corruption();
