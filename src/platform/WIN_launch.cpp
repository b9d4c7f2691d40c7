#include "WIN_launch.h"

#include "UTL_app_info.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <unistd.h>
#include <vector>

void ZAZOVO_set_app_path(std::string* out, app_path_type kind)
{
    system_info_writable.case_sensitive_files = true;

    char link[64];
    std::snprintf(link, sizeof(link), "/proc/%d/exe", int(getpid()));
    char buf[PATH_MAX];
    ssize_t n = readlink(link, buf, sizeof(buf));
    if (n <= 0 || size_t(n) >= sizeof(buf)) { // a full buffer may hold a cut path
        std::printf("Warning: could not read the application path from %s; using the working folder.\n",
                    link);
        *out = "./";
        return;
    }
    std::string exe(buf, size_t(n));
    if (kind == app_path_exe) {
        *out = exe;
    } else if (kind == app_path_folder) {
        *out = exe.substr(0, exe.rfind('/') + 1);
    }
}

namespace {

// After fork only async-signal-safe calls: no stdio, no allocation.
void child_report_exec_failure(int err)
{
    char text[32] = "Execv error: ";
    size_t len = 13;
    char digits[12];
    int nd = 0;
    unsigned v = unsigned(err);
    do {
        digits[nd++] = char('0' + v % 10);
        v /= 10;
    } while (v && nd < 12);
    while (nd) text[len++] = digits[--nd];
    text[len++] = '\n';
    ssize_t written = write(STDOUT_FILENO, text, len);
    (void)written; // nothing more a dying child can do about it
}

} // namespace

bool WIN_launch_app(const char* path, const char* const* args)
{
    // the vector is built before the fork: the child of a threaded program must
    // not allocate
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path));
    for (const char* const* a = args; a && *a; ++a) argv.push_back(const_cast<char*>(*a));
    argv.push_back(nullptr);

    std::fflush(stdout); // our earlier lines come out before anything the child prints
    pid_t pid = fork();
    if (pid < 0) {
        int err = errno;
        std::printf("Fork fail: %d\n", err);
        return false;
    }
    if (pid == 0) {
        execv(path, argv.data());
        int err = errno;
        child_report_exec_failure(err);
        _exit(err);
    }
    std::printf("Launched PID: %d\n", int(pid));
    return true;
}
