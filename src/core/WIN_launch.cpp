#include "WIN_launch.h"

#include "FILE_fd.h"
#include "UTL_app_info.h"
#include "WIN_say.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

int wait_for_child(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// The full path of an executable found on PATH as execvp would find it
// (the C library's default path when PATH is unset); empty when none is.
std::string find_on_path(const char* name)
{
    if (std::strchr(name, '/')) return name;
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/bin:/usr/bin";
    for (size_t from = 0; from <= path.size();) {
        size_t to = path.find(':', from);
        if (to == std::string::npos) to = path.size();
        const std::string folder = to == from ? "." : path.substr(from, to - from);
        const std::string candidate = folder + "/" + name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return std::string();
}

// Every program this one starts is started here: forked, given the clean
// state, then run. The pid, or -1 with *err the errno of the failure. With
// wait_exec the call returns once the child runs path or has failed to (it
// is then reaped): an exec that failed is a failure too, and sets
// *exec_failed. say_exec_error: the child prints "Execv error: %d" before
// it ends.
pid_t start_child(const char* path, char* const* argv, bool wait_exec, bool say_exec_error, int* err,
                  bool* exec_failed = nullptr)
{
    if (exec_failed) *exec_failed = false;
    // The child writes its exec's errno here; a successful exec closes the
    // pipe unwritten, so end of file means the program runs.
    int report[2] = {-1, -1};
    if (wait_exec && pipe2(report, O_CLOEXEC) != 0) {
        *err = errno;
        return -1;
    }
    std::fflush(stdout); // our earlier lines come out before anything the child prints
    const pid_t pid = fork();
    if (pid < 0) {
        *err = errno;
        if (wait_exec) {
            close(report[0]);
            close(report[1]);
        }
        return -1;
    }
    if (pid == 0) {
        WIN_clean_child_state();   // the report pipe stays open until the exec
        execv(path, argv);
        const int e = errno;
        // a closed standard output must not end the child before its exit status says why
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        (void)sigaction(SIGPIPE, &ignore, nullptr);
        if (report[1] >= 0) {
            ssize_t written = write(report[1], &e, sizeof e);
            (void)written; // the parent then sees end of file and takes it for a start
        }
        if (say_exec_error) child_report_exec_failure(e);
        _exit(e);
    }
    *err = 0;
    if (!wait_exec) return pid;
    close(report[1]);
    int e = 0;
    ssize_t got;
    while ((got = read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    if (got != ssize_t(sizeof e)) return pid;
    (void)wait_for_child(pid); // the child is gone
    *err = e;
    if (exec_failed) *exec_failed = true;
    return -1;
}

} // namespace

void WIN_clean_child_state()
{
    FILE_close_on_exec_from(3);
    // an ignored signal stays ignored across exec, and the mask is kept:
    // both were this program's (a worker's mask, the ignored SIGPIPE), not
    // the started one's
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sigaction(sig, &dfl, nullptr) == 0 || sig == SIGKILL || sig == SIGSTOP) continue;
        // The C library keeps the signals it uses itself (32 and 33) from
        // sigaction, yet one ignored by whoever started us stays ignored in
        // the started program: the kernel's own call sets them back.
        struct {
            void* handler;
            unsigned long flags;
            void* restorer;
            unsigned long mask;
        } kernel_dfl{};   // SIG_DFL is a null handler
        (void)syscall(SYS_rt_sigaction, sig, &kernel_dfl, nullptr, sizeof kernel_dfl.mask);
    }
    sigset_t none;
    sigemptyset(&none);
    (void)sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool WIN_launch_app(const char* path, const char* const* args, int* exec_error)
{
    // the vector is built before the fork: the child of a threaded program must
    // not allocate
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path));
    for (const char* const* a = args; a && *a; ++a) argv.push_back(const_cast<char*>(*a));
    argv.push_back(nullptr);

    int err = 0;
    bool exec_failed = false;
    const pid_t pid = start_child(path, argv.data(), exec_error != nullptr, true, &err, &exec_failed);
    if (exec_error) *exec_error = err;
    if (pid >= 0) {
        WIN_say("Launched PID: %d\n", int(pid));
    } else if (exec_failed) {
        // the log names the failure, not a program that runs
        WIN_say("Launch failed: %d (%s)\n", err, strerror(err));
    } else {
        WIN_say("Fork fail: %d\n", err);
    }
    return pid >= 0;
}

void LIN_open_url(const std::string& url)
{
    // the opener is looked up before the fork: a missing one is reported here
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    const std::string opener = find_on_path("xdg-open");
    int err = ENOENT;
    const pid_t pid = opener.empty() ? -1 : start_child(opener.c_str(), argv, true, false, &err);
    if (pid < 0) {
        WIN_say("Open URL %s failed: %d\n", url.c_str(), err);
        return;
    }
    (void)wait_for_child(pid);
}

int WIN_run_shell(const char* command)
{
    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command), nullptr};
    int err = 0;
    const pid_t pid = start_child("/bin/sh", argv, true, false, &err);
    if (pid < 0) return -1;
    const int status = wait_for_child(pid);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

char* WIN_get_computer_name()
{
    char name[64];
    if (gethostname(name, sizeof(name)) != 0) return nullptr;
    name[sizeof(name) - 1] = 0;   // a cut name need not be terminated
    return strdup(name);
}
