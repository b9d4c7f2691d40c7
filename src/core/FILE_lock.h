// FILE_lock: a lock on a file or a folder that the kernel holds for this
// process and drops when the process ends, however it ends: a killed copy
// leaves nothing behind that a later one must clean up. One holder at a
// time across processes; never passed on to a started program.
// Any thread; one FILE_lock object belongs to one thread at a time.
#pragma once
#include "FILE_err_code.h"

#include <string>

class FILE_lock {
public:
    FILE_lock() = default;
    ~FILE_lock() { release(); }
    FILE_lock(const FILE_lock&) = delete;
    FILE_lock& operator=(const FILE_lock&) = delete;

    // Takes the lock on path, a folder (one final '/' is ignored) or a
    // file, made empty when missing and make_file is set. Never waits:
    // FILE_lock_busy when another holder has it. A lock held already is let
    // go first, also when taking the new one fails.
    err_code_t take(const std::string& path, bool make_file = false);
    void release();
    bool held() const { return m_fd >= 0; }
    // The path given to the last successful take ("" when none is held).
    const std::string& path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

// The answer of take when another holder has the lock.
err_code_t FILE_lock_busy();

// True when another process holds path's lock. A lock of this process
// counts as free: its own writer is no other copy. False for a missing path.
bool FILE_lock_is_busy(const std::string& path);
