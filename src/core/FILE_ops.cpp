// FILE_ops: the operations on files and folders over POSIX calls, each on a
// path made full first; results are err_code_t, written only on success.
// [SECTION] tests and predicates
// [SECTION] create and delete
// [SECTION] copy, rename, whole files
// [SECTION] free space and permissions
// [SECTION] starting another program
// [SECTION] data files
#include "FILE_ops.h"

#include "FILE_fd.h"
#include "FILE_paths.h"
#include "UTL_app_info.h"
#include "UTL_log.h"
#include "WIN_launch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// Takes off one slash at most: "a/b/" gives "a/b", while "a/b//" still ends in one.
std::string without_final_slash(std::string path)
{
    if (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// The names in a folder but "." and "..", sorted; false when it cannot be read.
bool read_folder(const std::string& folder, std::vector<std::string>& names)
{
    // The whole list is read and the folder closed before anything is returned, so delete_tree and
    // copy_tree can change the folder and recurse without keeping one open descriptor per level.
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order; sorting makes copies and deletions go through the entries in the
    // same order each time.
    std::sort(names.begin(), names.end());
    return true;
}

// The whole text of a link, however long.
bool read_link_text(const std::string& path, std::string& text)
{
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        // readlink fails with EINVAL on anything that is not a link, which is how is_sim_link
        // tells them apart.
        if (n < 0) return false;
        // readlink cuts a long text short without an error and adds no terminator, so only an
        // answer smaller than the buffer is known to be complete. A text of 255 bytes is accepted
        // at once; one of 256 fills the buffer and is read again with 512.
        if (size_t(n) < buf.size()) {
            text.assign(buf.data(), size_t(n));
            return true;
        }
        buf.resize(buf.size() * 2);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] tests and predicates
// ---------------------------------------------------------------------------

bool dir_exists(const std::string& path)
{
    std::string full = path_to_full_helper(without_final_slash(path));
    struct stat st;
    return stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// stat follows links, so a link whose target is missing counts as not existing, and a link to a
// folder is no file.
bool file_exists(const std::string& path)
{
    std::string full = path_to_full_helper(path);
    struct stat st;
    return stat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool is_sim_link(const std::string& path, std::string* target)
{
    std::string text;
    if (!read_link_text(path_to_full_helper(path), text)) return false;
    if (target) *target = text;
    return true;
}

bool show_make_dir_err(err_code_t code)
{
    return code != err_ok && code != FILE_errno_code(EEXIST);
}

bool show_del_err(err_code_t /*code*/)
{
    return false;
}

// ---------------------------------------------------------------------------
// [SECTION] create and delete
// ---------------------------------------------------------------------------

err_code_t make_folder(const std::string& path)
{
    std::string full = path_to_full_helper(without_final_slash(path));
    if (mkdir(full.c_str(), 0755) != 0) return make_errno();
    return err_ok;
}

namespace {

// The final slash alone picks the call: "a/b/" goes to rmdir, which refuses a folder that still
// has entries, and "a/b" goes to unlink. delete_tree relies on this for both files and folders.
err_code_t remove_raw(const std::string& full)
{
    if (!full.empty() && full.back() == '/') {
        if (rmdir(without_final_slash(full).c_str()) != 0) return make_errno();
    } else if (unlink(full.c_str()) != 0) {
        return make_errno();
    }
    return err_ok;
}

// folder is full and ends in '/'. Entries are examined with lstat, so a link
// to a folder is unlinked, never entered.
err_code_t delete_tree(const std::string& folder)
{
    std::vector<std::string> names;
    // An unreadable or missing folder is not reported here. The removal below is tried anyway: it
    // succeeds if the folder is empty and otherwise supplies the error code.
    if (read_folder(folder, names)) {
        for (const std::string& name : names) {
            std::string path = folder + name;
            struct stat st;
            if (lstat(path.c_str(), &st) != 0) {
                if (errno == ENOENT) continue; // gone meanwhile
                return make_errno();
            }
            // The slash added for a subfolder keeps the precondition of the next level, which
            // joins names straight onto it and ends with the rmdir branch of remove_raw.
            err_code_t e = S_ISDIR(st.st_mode) ? delete_tree(path + "/") : remove_raw(path);
            if (e) return e;
        }
    }
    return remove_raw(folder);
}

} // namespace

err_code_t delete_file(const std::string& path)
{
    if (path.empty()) return FILE_errno_code(ENOENT);
    return remove_raw(path_to_full_helper(path));
}

err_code_t recursive_delete_folder(const std::string& folder)
{
    std::string full = path_to_full_helper(folder);
    // The link test needs the name without its slash: lstat on "link/" looks at the folder behind
    // the link, and the contents of that folder would then be deleted.
    std::string bare = without_final_slash(full);
    struct stat st;
    if (!bare.empty() && lstat(bare.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // a link named as the folder: the link goes, what it points to stays
        if (unlink(bare.c_str()) != 0) return make_errno();
        return err_ok;
    }
    // delete_tree joins names directly, so "a/b" must become "a/b/"; otherwise its entry x would
    // be looked for as "a/bx".
    if (full.empty() || full.back() != '/') full += '/';
    return delete_tree(full);
}

// ---------------------------------------------------------------------------
// [SECTION] copy, rename, whole files
// ---------------------------------------------------------------------------

namespace {

constexpr size_t k_copy_chunk = 1 << 20;

// Closes the file on every early return. The result of fclose is dropped here, so copy_file_raw
// releases its output and closes it by hand to see a late write error.
struct file_closer {
    void operator()(FILE* f) const
    {
        if (f) std::fclose(f);
    }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

err_code_t copy_file_raw(const std::string& from, const std::string& to)
{
    // The e in the mode sets close-on-exec, so a program started meanwhile by another thread does
    // not inherit the descriptor.
    file_ptr in(std::fopen(from.c_str(), "rbe"));
    if (!in) return FILE_errno_code(ENOENT);

    // copying a file onto itself would truncate it before reading it
    struct stat src_st, dst_st;
    // Device and inode are compared instead of paths, so a hard link or a symbolic link to the
    // source is recognised too, and the copy counts as done. A missing destination fails the stat
    // and is copied normally.
    if (fstat(fileno(in.get()), &src_st) == 0 && stat(to.c_str(), &dst_st) == 0 &&
        src_st.st_dev == dst_st.st_dev && src_st.st_ino == dst_st.st_ino)
        return err_ok;

    file_ptr out(std::fopen(to.c_str(), "wbe"));
    if (!out) return FILE_errno_code(ENOENT);

    err_code_t result = err_ok;
    // With nothrow, lack of memory becomes a code instead of an exception; the loop is then
    // skipped and both files are still closed below.
    std::unique_ptr<char[]> buf(new (std::nothrow) char[k_copy_chunk]);
    if (!buf) result = FILE_errno_code(ENOMEM);
    while (!result && !std::feof(in.get())) {
        size_t got = std::fread(buf.get(), 1, k_copy_chunk, in.get());
        // End of file only shows once a read meets it. A file of exactly 2 MiB fills two chunks,
        // and a third read returns 0 with feof set, which is success; 0 without feof is a read
        // error.
        if (got == 0) {
            if (!std::feof(in.get())) result = FILE_errno_or_eio();
            break;
        }
        if (std::fwrite(buf.get(), 1, got, out.get()) < got) result = FILE_errno_or_eio();
    }
    in.reset();
    // the last bytes reach the disk on close: a failure there loses them
    if (std::fclose(out.release()) != 0 && !result) result = FILE_errno_or_eio();

    struct stat st;
    // The mask keeps the nine read, write and execute bits and drops set-user-ID, set-group-ID and
    // sticky: 04755 arrives as 0755.
    if (stat(from.c_str(), &st) == 0) (void)chmod(to.c_str(), st.st_mode & 0777); // best effort
    return result;
}

// The link's text is copied unchanged, so a relative link is resolved from its new place.
err_code_t copy_link_raw(const std::string& from, const std::string& to)
{
    std::string text;
    if (!read_link_text(from, text)) return make_errno();
    struct stat st;
    // symlink never replaces an existing name, so an old file or link is removed first. A folder
    // there is left alone, and symlink then reports EEXIST.
    if (lstat(to.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) (void)unlink(to.c_str()); // replaced below
    if (symlink(text.c_str(), to.c_str()) != 0) return make_errno();
    return err_ok;
}

// from and to are full folder paths without the final '/'; skip is the
// destination folder itself, which may lie inside the source.
err_code_t copy_tree(const std::string& from, const std::string& to, const struct stat& skip)
{
    std::vector<std::string> names;
    read_folder(from + "/", names);
    for (const std::string& name : names) {
        std::string src = from + "/" + name;
        std::string dst = to + "/" + name;
        struct stat st;
        if (lstat(src.c_str(), &st) != 0) return make_errno();
        // Copying "a" to "a/b" meets b among the entries of a; without this test it would be
        // copied into itself as "a/b/b", and so on deeper. Comparing identity works whatever path
        // leads there.
        if (st.st_dev == skip.st_dev && st.st_ino == skip.st_ino) continue;
        err_code_t e;
        // The mode comes from lstat, so a link to a folder is caught here and never reaches the
        // recursive branch.
        if (S_ISLNK(st.st_mode)) {
            e = copy_link_raw(src, dst);
        } else if (S_ISDIR(st.st_mode)) {
            (void)mkdir(dst.c_str(), 0755); // may exist already
            e = copy_tree(src, dst, skip);
        } else {
            e = copy_file_raw(src, dst);
        }
        if (e) return e;
    }
    return err_ok;
}

} // namespace

err_code_t copy_file(const std::string& from, const std::string& to)
{
    return copy_file_raw(path_to_full_helper(from), path_to_full_helper(to));
}

err_code_t copy_file_recursive(const std::string& from, const std::string& to)
{
    std::string full_from = path_to_full_helper(without_final_slash(from));
    std::string full_to = path_to_full_helper(without_final_slash(to));
    struct stat st;
    // Three cases follow: a link to a folder is copied as a link, anything else that is no folder
    // goes to copy_file, which follows a link to a file, and a real folder is merged into the
    // destination.
    if (lstat(full_from.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && dir_exists(from))
        return copy_link_raw(full_from, full_to); // never follow a link into another folder
    if (!dir_exists(from)) return copy_file(from, to);

    (void)make_folder(to + "/"); // may exist already
    struct stat dest;
    // The identity can only be taken after make_folder, since a new folder has no inode before.
    // When it cannot be read, zeros give copy_tree defined values to compare.
    if (stat(full_to.c_str(), &dest) != 0) dest = {};
    return copy_tree(full_from, full_to, dest);
}

// The names are joined straight onto folder, which therefore ends in '/' or is empty. An existing
// destination file is replaced, and a move to another file system fails with EXDEV.
err_code_t rename_file(const std::string& folder, const std::string& from, const std::string& to)
{
    std::string a = path_to_full_helper(folder + from);
    std::string b = path_to_full_helper(folder + to);
    if (rename(a.c_str(), b.c_str()) != 0) return make_errno();
    return err_ok;
}

err_code_t FILE_buffer_to_disk_uncached(const std::string& path, const std::vector<char>& bytes)
{
    // Tested before the open, which truncates: a refused buffer leaves the old file as it was.
    // 2147483647 bytes pass, one more does not.
    if ((long long)bytes.size() > FILE_whole_file_limit) return FILE_errno_code(EFBIG);
    std::string full = path_to_full_helper(path);
    int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    if (fd < 0) return make_errno();
    err_code_t result = FILE_write_all(fd, bytes.data(), bytes.size());
    // Some file systems report a failed write only at close, so its result counts unless an
    // earlier error is already held.
    if (close(fd) != 0 && !result) result = make_errno();
    return result;
}

err_code_t FILE_disk_to_buffer_uncached(const std::string& path, std::vector<char>& bytes)
{
    bytes.clear();
    std::string full = path_to_full_helper(path);
    // non-blocking so that a FIFO in place of a file fails (at the seek)
    // instead of hanging the open; reads of a regular file are unaffected
    int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return make_errno();

    err_code_t result = err_ok;
    struct stat st;
    off_t size = 0;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) result = FILE_errno_code(EISDIR); // its end offset means nothing
    else if ((size = lseek(fd, 0, SEEK_END)) < 0) result = make_errno();
    else if ((long long)size > FILE_whole_file_limit) result = FILE_errno_code(EFBIG);
    else if (lseek(fd, 0, SEEK_SET) < 0) result = make_errno();
    if (!result) {
        try {
            // The size is fixed here: bytes appended to the file later are not read.
            bytes.resize(size_t(size));
        } catch (const std::bad_alloc&) {
            result = FILE_errno_code(ENOMEM);
        }
    }
    size_t done = 0;
    // One read may deliver less than asked. On Linux a single call moves at most 2147479552 bytes,
    // so a file at the size limit needs a second one for the last 4095.
    while (!result && done < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = make_errno();
        else if (n == 0) result = FILE_errno_code(EIO); // shorter than its size said
        else done += size_t(n);
    }
    if (close(fd) != 0 && !result) result = make_errno();
    // Swapping with an empty vector also gives the memory back, which clear would keep.
    if (result) std::vector<char>().swap(bytes);
    return result;
}

// ---------------------------------------------------------------------------
// [SECTION] free space and permissions
// ---------------------------------------------------------------------------

err_code_t get_free_space(const std::string& path, unsigned long long* total, unsigned long long* free)
{
    std::string folder;
    get_path_with_path(folder, path);
    set_path_to_full(folder);
    struct statfs fs;
    if (statfs(folder.c_str(), &fs) != 0) return make_errno();
    // Both factors are widened before multiplying: 4096-byte blocks times 2097152 blocks is 8 GiB,
    // too much for 32 bits.
    if (total) *total = (unsigned long long)fs.f_bsize * (unsigned long long)fs.f_blocks;
    if (free) *free = (unsigned long long)fs.f_bsize * (unsigned long long)fs.f_bavail;
    return err_ok;
}

err_code_t make_file_executable(const std::string& path)
{
    // Sets the whole mode instead of adding execute bits: 0600 becomes 0755, readable by everyone.
    if (chmod(path_to_full_helper(path).c_str(), 0755) != 0) return make_errno();
    return err_ok;
}

// Walks from the DOS header to the PE header, sets one bit in its characteristics field and writes
// the same 24 bytes back in place. Both signatures are checked before anything is written.
err_code_t make_file_large_address_aware(const std::string& path)
{
    constexpr unsigned k_large_address_aware = 0x0020;
    std::string full = path_to_full_helper(path);
    FILE* f = std::fopen(full.c_str(), "r+be");
    if (!f) return make_errno();

    // The code is worked out before the call, so the fclose inside cannot overwrite the errno it
    // was made from.
    auto fail = [f](err_code_t e) {
        std::fclose(f);
        return e;
    };
    unsigned char dos[64];
    if (std::fread(dos, 1, sizeof(dos), f) != sizeof(dos)) return fail(FILE_errno_code(EIO));
    // 'M' is 0x4D and 'Z' is 0x5A; read low byte first they make 0x5A4D.
    if ((dos[0] | (dos[1] << 8)) != 0x5A4D) return fail(make_own_err(own_exe_no_mz));

    // The offset of the PE header is stored low byte first at 0x3C: bytes 80 00 00 00 give 128.
    // The casts keep the shift by 24 out of the sign bit of an int.
    off_t pe_at = off_t(uint32_t(dos[0x3C]) | uint32_t(dos[0x3D]) << 8 | uint32_t(dos[0x3E]) << 16 |
                        uint32_t(dos[0x3F]) << 24);
    // Four signature bytes plus the 20-byte COFF header; the characteristics are the last two, at
    // 22 and 23.
    unsigned char pe[24];
    if (fseeko(f, pe_at, SEEK_SET) != 0) return fail(FILE_errno_or_eio());
    if (std::fread(pe, 1, sizeof(pe), f) != sizeof(pe)) return fail(FILE_errno_code(EIO));
    if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return fail(make_own_err(own_exe_no_pe));

    // Or-ing keeps the other flags: 0x0102 becomes 0x0122, and a file that has the flag already is
    // written back unchanged.
    unsigned characteristics = (pe[22] | (pe[23] << 8)) | k_large_address_aware;
    pe[22] = (unsigned char)(characteristics & 0xFF);
    pe[23] = (unsigned char)(characteristics >> 8);
    // Returns to the start of the header, and C also requires a seek between reading and writing
    // on one stream.
    if (fseeko(f, pe_at, SEEK_SET) != 0) return fail(FILE_errno_or_eio());
    if (std::fwrite(pe, 1, sizeof(pe), f) != sizeof(pe)) return fail(FILE_errno_code(EIO));
    if (std::fclose(f) != 0) return FILE_errno_or_eio();
    return err_ok;
}

void eject_dvd(const std::string& /*path*/)
{
}

// The lists live as long as the program and have no lock. Only the weapon list can be cleared.
// Paths are compared exactly, letter case included, and an empty path counts as gone in both.
bool file_gone(const std::string& path, file_gone_check_type request)
{
    static std::vector<std::string> acf_not_found;
    static std::vector<std::string> wpn_not_found;
    switch (request) {
    case file_gone_clear_wpn: wpn_not_found.clear(); return false;
    case file_gone_add_acf: acf_not_found.push_back(path); return false;
    case file_gone_add_wpn: wpn_not_found.push_back(path); return false;
    case file_gone_is_acf_gone:
        return path.empty() || std::find(acf_not_found.begin(), acf_not_found.end(), path) != acf_not_found.end();
    case file_gone_is_wpn_gone:
        return path.empty() || std::find(wpn_not_found.begin(), wpn_not_found.end(), path) != wpn_not_found.end();
    }
    return false;
}

// ---------------------------------------------------------------------------
// [SECTION] starting another program
// ---------------------------------------------------------------------------

namespace {

void default_finishup(int /*save*/)
{
    halden_dump_log_to_disk();
}

std::atomic<FILE_finishup_fn> g_finishup{default_finishup};

void run_finishup(int save)
{
    // Loaded once, so the pointer tested is the pointer called even if another thread installs a
    // new one in between.
    FILE_finishup_fn fn = g_finishup.load();
    (fn ? fn : default_finishup)(save);
}

} // namespace

void FILE_set_finishup(FILE_finishup_fn finishup)
{
    // Null puts the default back, so the log is still written before the program ends.
    g_finishup.store(finishup ? finishup : default_finishup);
}

int launch_app(const std::string& app, const std::string& arg, int save_state, int /*unused*/)
{
    std::string path = path_to_full_helper(without_final_slash(app));
    halden_log_line() << "Launching: " << path << " with " << arg << "\n";

    const char* args[] = {"-path", arg.c_str(), nullptr};
    // this program ends only once the other one runs: a file that cannot be
    // executed is the caller's to report
    int exec_error = 0;
    // The failure arrives in its own variable and goes into errno last, just before the return, so
    // the caller reads the right reason.
    if (!WIN_launch_app(path.c_str(), arg.empty() ? nullptr : args, &exec_error)) {
        errno = exec_error;
        return -1;
    }
    run_finishup(save_state ? 1 : 0);
    std::exit(0);
}

// The parent does not wait for the child or learn whether execv worked. With finish set it shuts
// down in order and exits with 0; without it, it ends at once with status 1, running no exit
// handlers.
int launch_app_lowlevel(const char* path, char* const* argv, int finish)
{
    pid_t pid = fork();
    if (pid < 0) return errno;
    if (pid == 0) {
        WIN_clean_child_state();
        execv(path, argv);
        // Reached only when execv fails. _exit keeps the child from running the parent's exit
        // handlers or flushing its copied stdio buffers a second time.
        _exit(errno);
    }
    if (finish) {
        run_finishup(1);
        std::exit(0);
    }
    _exit(1);
}

// ---------------------------------------------------------------------------
// [SECTION] data files

std::string data_path_to_full_helper(const std::string& rel)
{
    std::string custom = path_to_full_helper(app_info::instance()->custom_data_folder + rel);
    // file_exists is false for folders, so a rel that names a folder resolves to the resources
    // folder even when the custom one has it too.
    if (file_exists(custom)) return custom;
    return path_to_full_helper(app_info::instance()->resources_folder + rel);
}
