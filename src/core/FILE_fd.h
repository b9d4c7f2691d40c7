// FILE_fd: system calls on descriptors, shared by every writer that must
// never be led elsewhere by a link: errno as a code, the descriptor owner and
// the walk down folders that never passes through a link. Stands below the
// rest of core: only the code record and system headers. Any thread.
// [SECTION] errno as a code
// [SECTION] the descriptor owner
// [SECTION] folders without links
#pragma once
#include "FILE_err_code.h"

#include <cstddef>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] errno as a code

// An errno value as a code; 0 gives success.
constexpr err_code_t FILE_errno_code(int e) { return make_err(err_domain_errno, e); }

// The calling thread's errno after a failed call, EIO where the call left it
// 0: a failure never reads as success. Call it before anything can change errno.
err_code_t FILE_errno_or_eio();

// ---------------------------------------------------------------------------
// [SECTION] the descriptor owner

// Owns one open descriptor (or none, -1) and closes it when it goes. Moves,
// never copies.
class FILE_unique_fd {
public:
    explicit FILE_unique_fd(int fd = -1) : m_fd(fd) {}
    ~FILE_unique_fd() { reset(); }
    FILE_unique_fd(FILE_unique_fd&& o) noexcept : m_fd(o.release()) {}
    FILE_unique_fd& operator=(FILE_unique_fd&& o) noexcept
    {
        if (this != &o) reset(o.release());
        return *this;
    }
    FILE_unique_fd(const FILE_unique_fd&) = delete;
    FILE_unique_fd& operator=(const FILE_unique_fd&) = delete;

    int get() const { return m_fd; }
    // The descriptor, no longer owned: the caller closes it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the one held, then holds fd.
    void reset(int fd = -1);

private:
    int m_fd;
};

// A second descriptor for what fd is open on, closed in every program this
// one starts (dup's copy would pass to them); -1 and errno on failure.
int FILE_dup(int fd);
// Every descriptor from first up closed at the next exec: for a forked child
// just before it runs another program, so that descriptors the libraries made
// for themselves (libcurl's wake-up pair) stay behind too. Async-signal-safe.
void FILE_close_on_exec_from(int first);
// Every descriptor this process holds on the file at path closed in every
// program this one starts: for a file stream right after its open, as the
// standard streams cannot be asked for that when they open. Nothing when
// path names no file.
void FILE_not_inherited(const std::string& path);

// All of size bytes into fd, again after an interruption; a write that takes
// nothing fails with EIO.
err_code_t FILE_write_all(int fd, const void* bytes, size_t size);

// ---------------------------------------------------------------------------
// [SECTION] folders without links
//
// A folder the user chose may itself be a link; below it every name is
// opened with O_NOFOLLOW, so neither a link from an archive or manifest nor
// one already on disk can lead a write outside it. A link where a folder
// should be fails with ELOOP (or ENOTDIR), a file there with ENOTDIR.

// Opens the folder at root, following a link there. An empty root names no
// folder: ENOENT, never the working folder.
err_code_t FILE_open_root_folder(const std::string& root, FILE_unique_fd& out);

enum FILE_missing_folder {
    FILE_missing_fails, // a missing folder fails with ENOENT
    FILE_missing_made,  // a missing folder is made (mode 0755) and opened
};

// Opens the folder name inside the open folder dir, never through a link.
// A name that is not one step down (empty, ".", "..", or holding a '/')
// gives the code of EINVAL and opens nothing.
err_code_t FILE_open_folder_at(int dir, const char* name, FILE_missing_folder missing,
                               FILE_unique_fd& out);

// Walks down from the open folder dir (which stays open) through
// names[0, count), each opened as FILE_open_folder_at does; count 0 gives a
// new descriptor of dir itself.
err_code_t FILE_open_folders_below(int dir, const std::vector<std::string>& names, size_t count,
                                   FILE_missing_folder missing, FILE_unique_fd& out);

// FILE_open_root_folder, then FILE_open_folders_below it.
err_code_t FILE_open_folders_below(const std::string& root, const std::vector<std::string>& names,
                                   size_t count, FILE_missing_folder missing, FILE_unique_fd& out);
