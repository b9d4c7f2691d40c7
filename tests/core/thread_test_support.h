// Waiting helpers for the thread tests: a gate one thread opens and others
// wait at, and a wait until a given thread sleeps
// in the kernel (how a test knows a destructor has reached its join).
// Every wait gives up after a generous limit and then says false.
#pragma once
#include "test_support.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace halden_test {

constexpr std::chrono::seconds k_thread_wait_limit{30};

class gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        changed_.notify_all();
    }
    bool wait()
    {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, k_thread_wait_limit, [&] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};


// The kernel's id of a thread, published by the thread itself.
class thread_id {
public:
    void set_to_current() { tid_ = static_cast<long>(::syscall(SYS_gettid)); }
    long get() const { return tid_; }

private:
    std::atomic<long> tid_{0};
};

// True once the thread is in state 'S' (sleeping, e.g. in a join or a
// semaphore wait).
inline bool wait_until_asleep(const thread_id& who)
{
    if (!eventually([&] { return who.get() != 0; })) return false;
    const std::string stat = "/proc/self/task/" + std::to_string(who.get()) + "/stat";
    return eventually([&] {
        std::ifstream in(stat);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
    });
}

} // namespace halden_test
