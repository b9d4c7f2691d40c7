// The input harness's demos draw the art set the build stages next to the
// executable, wherever the harness runs from.
#pragma once

#include "UTL_app_info.h"

#include <unistd.h>

#include <filesystem>
#include <string>

inline void use_art_beside_executable()
{
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return;   // the working folder's art, then
    const std::string path(exe, size_t(n));
    app_info::writable()->app_folder = path.substr(0, path.rfind('/') + 1);
}

// The table demos draw a test's own pictures when the working folder holds
// them, so scripted runs can read known colours back; else the build's set.
inline void use_art_beside_executable_unless_here(const char* picture)
{
    if (!std::filesystem::exists(std::string("Resources/bitmaps/interface/") + picture)) use_art_beside_executable();
}
