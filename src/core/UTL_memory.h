// UTL_memory: the emergency memory reserve and what happens when memory runs
// out. A 75 MiB block is held from start-up; the first allocation that fails
// (through malloc_retry or a failing new) releases it and tries again, and
// the one after that reports total failure (a fatal alert). The panic flag
// tells texture loading that memory ran short. Also two small allocators,
// the out-of-memory alerts, the memory dump and a byte-count formatter.
// [SECTION] the reserve
// [SECTION] alerts and the help pages
// [SECTION] allocators
// [SECTION] display and dumps
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] the reserve
// Any thread may call these at the same time: the reserve is released once.
constexpr unsigned long UTL_reserve_fund_bytes = 78643200; // 75 MiB

// Start-up, main thread, right after the log starts: allocates the reserve
// and installs mem_retry_cpp as the new-handler and the fatal alert as what a
// file that cannot be mapped for lack of memory leads to.
void UTL_init_reserve_fund();
void* malloc_retry(unsigned long size);    // never null unless the failure report returned
void* malloc_can_fail(unsigned long size); // null sets the panic flag; the reserve stays
// Releases the reserve, or reports total failure when it is already gone.
void UTL_mem_retry();
// The new-handler: releases the reserve so new tries again; throws
// std::bad_alloc once the reserve is gone.
void mem_retry_cpp();
int UTL_are_we_mem_panicked();
bool UTL_mem_reserve_held(); // true while the reserve is allocated and not released

// ---------------------------------------------------------------------------
// [SECTION] alerts and the help pages
// Total failure: a fatal alert (mode 2) that ends the program; on a thread
// other than the main thread it is queued and the calling thread ends.
void UTL_total_mem_fail_msg();
// Low memory: an alert of mode 1, then the caller goes on.
void UTL_partial_mem_fail_msg();

// The host of the maker's lookup server, whose help pages the alerts name
// ("http://" + host + "/_lookup_10_/no_mem.html"). A setting; by default it
// names no public host.
void UTL_set_lookup_host(const std::string& host);
std::string UTL_get_lookup_host();
std::string UTL_lookup_page_url(const std::string& page_path);

// ---------------------------------------------------------------------------
// [SECTION] allocators
// Large arrays about to be filled at once: asks the system to back the
// 2 MiB-aligned part of [p, p + bytes) with huge pages, so filling it takes
// one page fault per 2 MiB instead of one per 4 KiB. Only a hint: where the
// system has none to give, nothing changes.
void UTL_advise_huge_pages(void* p, size_t bytes);

// A block with a used size; nothing in the system uses it. Single-threaded.
class UTL_block_alloc {
public:
    UTL_block_alloc();
    ~UTL_block_alloc();
    UTL_block_alloc(const UTL_block_alloc&) = delete;
    UTL_block_alloc& operator=(const UTL_block_alloc&) = delete;
    void* detach(); // hands the block (malloc'ed) to the caller; the object is left empty

    uint64_t first_word; // free for the user of the block; 0 from the constructor
    void* block;
    uint64_t used;
};

// A bump allocator without single frees: pieces come from blocks of
// block_size bytes, each starting with a link to the previous block, and all
// go away with the pool. Pieces are zero-filled and 8-byte aligned.
// Single-threaded.
class UTL_lazy_mempool {
public:
    explicit UTL_lazy_mempool(int block_size);
    ~UTL_lazy_mempool();
    UTL_lazy_mempool(const UTL_lazy_mempool&) = delete;
    UTL_lazy_mempool& operator=(const UTL_lazy_mempool&) = delete;

    // n bytes, rounded up to a multiple of 8. Inline: the geometry code
    // allocates in tight loops.
    void* allocate(int n)
    {
        const int rounded = (n + 7) & ~7;
        used += rounded;
        if (ready >= rounded) {
            char* piece = cursor;
            cursor += rounded;
            ready -= rounded;
            return piece;
        }
        return allocate_in_new_block(rounded);
    }
    void dump(); // the four counters to the log stream

    int block_size;
    int used;      // bytes handed out
    int wasted;    // bytes left at the ends of given-up blocks
    int allocated; // bytes of all blocks obtained
    int ready;     // bytes left in the current block
    char* blocks;  // newest block; each begins with a pointer to the previous
    char* cursor;  // next free byte of the current block

private:
    void* allocate_in_new_block(int rounded);
};

// ---------------------------------------------------------------------------
// [SECTION] display and dumps
// A byte count for display: G above 14 GiB, M above 1.4 MiB, K above
// 1.4 KiB, else B (1,500 bytes: 1 K; 1,400 bytes: 1400 B).
unsigned long long mem_to_number(unsigned long long bytes);
const char* mem_to_suffix(unsigned long long bytes);

// Writes who asked to the log and empties (first time) or appends to
// "MemoryLog.txt" in the application folder; this platform has no memory
// statistics to put in it.
void dump_mem_stats(const char* requested_by);
struct memory_stat_struct;
void dump_mem_stats(FILE* file, memory_stat_struct* stats); // closes file unless stdout
void DumpMemCmd();
