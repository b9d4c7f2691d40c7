// FILE_lock: flock(2) on a descriptor of the file or folder itself. The lock
// belongs to the open descriptor, not to a name on disk, so nothing stays
// behind, and a folder can be locked and removed without a file in it that
// a scan or a delete would have to step round.
#include "FILE_lock.h"

#include "FILE_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The files and folders this process holds, by identity: a second
// descriptor of its own would find them busy.
struct held_set {
    std::mutex lock;
    std::set<std::pair<dev_t, ino_t>> ids;
};
held_set& held_here()
{
    static held_set s;
    return s;
}

std::string bare(const std::string& path)
{
    std::string p = path;
    if (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool identity(int fd, std::pair<dev_t, ino_t>& id)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

} // namespace

err_code_t FILE_lock_busy()
{
    return FILE_errno_code(EWOULDBLOCK);
}

err_code_t FILE_lock::take(const std::string& path, bool make_file)
{
    release();
    const std::string p = bare(path);
    if (p.empty()) return FILE_errno_code(ENOENT);
    // A file opens for writing too: where flock is carried out by record
    // locks (NFS), an exclusive lock needs it. A folder opens no other way
    // than for reading, which is enough for flock itself.
    const int flags = O_CLOEXEC | O_NOCTTY | (make_file ? O_CREAT : 0);
    FILE_unique_fd fd(::open(p.c_str(), O_RDWR | flags, 0644));
    if (fd.get() < 0 && (errno == EISDIR || errno == EACCES || errno == EROFS))
        fd = FILE_unique_fd(::open(p.c_str(), O_RDONLY | flags, 0644));
    if (fd.get() < 0) return FILE_errno_or_eio();
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? FILE_lock_busy() : FILE_errno_or_eio();
    std::pair<dev_t, ino_t> id;
    if (!identity(fd.get(), id)) return FILE_errno_or_eio();
    {
        std::lock_guard<std::mutex> hold(held_here().lock);
        held_here().ids.insert(id);
    }
    m_fd = fd.release();
    m_path = path;
    return err_ok;
}

void FILE_lock::release()
{
    if (m_fd < 0) return;
    std::pair<dev_t, ino_t> id;
    if (identity(m_fd, id)) {
        std::lock_guard<std::mutex> hold(held_here().lock);
        held_here().ids.erase(id);
    }
    ::close(m_fd);   // drops the lock
    m_fd = -1;
    m_path.clear();
}

bool FILE_lock_is_busy(const std::string& path)
{
    const std::string p = bare(path);
    if (p.empty()) return false;
    FILE_unique_fd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return false;
    std::pair<dev_t, ino_t> id;
    if (!identity(fd.get(), id)) return false;
    {
        std::lock_guard<std::mutex> hold(held_here().lock);
        if (held_here().ids.count(id)) return false;
    }
    // a shared probe: two copies looking at once never make each other busy
    if (flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return false;   // closing fd drops it
    return errno == EWOULDBLOCK;
}
