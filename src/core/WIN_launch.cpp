#include "WIN_launch.h"

#include "FILE_fd.h"
#include "UTL_app_info.h"
#include "WIN_say.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

void ZAZOVO_set_app_path(std::string* out, app_path_type kind)
{
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/%d/exe", int(getpid()));
    ZAZOVO_set_app_path_from_link(link, out, kind);
}

void ZAZOVO_set_app_path_from_link(const char* link, std::string* out, app_path_type kind)
{
    static char buf[500];
    ssize_t n = readlink(link, buf, sizeof(buf) - 1);
    std::string exe;
    if (n == ssize_t(sizeof(buf) - 1)) {   // a full buffer may hold a cut path
        WIN_say("WARNING: Halden is stored too deeply in the file system, so I\n"
                "could not find the path with a simple readlink! I will assume\n"
                "that you are running Halden from the directory in which it is\n"
                "stored; if you're not, then there will be errors. To get rid of\n"
                "this message, move Halden someplace where a readlink with a buflen\n"
                "of strDIM-1 can find it.\n");
    } else if (n <= 0) {
        const int err = errno;
        WIN_say("WARNING: I could not find myself with a readlink! This might be\n"
                "because /proc isn't mounted. Avoiding entirely the issue of the\n"
                "stupidity of running something like Halden without /proc mounted,\n"
                "I'll just say that that won't work. I will assume that you are\n"
                "running Halden from the directory in which it is stored; if\n"
                "you're not, then there will be errors. Of course, it might've been\n"
                "something else, so I'll let perror do some talking for me.\n");
        std::fflush(stdout);
        errno = err;
        std::perror("readlink");
    } else {
        exe.assign(buf, size_t(n));
    }
    system_info_writable.case_sensitive_files = true;
    if (exe.empty()) exe = "./";
    if (kind == app_path_exe) {
        *out = exe;
    } else if (kind == app_path_folder) {
        // a separator at the very end is not the one that ends the folder
        const size_t last = exe.size() > 1 ? exe.rfind('/', exe.size() - 2) : std::string::npos;
        *out = last == std::string::npos ? exe : exe.substr(0, last + 1);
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

bool WIN_launch_app(const char* path, const char* const* args, int* exec_error)
{
    // the vector is built before the fork: the child of a threaded program must
    // not allocate
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path));
    for (const char* const* a = args; a && *a; ++a) argv.push_back(const_cast<char*>(*a));
    argv.push_back(nullptr);

    // The child writes its exec's errno here; a successful exec closes the
    // pipe unwritten, so end of file means the program runs.
    int report[2] = {-1, -1};
    if (exec_error) {
        *exec_error = 0;
        if (pipe2(report, O_CLOEXEC) != 0) {
            const int err = errno;
            WIN_say("Fork fail: %d\n", err);
            *exec_error = err;
            return false;
        }
    }

    std::fflush(stdout); // our earlier lines come out before anything the child prints
    pid_t pid = fork();
    if (pid < 0) {
        int err = errno;
        WIN_say("Fork fail: %d\n", err);
        if (exec_error) {
            close(report[0]);
            close(report[1]);
            *exec_error = err;
        }
        return false;
    }
    if (pid == 0) {
        FILE_close_on_exec_from(3);   // the report pipe stays open until the exec
        execv(path, argv.data());
        int err = errno;
        if (report[1] >= 0) {
            ssize_t written = write(report[1], &err, sizeof err);
            (void)written; // the parent then sees end of file and takes it for a start
        }
        child_report_exec_failure(err);
        _exit(err);
    }
    if (!exec_error) {
        WIN_say("Launched PID: %d\n", int(pid));
        return true;
    }

    close(report[1]);
    int err = 0;
    ssize_t got;
    while ((got = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got != ssize_t(sizeof err)) {
        WIN_say("Launched PID: %d\n", int(pid));
        return true;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // the child is gone: the log names the failure, not a program that runs
    WIN_say("Launch failed: %d (%s)\n", err, strerror(err));
    *exec_error = err;
    return false;
}

void LIN_open_url(const std::string& url)
{
    // posix_spawnp reports a program it could not run, which fork and exec
    // could only report from the child
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // nothing of this program's passes to the browser but the standard three
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    int err = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        WIN_say("Open URL %s failed: %d\n", url.c_str(), err);
        return;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

char* WIN_get_computer_name()
{
    char name[64];
    if (gethostname(name, sizeof(name)) != 0) return nullptr;
    name[sizeof(name) - 1] = 0;   // a cut name need not be terminated
    return strdup(name);
}
