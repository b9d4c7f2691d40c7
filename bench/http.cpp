// A 1 GiB body from the loopback mirror, fetched into memory by
// UTL_http_get_file and by `curl -s -o /dev/null` on the same URL. Each run
// is a fresh process (this program re-run with --fetch, or curl), so wall
// time and peak resident memory (from wait4) are measured the same way.
// Prints "ratio X" lines (X > 1: UTL_http_get_file is faster or smaller).
#include "UTL_http.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long long k_body_bytes = 1LL << 30;

std::string s_url;
std::string s_self;

// The mirror serving a folder that holds one sparse 1 GiB file.
struct mirror_process {
    pid_t pid = -1;
    int port = 0;
    std::string folder;

    bool start()
    {
        char tmpl[] = "/tmp/bench_http_XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        folder = tmpl;
        const std::string file = folder + "/body.bin";
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ftruncate(fd, k_body_bytes) != 0) return false;
        close(fd);

        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        const std::string script = std::string(HALDEN_SOURCE_DIR) + "/tools/mirror.py";
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], STDOUT_FILENO);
            execlp("python3", "python3", script.c_str(), "--root", folder.c_str(), "--port", "0",
                   nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string line;
        pollfd p{fds[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&p, 1, 20000) == 1) {
            char buf[64];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, size_t(n));
        }
        close(fds[0]);
        if (line.compare(0, 5, "PORT ") != 0) return false;
        port = std::atoi(line.c_str() + 5);
        return true;
    }

    ~mirror_process()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!folder.empty()) {
            unlink((folder + "/body.bin").c_str());
            rmdir(folder.c_str());
        }
    }
};

struct run_result {
    bool ok = false;
    double seconds = 0;
    long peak_kb = 0;
};

// Runs argv to its end with standard output and error on /dev/null.
run_result run_child(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    run_result r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) return r;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.peak_kb = usage.ru_maxrss;
    return r;
}

// The child's side: one transfer into memory; exit status 0 when the whole
// body arrived.
int fetch_into_memory(const std::string& url)
{
    UTL_net_startup();
    UTL_http_get_file t(url, nullptr, "", nullptr);
    t.block_until_done(-1);
    std::vector<char> body;
    t.swap_data(body);
    return t.is_ok() && (long long)body.size() == k_body_bytes ? 0 : 1;
}

std::map<std::string, run_result> s_best;   // fastest run of each side

void fetch(benchmark::State& state, const std::vector<std::string>& words, const char* side)
{
    for (auto _ : state) {
        run_result r = run_child(words);
        if (!r.ok) {
            state.SkipWithError("the transfer failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        run_result& best = s_best[side];
        if (best.seconds == 0 || r.seconds < best.seconds) best.seconds = r.seconds;
        best.peak_kb = std::max(best.peak_kb, r.peak_kb);
        state.counters["peak_MiB"] = double(r.peak_kb) / 1024.0;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * k_body_bytes);
}

void ours(benchmark::State& state) { fetch(state, {s_self, "--fetch", s_url}, "ours"); }
void theirs(benchmark::State& state)
{
    fetch(state, {"curl", "-s", "-o", "/dev/null", s_url}, "curl");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--fetch") == 0) return fetch_into_memory(argv[2]);

    mirror_process mirror;
    if (!mirror.start()) {
        fprintf(stderr, "bench_http: the loopback mirror did not start\n");
        return 1;
    }
    s_url = "http://127.0.0.1:" + std::to_string(mirror.port) + "/body.bin";
    s_self = "/proc/self/exe";
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) s_self.assign(self, size_t(n));

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("fetch_1GiB_into_memory/UTL_http_get_file", ours)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("fetch_1GiB/curl_to_dev_null", theirs)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const run_result& a = s_best["ours"];
    const run_result& b = s_best["curl"];
    if (a.seconds > 0 && b.seconds > 0)
        printf("1 GiB over loopback HTTP, time: UTL_http_get_file into memory %.3f s, "
               "curl -s -o /dev/null %.3f s, ratio %.2f\n",
               a.seconds, b.seconds, b.seconds / a.seconds);
    if (a.peak_kb > 0 && b.peak_kb > 0)
        printf("1 GiB over loopback HTTP, peak memory: UTL_http_get_file into memory %.1f MiB, "
               "curl -s -o /dev/null %.1f MiB, ratio %.3f\n",
               a.peak_kb / 1024.0, b.peak_kb / 1024.0, double(b.peak_kb) / double(a.peak_kb));
    return 0;
}
