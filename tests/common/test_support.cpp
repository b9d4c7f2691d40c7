// Shared test helpers: folders, files, waits, children and the log.
#include "test_support.h"

#include "UTL_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <poll.h>
#include <pwd.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace halden_test {

temp_dir::temp_dir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/halden-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards. On
    // failure path_ stays empty, which the destructor takes as nothing to remove.
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp failed";
        return;
    }
    path_ = pattern + "/";
}

temp_dir::~temp_dir()
{
    if (path_.empty()) return;
    std::error_code ec;
    // permissions first: tests may leave unreadable folders behind
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The iterator opens a folder only when it is incremented past it, so rights added here
        // come in time for the descent. Links are left out because permissions() would follow them
        // and change a target outside this folder.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE leaves only this function: the test is marked failed, but the caller carries on.
    ASSERT_TRUE(f.good()) << "cannot write " << path;
}

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    // Stepping on by one character finds overlaps: "aa" occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string run_command(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "popen failed: " << command;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    // EXPECT rather than ASSERT, so the output gathered so far is still returned. A command ended
    // by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "command failed: " << command;
    return out;
}

// ---------------------------------------------------------------------------
// [SECTION] waits

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the clock is looked at, so even a limit of zero gives it one
    // chance.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] children

namespace {
err_code_t os_err(int e) { return make_err(err_domain_errno, e); }
} // namespace

err_code_t in_child(const std::function<bool()>& setup, const std::function<err_code_t()>& fn)
{
    int fds[2];
    if (pipe(fds) != 0) return os_err(EIO);
    // Empties the stdio buffers before the fork, so the child holds no copy of pending output that
    // it could write a second time.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        err_code_t e = setup() ? fn() : os_err(ENOSYS);
        // _exit skips the destructors and exit handlers copied from the parent; running them in
        // the child would, for one, remove the test's temporary folders.
        _exit(write(fds[1], &e, sizeof(e)) == sizeof(e) ? 0 : 3);
    }
    // The parent's write end has to go before the read: with it open, a child that dies without
    // answering would leave the read waiting forever.
    close(fds[1]);
    err_code_t e = err_ok;
    ssize_t n = read(fds[0], &e, sizeof(e));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return n == sizeof(e) ? e : os_err(ECHILD);
}

bool become_nobody()
{
    const passwd* pw = getpwnam("nobody");
    // The group is changed first, since after setuid the process would no longer have the right to
    // do it. The last test refuses a nobody that maps to root.
    return pw && setgid(pw->pw_gid) == 0 && setuid(pw->pw_uid) == 0 && geteuid() != 0;
}

err_code_t as_nobody(const std::function<err_code_t()>& fn)
{
    return in_child(become_nobody, fn);
}

bool child_could_not_run(err_code_t e)
{
    // An fn that itself answers ENOSYS or ECHILD cannot be told apart from a child that never ran
    // it.
    return e == os_err(ENOSYS) || e == os_err(ECHILD);
}

pid_t start_tied_child(std::vector<std::string> words, int out_fd)
{
    // Built before the fork, because allocating memory is not async-signal-safe. The pointers
    // refer to words, which is a copy and lives until the end of this function.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // Taken before the fork for the child's getppid() check: a parent that died before prctl took
    // effect would send no death signal, and the child would run on untied.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
        dup2(out_fd, STDOUT_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

bool ends_with_a_dying_test(const std::function<pid_t()>& start)
{
    int to_parent[2], to_child[2];
    if (pipe(to_parent) != 0) return false;
    if (pipe(to_child) != 0) {
        close(to_parent[0]);
        close(to_parent[1]);
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const pid_t started = start();
        (void)!write(to_parent[1], &started, sizeof started);
        // The child waits here until the parent has opened its pidfd. Aborting sooner could end
        // the started process first, and its id might then be gone or belong to another process.
        char go;
        (void)!read(to_child[0], &go, 1);
        std::abort();
    }
    close(to_parent[1]);
    close(to_child[0]);
    pid_t started = -1;
    // A failed start() sends -1, which counts as told but opens no pidfd, so it ends in the
    // failure below.
    const bool told = child > 0 && read(to_parent[0], &started, sizeof started) == ssize_t(sizeof started);
    close(to_parent[0]);
    // the started process is no child of ours: a pidfd sees its end all the same
    const int pidfd = started > 0 ? int(syscall(SYS_pidfd_open, started, 0)) : -1;
    (void)!write(to_child[1], "x", 1);
    close(to_child[1]);
    if (child > 0) waitpid(child, nullptr, 0);
    if (!told || pidfd < 0) {
        ADD_FAILURE() << "nothing was started";
        return false;
    }
    // A pidfd becomes readable when its process ends, so poll gives 1 for that and 0 once the
    // 30000 ms have passed.
    pollfd p{pidfd, POLLIN, 0};
    const bool ended = poll(&p, 1, 30000) == 1;
    if (!ended) kill(started, SIGKILL);
    close(pidfd);
    return ended;
}

// ---------------------------------------------------------------------------
// [SECTION] the log

log_file::log_file() : path_(dir_ / "log.txt")
{
    if (!halden_log_open(path_)) ADD_FAILURE() << "cannot open the log file " << path_;
}

log_file::~log_file()
{
    // The log is closed here, before the members die and dir_ removes the folder the file lies in.
    halden_log_close();
}

std::string log_file::text() const
{
    return read_file(path_);
}

std::vector<std::string> log_lines()
{
    std::vector<std::string> lines;
    halden_log_get_line_range(0, halden_log_get_line_count(0), 0, lines);
    return lines;
}

int log_lines_with(const std::string& needle)
{
    int n = 0;
    // Counts lines, not occurrences: a line that has needle twice adds one.
    for (const auto& line : log_lines())
        if (line.find(needle) != std::string::npos) ++n;
    return n;
}

path_stub::path_stub(const std::string& name, const std::string& body)
{
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    const std::string log = dir_ / "calls.log";
    const std::string script = dir_ / name;
    // The braces send the whole line through one append. A call with the arguments a and "b c"
    // logs [a][b c], and one without arguments logs an empty line.
    write_file(script, "#!/bin/sh\n"
                       "STUB_LOG='" + log + "'\n"
                       "{ for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; } >> \"$STUB_LOG\"\n" +
                       body + "\n");
    if (chmod(script.c_str(), 0755) != 0) ADD_FAILURE() << "chmod " << script;
    // The old PATH stays behind the stub's folder, so body can still find the usual tools.
    setenv("PATH", (dir_.path() + ":" + saved_path_).c_str(), 1);
}

path_stub::~path_stub()
{
    // Stubs that overlap must die in reverse order, as locals do, since each puts back the PATH it
    // found.
    setenv("PATH", saved_path_.c_str(), 1);
}

std::vector<std::string> path_stub::calls() const
{
    std::vector<std::string> lines;
    // The log is made by the first call, so a stub that was never run gives an empty list.
    std::ifstream in(dir_ / "calls.log");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace halden_test
