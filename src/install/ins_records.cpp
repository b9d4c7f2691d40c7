// ins_records: recording a failure in a pipeline record.
#include "ins_records.h"

#include <chrono>

#include <unistd.h>

void ins_set_err(ins_err& err, err_code_t code, std::string_view path, int32_t origin,
                 const char* src_file, int32_t src_line)
{
    err.code = code;
    err.path.assign(path);
    err.origin = origin;
    err.src_file = src_file;
    err.src_line = src_line;
}

ins_checksum_data::~ins_checksum_data()
{
    // Descriptor 0 is valid; -1 marks none.
    if (fd >= 0) close(fd);
}

void ins_blob_budget::wait_for_room(const std::function<bool()>& give_up)
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_held >= m_limit) {
        // Called with m_lock held, so give_up must not use this budget's methods, or it deadlocks.
        if (give_up && give_up()) return;
        m_room.wait_for(lock, std::chrono::milliseconds(100));
    }
}

void ins_blob_budget::hold(long long bytes)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Doesn't check the limit: with limit 100 and 90 held, adding 50 gives 140, and waiters stay
    // until it drops below 100.
    m_held += bytes;
}

void ins_blob_budget::release(long long bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_held -= bytes;
    }
    // Wakes every waiter, since one release may make room for several.
    m_room.notify_all();
}

long long ins_blob_budget::held() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_held;
}
