// HTTP from the private nginx of scripts/run-bench, into files, each side a
// fresh process so wall time and peak resident memory are measured alike,
// median of 3 runs each:
// - one 1 GiB body (a sparse file: the server reads from the page cache) by
//   UTL_http_get_file into a file, against curl -o FILE;
// - 1,000 files of 1 to 4 KB by the install pipeline's download stage
//   (ins_url_reader, one reused connection) with each blob written to its
//   file, against aria2c -j 1 and one curl process, both given the same URL
//   list and keeping their connection.
// Prints "ratio X" lines (above 1: ours is faster) and adds them to
// $HALDEN_BENCH_RESULTS.
#include "lib/bench_time.h"
#include "UTL_atomic_fifo.h"
#include "UTL_fifo_processor.h"
#include "UTL_http.h"
#include "ins_records.h"
#include "ins_url_reader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Measures our HTTP download code against curl and aria2c by running each side as a child process
// over the same served files. One binary plays two parts: main as the parent prepares the files,
// warms the page cache and starts the rounds, and it runs itself again with --fetch-file or
// --fetch-list for our side. run_into empties the target folder, times one child through run_child
// and gathers the result in a side; report then compares two sides by their medians. A side that
// failed once yields no ratio, and main ends with status 1.
const long long k_body_bytes = bench_pick(1LL << 30, 4LL << 20);
// The child started from this same binary works these sizes out again from the environment it
// inherits, so parent and child agree on them without passing them as arguments.
const int k_small_files = bench_pick(1000, 20);
const int k_rounds = bench_pick(3, 1);

// The defaults describe a failed run: run_child hands them back untouched when fork or wait4
// fails.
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
        // Reached only if execvp failed. _exit ends the copy without flushing the stdio buffers it
        // inherited from the parent, and the nonzero status makes r.ok false.
        _exit(127);
    }
    if (pid < 0) return r;
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage with RUSAGE_CHILDREN would give the
    // largest peak of all children waited for so far.
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.peak_kb = usage.ru_maxrss;
    return r;
}

long long file_size(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// The children's sides. Exit status 0 when everything arrived whole.
int fetch_into_file(const std::string& url, const std::string& path)
{
    UTL_net_startup();
    int ok = 1;
    {
        // the body's own size is its cap: no more may arrive
        UTL_http_get_file t(url, path, false, "", nullptr, int64_t(k_body_bytes));
        t.block_until_done(-1);
        ok = t.is_ok() && file_size(path) == k_body_bytes ? 0 : 1;
    }
    // The block above has closed, so the transfer object is destroyed before the network layer
    // shuts down.
    UTL_net_shutdown();
    return ok;
}

// Queues one request per line of the list, then reads back as many blobs as there were names and
// writes each to folder. Requests and blobs pass through two queues with the reader stage between
// them.
int fetch_list(const std::string& base, const std::string& list, const std::string& folder)
{
    UTL_net_startup();
    std::vector<std::string> names;
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) names.push_back(line);
    UTL_atomic_fifo<ins_req_file*> requests{k_small_files + 1};
    UTL_atomic_fifo<ins_encoded_file*> blobs{k_small_files + 1};
    int failed = 0;
    {
        auto reader = UTL_start_stage<ins_url_reader>(&requests, &blobs, base);
        for (const std::string& name : names) {
            auto* r = new ins_req_file;
            r->path = name;
            if (!requests.write(r, 60000)) return 1;
        }
        for (size_t i = 0; i < names.size(); ++i) {
            ins_encoded_file* blob = nullptr;
            if (!blobs.read(blob, 60000)) return 1;
            // Keeps the part after the last slash: small/f0007.bin becomes f0007.bin. Without a
            // slash rfind gives npos, npos + 1 wraps to 0 and the whole name stays.
            const std::string path = folder + "/" + blob->name.substr(blob->name.rfind('/') + 1);
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            // The tests run in order, so write is not called when open failed. A short write
            // counts as a failure too, and the loop goes on so that the other blobs are still
            // taken and deleted.
            if (blob->err.code != err_ok || fd < 0 ||
                write(fd, blob->data.data(), blob->data.size()) != ssize_t(blob->data.size()))
                ++failed;
            if (fd >= 0) close(fd);
            delete blob;
        }
    }
    UTL_net_shutdown();
    return failed ? 1 : 0;
}

// ---------------------------------------------------------------------------

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // The middle of three, or the only one in quick mode. v must not be empty; an even count would
    // give the upper of the two middle values.
    return v[v.size() / 2];
}

// What the rounds of one program add up to. ok stays false after the first failed run, and peak_kb
// is the largest peak over the runs, not their median.
struct side {
    std::vector<double> runs;
    long peak_kb = 0;
    bool ok = true;
    std::string runs_text() const
    {
        std::string t;
        char b[32];
        for (double s : runs) {
            std::snprintf(b, sizeof b, "%s%.3f", t.empty() ? "" : " ", s);
            t += b;
        }
        return t;
    }
};

void run_into(side& s, const std::vector<std::string>& words, const std::string& clean)
{
    if (!clean.empty()) std::system(("rm -rf '" + clean + "' && mkdir -p '" + clean + "'").c_str());
    // Writes out what earlier runs left dirty, so that their disk traffic does not fall into this
    // run's time.
    sync();
    run_result r = run_child(words);
    s.ok = s.ok && r.ok;
    s.runs.push_back(r.seconds);
    s.peak_kb = std::max(s.peak_kb, r.peak_kb);
}

// False when a transfer failed.
bool report(const char* name, const std::string& what, const side& ours, const side& theirs)
{
    // A failed run has pushed its seconds as well, so the medians mean nothing here; no row goes
    // into the results file either.
    if (!ours.ok || !theirs.ok) {
        std::printf("%s: a transfer failed (ours %s, theirs %s)\n", what.c_str(),
                    ours.ok ? "ok" : "failed", theirs.ok ? "ok" : "failed");
        return false;
    }
    const double o = median(ours.runs), t = median(theirs.runs);
    std::printf("%s: ours %.3f s (runs %s; peak RSS %.0f MB), theirs %.3f s (runs %s; peak RSS "
                "%.0f MB) ratio %.2f\n",
                what.c_str(), o, ours.runs_text().c_str(), double(ours.peak_kb) / 1024.0, t,
                theirs.runs_text().c_str(), double(theirs.peak_kb) / 1024.0, t / o);
    std::fflush(stdout);
    if (const char* results = std::getenv("HALDEN_BENCH_RESULTS"); results && *results)
        if (FILE* f = std::fopen(results, "a")) {
            std::fprintf(f, "%s\t%.3f\t%.3f\t%.3f\t%.0f\n", name, o, t, t / o,
                         double(ours.peak_kb) / 1024.0);
            std::fclose(f);
        }
    return true;
}

// The served files, made once: a sparse 1 GiB body and the small files.
bool make_served(const std::string& folder)
{
    std::system(("mkdir -p '" + folder + "/small'").c_str());
    const std::string body = folder + "/body.bin";
    // A full and a quick run want different sizes, so a body left by the other mode is made again.
    if (file_size(body) != k_body_bytes) {
        int fd = open(body.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ftruncate(fd, k_body_bytes) != 0) return false;
        close(fd);
    }
    std::mt19937 rng(24);
    for (int i = 0; i < k_small_files; ++i) {
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, "/small/f%04d.bin", i);
        const std::string name = folder + leaf;
        // rng() % 3073 is 0 to 3072, so sizes run from 1024 to 4096 bytes, both ends included.
        const long long size = 1024 + (long long)(rng() % 3073);
        if (file_size(name) == size) continue;
        std::string bytes(size_t(size), '\0');
        for (char& c : bytes) c = char(rng());
        std::ofstream(name, std::ios::binary).write(bytes.data(), std::streamsize(size));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--fetch-file") == 0)
        return fetch_into_file(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "--fetch-list") == 0)
        return fetch_list(argv[2], argv[3], argv[4]);

    const char* www = std::getenv("HALDEN_BENCH_WWW");
    const char* port = std::getenv("HALDEN_BENCH_PORT");
    if (!www || !port) {
        std::printf("bench_http: run it through scripts/run-bench (make bench), which starts "
                    "the server\n");
        return 0;
    }
    char self_buf[4096];
    // readlink adds no terminating zero, so the string below is built from the length n.
    ssize_t n = readlink("/proc/self/exe", self_buf, sizeof self_buf - 1);
    if (n <= 0) return 1;
    const std::string self(self_buf, size_t(n));
    const std::string served = std::string(www) + "/http";
    if (!make_served(served)) {
        std::fprintf(stderr, "bench_http: cannot write %s\n", served.c_str());
        return 1;
    }
    char tmpl[] = "/tmp/bench_http_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string work = tmpl;
    const std::string base = std::string("http://127.0.0.1:") + port + "/http/";

    // page cache warm: every served file read once
    std::system(("cat '" + served + "'/small/* >/dev/null").c_str());
    run_child({"curl", "-s", "-o", "/dev/null", base + "body.bin"});

    side ours, curl;
    const std::string out = work + "/big/body.bin";
    for (int round = 0; round < k_rounds; ++round) {
        run_into(ours, {self, "--fetch-file", base + "body.bin", out}, work + "/big");
        // -f turns an HTTP error status into a nonzero exit, so an error page does not pass as a
        // quick download.
        run_into(curl, {"curl", "-s", "-f", "-o", out, base + "body.bin"}, work + "/big");
    }
    bool ok = report("http_1GiB_into_file_vs_curl",
           "1 GiB over loopback HTTP into a file (page cache warm): UTL_http_get_file vs "
           "curl -o FILE",
           ours, curl);
    std::system(("rm -rf '" + work + "/big'").c_str());

    // the same URL list for every side
    const std::string names = work + "/names", urls = work + "/urls.aria2", config = work + "/curl.cfg";
    {
        // The streams close at the end of this block, which flushes the lists before a child opens
        // them.
        std::ofstream n_out(names), a_out(urls), c_out(config);
        for (int i = 0; i < k_small_files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%04d.bin", i);
            // Ours gets paths relative to base, aria2c a URL with an indented option line under
            // it, curl pairs of url and output.
            n_out << "small/" << name << "\n";
            a_out << base << "small/" << name << "\n  out=" << name << "\n";
            c_out << "url = \"" << base << "small/" << name << "\"\noutput = \"" << work
                  << "/small/" << name << "\"\n";
        }
    }
    side list_ours, aria, curl_list;
    const std::string folder = work + "/small";
    for (int round = 0; round < k_rounds; ++round) {
        run_into(list_ours, {self, "--fetch-list", base, names, folder}, folder);
        run_into(aria,
                 {"aria2c", "-q", "-i", urls, "-j", "1", "-d", folder, "--allow-overwrite=true",
                  "--auto-file-renaming=false", "--file-allocation=none", "--auto-save-interval=0"},
                 folder);
        run_into(curl_list, {"curl", "-s", "-f", "-K", config}, folder);
    }
    // report stands left of && so that it runs and prints even when an earlier comparison failed.
    ok = report("http_1000_small_vs_aria2c",
           "1,000 files of 1-4 KB over one kept connection into files: the download stage vs "
           "aria2c -j 1 -i LIST",
           list_ours, aria) && ok;
    ok = report("http_1000_small_vs_curl",
           "1,000 files of 1-4 KB over one kept connection into files: the download stage vs "
           "curl -K LIST",
           list_ours, curl_list) && ok;
    std::system(("rm -rf '" + work + "'").c_str());
    return ok ? 0 : 1;
}
