// Reading a manifest of 1,000,000 FILE lines into the engine's records,
// against awk splitting every line of the same file into fields. Each run is
// a fresh process (this program again with --read, or awk), so wall time and
// peak resident memory are measured alike; median of 3 runs each, page cache
// warm (the file is read once before). Also the heap the records take per
// line, with and without the path's own characters. The result goes to
// $HALDEN_BENCH_RESULTS when set; HALDEN_MANIFEST_BENCH_LINES sets another
// size for a quick look. manifest_hugepages.sh runs it again with malloc on
// huge pages, where first touches of fresh memory are dear.
#include "lib/bench_time.h"
#include "UTL_installer.h"
#include "ins_globals.h"
#include "xmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <string>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Folders of a few levels, names with blanks, every fifth file a scenery tile
// and every file with two versions now and then, as in a real release.
std::string make_manifest(int lines)
{
    std::string text = "I\n1004 version\nINSTALLER\n";
    text.reserve(size_t(lines) * 130);
    char line[256];
    for (int i = 0; i < lines; ++i) {
        int file = i - i / 7; // every seventh line repeats the file before it
        if (file % 5 == 0)
            std::snprintf(line, sizeof line,
                          "FILE 56 %d %d %d %d %d 812.345 1024.500 %08x%08x%08x%08x "
                          "Global Scenery/Pack %d/Earth nav data/+40-130/+%02d-%03d.dsf\n",
                          1 + i % 3, file % 36, file % 18, file % 36, file % 18, file, i, file,
                          ~i, file % 40, file % 90, file % 180);
        else
            std::snprintf(line, sizeof line,
                          "FILE 64 %d 0 0 0 0 3.250 7.125 %08x%08x%08x%08x "
                          "Resources/default data/folder %d/file number %d.txt\n",
                          1 + i % 3, file, i, file, ~i, file % 97, file);
        text += line;
    }
    return text;
}

struct run_result {
    bool ok = false;
    double seconds = 0;
    long peak_kb = 0;
    std::string out;
};

// Runs argv to its end, its standard output collected.
run_result run_child(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    run_result r;
    int out[2];
    if (pipe(out) != 0) return r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.peak_kb = ru.ru_maxrss;
    return r;
}

// The child's side: reads the manifest and prints its count of versions, the
// heap its records hold, their paths' characters and the reading's own time
// (the process's start and exit left out). Leaves without freeing,
// as awk does.
int read_manifest(const char* path)
{
    // blocks malloc maps on their own (the large arrays) count as well
    auto heap_now = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;
    };
    const size_t heap_before = heap_now();
    const auto start = std::chrono::steady_clock::now();
    auto* description = new sim_info_struct;
    const int result = UTL_read_directory(path, *description, ins_data_src_mirrors);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t heap = heap_now() - heap_before;
    size_t versions = 0, path_chars = 0;
    for (const file_history_struct& h : description->histories)
        for (const file_version_struct& v : h.versions) {
            ++versions;
            path_chars += v.path.size();
        }
    std::printf("%zu %zu %zu %.6f\n", versions, heap, path_chars, seconds);
    std::fflush(stdout);
    _exit(result == 0 ? 0 : 1);
}

std::string runs_text(const std::vector<double>& runs)
{
    std::string text;
    char one[32];
    for (double r : runs) {
        std::snprintf(one, sizeof one, "%s%.3f", text.empty() ? "" : " ", r);
        text += one;
    }
    return text;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// False when a run failed or the counts differ.
bool compare_with_awk(const std::string& self)
{
    int lines = bench_pick(1000000, 1000);
    if (const char* env = std::getenv("HALDEN_MANIFEST_BENCH_LINES")) lines = std::atoi(env);
    const std::string text = make_manifest(lines);

    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/halden_manifest_bench_XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) {
        std::perror("manifest bench file");
        return false;
    }
    close(fd);

    const std::vector<std::string> awk = {"awk", "{ fields += NF } END { print NR, fields }", path};
    const std::vector<std::string> ours = {self, "--read", path};
    run_child(awk); // warms the page cache
    std::vector<double> awk_s, ours_s, inside_s;
    long peak_kb = 0;
    std::string awk_out, ours_out;
    bool ok = true;
    for (int round = 0, rounds = bench_pick(3, 1); round < rounds; ++round) {
        run_result a = run_child(awk), o = run_child(ours);
        ok = ok && a.ok && o.ok;
        awk_s.push_back(a.seconds);
        ours_s.push_back(o.seconds);
        peak_kb = std::max(peak_kb, o.peak_kb);
        awk_out = a.out;
        ours_out = o.out;
        double inside = 0;
        std::sscanf(o.out.c_str(), "%*s %*s %*s %lf", &inside);
        inside_s.push_back(inside);
    }
    unlink(path.c_str());

    size_t versions = 0, heap = 0, path_chars = 0;
    long awk_lines = 0;
    std::sscanf(ours_out.c_str(), "%zu %zu %zu", &versions, &heap, &path_chars);
    std::sscanf(awk_out.c_str(), "%ld", &awk_lines);
    if (!ok || versions != size_t(lines) || awk_lines != lines + 3) {
        std::printf("manifest: a run failed or the counts differ: %d written, ours %zu, awk %ld "
                    "lines\n", lines, versions, awk_lines);
        return false;
    }
    const double o = median(ours_s), a = median(awk_s);
    std::printf("manifest records: %.0f bytes a line, %.0f beside the path's own characters; "
                "peak RSS %.0f MB\n",
                double(heap) / double(versions), double(heap - path_chars) / double(versions),
                double(peak_kb) / 1024.0);
    std::printf("manifest %d FILE lines (%.1f MB, page cache warm): ours %.3f s (runs %s; the "
                "reading itself %.3f s, the rest the start and exit of a process linked with the "
                "engine), awk splitting into fields %.3f s (runs %s) (wall, median of 3) ratio %.2f\n",
                lines, double(text.size()) / 1e6, o, runs_text(ours_s).c_str(), median(inside_s),
                a, runs_text(awk_s).c_str(), a / o);
    std::fflush(stdout);
    if (const char* results = std::getenv("HALDEN_BENCH_RESULTS"); results && *results)
        if (FILE* f = std::fopen(results, "a")) {
            std::fprintf(f, "manifest_%dk_vs_awk\t%.3f\t%.3f\t%.3f\t%.0f\n", lines / 1000, o, a,
                         a / o, double(peak_kb) / 1024.0);
            std::fclose(f);
        }
    return true;
}

// Reading from memory by size, to see the cost per line without the mapping.
void BM_scan_manifest(benchmark::State& state)
{
    const std::string text = make_manifest(int(state.range(0)));
    for (auto _ : state) {
        xmap_class file;
        file.open_memory(text.data(), text.size(), "directory.txt");
        sim_info_struct description;
        benchmark::DoNotOptimize(UTL_scan_directory(file, description, 1, nullptr));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_scan_manifest)->Arg(1000)->Arg(100000);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return read_manifest(argv[2]);
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return compare_with_awk(std::string(self, size_t(n))) ? 0 : 1;
}
