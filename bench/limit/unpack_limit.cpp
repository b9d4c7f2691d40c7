// unpack_limit: what the machine can do for an installation without a
// network. Reads already fetched zips (page cache warm), inflates each entry
// with the engine's zip reader, checks it against the release's MD5 list with
// the engine's MD5 and writes it with its mode and time: eight threads in one
// process, nothing else. bench/install.sh compares the installer with it.
//
//   unpack_limit --jobs=FILE --md5=FILE --to=DIR [--threads=8]
//
// FILE of --jobs: one "ZIP<TAB>FOLDER" line per zip, FOLDER relative to DIR. --md5: "MD5  PATH" lines, PATH relative to DIR. Exit
// status 0 when every listed file was written and matched.
#include "FILE_compress.h"
#include "UTL_md5.h"

#include <minizip/unzip.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// One line of the --jobs list. An empty folder puts the entries directly under DIR.
struct job {
    std::string zip;
    std::string folder;
};

// Filled in main before the threads start and only looked up afterwards, so the workers share it
// and s_jobs without a lock.
std::unordered_map<std::string, std::string> s_md5; // relative path -> MD5 text
std::vector<job> s_jobs;
std::string s_to;
// Index of the next job to take; fetch_add hands each index to exactly one thread.
std::atomic<size_t> s_next{0};
std::atomic<long> s_files{0}, s_failures{0};
std::atomic<long long> s_bytes{0};

// The size comes from fstat, so a read that returns 0 before that many bytes means the file
// shrank, and counts as a failure. An empty file succeeds with an empty buffer.
bool read_whole(const std::string& path, std::vector<char>& out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    out.resize(ok ? size_t(st.st_size) : 0);
    size_t at = 0;
    while (ok && at < out.size()) {
        ssize_t n = read(fd, out.data() + at, out.size() - at);
        if (n <= 0) ok = false;
        else at += size_t(n);
    }
    close(fd);
    return ok;
}

// Goes on after a partial write and retries one interrupted by a signal; any other error, or a
// write of nothing, ends it.
bool write_whole(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void fail(const std::string& what)
{
    s_failures++;
    std::fprintf(stderr, "unpack_limit: %s\n", what.c_str());
}

// blob and data belong to the calling worker and are reused from job to job, so their capacity
// stays and later zips rarely allocate.
void unpack(const job& j, std::vector<char>& blob, std::vector<char>& data)
{
    if (!read_whole(j.zip, blob)) return fail("cannot read " + j.zip);
    zip_mem_file mem(blob.data(), blob.size());
    unzFile zip = unzOpen2_64("", &mem);
    if (!zip) return fail("not a zip: " + j.zip);
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK; r = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        // One byte more than the length passed to minizip, which adds no terminator to a name that
        // fills the buffer.
        char name[257] = {};
        // The size is checked before it is narrowed and allocated. A bad entry abandons the rest
        // of this zip, while a damaged or mismatched one below skips only itself.
        if (unzGetCurrentFileInfo64(zip, &info, name, 256, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK || info.uncompressed_size >= zip_entry_limit) {
            fail("bad entry in " + j.zip);
            break;
        }
        const unsigned size = unsigned(info.uncompressed_size);
        data.resize(size);
        int got = size ? unzReadCurrentFile(zip, data.data(), size) : 0;
        // Closing a fully read entry is where minizip reports a CRC mismatch, so its result counts
        // as much as the byte count.
        if (got < 0 || unsigned(got) != size || unzCloseCurrentFile(zip) != UNZ_OK) {
            fail("damaged entry " + std::string(name) + " in " + j.zip);
            continue;
        }
        // Also the key into s_md5: folder "a/b" and entry "c.txt" must be listed as "a/b/c.txt".
        const std::string rel = j.folder.empty() ? name : j.folder + "/" + name;
        const std::string path = s_to + "/" + rel;
        // Zips made on Unix keep the file's mode in the upper 16 bits of the external attributes.
        const mode_t mode = mode_t(info.external_fa >> 16);
        // A link's data is its target. The old one is removed first because symlink does not
        // replace an existing name. Links are neither checksummed nor counted in s_files.
        if (S_ISLNK(mode)) {
            unlink(path.c_str());
            if (symlink(std::string(data.data(), size).c_str(), path.c_str()) != 0)
                fail("cannot link " + path);
            continue;
        }
        auto wanted = s_md5.find(rel);
        md5_context ctx;
        MD5Init(&ctx);
        MD5UpdateWide(&ctx, data.data(), int(size));
        MD5Final(&ctx);
        // A file missing from the list fails just like a wrong digest, and nothing is written for
        // either.
        if (wanted == s_md5.end() || wanted->second != md5_digest_text(ctx)) {
            fail("checksum of " + rel);
            continue;
        }
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || !write_whole(fd, data.data(), size)) fail("cannot write " + path);
        if (fd >= 0) {
            tm t{};
            t.tm_sec = int(info.tmu_date.tm_sec);
            t.tm_min = int(info.tmu_date.tm_min);
            t.tm_hour = int(info.tmu_date.tm_hour);
            t.tm_mday = int(info.tmu_date.tm_mday);
            t.tm_mon = int(info.tmu_date.tm_mon);
            // minizip gives the full year and tm counts from 1900, so 2024 becomes 124; months
            // start at 0 in both.
            t.tm_year = int(info.tmu_date.tm_year) - 1900;
            // Zip times are local without a zone; -1 lets mktime work out daylight saving.
            t.tm_isdst = -1;
            timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
            // fchmod is not subject to the umask, unlike the mode given to open. An entry without
            // permission bits gets 0644.
            fchmod(fd, (mode & 07777) ? (mode & 07777) : 0644);
            // Set after the data, since a later write would move the modification time again.
            futimens(fd, times);
            close(fd);
        }
        s_files++;
        s_bytes += size;
    }
    unzClose(zip);
}

// The search starts at 1 to pass over a leading slash: "/x/a/b" makes "/x", "/x/a", then the whole
// path. Results are ignored because the folders may exist already.
void make_folders(const std::string& path)
{
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

void worker()
{
    std::vector<char> blob, data;
    for (size_t i; (i = s_next.fetch_add(1)) < s_jobs.size();) unpack(s_jobs[i], blob, data);
}

} // namespace

int main(int argc, char** argv)
{
    std::string jobs_path, md5_path;
    int threads = 8;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--jobs=", 0) == 0) jobs_path = a.substr(7);
        else if (a.rfind("--md5=", 0) == 0) md5_path = a.substr(6);
        else if (a.rfind("--to=", 0) == 0) s_to = a.substr(5);
        else if (a.rfind("--threads=", 0) == 0) threads = std::max(1, std::atoi(a.c_str() + 10));
        else {
            std::fprintf(stderr, "usage: unpack_limit --jobs=FILE --md5=FILE --to=DIR [--threads=N]\n");
            return 2;
        }
    }
    std::ifstream md5s(md5_path), jobs(jobs_path);
    if (!md5s || !jobs || s_to.empty()) {
        std::fprintf(stderr, "unpack_limit: cannot read the lists, or no --to\n");
        return 2;
    }
    // 32 hex digits and two separators put the path at 34; shorter lines, blank ones included, are
    // skipped.
    for (std::string line; std::getline(md5s, line);)
        if (line.size() > 34) s_md5[line.substr(34)] = line.substr(0, 32);
    for (std::string line; std::getline(jobs, line);) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos) s_jobs.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    std::string made;
    // Done before the threads start, as the workers create no folders. Neighbouring jobs with the
    // same folder make it once; a leading empty folder makes nothing, so DIR must then exist.
    for (const job& j : s_jobs)
        if (j.folder != made) make_folders(s_to + "/" + (made = j.folder));
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
    // Catches listed files that no zip supplied: 10 listed and 9 written adds a failure, and so
    // exit status 1. The counters are final here because the workers have been joined.
    if (s_files.load() != long(s_md5.size()))
        fail(std::to_string(s_files.load()) + " files written, " + std::to_string(s_md5.size()) +
             " listed");
    std::printf("files %ld bytes %lld\n", s_files.load(), s_bytes.load());
    return s_failures.load() ? 1 : 0;
}
