// UTL_memory: the reserve, the out-of-memory alerts, allocators and dumps.
// [SECTION] the reserve
// [SECTION] alerts and the help pages
// [SECTION] allocators
// [SECTION] display and dumps
#include "UTL_memory.h"

#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "UTL_setting.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "xmap.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

// ---------------------------------------------------------------------------
// [SECTION] the reserve

namespace {

std::atomic<void*> reserve_block{nullptr};
std::atomic<int> are_we_panicked{0};

// Exactly one caller wins the swap to null and frees the block.
bool release_reserve()
{
    void* block = reserve_block.load();
    if (!block || !reserve_block.compare_exchange_strong(block, nullptr)) return false;
    std::free(block);
    are_we_panicked.store(1);
    return true;
}

} // namespace

void UTL_init_reserve_fund()
{
    void* block = std::malloc(UTL_reserve_fund_bytes);
    void* old = reserve_block.exchange(block);
    std::free(old); // a second call keeps one reserve, not two
    std::set_new_handler(mem_retry_cpp);
    xmap_set_no_memory_handler(UTL_total_mem_fail_msg);
}

void* malloc_retry(unsigned long size)
{
    if (void* p = std::malloc(size)) return p;
    UTL_mem_retry();
    void* p = std::malloc(size);
    if (!p) UTL_total_mem_fail_msg();
    return p;
}

void* malloc_can_fail(unsigned long size)
{
    void* p = std::malloc(size);
    if (!p) are_we_panicked.store(1);
    return p;
}

void UTL_mem_retry()
{
    if (!release_reserve()) UTL_total_mem_fail_msg();
}

void mem_retry_cpp()
{
    if (!release_reserve()) throw std::bad_alloc();
}

int UTL_are_we_mem_panicked()
{
    return are_we_panicked.load();
}

bool UTL_mem_reserve_held()
{
    return reserve_block.load() != nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] alerts and the help pages

namespace {
UTL_string_setting g_lookup_host("localhost");
} // namespace

void UTL_set_lookup_host(const std::string& host) { g_lookup_host.set(host); }
std::string UTL_get_lookup_host() { return g_lookup_host.get(); }

std::string UTL_lookup_page_url(const std::string& page_path)
{
    return "http://" + UTL_get_lookup_host() + page_path;
}

void UTL_total_mem_fail_msg()
{
    // The alert ends the program. Threads that run dry together must not
    // each show it: the later ones wait here for the end instead, never
    // returning to a caller that has no memory to go on with.
    static std::atomic<bool> ending{false};
    if (ending.exchange(true))
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    release_reserve(); // whatever is left helps the alert itself get shown
    ZAZOVO_ALERT(UTL_translate_string("Halden is totally out of memory."),
                 UTL_translate_string("Next time, turn down your rendering settings or remove add-ons to "
                                      "avoid this problem."),
                 UTL_translate_string("If you cannot restart Halden you may have to delete your "
                                      "preferences, in the Output folder."),
                 UTL_lookup_page_url("/_lookup_10_/no_mem.html"), ZAZOVO_alert_stop);
}

void UTL_partial_mem_fail_msg()
{
    ZAZOVO_ALERT(UTL_translate_string("Halden is running very low on memory."),
                 UTL_translate_string("Scenery loading is now disabled."),
                 UTL_translate_string("Please turn down your settings and restart the sim as soon as "
                                      "possible."),
                 UTL_lookup_page_url("/_lookup_10_/lo_mem.html"), ZAZOVO_alert_notice);
}

// ---------------------------------------------------------------------------
// [SECTION] allocators

void UTL_advise_huge_pages(void* p, size_t bytes)
{
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    const uintptr_t first = (uintptr_t(p) + huge - 1) & ~(huge - 1);
    const uintptr_t last = (uintptr_t(p) + bytes) & ~(huge - 1);
    if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

UTL_block_alloc::UTL_block_alloc() : first_word(0), block(nullptr), used(0) {}

UTL_block_alloc::~UTL_block_alloc()
{
    std::free(block);
}

void* UTL_block_alloc::detach()
{
    void* out = block;
    block = nullptr;
    used = 0;
    return out;
}

UTL_lazy_mempool::UTL_lazy_mempool(int block_size_)
    : block_size(block_size_), used(0), wasted(0), allocated(0), ready(0), blocks(nullptr),
      cursor(nullptr)
{
}

UTL_lazy_mempool::~UTL_lazy_mempool()
{
    while (blocks) {
        char* previous;
        std::memcpy(&previous, blocks, sizeof previous);
        std::free(blocks);
        blocks = previous;
    }
}

void* UTL_lazy_mempool::allocate_in_new_block(int rounded)
{
    constexpr int link = sizeof(char*);
    // A piece that no block could hold gets a block of its own; the current
    // block stays current, so its free bytes are not wasted.
    const bool oversized = rounded > block_size - link;
    const int size = oversized ? rounded + link : block_size;
    char* block = static_cast<char*>(malloc_retry(size_t(size)));
    std::memset(block, 0, size_t(size));
    allocated += size;
    std::memcpy(block, &blocks, sizeof blocks);
    blocks = block;
    if (oversized) return block + link;

    wasted += ready;
    cursor = block + link + rounded;
    ready = block_size - rounded - link;
    return block + link;
}

void UTL_lazy_mempool::dump()
{
    halden_log_line() << "Total memory allocated: " << allocated << "\n";
    halden_log_line() << "Total used allocated: " << used << "\n";
    halden_log_line() << "Total wasted memory: " << wasted << "\n";
    halden_log_line() << "Total ready memory: " << ready << "\n";
}

// ---------------------------------------------------------------------------
// [SECTION] display and dumps

namespace {

int first_dump = 1; // the first dump of the run empties the file

int shift_for(unsigned long long bytes)
{
    if (bytes > 15032385536ULL) return 30; // 14 GiB
    if (bytes * 10 > 14680064ULL) return 20; // 1.4 MiB
    if (bytes * 10 > 14336ULL) return 10;    // 1.4 KiB
    return 0;
}

} // namespace

unsigned long long mem_to_number(unsigned long long bytes)
{
    return bytes >> shift_for(bytes);
}

const char* mem_to_suffix(unsigned long long bytes)
{
    switch (shift_for(bytes)) {
    case 30: return "G";
    case 20: return "M";
    case 10: return "K";
    default: return "B";
    }
}

void dump_mem_stats(FILE* file, memory_stat_struct* /*stats*/)
{
    if (file && file != stdout) std::fclose(file);
}

void dump_mem_stats(const char* requested_by)
{
    halden_log_line() << "I am dumping information about memory to MemoryLog.txt.  This memory dump was generated by: "
                      << (requested_by ? requested_by : "") << ".\n";
    const std::string path = app_info::instance()->app_folder + "MemoryLog.txt";
    FILE* file = std::fopen(path.c_str(), first_dump ? "we" : "ae");
    first_dump = 0;
    if (file) dump_mem_stats(file, nullptr);
}

void DumpMemCmd()
{
    dump_mem_stats("Remote command (from plugin)");
}

static UTL_remote_cmd dump_mem_now("Dump Memory Info", DumpMemCmd);
