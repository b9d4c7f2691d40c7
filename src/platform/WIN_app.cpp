// WIN_app: default application services.
#include "WIN_app.h"

#include <atomic>
#include <cstdio>

namespace {
WIN_open_url_t g_open_url = nullptr;
std::atomic<bool> g_quit{false};
} // namespace

void WIN_set_open_url(WIN_open_url_t open) { g_open_url = open; }

void WIN_open_url(const std::string& url)
{
    if (g_open_url) {
        g_open_url(url);
        return;
    }
    printf("Open in a web browser: %s\n", url.c_str());
    fflush(stdout);
}

void WIN_quit_app() { g_quit.store(true); }
bool WIN_quit_requested() { return g_quit.load(); }
void WIN_reset_quit() { g_quit.store(false); }
