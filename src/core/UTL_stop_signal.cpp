// UTL_stop_signal: the handler notes the first signal and nothing else, so it
// stays async-signal-safe; the main thread does the stopping.
#include "UTL_stop_signal.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> s_pending{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int k_stop_signals[] = {SIGTERM, SIGINT, SIGHUP};

void on_stop_signal(int sig)
{
    int none = 0;
    if (s_pending.compare_exchange_strong(none, sig)) return;
    // asked again: the orderly stop is stuck or too slow for the sender
    signal(sig, SIG_DFL);
    raise(sig);
}

} // namespace

void UTL_stop_signals_catch()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : k_stop_signals) sigaction(sig, &action, nullptr);
}

int UTL_stop_signal_pending() { return s_pending.load(); }
