/*
 * Holds two process-wide atomics, the quit flag that loops poll and the function that opens web
 * addresses.
 */
#include "WIN_services.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<WIN_open_url_t> g_open_url{nullptr};
std::atomic<int> are_we_done{0};   // set by WIN_quit_app, never cleared in a run
static_assert(std::atomic<int>::is_always_lock_free, "WIN_quit_app is called from signal handlers");
} // namespace

void WIN_quit_app()
{
    are_we_done.store(1);
}

bool WIN_is_app_done()
{
    return are_we_done.load() != 0;
}

void WIN_reset_quit()
{
    are_we_done.store(0);
}

void WIN_set_open_url(WIN_open_url_t open)
{
    g_open_url = open;
}

void WIN_open_url(const std::string& url)
{
    // Loaded once into a local, so a change of opener on another thread cannot put a null between
    // test and call.
    if (WIN_open_url_t open = g_open_url.load()) {
        open(url);
        return;
    }
    std::printf("Open in a web browser: %s\n", url.c_str());
    std::fflush(stdout);
}
