// HTTP transfers against the loopback mirror: into memory, files and folders;
// statuses, broken connections, stalls and aborts with their codes; progress,
// the user agent, the proxy and TLS peer checks.
#include "FILE_compress.h"
#include "UTL_app_info.h"
#include "UTL_http.h"
#include "mirror_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <arpa/inet.h>
#include <fcntl.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace halden_test;

namespace {

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

std::string patterned_bytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

std::string body_of(UTL_http_get_file& t)
{
    std::vector<char> v;
    t.swap_data(v);
    return std::string(v.begin(), v.end());
}

err_code_t curl_code(int c) { return UTL_http_curl_err(c); }
err_code_t http_code(int s) { return UTL_http_status_err(s); }

// Counts its calls and notes what the transfer said at the time. The test
// names the transfer right after constructing it; a call that comes first
// waits for the name.
class counting_subscriber : public UTL_http_subscriber {
public:
    void request_complete() override
    {
        eventually([&] { return transfer.load() != nullptr; });
        UTL_http_get_file* t = transfer.load();
        done_when_told = t && t->is_done();
        error_when_told = t ? t->get_error() : err_ok;
        calls.fetch_add(1);
    }
    std::atomic<UTL_http_get_file*> transfer{nullptr};
    std::atomic<int> calls{0};
    bool done_when_told = false;
    err_code_t error_when_told = err_ok;
};

class HttpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        UTL_net_startup();
        snprintf(system_info_writable.platform_text, sizeof system_info_writable.platform_text,
                 "LIN_64bit");
    }

    void SetUp() override
    {
        blob = patterned_bytes(100000);
        write_file(dir / "hello.txt", "hello, world\n");
        write_file(dir / "blob.bin", blob);
        ASSERT_EQ(::mkdir((dir / "sub folder").c_str(), 0755), 0);
        write_file(dir / "sub folder/a b+c.txt", "spaced\n");
        mirror = std::make_unique<mirror_server>(dir.path());
        ASSERT_TRUE(mirror->running());
    }

    std::string url(const std::string& path) const { return mirror->base_url() + path; }

    // Fetches into memory and waits for the end.
    std::unique_ptr<UTL_http_get_file> fetch(const std::string& u, const std::string& ca = "")
    {
        auto t = std::make_unique<UTL_http_get_file>(u, nullptr, ca, nullptr);
        EXPECT_TRUE(t->block_until_done(120000)) << u;
        return t;
    }

    temp_dir dir;
    std::string blob;
    std::unique_ptr<mirror_server> mirror;
};

} // namespace

TEST_F(HttpTest, FetchesIntoMemoryWithSpacesEncoded)
{
    auto t = fetch(url("sub folder/a b+c.txt"));
    EXPECT_TRUE(t->is_done());
    EXPECT_TRUE(t->is_ok());
    EXPECT_EQ(t->get_error(), err_ok);
    EXPECT_EQ(body_of(*t), "spaced\n");
    EXPECT_EQ(mirror->request_count("/sub folder/a b+c.txt"), 1);

    auto big = fetch(url("blob.bin"));
    ASSERT_TRUE(big->is_ok());
    EXPECT_EQ(big->get_progress(), 100.0f);
    EXPECT_GT(big->get_dl_rate(), 0.0f);
    EXPECT_FALSE(big->is_net_fail());
    EXPECT_EQ(body_of(*big), blob);
    // the end stays observable: every later wait succeeds at once
    EXPECT_TRUE(big->block_until_done(0));
    EXPECT_TRUE(big->block_until_done(0));
}

TEST_F(HttpTest, WritesTheBodyToAFileOnlyOnSuccess)
{
    {
        UTL_http_get_file t(url("blob.bin"), dir / "copy.bin", false, "", nullptr);
        ASSERT_TRUE(t.block_until_done(60000));
        EXPECT_TRUE(t.is_ok());
        EXPECT_EQ(read_file(dir / "copy.bin"), blob);
    }
    {
        UTL_http_get_file t(url("missing.bin"), dir / "never.bin", false, "", nullptr);
        ASSERT_TRUE(t.block_until_done(60000));
        EXPECT_EQ(t.get_error(), http_code(404));
        EXPECT_NE(::access((dir / "never.bin").c_str(), F_OK), 0);
    }
    {
        // a folder that does not exist: the disk error is the transfer's error
        UTL_http_get_file t(url("hello.txt"), dir / "no folder/x.txt", false, "", nullptr);
        ASSERT_TRUE(t.block_until_done(60000));
        EXPECT_FALSE(t.is_ok());
        EXPECT_EQ(t.get_error(), make_err(err_domain_errno, ENOENT));
    }
    {
        // the body goes through a part file: a transfer broken half-way leaves
        // the file that was there whole, and no part file behind
        write_file(dir / "kept.bin", "the old file");
        ASSERT_TRUE(mirror->set_rule("/blob.bin", R"({"truncate": 5000, "times": 1})"));
        UTL_http_get_file t(url("blob.bin"), dir / "kept.bin", false, "", nullptr);
        ASSERT_TRUE(t.block_until_done(60000));
        EXPECT_EQ(t.get_error(), curl_code(CURLE_PARTIAL_FILE));
        EXPECT_EQ(read_file(dir / "kept.bin"), "the old file");
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_NE(0u, entry.path().filename().string().rfind(".halden-part-", 0)) << entry.path();
    }
}

TEST_F(HttpTest, StatusesOtherThan200FailAndRedirectsAreFollowed)
{
    struct row {
        const char* name;
        const char* path;
        const char* rule;        // null: none
        err_code_t error;        // err_ok: success
        const char* body;        // expected body on success
    };
    const row rows[] = {
        {"missing file", "missing.txt", nullptr, http_code(404), nullptr},
        {"server error", "hello.txt", R"({"status": 500, "times": 1})", http_code(500), nullptr},
        {"no content", "hello.txt", R"({"status": 204, "times": 1})", http_code(204), nullptr},
        {"partial content", "hello.txt", R"({"status": 206, "times": 1})", http_code(206), nullptr},
        {"301 to a file", "moved.txt", R"({"status": 301, "redirect": "/hello.txt"})", err_ok,
         "hello, world\n"},
        {"302 chain to a file", "twice.txt", R"({"redirect": "/moved.txt"})", err_ok,
         "hello, world\n"},
        {"302 to a missing file", "gone.txt", R"({"redirect": "/missing.txt"})", http_code(404),
         nullptr},
        {"redirect loop", "loop.txt", R"({"redirect": "/loop.txt"})",
         curl_code(CURLE_TOO_MANY_REDIRECTS), nullptr},
        {"redirect to a local file", "local.txt", R"({"redirect": "file:///etc/hostname"})",
         curl_code(CURLE_UNSUPPORTED_PROTOCOL), nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.rule) {
            ASSERT_TRUE(mirror->set_rule(std::string("/") + r.path, r.rule));
        }
        auto t = fetch(url(r.path));
        EXPECT_EQ(t->get_error(), r.error);
        EXPECT_EQ(t->is_ok(), r.error == err_ok);
        EXPECT_FALSE(UTL_http_is_error_bad_net(t->get_error()));
        if (r.body) {
            EXPECT_EQ(body_of(*t), r.body);
        }
    }
}

TEST_F(HttpTest, BrokenConnectionsFailWithNetworkCodes)
{
    // a bound socket that does not listen: connections to it are refused
    int closed = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(closed, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(::getsockname(closed, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x";

    struct row {
        const char* name;
        const char* rule;   // for /blob.bin; null: the refused URL
        int curl_result;
    };
    const row rows[] = {
        {"dropped without an answer", R"({"drop": 1})", CURLE_GOT_NOTHING},
        {"reset without an answer", R"({"drop": "reset"})", CURLE_RECV_ERROR},
        {"truncated body", R"({"truncate": 5000})", CURLE_PARTIAL_FILE},
        {"truncated chunked body", R"({"chunked": 1, "truncate": 5000})", CURLE_PARTIAL_FILE},
        {"connection refused", nullptr, CURLE_COULDNT_CONNECT},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.rule) {
            ASSERT_TRUE(mirror->set_rule("/blob.bin", r.rule));
        }
        auto t = fetch(r.rule ? url("blob.bin") : refused);
        EXPECT_FALSE(t->is_ok());
        EXPECT_EQ(t->get_error(), curl_code(r.curl_result));
        EXPECT_TRUE(UTL_http_is_error_bad_net(t->get_error()));
    }
    ::close(closed);
}

// A peer breaking the protocol: a fault of its own kind, never told as a
// network failure nor as this process being out of memory.
TEST_F(HttpTest, ProtocolFaultsOfThePeerAreNotNetworkFailures)
{
    struct row {
        const char* name;
        const char* rule;
        int curl_result;
    };
    const row rows[] = {
        {"a header line of 100 MB", R"({"header_line": 100000000})", CURLE_WEIRD_SERVER_REPLY},
        {"a redirect loop", R"({"redirect": "/blob.bin"})", CURLE_TOO_MANY_REDIRECTS},
        {"a reply that is no HTTP", R"({"weird": "1"})", CURLE_UNSUPPORTED_PROTOCOL},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(mirror->set_rule("/blob.bin", r.rule));
        auto t = fetch(url("blob.bin"));
        EXPECT_FALSE(t->is_ok());
        EXPECT_EQ(t->get_error(), curl_code(r.curl_result)) << error_str(t->get_error());
        EXPECT_TRUE(UTL_http_is_error_peer_fault(t->get_error()));
        EXPECT_FALSE(UTL_http_is_error_bad_net(t->get_error()));
    }
}

// Every body a peer controls ends the moment it passes its cap, and a length
// announced above the cap is refused before the body: memory and the disk
// hold at most the cap, whatever the server sends.
TEST_F(HttpTest, BodiesEndAsTheyPassTheirCap)
{
    ASSERT_EQ(::mkdir((dir / "dest").c_str(), 0755), 0);
    struct row {
        const char* name;
        const char* rule;
        int64_t cap;
        std::function<std::unique_ptr<UTL_http_get_file>()> start;
    };
    const std::string list = dir / "dest/server_list_10.txt";
    const row rows[] = {
        {"an endless server list", R"({"endless": 1})", UTL_cap_server_list,
         [&] { return std::make_unique<UTL_http_get_file>(url("blob.bin"), list, false, "", nullptr); }},
        {"an endless manifest archive", R"({"endless": 1})", UTL_cap_manifest_archive,
         [&] { return std::make_unique<UTL_http_get_file>(url("blob.bin"), dir / "dest/directory.txt", true, "",
                                                          nullptr); }},
        {"an endless service answer", R"({"endless": 1})", UTL_cap_service_answer,
         [&] { return std::make_unique<UTL_http_get_file>(url("blob.bin"), nullptr, "", nullptr,
                                                          UTL_cap_service_answer); }},
        {"an endless answer in memory", R"({"endless": 1})", UTL_cap_answer,
         [&] { return std::make_unique<UTL_http_get_file>(url("blob.bin"), nullptr, "", nullptr); }},
        // a petabyte announced: nothing of the body is taken
        {"a lying length for memory", R"({"length": 1125899906842624})", 0,
         [&] { return std::make_unique<UTL_http_get_file>(url("blob.bin"), nullptr, "", nullptr); }},
        {"a lying length for a file", R"({"length": 1125899906842624})", 0,
         [&] { return std::make_unique<UTL_http_get_file>(url("blob.bin"), list, false, "", nullptr); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(mirror->reset_stats());
        ASSERT_TRUE(mirror->set_rule("/blob.bin", r.rule));
        auto t = r.start();
        ASSERT_TRUE(t->block_until_done(120000));
        EXPECT_FALSE(t->is_ok());
        EXPECT_EQ(UTL_err_too_long, t->get_error()) << error_str(t->get_error());
        EXPECT_FALSE(UTL_http_is_error_bad_net(t->get_error()));
        std::vector<char> v;
        t->swap_data(v);
        EXPECT_LE(int64_t(v.capacity()), std::max<int64_t>(r.cap, 1 << 20));
        if (r.cap) {
            // the hang-up came at the cap, give or take what sockets hold
            EXPECT_TRUE(eventually([&] { return mirror->sent_before_hang_up("/blob.bin") >= 0; }));
            EXPECT_LT(mirror->sent_before_hang_up("/blob.bin"), r.cap + (int64_t(16) << 20));
        }
        t.reset();
        // nothing but the temporary folder's own files: no part file, no list
        for (const auto& e : std::filesystem::directory_iterator(dir / "dest")) ADD_FAILURE() << e.path();
    }
}

TEST_F(HttpTest, ProgressFollowsTheAnnouncedLength)
{
    // half the body, then a pause: the transfer is seen half way
    ASSERT_TRUE(mirror->set_rule("/blob.bin", R"({"stall": 3, "stall_after": 50000})"));
    UTL_http_get_file t(url("blob.bin"), nullptr, "", nullptr);
    EXPECT_TRUE(eventually([&] { return t.get_progress() == 50.0f; }));
    EXPECT_FALSE(t.is_done());
    EXPECT_FALSE(t.block_until_done(0));
    ASSERT_TRUE(t.block_until_done(60000));
    EXPECT_TRUE(t.is_ok());
    EXPECT_EQ(t.get_progress(), 100.0f);
    EXPECT_EQ(body_of(t), blob);

    // no length announced: the percentage stays unknown
    ASSERT_TRUE(mirror->set_rule("/blob.bin", R"({"chunked": 1})"));
    auto chunked = fetch(url("blob.bin"));
    EXPECT_TRUE(chunked->is_ok());
    EXPECT_EQ(chunked->get_progress(), -1.0f);
    EXPECT_EQ(body_of(*chunked), blob);
}

TEST_F(HttpTest, SubscriberIsToldOnceAfterTheEnd)
{
    counting_subscriber sub;
    {
        UTL_http_get_file t(url("hello.txt"), nullptr, "", &sub);
        sub.transfer = &t;
        ASSERT_TRUE(eventually([&] { return sub.calls.load() == 1; }));
        EXPECT_TRUE(sub.done_when_told);
        EXPECT_EQ(sub.error_when_told, err_ok);
    }
    EXPECT_EQ(sub.calls.load(), 1);
}

TEST_F(HttpTest, DestroyingDuringAStallAbortsWithinAboutASecond)
{
    ASSERT_TRUE(mirror->set_rule("/hello.txt", R"({"stall": 120})"));
    counting_subscriber sub;
    auto t = std::make_unique<UTL_http_get_file>(url("hello.txt"), nullptr, "", &sub);
    sub.transfer = t.get();
    ASSERT_TRUE(eventually([&] { return mirror->request_count("/hello.txt") == 1; }));
    EXPECT_FALSE(t->is_done());
    const auto start = clock_type::now();
    t.reset();
    EXPECT_LT(seconds_since(start), 5.0);   // one progress report, not the stall
    EXPECT_EQ(sub.calls.load(), 1);
    EXPECT_TRUE(sub.done_when_told);
    EXPECT_EQ(sub.error_when_told, curl_code(CURLE_OPERATION_TIMEDOUT));
}

// The stall watch's clock for the next test: the real monotonic clock plus
// what the test adds.
std::atomic<int64_t> g_stall_offset_us{0};
int64_t shifted_clock()
{
    return UTL_monotonic_us() + g_stall_offset_us.load();
}

TEST_F(HttpTest, ThirtySecondsWithoutDataIsATimeOut)
{
    ASSERT_TRUE(mirror->set_rule("/blob.bin", R"({"stall": 120, "stall_after": 1000})"));
    g_stall_offset_us = 0;
    UTL_http_set_clock(shifted_clock);
    struct restore {
        ~restore() { UTL_http_set_clock(nullptr); }
    } restore_clock;
    UTL_http_get_file t(url("blob.bin"), nullptr, "", nullptr);
    // the first 1000 bytes (1 %) arrived, then nothing more comes
    ASSERT_TRUE(eventually([&] { return t.get_progress() >= 1.0f; }));
    EXPECT_FALSE(t.is_done());

    // the watch's own test shows that the limit itself is not yet a stall
    EXPECT_EQ(30000000, UTL_http_get_file::stall_limit_us);
    g_stall_offset_us = UTL_http_get_file::stall_limit_us + 1000000;
    ASSERT_TRUE(t.block_until_done(20000));
    EXPECT_EQ(t.get_error(), curl_code(CURLE_OPERATION_TIMEDOUT));
    EXPECT_TRUE(UTL_http_is_error_bad_net(t.get_error()));
}

TEST(HttpStallWatch, MoreThanTheLimitWithoutDataIsAStall)
{
    int64_t now = 5;
    UTL_http_stall_watch watch(30000000, [&] { return now; });
    watch.restart();
    now += 30000000;
    EXPECT_FALSE(watch.stalled());   // exactly the limit is not more than it
    now += 1;
    EXPECT_TRUE(watch.stalled());
    watch.restart();                 // data came
    EXPECT_FALSE(watch.stalled());
    now += 29999999;
    EXPECT_FALSE(watch.stalled());
}

TEST_F(HttpTest, PostSendsJsonWithTheUserAgent)
{
    const std::string payload = R"({"hit": "one"})";
    struct row {
        int beta;
        const char* agent;
    };
    const row rows[] = {{0, "Halden Installer 3.40r3-final-LIN_64bit"},
                        {1, "Halden Installer 3.40r3-beta-LIN_64bit"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.agent);
        UTL_http_set_beta(r.beta != 0);
        ASSERT_TRUE(mirror->control(R"({"reset_collected": true})"));
        UTL_http_get_file t(url("collect"), &payload, "", nullptr);
        ASSERT_TRUE(t.block_until_done(60000));
        EXPECT_TRUE(t.is_ok());
        std::string collected = loopback_http(mirror->port(), "GET", "/__collected").body;
        EXPECT_NE(collected.find(R"("method": "POST")"), std::string::npos) << collected;
        EXPECT_NE(collected.find(R"("Content-Type": "application/json")"), std::string::npos)
            << collected;
        EXPECT_NE(collected.find(std::string(R"("User-Agent": ")") + r.agent + "\""),
                  std::string::npos)
            << collected;
        EXPECT_EQ(loopback_http(mirror->port(), "GET", "/__collected/0").body, payload);
    }
    UTL_http_set_beta(false);

    // an empty body is a GET
    std::string empty;
    UTL_http_get_file t(url("hello.txt"), &empty, "", nullptr);
    ASSERT_TRUE(t.block_until_done(60000));
    EXPECT_EQ(body_of(t), "hello, world\n");
}

TEST_F(HttpTest, TransfersStartedAfterAProxyIsSetUseIt)
{
    UTL_set_proxy_host(mirror->host());
    std::string proxy;
    UTL_get_proxy_host(proxy);
    EXPECT_EQ(proxy, mirror->host());
    // the name cannot resolve; only the proxy can answer for it
    auto t = fetch("http://no-such-host.invalid/hello.txt");
    UTL_set_proxy_host("");
    EXPECT_TRUE(t->is_ok()) << error_str(t->get_error());
    EXPECT_EQ(body_of(*t), "hello, world\n");
    EXPECT_EQ(mirror->request_count("/hello.txt"), 1);
}

namespace {

// A TLS server on 127.0.0.1 with a self-signed certificate for that address,
// answering every GET with "secure hello\n".
class tls_server {
public:
    explicit tls_server(const temp_dir& dir)
    {
        cert = dir / "cert.pem";
        const std::string key = dir / "key.pem";
        run_command("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                    " -addext subjectAltName=IP:127.0.0.1 -keyout " + shell_quote(key) +
                    " -out " + shell_quote(cert) + " 2>/dev/null");
        const char* script =
            "import http.server, ssl, sys\n"
            "class H(http.server.BaseHTTPRequestHandler):\n"
            "    def do_GET(self):\n"
            "        b = b'secure hello\\n'\n"
            "        self.send_response(200)\n"
            "        self.send_header('Content-Length', str(len(b)))\n"
            "        self.end_headers()\n"
            "        self.wfile.write(b)\n"
            "    def log_message(self, *a): pass\n"
            "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
            "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
            "c.load_cert_chain(sys.argv[1], sys.argv[2])\n"
            "s.socket = c.wrap_socket(s.socket, server_side=True)\n"
            "print('PORT %d' % s.server_address[1], flush=True)\n"
            "s.serve_forever()\n";
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = start_tied_child({"python3", "-c", script, cert, key}, fds[1]);
        ::close(fds[1]);
        std::string line;
        pollfd p{fds[0], POLLIN, 0};
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 20000) == 1) {
            char buf[64];
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, size_t(n));
        }
        ::close(fds[0]);
        if (line.compare(0, 5, "PORT ") == 0) port = std::atoi(line.c_str() + 5);
    }
    ~tls_server()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    std::string cert;
    int port = 0;

private:
    pid_t pid_ = -1;
};

} // namespace

TEST_F(HttpTest, HttpsChecksThePeerAgainstTheGivenBundle)
{
    tls_server server(dir);
    ASSERT_GT(server.port, 0);
    const std::string u = "https://127.0.0.1:" + std::to_string(server.port) + "/x";

    auto trusted = fetch(u, server.cert);
    EXPECT_TRUE(trusted->is_ok()) << error_str(trusted->get_error());
    EXPECT_EQ(body_of(*trusted), "secure hello\n");

    // without the bundle the self-signed peer is refused
    auto untrusted = fetch(u);
    EXPECT_EQ(untrusted->get_error(), curl_code(CURLE_PEER_FAILED_VERIFICATION));
    EXPECT_FALSE(UTL_http_is_error_bad_net(untrusted->get_error()));

    // a bundle that cannot be read fails the transfer and nothing else
    counting_subscriber sub;
    {
        UTL_http_get_file t(u, nullptr, dir / "no such bundle.pem", &sub);
        sub.transfer = &t;
        ASSERT_TRUE(t.block_until_done(60000));
        EXPECT_EQ(t.get_error(), make_err(err_domain_errno, ENOENT));
    }
    EXPECT_EQ(sub.calls.load(), 1);
}

// A test that dies must not leave its server holding ctest's output.
TEST(HttpTlsServer, EndsWithTheProcessThatStartedIt)
{
    temp_dir dir;
    EXPECT_TRUE(ends_with_a_dying_test([&] {
        static std::optional<tls_server> server;   // alive until the abort
        server.emplace(dir);
        return server->port > 0 ? server->pid() : -1;
    })) << "the TLS server outlived the test that started it";
}

TEST(HttpHelpers, UrlsPathsAndBadNetCodes)
{
    struct url_row {
        const char* in;
        const char* out;
    };
    const url_row urls[] = {
        {"http://h/a b/c  d.zip", "http://h/a%20b/c%20%20d.zip"},
        {" ", "%20"},
        {"http://h/a%20b+c?x=1&y", "http://h/a%20b+c?x=1&y"},   // nothing else changes
        {"", ""},
    };
    for (const url_row& r : urls) {
        SCOPED_TRACE(r.in);
        std::string u = r.in;
        UTL_http_encode_url(u);
        EXPECT_EQ(u, r.out);
    }

    const url_row paths[] = {
        {"/tmp/directory.txt", "directory.txt"},
        {"a/b/", "b/"},
        {"ab/", "ab/"},
        {"/", ""},
        {"name", "name"},
        {"", ""},
        {"/a/", "a/"},
    };
    for (const url_row& r : paths) {
        SCOPED_TRACE(r.in);
        std::string out = "stale";
        UTL_http_get_file::get_file_with_path(out, r.in);
        EXPECT_EQ(out, r.out);
    }

    for (int c : {5, 6, 7, 18, 28, 52, 55, 56}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(UTL_http_is_error_bad_net(curl_code(c)));
    }
    EXPECT_TRUE(UTL_http_is_error_bad_net(err_code_t(0x80000004u)));
    for (err_code_t code : {err_ok, curl_code(35), curl_code(60), curl_code(23), http_code(404),
                            http_code(28), make_err(err_domain_errno, 28)}) {
        SCOPED_TRACE(uint32_t(code));
        EXPECT_FALSE(UTL_http_is_error_bad_net(code));
    }
    EXPECT_EQ(uint32_t(http_code(404)), 0x20000194u);
    EXPECT_EQ(uint32_t(curl_code(28)), 0x1000001Cu);

    // the peer's protocol faults are a kind of their own, apart from the
    // network failures that choose the "check the connection" texts
    for (int c : {1, 8, 16, 47, 61, 92, 95, 96, 100}) {
        SCOPED_TRACE(c);
        EXPECT_TRUE(UTL_http_is_error_peer_fault(curl_code(c)));
        EXPECT_FALSE(UTL_http_is_error_bad_net(curl_code(c)));
    }
    for (err_code_t code : {err_ok, curl_code(7), curl_code(18), curl_code(56), curl_code(23),
                            curl_code(27), http_code(404), http_code(8), make_err(err_domain_errno, 8)}) {
        SCOPED_TRACE(uint32_t(code));
        EXPECT_FALSE(UTL_http_is_error_peer_fault(code));
    }
}

TEST_F(HttpTest, UnpacksAZipIntoTheFolderOfThePath)
{
    ASSERT_EQ(::mkdir((dir / "pack").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "pack/sub").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "dest").c_str(), 0755), 0);
    write_file(dir / "pack/directory.txt", blob);
    write_file(dir / "pack/sub/b.txt", "second\n");
    run_command("cd " + shell_quote(dir / "pack") + " && zip -q -r ../pack.zip directory.txt sub");

    {
        UTL_http_get_file t(url("pack.zip"), dir / "dest/manifest.txt", true, "", nullptr);
        ASSERT_TRUE(t.block_until_done(60000));
        EXPECT_TRUE(t.is_ok()) << error_str(t.get_error());
        EXPECT_EQ(t.get_file(), "directory.txt");   // the archive's first entry
        EXPECT_EQ(read_file(dir / "dest/directory.txt"), blob);
        EXPECT_FALSE(std::filesystem::exists(dir / "dest/sub"));   // only the entry its reader takes
        EXPECT_NE(::access((dir / "dest/manifest.txt").c_str(), F_OK), 0);   // not kept
    }
    {
        // a flipped byte in the first entry's data: the unpacking fails the transfer
        ASSERT_TRUE(mirror->set_rule("/pack.zip", R"({"flip": 200})"));
        UTL_http_get_file t(url("pack.zip"), dir / "dest/manifest.txt", true, "", nullptr);
        ASSERT_TRUE(t.block_until_done(60000));
        EXPECT_FALSE(t.is_ok());
        EXPECT_NE(t.get_error(), err_ok);
        EXPECT_NE(err_domain_of(t.get_error()), uint32_t(err_domain_curl));
        EXPECT_NE(err_domain_of(t.get_error()), uint32_t(err_domain_http));
    }
}

// The manifest's archive yields its first entry only, bounded: an entry
// announced above the cap is refused before a byte is inflated, and one that
// would inflate past what it announces is stopped there (its sum then fails).
TEST_F(HttpTest, AManifestArchiveBombStaysWithinItsCap)
{
    ASSERT_EQ(::mkdir((dir / "dest").c_str(), 0755), 0);
    struct row {
        const char* name;
        std::string rule;
        err_code_t want;
    };
    const row rows[] = {
        {"announced above the cap", R"({"bomb": 1048576, "bomb_declared": 2147483647, "bomb_name": "directory.txt"})",
         UTL_err_too_long},
        {"inflating past what it announces", R"({"bomb": 67108864, "bomb_declared": 1000, "bomb_name": "directory.txt"})",
         make_err(err_domain_zip, UNZ_CRCERROR)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(mirror->set_rule("/pack.zip", r.rule));
        UTL_http_get_file t(url("pack.zip"), dir / "dest/directory.txt", true, "", nullptr);
        ASSERT_TRUE(t.block_until_done(120000));
        EXPECT_FALSE(t.is_ok());
        EXPECT_EQ(r.want, t.get_error()) << error_str(t.get_error());
        for (const auto& e : std::filesystem::directory_iterator(dir / "dest")) ADD_FAILURE() << e.path();
    }
}

// An option libcurl refuses fails the transfer with libcurl's reason rather
// than running it without that option (libcurl takes no text over 8 MB).
TEST(HttpSetup, ARefusedOptionFailsTheTransfer)
{
    UTL_http_get_file t("http://127.0.0.1:9/" + std::string(9000000, 'a'), nullptr, "", nullptr);
    ASSERT_TRUE(t.block_until_done(60000));
    EXPECT_EQ(UTL_http_curl_err(CURLE_BAD_FUNCTION_ARGUMENT), t.get_error());
}
