// Installation checksum against the standard tools: two trees in the page
// cache, (a) 20,000 files of 1-64 KB and (b) 100 files of 50-200 MB, scanned
// by checksum_directory (driven the way the folder steps drive it: called in a
// loop until done), by `hashdeep -c md5 -r -j N` and by
// `find | xargs -P N -n B md5sum`, N = the machine's cores. Each is a child
// process: wall time (best of three rounds, taking turns) and the peak resident memory of its
// largest process. HALDEN_CHECKSUM_BENCH_SCALE (a fraction) shrinks both trees
// for a quick look; HALDEN_CHECKSUM_BENCH_DIR sets where they are made.
#include "lib/bench_time.h"
#include "FILE_ops.h"
#include "UTL_md5.h"
#include "ins_checksum.h"
#include "ins_engine.h"
#include "ins_globals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct tree {
    std::string name;
    std::string root; // ends in '/'
    int files = 0;
    size_t min_size = 0, max_size = 0;
    double bytes = 0;
};

struct run_result {
    double seconds = 1e9;
    double peak_mb = 0;
    bool ok = true;
};

uint64_t next_random(uint64_t& x)
{
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// Writes the tree (100 files a folder) and fills sim_info with it, each
// entry's wanted checksum computed here while writing.
bool make_tree(tree& t, uint64_t seed)
{
    sim_info.clear();
    std::vector<char> block(1 << 20);
    uint64_t x = seed;
    mkdir(t.root.c_str(), 0755);
    for (int i = 0; i < t.files; ++i) {
        const std::string folder = "d" + std::to_string(i / 100) + "/";
        const std::string rel = folder + "f" + std::to_string(i) + ".bin";
        if (i % 100 == 0) mkdir((t.root + folder).c_str(), 0755);
        const size_t size = t.min_size + size_t(next_random(x) % (t.max_size - t.min_size + 1));
        FILE* f = fopen((t.root + rel).c_str(), "wb");
        if (!f) return false;
        md5_context ctx;
        MD5Init(&ctx);
        for (size_t done = 0; done < size;) {
            const size_t n = std::min(block.size(), size - done);
            for (size_t k = 0; k + 8 <= n; k += 8) {
                uint64_t v = next_random(x);
                memcpy(&block[k], &v, 8);
            }
            MD5UpdateWide(&ctx, block.data(), int(n));
            if (fwrite(block.data(), 1, n, f) != n) {
                fclose(f);
                return false;
            }
            done += n;
        }
        fclose(f);
        MD5Final(&ctx);
        file_history_struct h;
        file_version_struct v;
        v.path = rel;
        v.wanted_md5 = md5_digest_text(ctx);
        h.versions.push_back(v);
        sim_info.histories.push_back(h);
        t.bytes += double(size);
    }
    return true;
}

double now_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs body in a child; its wall time and peak memory. body returns the exit status.
template <class Body>
run_result in_child(Body body)
{
    run_result r;
    const double t0 = now_seconds();
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) {
        r.ok = false;
        return r;
    }
    r.seconds = now_seconds() - t0;
    r.peak_mb = double(ru.ru_maxrss) / 1024.0;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

run_result ours(const tree& t)
{
    return in_child([&] {
        freopen("/dev/null", "w", stdout); // the stages' statistics lines
        dest_dir_path = t.root;
        int next = 0;
        float progress = 0;
        int r = 0;
        while ((r = checksum_directory(next, 0, progress)) == 0) usleep(200);
        if (r != 1) return 2;
        for (const auto& h : sim_info.histories)
            if (!h.newest().up_to_date) return 3; // a wrong checksum
        return 0;
    });
}

run_result shell(const std::string& command)
{
    return in_child([&] {
        execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
        return 127;
    });
}

void keep_best(run_result& best, const run_result& r)
{
    best.ok = best.ok && r.ok;
    best.seconds = std::min(best.seconds, r.seconds);
    best.peak_mb = std::max(best.peak_mb, r.peak_mb);
}

// False when a tree could not be written or a scan failed.
bool compare(tree& t, uint64_t seed)
{
    if (!make_tree(t, seed)) {
        printf("checksum %s: could not write the tree in %s\n", t.name.c_str(), t.root.c_str());
        recursive_delete_folder(t.root);
        return false;
    }
    const long cores = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    const std::string n = std::to_string(cores);
    const std::string batch = std::to_string(std::max(1L, t.files / (cores * 8)));
    const std::string hashdeep = "hashdeep -c md5 -r -j " + n + " '" + t.root + "' > /dev/null";
    const std::string xargs = "find '" + t.root + "' -type f | xargs -P " + n + " -n " + batch +
                              " md5sum > /dev/null";
    shell("find '" + t.root + "' -type f -exec cat {} + > /dev/null"); // into the page cache

    // rounds take turns, so a busy moment on the machine hurts all alike
    run_result mine, hd, xa;
    for (int round = 0, rounds = bench_pick(3, 1); round < rounds; ++round) {
        keep_best(mine, ours(t));
        keep_best(hd, shell(hashdeep));
        keep_best(xa, shell(xargs));
    }
    recursive_delete_folder(t.root);

    const double mb = t.bytes / 1e6;
    if (!mine.ok) printf("checksum %s: our scan failed or gave a wrong checksum\n", t.name.c_str());
    printf("checksum %s (%d files, %.0f MB): ours %.3f s peak %.0f MB (%.0f MB/s)\n",
           t.name.c_str(), t.files, mb, mine.seconds, mine.peak_mb, mb / mine.seconds);
    printf("checksum %s vs `hashdeep -c md5 -r -j %s`: %.3f s peak %.0f MB%s ratio %.2f\n",
           t.name.c_str(), n.c_str(), hd.seconds, hd.peak_mb, hd.ok ? "" : " (failed)",
           hd.seconds / mine.seconds);
    printf("checksum %s vs `find | xargs -P %s -n %s md5sum`: %.3f s peak %.0f MB%s ratio %.2f\n",
           t.name.c_str(), n.c_str(), batch.c_str(), xa.seconds, xa.peak_mb,
           xa.ok ? "" : " (failed)", xa.seconds / mine.seconds);
    printf("checksum %s peak memory ours / 1 GB: %.3f\n", t.name.c_str(), mine.peak_mb / 1024.0);
    fflush(stdout);
    return mine.ok && hd.ok && xa.ok;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    double scale = 1;
    if (const char* env = getenv("HALDEN_CHECKSUM_BENCH_SCALE")) scale = atof(env);
    if (scale <= 0 || scale > 1) scale = 1;
    const char* dir_env = getenv("HALDEN_CHECKSUM_BENCH_DIR");
    const char* tmp = getenv("TMPDIR");
    std::string base = dir_env && *dir_env ? dir_env : tmp && *tmp ? tmp : "/tmp";
    base += "/halden_checksum_bench_" + std::to_string(getpid()) + "/";
    mkdir(base.c_str(), 0755);
    set_install_filter(1, 1, 0);

    // quick: a few files, the large ones of a megabyte or two
    tree small{"small files", base + "a/", bench_pick(std::max(1, int(20000 * scale)), 20), 1000, 64000};
    const bool small_ok = compare(small, 0x9E3779B97F4A7C15ull);
    tree large{"large files", base + "b/", bench_pick(std::max(1, int(100 * scale)), 2),
               bench_pick<size_t>(50000000, 1000000), bench_pick<size_t>(200000000, 2000000)};
    const bool large_ok = compare(large, 0xD1B54A32D192ED03ull);
    rmdir(base.c_str());
    return small_ok && large_ok ? 0 : 1;
}
