// FILE_fd: errno as a code, the descriptor owner and the link-free walk.
#include "FILE_fd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <string_view>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int k_folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Walks down names[from, count) from cur, which it owns and replaces at each step.
err_code_t walk_down(FILE_unique_fd cur, const std::vector<std::string>& names, size_t from,
                     size_t count, FILE_missing_folder missing, FILE_unique_fd& out)
{
    for (size_t i = from; i < count; ++i) {
        FILE_unique_fd next;
        if (err_code_t e = FILE_open_folder_at(cur.get(), names[i].c_str(), missing, next)) return e;
        cur = std::move(next);
    }
    out = std::move(cur);
    return err_ok;
}

} // namespace

err_code_t FILE_errno_or_eio()
{
    const int e = errno;
    return FILE_errno_code(e ? e : EIO);
}

void FILE_unique_fd::reset(int fd)
{
    if (m_fd >= 0 && m_fd != fd) ::close(m_fd);
    m_fd = fd;
}

int FILE_dup(int fd)
{
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

void FILE_close_on_exec_from(int first)
{
    if (::syscall(SYS_close_range, unsigned(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    // a kernel before 5.11: one by one, up to the limit
    rlimit limit{};
    const rlim_t top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                           ? std::min<rlim_t>(limit.rlim_cur, 1 << 20)
                           : 1 << 16;
    for (int fd = first; rlim_t(fd) < top; ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) (void)::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

void FILE_not_inherited(const std::string& path)
{
    // the stream's descriptor is among those on the same file: the process's
    // own list of descriptors names them all
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return;
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end || fd == own) continue;
        struct stat held {};
        if (::fstat(int(fd), &held) != 0 || held.st_dev != file.st_dev || held.st_ino != file.st_ino) continue;
        const int flags = ::fcntl(int(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) (void)::fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    ::closedir(fds);
}

err_code_t FILE_write_all(int fd, const void* bytes, size_t size)
{
    const char* at = static_cast<const char*>(bytes);
    for (size_t done = 0; done < size;) {
        // at most 1 GiB a call: larger counts are cut by the kernel anyway
        const ssize_t n = ::write(fd, at + done, std::min<size_t>(size - done, size_t(1) << 30));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FILE_errno_or_eio();
        if (n == 0) return FILE_errno_code(EIO);
        done += size_t(n);
    }
    return err_ok;
}

err_code_t FILE_open_root_folder(const std::string& root, FILE_unique_fd& out)
{
    if (root.empty()) return FILE_errno_code(ENOENT);
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FILE_errno_or_eio();
    out.reset(fd);
    return err_ok;
}

err_code_t FILE_open_folder_at(int dir, const char* name, FILE_missing_folder missing,
                               FILE_unique_fd& out)
{
    // one step down and no other: "..", a '/' or an empty name would lead
    // elsewhere whatever the caller checked
    const std::string_view step = name ? std::string_view(name) : std::string_view();
    if (step.empty() || step == "." || step == ".." || step.find('/') != std::string_view::npos)
        return FILE_errno_code(EINVAL);
    int fd = ::openat(dir, name, k_folder_flags);
    if (fd < 0 && errno == ENOENT && missing == FILE_missing_made) {
        if (::mkdirat(dir, name, 0755) != 0 && errno != EEXIST) return FILE_errno_or_eio();
        fd = ::openat(dir, name, k_folder_flags);
    }
    if (fd < 0) return FILE_errno_or_eio();
    out.reset(fd);
    return err_ok;
}

err_code_t FILE_open_folders_below(int dir, const std::vector<std::string>& names, size_t count,
                                   FILE_missing_folder missing, FILE_unique_fd& out)
{
    if (count == 0) {
        const int fd = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) return FILE_errno_or_eio();
        out.reset(fd);
        return err_ok;
    }
    // the first step from dir itself, which is not ours to close
    FILE_unique_fd first;
    if (err_code_t e = FILE_open_folder_at(dir, names[0].c_str(), missing, first)) return e;
    return walk_down(std::move(first), names, 1, count, missing, out);
}

err_code_t FILE_open_folders_below(const std::string& root, const std::vector<std::string>& names,
                                   size_t count, FILE_missing_folder missing, FILE_unique_fd& out)
{
    FILE_unique_fd dir;
    if (err_code_t e = FILE_open_root_folder(root, dir)) return e;
    return walk_down(std::move(dir), names, 0, count, missing, out);
}
