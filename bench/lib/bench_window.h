// A GL window for the widget benchmarks: the main window through the
// platform layer, with the build folder as the application folder so that
// the pictures the sheets staged there ("Resources/bitmaps/interface/") are
// found wherever the benchmark runs from.
#pragma once

#include "OGL_context.h"
#include "UTL_app_info.h"
#include "window_mgr.h"

#include <unistd.h>

#include <cstdio>
#include <string>

// False, with a line saying so, when no GL window opens.
inline bool bench_open_window(const char* name)
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string path(exe, size_t(n));
        path.resize(path.rfind('/'));   // the benchmarks' folder, one below the build folder
        app_info::writable()->app_folder = path.substr(0, path.rfind('/') + 1);
    }
    ZAZOVO_setres(1);
    if (OGL_current_ctx()) return true;
    std::printf("%s: no GL window\n", name);
    return false;
}
