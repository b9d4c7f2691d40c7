/*
 * Runs a Python mirror process for the tests and talks to it over plain loopback sockets. The
 * constructor starts the child with a pipe, reads the chosen port from that pipe and proves it
 * with one request. From then on control orders and statistics go through loopback_http to that
 * port, one new connection for each request. The quoting helpers make paths fit for JSON orders,
 * query strings and shell commands. stop() ends the child first and closes the pipe after it, and
 * the destructor calls it too.
 */
#include "mirror_fixture.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace halden_test {

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int k_start_ms = 30000;   // a cold Python start on a busy machine
constexpr int k_reply_ms = 30000;
constexpr int k_stop_ms = 20000;

// Clamped at 0 because poll() takes a negative time-out as no limit, so a deadline already past
// would block for ever.
int ms_left(clock_type::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until fd is readable or the deadline passes; false on time-out.
bool wait_readable(int fd, clock_type::time_point deadline)
{
    // An interrupted poll() starts again with only the time still left, so signals cannot stretch
    // the deadline. A hang-up also counts as readable: the caller's next read then returns 0 and
    // ends its loop.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int n = ::poll(&p, 1, ms_left(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

std::string tools_path(const char* name)
{
    return std::string(HALDEN_SOURCE_DIR) + "/tools/" + name;
}

// Waits for the child to end; its wait status, or -1 after the time-out.
int wait_child(pid_t pid, int timeout_ms)
{
    int status = 0;
    // pidfd lets poll() wait for the exit without a sleep loop.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int n;
        do {
            n = ::poll(&p, 1, timeout_ms);
        } while (n < 0 && errno == EINTR);
        ::close(pidfd);
        // On a time-out the child is not reaped, so the caller still has to end it and wait for
        // it.
        if (n <= 0) return -1;
        return ::waitpid(pid, &status, 0) == pid ? status : -1;
    }
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    while (clock_type::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        // With no descriptors to watch, poll() is a plain 10 ms sleep between the WNOHANG checks.
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 10);       // old kernels only: no pidfd to wait on
    }
    return -1;
}

} // namespace

http_reply loopback_http(int port, const std::string& method, const std::string& target,
                         const std::string& body)
{
    // Status stays 0 on every early return below, which is how callers tell no answer from an HTTP
    // error.
    http_reply reply;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return reply;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return reply;
    }
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Connection: close\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
    // send() may take only part of the request, so the loop goes on from the first unsent byte.
    // MSG_NOSIGNAL turns a connection closed by the mirror into an error return; SIGPIPE would end
    // the whole test program.
    for (size_t sent = 0; sent < request.size();) {
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            ::close(fd);
            return reply;
        }
        sent += static_cast<size_t>(n);
    }
    std::string raw;
    auto deadline = clock_type::now() + std::chrono::milliseconds(k_reply_ms);
    char buf[65536];
    // The request asks for the connection to be closed, so the end of the stream marks the end of
    // the answer and no Content-Length is read.
    while (wait_readable(fd, deadline)) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        raw.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    size_t head_end = raw.find("\r\n\r\n");
    if (raw.compare(0, 9, "HTTP/1.1 ") != 0 || head_end == std::string::npos) return reply;
    // The prefix checked above is 9 characters long, so "HTTP/1.1 404 Not Found" is parsed from
    // "404" and atoi stops at the space.
    reply.status = std::atoi(raw.c_str() + 9);
    reply.body = raw.substr(head_end + 4);
    return reply;
}

mirror_server::mirror_server(const std::string& root, const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"python3", tools_path("mirror.py"), "--root", root,
                                      "--port", "0"};
    words.insert(words.end(), args.begin(), args.end());

    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
        return;
    }
    pid_ = start_tied_child(std::move(words), pipe_fds[1]);
    ::close(pipe_fds[1]);
    if (pid_ < 0) {
        ::close(pipe_fds[0]);
        ADD_FAILURE() << "fork failed";
        return;
    }
    out_fd_ = pipe_fds[0];

    // The mirror prints "PORT <n>" once its socket listens.
    std::string line;
    auto deadline = clock_type::now() + std::chrono::milliseconds(k_start_ms);
    // One read may bring only part of the line: "PORT 40" and then "123\n" give 40123. The parent
    // closed its own write end above, so a child that dies early ends this loop by end of file,
    // well before the deadline.
    while (line.find('\n') == std::string::npos && wait_readable(out_fd_, deadline)) {
        char buf[256];
        ssize_t n = ::read(out_fd_, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    if (line.compare(0, 5, "PORT ") != 0 || line.find('\n') == std::string::npos) {
        ADD_FAILURE() << "the mirror did not start; it printed: " << line;
        stop();
        return;
    }
    port_ = std::atoi(line.c_str() + 5);
    if (loopback_http(port_, "GET", "/__stats").status != 200) {
        ADD_FAILURE() << "the mirror on port " << port_ << " does not answer";
        stop();
        // The port had to be set for the request above; zero again, it no longer names a mirror
        // that has been stopped.
        port_ = 0;
    }
}

mirror_server::~mirror_server()
{
    stop();
}

void mirror_server::stop()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = wait_child(pid_, k_stop_ms);
        if (status == -1) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            ADD_FAILURE() << "the mirror ignored SIGTERM";
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "the mirror ended with wait status " << status;
        }
        // Forgetting the pid makes a second stop() do nothing, so the destructor may follow an
        // explicit call, and no signal goes to a pid the system has since reused.
        pid_ = -1;
    }
    if (out_fd_ >= 0) {
        ::close(out_fd_);
        out_fd_ = -1;
    }
}

std::string mirror_server::host() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

std::string mirror_server::base_url() const
{
    return "http://" + host() + "/";
}

bool mirror_server::control(const std::string& order_json)
{
    return loopback_http(port_, "POST", "/__control", order_json).status == 200;
}

bool mirror_server::set_rule(const std::string& path, const std::string& rule_json)
{
    // Only the path is quoted; rule_json goes in as it is and must be valid JSON. Path "/a" with
    // {"status": 404} gives {"rules": {"/a": {"status": 404}}}.
    return control("{\"rules\": {" + json_quote(path) + ": " + rule_json + "}}");
}

bool mirror_server::clear_rules()
{
    return control(R"({"clear_rules": true})");
}

bool mirror_server::reset_stats()
{
    return control(R"({"reset_stats": true})");
}

int mirror_server::request_count(const std::string& path)
{
    http_reply r = loopback_http(port_, "GET", "/__stats?path=" + url_encode_path(path));
    return r.status == 200 ? std::atoi(r.body.c_str()) : -1;
}

std::string mirror_server::stats_json()
{
    return loopback_http(port_, "GET", "/__stats").body;
}

long long mirror_server::sent_before_hang_up(const std::string& path)
{
    const std::string stats = stats_json();
    const size_t sent = stats.find("\"sent\"");
    const std::string key = json_quote(path) + ": ";
    // The search for the path starts at "sent", so the same path listed earlier in the statistics
    // is not taken. The key includes the colon and one space, which puts the number right behind
    // it.
    const size_t at = sent == std::string::npos ? sent : stats.find(key, sent);
    if (at == std::string::npos) return -1;
    return std::atoll(stats.c_str() + at + key.size());
}

std::string shell_quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and a new one opened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string json_quote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string url_encode_path(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: a space, 0x20, becomes %20. Slashes are kept, so the path keeps its
            // folders.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string make_sample_release(const std::vector<std::string>& args)
{
    std::string command = "python3 " + shell_quote(tools_path("make_sample_release.py"));
    for (const auto& a : args) command += " " + shell_quote(a);
    return run_command(command);
}

} // namespace halden_test
