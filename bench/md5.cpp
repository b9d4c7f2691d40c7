// MD5 throughput against md5sum: the same 1 GiB of data, ours from memory,
// md5sum from a file in the page cache, one core each. Both are timed in CPU
// seconds, best of five, so other work on a shared machine does not count.
// HALDEN_MD5_BENCH_MB sets another size for a quick look.
#include "lib/bench_time.h"
#include "UTL_md5.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<char> make_data(size_t size)
{
    std::vector<char> data(size);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i + 8 <= size; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        memcpy(&data[i], &x, 8);
    }
    return data;
}

std::string ours(const std::vector<char>& data)
{
    md5_context ctx;
    MD5Init(&ctx);
    MD5UpdateWide(&ctx, data.data(), int(data.size()));
    MD5Final(&ctx);
    return md5_digest_text(ctx);
}

// Runs md5sum on path; returns its digest and sets cpu to the seconds of CPU
// (user and system: reading the page cache is part of its job) it used.
std::string run_md5sum(const std::string& path, double& cpu)
{
    int out[2];
    if (pipe(out) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execlp("md5sum", "md5sum", path.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof(buf))) > 0) text.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return "";
    cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + 1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    return text.substr(0, 32);
}

double thread_cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// False when the digests differ or the file could not be written.
bool compare_with_md5sum()
{
    size_t mb = bench_pick(1024, 4);
    if (const char* env = getenv("HALDEN_MD5_BENCH_MB")) mb = size_t(atol(env));
    const size_t size = mb << 20; // at most 2047 MiB: MD5UpdateWide takes an int
    std::vector<char> data = make_data(size);

    const char* tmp = getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/halden_md5_bench_XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) {
        perror("mkstemp");
        return false;
    }
    for (size_t at = 0; at < size;) {
        ssize_t n = write(fd, data.data() + at, size - at);
        if (n <= 0) {
            perror("write");
            close(fd);
            unlink(path.c_str());
            return false;
        }
        at += size_t(n);
    }
    close(fd);

    double cpu = 0;
    std::string theirs = run_md5sum(path, cpu); // also warms the page cache
    double best_theirs = 1e9, best_ours = 1e9;
    std::string mine;
    for (int round = 0, rounds = bench_pick(5, 1); round < rounds; ++round) {
        if (run_md5sum(path, cpu).size() == 32) best_theirs = std::min(best_theirs, cpu);
        double t0 = thread_cpu_seconds();
        mine = ours(data);
        best_ours = std::min(best_ours, thread_cpu_seconds() - t0);
    }
    unlink(path.c_str());

    if (mine != theirs) {
        printf("md5 digests differ: ours %s, md5sum %s\n", mine.c_str(), theirs.c_str());
        return false;
    }
    const double mbytes = double(size) / 1e6;
    printf("md5 %zu MiB: ours %.0f MB/s, md5sum %.0f MB/s ratio %.3f\n", mb, mbytes / best_ours,
           mbytes / best_theirs, best_theirs / best_ours);
    fflush(stdout);
    return true;
}

// Throughput by piece size, to see the cost of small updates.
void BM_md5_pieces(benchmark::State& state)
{
    std::vector<char> data = make_data(size_t(state.range(0)));
    md5_context ctx;
    MD5Init(&ctx);
    for (auto _ : state) MD5UpdateWide(&ctx, data.data(), int(data.size()));
    MD5Final(&ctx);
    benchmark::DoNotOptimize(ctx.digest);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_md5_pieces)->Arg(13)->Arg(64)->Arg(4096)->Arg(1 << 20);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return compare_with_md5sum() ? 0 : 1;
}
