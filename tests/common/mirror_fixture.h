// The loopback test mirror (tools/mirror.py) for GoogleTest: start it on a
// free port serving a folder, steer its misbehaviour through its control
// endpoints, read its request counts, and stop it. Also runs the sample-release
// builder (tools/make_sample_release.py). docs/test-mirror.md has the rules.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace halden_test {

struct http_reply {
    int status = 0;             // 0: no answer (refused, dropped, timed out)
    std::string body;
};

// One HTTP/1.1 request to 127.0.0.1:port with "Connection: close"; waits at
// most 30 seconds for the whole answer. Bodies of chunked answers are not decoded.
http_reply loopback_http(int port, const std::string& method, const std::string& target,
                         const std::string& body = "");

class mirror_server {
public:
    // Starts the mirror on root (extra command-line arguments after it) and
    // waits until it answers; a start failure is a test failure and leaves
    // running() false. The mirror is killed when the thread that started it
    // ends (the test's own thread), so a test that dies leaves none behind.
    explicit mirror_server(const std::string& root, const std::vector<std::string>& args = {});
    ~mirror_server();                       // stop()
    mirror_server(const mirror_server&) = delete;
    mirror_server& operator=(const mirror_server&) = delete;

    bool running() const { return pid_ > 0 && port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string host() const;               // "127.0.0.1:<port>", as a server list names it
    std::string base_url() const;           // "http://127.0.0.1:<port>/"

    // rule_json is one rule object, e.g. R"({"status": 404, "times": 1})".
    bool set_rule(const std::string& path, const std::string& rule_json);
    bool clear_rules();
    bool control(const std::string& order_json);   // a whole POST /__control order
    int request_count(const std::string& path);     // -1 when the mirror does not answer
    bool reset_stats();
    std::string stats_json();
    // Bytes of an endless body ({"endless": 1}) sent on path before the
    // client hung up; -1 until a client has.
    long long sent_before_hang_up(const std::string& path);

    // SIGTERM and wait (20 s, then SIGKILL); expects a clean exit. Idempotent.
    void stop();

private:
    pid_t pid_ = -1;
    int out_fd_ = -1;
    int port_ = 0;
};

std::string shell_quote(const std::string& text);
std::string json_quote(const std::string& text);
std::string url_encode_path(const std::string& path);

// Runs tools/make_sample_release.py with these arguments and returns its
// standard output; a non-zero exit fails the test.
std::string make_sample_release(const std::vector<std::string>& args);

} // namespace halden_test
