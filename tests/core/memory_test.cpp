#include "UTL_memory.h"

#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "xmap.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <latch>
#include <new>
#include <string>
#include <thread>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using halden_test::read_file;
using halden_test::temp_dir;

namespace {

constexpr unsigned long k_mib = 1024 * 1024;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool k_sanitized = true; // their allocators die instead of returning null
#else
constexpr bool k_sanitized = false;
#endif

struct child_result {
    bool exited = false;
    int status = -1;
    std::string out; // the child's standard output
};

// Runs body in a forked child with its standard output in a file; the child
// ends with body's result unless body ends it first.
child_result run_in_child(const std::function<int()>& body)
{
    temp_dir dir;
    const std::string out_path = dir / "stdout.txt";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(out_path.c_str(), "w", stdout)) _exit(120);
        const int code = body();
        std::fflush(nullptr);
        _exit(code);
    }
    child_result result;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return result;
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    result.out = read_file(out_path);
    return result;
}

// Lets the process map only headroom more bytes than it has mapped now.
void limit_address_space(unsigned long headroom)
{
    // Free memory that the allocator kept mapped (earlier tests of this
    // process freed large blocks, which raises its trim threshold) would
    // otherwise serve the test's blocks beyond the limit.
    malloc_trim(0);
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%lu", &pages) != 1) _exit(121);
    std::fclose(statm);
    struct rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = pages * sysconf(_SC_PAGESIZE) + headroom;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(122);
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

const char* const k_total_fail = "Halden is totally out of memory.";

class MemoryReserve : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (k_sanitized) GTEST_SKIP() << "the sanitizer's allocator does not return null under a memory limit";
    }
};

} // namespace

// The first failure frees the reserve and succeeds; the next one has nothing
// left to free and ends the program with the out-of-memory alert.
TEST_F(MemoryReserve, FirstFailureUsesTheReserveSecondEndsTheProgram)
{
    const child_result r = run_in_child([] {
        UTL_init_reserve_fund();
        std::printf("held %d panicked %d\n", int(UTL_mem_reserve_held()), UTL_are_we_mem_panicked());
        limit_address_space(32 * k_mib);
        void* big = malloc_retry(64 * k_mib);
        std::printf("got %d held %d panicked %d\n", big != nullptr, int(UTL_mem_reserve_held()),
                    UTL_are_we_mem_panicked());
        std::fflush(stdout);
        malloc_retry(512 * k_mib);
        std::printf("returned after total failure\n");
        return 0;
    });
    EXPECT_TRUE(r.exited) << r.status;
    EXPECT_NE(0, r.status);
    EXPECT_NE(std::string::npos, r.out.find("held 1 panicked 0\ngot 1 held 0 panicked 1\n")) << r.out;
    EXPECT_EQ(1u, count_of(r.out, k_total_fail)) << r.out;
    for (const char* line : {"Next time, turn down your rendering settings or remove add-ons to avoid this problem.",
                             "If you cannot restart Halden you may have to delete your preferences, in the "
                             "Output folder.",
                             "http://localhost/_lookup_10_/no_mem.html"})
        EXPECT_NE(std::string::npos, r.out.find(line)) << line;
    EXPECT_EQ(std::string::npos, r.out.find("returned")) << r.out;
}

// A file that cannot be mapped for lack of memory is no missing file: the
// scanner ends the program with the out-of-memory alert.
TEST_F(MemoryReserve, AMappingThatRunsOutOfMemoryEndsTheProgram)
{
    temp_dir dir;
    const std::string big = dir / "big.dat";
    {
        std::FILE* f = std::fopen(big.c_str(), "w");
        ASSERT_NE(nullptr, f);
        ASSERT_EQ(0, ftruncate(fileno(f), off_t(256 * k_mib))); // sparse: no disk space taken
        std::fclose(f);
    }
    const child_result r = run_in_child([&] {
        UTL_init_reserve_fund();
        limit_address_space(32 * k_mib);
        xmap_class m(big);
        std::printf("returned with begin %d\n", m.begin != nullptr);
        return 0;
    });
    EXPECT_TRUE(r.exited) << r.status;
    EXPECT_NE(0, r.status);
    EXPECT_EQ(1u, count_of(r.out, k_total_fail)) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("returned")) << r.out;
}

TEST_F(MemoryReserve, TwoThreadsFailingTogetherReleaseOnce)
{
    const child_result r = run_in_child([] {
        UTL_init_reserve_fund();
        std::latch start(3);
        auto worker = [&start] {
            // each thread's malloc arena is mapped before the limit, so the
            // retry after the reserve is freed does not also need room for it
            std::free(std::malloc(16));
            start.arrive_and_wait();
            if (malloc_retry(64 * k_mib)) std::printf("thread got its block\n");
            std::fflush(stdout);
        };
        std::thread a(worker), b(worker); // stacks are mapped before the limit
        limit_address_space(32 * k_mib);
        start.arrive_and_wait();
        a.join();
        b.join();
        std::printf("both threads returned\n");
        return 0;
    });
    // 32 + 75 MiB hold one 64 MiB block, not two: one thread gets the freed
    // reserve, the other finds it gone and reports total failure.
    EXPECT_TRUE(r.exited) << r.status;
    EXPECT_NE(0, r.status);
    EXPECT_EQ(1u, count_of(r.out, k_total_fail)) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("both threads returned")) << r.out;
}

TEST_F(MemoryReserve, FailingNewFreesTheReserveThenThrows)
{
    const child_result r = run_in_child([] {
        UTL_init_reserve_fund();
        limit_address_space(32 * k_mib);
        char* first = new char[64 * k_mib];
        first[0] = 1;
        std::printf("first new ok, panicked %d held %d\n", UTL_are_we_mem_panicked(), int(UTL_mem_reserve_held()));
        try {
            char* second = new char[256 * k_mib];
            second[0] = 1;
            std::printf("second new ok\n");
        } catch (const std::bad_alloc&) {
            std::printf("second new threw bad_alloc\n");
        }
        return 0;
    });
    EXPECT_TRUE(r.exited && r.status == 0) << r.status << r.out;
    EXPECT_EQ("first new ok, panicked 1 held 0\nsecond new threw bad_alloc\n", r.out);
}

TEST_F(MemoryReserve, MallocCanFailLeavesTheReserve)
{
    const child_result r = run_in_child([] {
        UTL_init_reserve_fund();
        void* small = malloc_can_fail(16);
        std::printf("small %d panicked %d\n", small != nullptr, UTL_are_we_mem_panicked());
        std::free(small);
        void* impossible = malloc_can_fail(~0UL / 2);
        std::printf("impossible %d panicked %d held %d\n", impossible != nullptr, UTL_are_we_mem_panicked(),
                    int(UTL_mem_reserve_held()));
        return 0;
    });
    EXPECT_TRUE(r.exited && r.status == 0) << r.status << r.out;
    EXPECT_EQ("small 1 panicked 0\nimpossible 0 panicked 1 held 1\n", r.out);
}

TEST(MemoryAlerts, LowMemoryAlertGoesOn)
{
    const child_result r = run_in_child([] {
        UTL_set_lookup_host("127.0.0.1:8080");
        UTL_partial_mem_fail_msg();
        std::printf("went on\n");
        return 0;
    });
    EXPECT_TRUE(r.exited && r.status == 0) << r.status << r.out;
    for (const char* line : {"Halden is running very low on memory.", "Scenery loading is now disabled.",
                             "Please turn down your settings and restart the sim as soon as possible.",
                             "http://127.0.0.1:8080/_lookup_10_/lo_mem.html", "went on"})
        EXPECT_NE(std::string::npos, r.out.find(line)) << line << "\n" << r.out;
}

TEST(MemoryPool, BumpsWithinBlocksAndCountsWaste)
{
    UTL_lazy_mempool pool(4096);
    char* a = static_cast<char*>(pool.allocate(10));
    char* b = static_cast<char*>(pool.allocate(20));
    EXPECT_EQ(a + 16, b);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(a) % 8);
    EXPECT_EQ(40, pool.used);
    EXPECT_EQ(4048, pool.ready);
    EXPECT_EQ(4096, pool.allocated);
    EXPECT_EQ(0, pool.wasted);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(0, b[i]);

    char* c = static_cast<char*>(pool.allocate(4050)); // does not fit: a new block
    EXPECT_EQ(4048, pool.wasted);
    EXPECT_EQ(8192, pool.allocated);
    EXPECT_EQ(4096 - 4056 - 8, pool.ready);
    EXPECT_EQ(pool.blocks + 8, c); // the piece sits right after the link
    for (int i = 0; i < 4050; ++i) ASSERT_EQ(0, c[i]);
    std::memset(c, 0x5a, 4050);

    // larger than any block: a block of its own, the current block stays
    char* huge = static_cast<char*>(pool.allocate(10000));
    ASSERT_NE(nullptr, huge);
    std::memset(huge, 0x5a, 10000);
    EXPECT_EQ(32, pool.ready);
    EXPECT_EQ(4048, pool.wasted);
    EXPECT_EQ(8192 + 10008, pool.allocated);
    char* d = static_cast<char*>(pool.allocate(32));
    EXPECT_EQ(c + 4056, d);
    EXPECT_EQ(0, pool.ready);

    halden_test::log_file log;
    pool.dump();
    EXPECT_EQ("Total memory allocated: 18200\nTotal used allocated: 14128\nTotal wasted memory: 4048\n"
              "Total ready memory: 0\n",
              log.text());
}

TEST(MemoryPool, BlockAllocHandsItsBlockOver)
{
    UTL_block_alloc alloc;
    EXPECT_EQ(0u, alloc.first_word);
    EXPECT_EQ(nullptr, alloc.block);
    alloc.first_word = 7;
    alloc.block = std::malloc(64);
    alloc.used = 64;
    void* block = alloc.detach();
    EXPECT_NE(nullptr, block);
    EXPECT_EQ(nullptr, alloc.block);
    EXPECT_EQ(0u, alloc.used);
    EXPECT_EQ(7u, alloc.first_word);
    std::free(block);
}

TEST(MemoryDisplay, ByteCounts)
{
    struct row {
        unsigned long long bytes;
        unsigned long long number;
        const char* suffix;
    };
    const unsigned long long gib = 1ULL << 30;
    const row rows[] = {
        {0, 0, "B"},
        {1400, 1400, "B"},
        {1433, 1433, "B"},
        {1434, 1, "K"},
        {1500, 1, "K"},
        {1468006, 1433, "K"},
        {1468007, 1, "M"},
        {2 * gib, 2048, "M"},
        {14 * gib, 14336, "M"}, // 14 GiB, not 1.4 GiB, is where G starts
        {14 * gib + 1, 14, "G"},
        {~0ULL, ~0ULL >> 30, "G"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(r.number, mem_to_number(r.bytes));
        EXPECT_STREQ(r.suffix, mem_to_suffix(r.bytes));
    }
}

TEST(MemoryDisplay, DumpLeavesAnEmptyLogFile)
{
    temp_dir dir;
    const std::string old_folder = app_info::instance()->app_folder;
    app_info::writable()->app_folder = dir.path();
    halden_test::write_file(dir / "MemoryLog.txt", "old contents");
    auto log = std::make_unique<halden_test::log_file>();

    bool registered = false;
    for (UTL_remote_cmd* c = UTL_remote_cmd::cmd_list; c; c = c->next)
        if (std::string(c->name) == "Dump Memory Info" && c->fn == DumpMemCmd) registered = true;
    EXPECT_TRUE(registered);

    DumpMemCmd();
    EXPECT_EQ("", read_file(dir / "MemoryLog.txt")); // the first dump empties it
    halden_test::write_file(dir / "MemoryLog.txt", "kept");
    dump_mem_stats("test");
    EXPECT_EQ("kept", read_file(dir / "MemoryLog.txt")); // later dumps append
    const std::string logged = log->text();
    log.reset();
    app_info::writable()->app_folder = old_folder;
    EXPECT_EQ("I am dumping information about memory to MemoryLog.txt.  This memory dump was generated by: "
              "Remote command (from plugin).\n"
              "I am dumping information about memory to MemoryLog.txt.  This memory dump was generated by: test.\n",
              logged);
}
