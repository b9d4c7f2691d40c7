// Reading a manifest of 300,000 FILE lines into the install description,
// against awk merely counting the same lines of the same file (page cache
// warm). Both in CPU seconds, best of five. HALDEN_MANIFEST_BENCH_LINES sets
// another size for a quick look.
// The records take about 330 bytes a line; where first touches of fresh
// memory are dear (virtual machines), they dominate: manifest_hugepages.sh
// runs this again with malloc on huge pages to show the reading itself.
#include "UTL_installer.h"
#include "ins_globals.h"
#include "xmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Folders of a few levels, names with blanks, every fifth file a scenery tile
// and every file with two versions now and then, as in a real release.
std::string make_manifest(int lines)
{
    std::string text = "I\n1004 version\nINSTALLER\n";
    text.reserve(size_t(lines) * 120);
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

double thread_cpu_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// awk's count of FILE lines, and the CPU seconds it used.
long awk_count(const std::string& path, double& cpu)
{
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execlp("awk", "awk", "$1 == \"FILE\" { n++ } END { print n }", path.c_str(),
               (char*)nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[64];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    cpu = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    return std::atol(text.c_str());
}

void compare_with_awk()
{
    int lines = 300000;
    if (const char* env = std::getenv("HALDEN_MANIFEST_BENCH_LINES")) lines = std::atoi(env);
    const std::string text = make_manifest(lines);

    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/halden_manifest_bench_XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) {
        std::perror("manifest bench file");
        return;
    }
    close(fd);

    double cpu = 0, best_awk = 1e9, best_ours = 1e9;
    long counted = awk_count(path, cpu); // also warms the page cache
    size_t versions = 0;
    for (int round = 0; round < 5; ++round) {
        if (awk_count(path, cpu) >= 0) best_awk = std::min(best_awk, cpu);
        sim_info_struct description;
        double t0 = thread_cpu_seconds();
        int result = UTL_read_directory(path, description, ins_data_src_mirrors);
        best_ours = std::min(best_ours, thread_cpu_seconds() - t0);
        versions = 0;
        for (const file_history_struct& h : description.histories) versions += h.versions.size();
        if (result != 0) std::printf("manifest read failed: %d\n", result);
    }
    unlink(path.c_str());

    if (long(versions) != counted || counted != lines)
        std::printf("manifest counts differ: %d written, ours %zu, awk %ld\n", lines, versions,
                    counted);
    std::printf("manifest %d FILE lines (%.1f MB): ours %.1f ms, awk count %.1f ms ratio %.3f\n",
                lines, double(text.size()) / 1e6, best_ours * 1e3, best_awk * 1e3,
                best_awk / best_ours);
    std::fflush(stdout);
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    compare_with_awk();
    return 0;
}
