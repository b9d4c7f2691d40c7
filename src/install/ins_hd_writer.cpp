// ins_hd_writer: files and links into the installation folder, safely.
// [SECTION] folders without links
// [SECTION] one file or link
// [SECTION] the stage
#include "ins_hd_writer.h"

#include "FILE_compress.h"
#include "FILE_fd.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_app_info.h"
#include "ins_stage_slots.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] folders without links
// ---------------------------------------------------------------------------

// The names of a relative path; false for a path that could leave the folder
// (absolute, '..') or names no file (empty, ends in '/').
bool split_inside(std::string_view rel, std::vector<std::string>& names)
{
    if (!rel.empty() && rel.back() == '/') return false;
    return FILE_split_inside_path(rel, &names) && !names.empty();
}

// Opens the folder that holds the last name, walking down from root. Root
// itself may be a link (the user chose it); no folder below it may be.
err_code_t open_parent(const std::string& root, const std::vector<std::string>& names,
                       FILE_unique_fd& parent)
{
    return FILE_open_folders_below(root, names, names.size() - 1, FILE_missing_fails, parent);
}

// ---------------------------------------------------------------------------
// [SECTION] one file or link
// ---------------------------------------------------------------------------

// Access and modification times of a file dated date.
void times_of(const int32_t date[6], timespec times[2])
{
    times[0].tv_sec = zip_date_to_time(date);
    times[0].tv_nsec = 0;
    times[1] = times[0];
}

// A name no manifest file carries, unique among the writers of this process
// and, through the pid, among processes sharing the folder.
constexpr std::string_view k_part_prefix = FILE_part_file_prefix;

std::string temp_name() { return FILE_part_file_name(); }

std::atomic<void (*)(const std::string&)> s_before_rename{nullptr};
std::atomic<int> s_live_parts{0};

// Contents, permissions and time under a temporary name; the caller renames.
err_code_t make_temp_file(int dir, const std::string& tmp, const one_decoded_file& file,
                          const timespec times[2])
{
    if ((long long)file.data.size() > FILE_whole_file_limit) return FILE_errno_code(EFBIG);
    FILE_unique_fd fd(openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0660));
    if (fd.get() < 0) return make_errno();
    err_code_t e = FILE_write_all(fd.get(), file.data.data(), file.data.size());
    if (!e) {
        if (file.mode != 0) (void)fchmod(fd.get(), zip_installed_mode(file.mode));
        (void)futimens(fd.get(), times);
    }
    if (close(fd.release()) != 0 && !e) e = make_errno();
    return e;
}

err_code_t make_temp_link(int dir, const std::string& tmp, const one_decoded_file& file,
                          const timespec times[2])
{
    const std::string target(file.data.begin(), file.data.end());
    if (symlinkat(target.c_str(), dir, tmp.c_str()) != 0) return make_errno();
    // The link's own time: following it would touch a file we did not write.
    (void)utimensat(dir, tmp.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return err_ok;
}

// A checked part file made by an earlier stage: its permissions and time
// unless that stage gave them, then placed at name in dir.
err_code_t take_part_file(int dir, const std::string& name, const one_decoded_file& file)
{
    ins_part_file& part = *file.part;
    if (!part.has_mode_and_time()) part.set_mode_and_time(file.mode, file.date);
    if (auto hook = s_before_rename.load()) hook(part.name());
    return part.place(dir, name); // on failure the part file goes with its last holder
}

// Writes one file or link named name into the open folder dir.
err_code_t write_in_folder(int dir, const std::string& name, const one_decoded_file& file)
{
    // the unpacking thread mostly gave the part file its time already
    if (file.part && !zip_mode_is_link(file.mode)) return take_part_file(dir, name, file);
    timespec times[2];
    times_of(file.date, times);

    std::string tmp;
    err_code_t e;
    for (int attempt = 0;; ++attempt) {
        tmp = temp_name();
        e = zip_mode_is_link(file.mode) ? make_temp_link(dir, tmp, file, times)
                                    : make_temp_file(dir, tmp, file, times);
        // a stale part file of a crashed run of the same pid: take another name
        if (e != FILE_errno_code(EEXIST) || attempt == 8) break;
    }
    if (e) {
        (void)unlinkat(dir, tmp.c_str(), 0); // a half-written part file goes
        return e;
    }
    if (auto hook = s_before_rename.load()) hook(tmp);
    // Replaces a file or link at the name (never following it); a folder there
    // makes it fail.
    if (renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) {
        e = make_errno();
        (void)unlinkat(dir, tmp.c_str(), 0);
        return e;
    }
    return err_ok;
}

} // namespace

err_code_t ins_write_installed_file(const std::string& root, const std::string& rel,
                                    const one_decoded_file& file)
{
    std::vector<std::string> names;
    if (!split_inside(rel, names)) return FILE_errno_code(EINVAL);
    FILE_unique_fd dir;
    err_code_t e = open_parent(root, names, dir);
    if (e) return e;
    return write_in_folder(dir.get(), names.back(), file);
}

namespace {

// The folder of the last unnamed part file made on this thread, kept open:
// files arrive grouped by folder, and walking down to the folder again cost
// more system calls than the file itself. Where an unnamed file lands is the
// writer's own walk, so a folder moved since gives it only its file system,
// which a move cannot change; a removed one refuses and is walked to anew.
struct last_part_folder {
    std::string key; // the installation folder, then the relative folder
    FILE_unique_fd dir;
};
thread_local last_part_folder t_last_part_folder;

std::string part_folder_key(const std::vector<std::string>& names)
{
    std::string key = dest_dir_path;
    key += '\0';
    for (size_t i = 0; i + 1 < names.size(); ++i) key.append(names[i]).push_back('/');
    return key;
}

int open_unnamed(int dir) { return openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0660); }

} // namespace

err_code_t ins_part_file::create(const std::string& rel, std::shared_ptr<ins_part_file>& out)
{
    std::vector<std::string> names;
    if (!split_inside(rel, names)) return FILE_errno_code(EINVAL);
    std::shared_ptr<ins_part_file> part(new ins_part_file);
    // Unnamed, the file costs its folder no entry until it is placed, so the
    // threads that fill part files do not queue on the folder's lock with the
    // writer's renames. Placing it may need /proc: without it, named.
    static const bool can_place_unnamed = access("/proc/self/fd", X_OK) == 0;
    last_part_folder& last = t_last_part_folder;
    std::string key;
    if (can_place_unnamed) {
        key = part_folder_key(names);
        if (last.dir.get() >= 0 && last.key == key) part->m_fd = open_unnamed(last.dir.get());
    }
    if (part->m_fd < 0) {
        FILE_unique_fd dir;
        err_code_t e = open_parent(dest_dir_path, names, dir);
        if (e) return e;
        if (can_place_unnamed) part->m_fd = open_unnamed(dir.get());
        if (part->m_fd >= 0) {
            last.key = std::move(key);
            last.dir.reset(dir.release());
        }
        for (int attempt = 0; part->m_fd < 0; ++attempt) {
            part->m_name = temp_name();
            part->m_fd = openat(dir.get(), part->m_name.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
            if (part->m_fd >= 0) part->m_dir = dir.release();
            // a stale part file of a crashed run of the same pid: take another name
            else if (errno != EEXIST || attempt == 8) return make_errno();
        }
    }
    s_live_parts.fetch_add(1);
    out = std::move(part);
    return err_ok;
}

int ins_part_file::live() { return s_live_parts.load(); }

namespace {

// Descriptors of part files the writer stage placed, closed by the
// unpacking threads: the writer is the one thread every file passes through,
// and closing them took a seventh of its time. They count as open part files
// until closed. Elsewhere a placed part file closes as it goes.
std::mutex s_placed_lock;
std::vector<int> s_placed_fds;
thread_local bool t_on_writer_stage = false;

} // namespace

void ins_part_file::close_placed()
{
    std::vector<int> placed;
    {
        const std::lock_guard<std::mutex> hold(s_placed_lock);
        placed.swap(s_placed_fds);
    }
    for (int fd : placed) {
        close(fd);
        s_live_parts.fetch_sub(1);
    }
}

ins_part_file::~ins_part_file()
{
    if (m_fd >= 0 && m_taken && t_on_writer_stage) {
        const std::lock_guard<std::mutex> hold(s_placed_lock);
        s_placed_fds.push_back(m_fd);
    } else if (m_fd >= 0) {
        s_live_parts.fetch_sub(1);
        close(m_fd);
    }
    if (!m_taken && m_dir >= 0) (void)unlinkat(m_dir, m_name.c_str(), 0);
    if (m_dir >= 0) close(m_dir);
}

void ins_part_file::set_mode_and_time(uint16_t mode, const int32_t date[6])
{
    timespec times[2];
    times_of(date, times);
    if (mode != 0) (void)fchmod(m_fd, zip_installed_mode(mode));
    (void)futimens(m_fd, times);
    m_sealed = true;
}

namespace {

std::atomic<bool> s_through_proc{false};

// Gives the unnamed open file fd the name name in dir. Linking by the
// descriptor itself skips the walk through /proc, but needs a capability or
// a recent kernel; through /proc any user may. A taken name is the answer
// either way; any other refusal is asked again through /proc, and once /proc
// serves where the descriptor did not, it serves alone.
int link_unnamed(int fd, int dir, const char* name)
{
    if (!s_through_proc.load(std::memory_order_relaxed)) {
        if (linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return 0;
        if (errno == EEXIST) return -1;
    }
    char proc[40];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    const int r = linkat(AT_FDCWD, proc, dir, name, AT_SYMLINK_FOLLOW);
    if (r == 0) s_through_proc.store(true, std::memory_order_relaxed);
    return r;
}

} // namespace

void ins_set_link_through_proc(bool on)
{
    s_through_proc.store(on, std::memory_order_relaxed);
}

err_code_t ins_part_file::place(int dir, const std::string& name)
{
    if (m_name.empty()) {
        if (link_unnamed(m_fd, dir, name.c_str()) == 0) {
            m_taken = true;
            return err_ok;
        }
        if (errno != EEXIST) return make_errno();
        // Something stands at the name: linked under a part-file name, then
        // renamed over it, so the old file is whole until the new one is.
        for (int attempt = 0;; ++attempt) {
            m_name = temp_name();
            if (link_unnamed(m_fd, dir, m_name.c_str()) == 0) break;
            const int e = errno;
            m_name.clear();
            if (e != EEXIST || attempt == 8) return FILE_errno_code(e);
        }
        m_dir = FILE_dup(dir);
        if (m_dir < 0) {
            const err_code_t e = make_errno();
            (void)unlinkat(dir, m_name.c_str(), 0);
            m_name.clear();
            return e;
        }
    }
    if (renameat(m_dir, m_name.c_str(), dir, name.c_str()) != 0) return make_errno();
    m_taken = true;
    return err_ok;
}

err_code_t ins_part_file::append(const void* bytes, size_t count)
{
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t n = write(m_fd, at, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return make_errno();
        if (n == 0) return FILE_errno_code(EIO);
        at += n;
        count -= size_t(n);
        m_size += n;
    }
    return err_ok;
}

bool ins_is_part_file_name(std::string_view name, long* pid)
{
    if (name.substr(0, k_part_prefix.size()) != k_part_prefix) return false;
    name.remove_prefix(k_part_prefix.size());
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos) return false;
    const std::string_view digits[2] = {name.substr(0, dash), name.substr(dash + 1)};
    for (std::string_view d : digits)
        if (d.empty() || d.size() > 10 ||
            d.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
    if (pid) *pid = std::stol(std::string(digits[0]));
    return true;
}

void ins_set_before_rename_hook(void (*hook)(const std::string& part_name))
{
    s_before_rename = hook;
}

// ---------------------------------------------------------------------------
// [SECTION] the stage
// ---------------------------------------------------------------------------

// The letter case of each name repaired against the disk (an exact name wins,
// else an entry differing only in case) as every file operation does, but
// with each folder read once per run (once more where a case differs)
// instead of once per file: a release writes thousands of files into one
// folder, and reading the folder for each new file made a fresh install
// quadratic in the folder's size. The last folder stays open, as files arrive
// grouped by folder. Every folder is still opened without following links.
class ins_write_folders {
public:
    explicit ins_write_folders(std::string root) : m_root(std::move(root)) {}

    // Writes file at rel below the root; real gets the relative path the case
    // repair chose (rel itself when the folder cannot be opened).
    err_code_t write(const std::string& rel, const one_decoded_file& file, std::string& real)
    {
        real = rel;
        std::vector<std::string> names;
        if (!split_inside(rel, names)) return FILE_errno_code(EINVAL);
        std::string folder_key;
        for (size_t i = 0; i + 1 < names.size(); ++i) folder_key += names[i] + '/';
        err_code_t e = open_folder(folder_key, names);
        if (e) return e;
        if (!system_info->case_sensitive_files) {
            real = m_open_real + names.back();
            return write_in_folder(m_open.get(), names.back(), file);
        }
        if (!m_open_names) m_open_names = &names_of(m_open_real, m_open.get());
        const std::string name = repair_case(*m_open_names, m_open.get(), names.back());
        real = m_open_real + name;
        e = write_in_folder(m_open.get(), name, file);
        if (!e) note(*m_open_names, name);
        return e;
    }

private:
    // A folder's names, kept first as two 64-bit hashes each (the letter case
    // folded, and as it is), which costs no allocation per file written. The
    // names themselves are read only once some name's folded hash is known
    // but its exact one is not: then a differing case may need repairing.
    struct hashes {
        uint64_t folded = 0, exact = 0;
    };
    struct listing {
        std::unordered_map<uint64_t, uint64_t> hashes;                     // folded -> exact, first seen
        std::unique_ptr<std::unordered_map<std::string, std::string>> names; // lower case -> name
    };

    static hashes hash_of(std::string_view name)
    {
        constexpr uint64_t prime = 1099511628211ull;
        hashes h{14695981039346656037ull, 14695981039346656037ull};
        for (char c : name) {
            const char folded = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            h.folded = (h.folded ^ uint64_t(static_cast<unsigned char>(folded))) * prime;
            h.exact = (h.exact ^ uint64_t(static_cast<unsigned char>(c))) * prime;
        }
        return h;
    }

    static std::string lower(std::string_view name)
    {
        std::string out(name);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return out;
    }

    // The first name of each folded form wins, as the first entry read does.
    static void note(listing& names, std::string_view name)
    {
        const hashes h = hash_of(name);
        names.hashes.emplace(h.folded, h.exact);
        if (names.names) names.names->emplace(lower(name), std::string(name));
    }

    // Calls take(name) for each entry of the folder dir.
    template <class Take> static void read_folder(int dir, Take take)
    {
        int copy = FILE_dup(dir);
        DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
        if (!d) {
            if (copy >= 0) close(copy);
            return;
        }
        rewinddir(d); // the copy shares its offset with every earlier reading
        while (dirent* entry = readdir(d)) take(entry->d_name);
        closedir(d);
    }

    // The names of the open folder dir at real, read once.
    listing& names_of(const std::string& real, int dir)
    {
        auto found = m_listings.find(real);
        if (found != m_listings.end()) return found->second;
        listing& names = m_listings[real];
        read_folder(dir, [&names](const char* name) { note(names, name); });
        return names;
    }

    // name itself when it stands in dir (file, link or folder), else the
    // entry that differs from it only in case, else name.
    static std::string repair_case(listing& names, int dir, const std::string& name)
    {
        // Only an entry differing in case can change the answer, so the disk
        // is asked only then: a fresh install's new names cost no lookup in
        // folders of thousands of files.
        const hashes h = hash_of(name);
        auto found = names.hashes.find(h.folded);
        if (found == names.hashes.end() || found->second == h.exact) return name;
        struct stat st;
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
        if (!names.names) {
            names.names = std::make_unique<std::unordered_map<std::string, std::string>>();
            auto* read = names.names.get();
            read_folder(dir, [read](const char* entry) { read->emplace(lower(entry), entry); });
        }
        auto variant = names.names->find(lower(name));
        if (variant == names.names->end() || variant->second == name) return name;
        // gone since the folder was read (the main thread deletes files)
        if (fstatat(dir, variant->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return name;
        return variant->second;
    }

    // Opens the folder holding the last of names, the one of key.
    err_code_t open_folder(const std::string& key, const std::vector<std::string>& names)
    {
        if (m_open.get() >= 0 && key == m_open_key) return err_ok;
        m_open.reset();
        m_open_names = nullptr;
        FILE_unique_fd dir;
        if (err_code_t e = FILE_open_root_folder(m_root, dir)) return e;
        std::string real;
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            FILE_unique_fd next;
            std::string name = names[i];
            err_code_t e = FILE_open_folder_at(dir.get(), name.c_str(), FILE_missing_fails, next);
            if (e == FILE_errno_code(ENOENT) && system_info->case_sensitive_files) {
                name = repair_case(names_of(real, dir.get()), dir.get(), names[i]);
                if (name != names[i]) e = FILE_open_folder_at(dir.get(), name.c_str(), FILE_missing_fails, next);
            }
            if (e) return e; // a link gives ELOOP or ENOTDIR
            dir = std::move(next);
            real += name + '/';
        }
        m_open.reset(dir.release());
        m_open_key = key;
        m_open_real = real;
        return err_ok;
    }

    std::string m_root;
    std::unordered_map<std::string, listing> m_listings; // by real relative folder path
    FILE_unique_fd m_open;                               // the last folder written into
    std::string m_open_key, m_open_real;                 // its path as asked and as found
    listing* m_open_names = nullptr;                     // its names, once read
};

ins_hd_writer::ins_hd_writer(UTL_atomic_fifo<ins_decoded_file*>* in,
                             UTL_atomic_fifo<ins_file_result*>* out, ins_blob_budget* budget)
    : UTL_fifo_processor(1, in, out, nullptr, "HDD Writer"), m_budget(budget)
{
}

ins_hd_writer::~ins_hd_writer()
{
    stop();
    ins_part_file::close_placed();
}

float ins_hd_writer::process(ins_decoded_file* const& in, ins_file_result*& out)
{
    std::unique_ptr<ins_decoded_file> decoded(in);
    const ins_blob_budget_hold written(m_budget, decoded->budgeted);
    auto result = std::make_unique<ins_file_result>();
    result->files.reserve(decoded->files.size());
    result->err = decoded->err;
    result->slots = std::move(decoded->slots);
    result->mirror = decoded->mirror;
    if (!m_folders) {
        m_folders = std::make_unique<ins_write_folders>(dest_dir_path);
        t_on_writer_stage = true; // the stage's own thread, for its life
    }

    for (const one_decoded_file& file : decoded->files) {
        one_file_result entry;
        entry.slot = file.slot;
        entry.err = file.err;
        if (entry.err.code == err_ok) {
            file_version_struct* version = ins_newest_version(file.slot);
            if (!version) {
                INS_FAIL(entry.err, FILE_errno_code(EINVAL), "slot " + std::to_string(file.slot),
                         ins_origin_local);
            } else {
                std::string real;
                err_code_t e = m_folders->write(version->path, file, real);
                if (e) {
                    INS_FAIL(entry.err, e, dest_dir_path + real, ins_origin_local);
                } else {
                    version->installed_md5 = version->wanted_md5;
                    version->up_to_date = 1;
                }
            }
        }
        result->files.push_back(std::move(entry));
    }
    out = result.release();
    return 0;
}
