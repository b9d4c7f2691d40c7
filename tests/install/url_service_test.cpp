// The exchange with the download-URL service: the answer reader on its own,
// then real exchanges with the loopback mirror's service, which can be made
// unreachable, failing, slow or malformed.
#include "UTL_cmdline.h"
#include "UTL_http.h"
#include "ins_url_service.h"
#include "mirror_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sys/socket.h>
#include <netinet/in.h>
#include <thread>
#include <unistd.h>

using namespace halden_test;

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// Checks the exchange from the inside out: the functions that read an answer and build a request
// body, then the process-wide address and name settings, then whole requests over loopback. A
// whole request is either a cdn_address_request, which is polled or waited on, or a blocking
// url_service_exchange with a cancel flag. The network tests share one mirror with its rules,
// counters and collected bodies, so these are reset before each test, and the service address is
// set before it and cleared after it. The constants are service error codes, compared after a cast
// to uint32_t.
constexpr uint32_t k_failed = 0x80000002u, k_bad_answer = 0x80000003u,
                   k_unreachable = 0x80000004u, k_local = 0x80000005u;

TEST(UrlServiceAnswer, ReadsAddressesInOrderAndRejectsEverythingElse)
{
    struct row {
        const char* name;
        size_t count;
        // How the HTTP transfer ended, judged before the body: text that is not JSON gives
        // k_bad_answer after err_ok, but k_failed after a status 500.
        err_code_t transfer;
        std::string body;
        uint32_t want;          // 0: success
        const char* message;    // a part of the failure's message
    };
    // The extra member "x" has to be parsed and skipped: its nested list, exponent number, true
    // and null must neither break the reading nor add to the two addresses.
    const std::string two = R"({"urls": ["http://cdn.test/a.zip?s=1", "https://cdn.test/b%20c.zip"], "x": {"y": [1, -2.5e3, true, null]}})";
    // The rows fall into groups: a body that breaks JSON or the expected shape is k_bad_answer, an
    // error the service states is k_failed, a 503 or a lost connection is k_unreachable, and a
    // fault on this side is k_local. The row of 100000 open brackets needs a depth limit, since a
    // reader that recursed without one could exhaust the stack. In the 403 row the line break in
    // the service's words comes out as a space, which keeps the message on one line.
    const row rows[] = {
        {"two addresses", 2, err_ok, two, 0, ""},
        {"one too many", 1, err_ok, two, k_bad_answer, "2 addresses for 1 files"},
        {"one too few", 3, err_ok, two, k_bad_answer, "2 addresses for 3 files"},
        {"not JSON", 1, err_ok, "http://cdn.test/a.zip", k_bad_answer, "not JSON"},
        {"trailing bytes", 1, err_ok, R"({"urls": ["http://a/b"]} x)", k_bad_answer, "not JSON"},
        {"cut short", 1, err_ok, R"({"urls": ["http://a/b")", k_bad_answer, "not JSON"},
        {"empty body", 1, err_ok, "", k_bad_answer, "not JSON"},
        {"raw line break in a string", 1, err_ok, "{\"urls\": [\"http://a/\nb\"]}", k_bad_answer, "not JSON"},
        {"a lone surrogate", 1, err_ok, R"({"urls": ["http://a/\udc00"]})", k_bad_answer, "not JSON"},
        {"nested too deep", 1, err_ok, std::string(100000, '['), k_bad_answer, "not JSON"},
        {"a list, not an object", 1, err_ok, R"(["http://a/b"])", k_bad_answer, "not JSON"},
        {"urls not a list", 1, err_ok, R"({"urls": "http://a/b"})", k_bad_answer, "0 addresses"},
        {"no urls", 1, err_ok, R"({})", k_bad_answer, "no addresses"},
        {"a local file", 1, err_ok, R"({"urls": ["file:///etc/passwd"]})", k_bad_answer, "not a web address"},
        {"no host", 1, err_ok, R"({"urls": ["http:///x"]})", k_bad_answer, "not a web address"},
        {"a control character", 1, err_ok, R"({"urls": ["http://a/\u0001"]})", k_bad_answer, "not a web address"},
        {"a number", 1, err_ok, R"({"urls": [7]})", k_bad_answer, "not a web address"},
        {"error at 200", 1, err_ok, R"({"error": "quota spent"})", k_failed, "quota spent"},
        {"status 403 with its words", 1, UTL_http_status_err(403), R"({"error": "expired\nkey"})", k_failed, "status 403: expired key"},
        {"status 500, no JSON", 1, UTL_http_status_err(500), "oops", k_failed, "status 500"},
        {"status 503", 1, UTL_http_status_err(503), "", k_unreachable, "status 503"},
        {"connection refused", 1, UTL_http_curl_err(7), "", k_unreachable, "could not be reached"},
        {"time-out", 1, UTL_http_curl_err(28), "", k_unreachable, "could not be reached"},
        {"nothing came back", 1, UTL_http_curl_err(52), "", k_unreachable, "could not be reached"},
        {"bad address setting", 1, UTL_http_curl_err(3), "", k_local, "cannot be used"},
        {"peer certificate refused", 1, UTL_http_curl_err(60), "", k_failed, "failed"},
        {"a disk error", 1, make_err(err_domain_errno, 5), "", k_local, "request failed"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        url_service_answer a = url_service_read_answer(r.count, r.transfer, r.body);
        EXPECT_EQ(r.want, uint32_t(a.code));
        EXPECT_NE(std::string::npos, a.message.find(r.message)) << a.message;
        // A refused answer must carry no addresses at all, even where the body held some, as in
        // the two rows with a wrong count.
        EXPECT_EQ(r.want == 0 ? r.count : 0u, a.urls.size());
        // Codes 2, 3 and 4 count as the service's failure; success and k_local do not.
        EXPECT_EQ(r.want != k_local && r.want != 0, url_service_is_service_failure(a.code));
    }
    // The table compares only the number of addresses, so the good body is read once more for
    // their order and text. The %20 must stay as it is, not be decoded.
    url_service_answer a = url_service_read_answer(2, err_ok, two);
    ASSERT_EQ(2u, a.urls.size());
    EXPECT_EQ("http://cdn.test/a.zip?s=1", a.urls[0]);
    EXPECT_EQ("https://cdn.test/b%20c.zip", a.urls[1]);
    // escapes, including a character outside the basic plane
    a = url_service_read_answer(1, err_ok, R"({"urls": ["http://a\/\u00e9\ud83d\ude00\"\\"]})");
    ASSERT_EQ(1u, a.urls.size());
    EXPECT_EQ("http://a/\xC3\xA9\xF0\x9F\x98\x80\"\\", a.urls[0]);
}

TEST(UrlServiceAnswer, TheRequestNamesEveryPathAsAJsonString)
{
    // Quotes, backslashes and control bytes are escaped, 0x7f included although JSON would allow
    // it bare, while UTF-8 bytes pass through unchanged. The expected text is in three pieces
    // because a raw string literal cannot hold the \xC3\xA9 escapes.
    EXPECT_EQ(R"({"files":["10.50r1/a b.zip","q\"uote\\back\u0001\u007f","caf)"
              "\xC3\xA9"
              R"("]})",
              url_service_request_body({"10.50r1/a b.zip", "q\"uote\\back\x01\x7f", "caf\xC3\xA9"}));
}

TEST(UrlServiceSetting, EmptyByDefaultAndSetFromTheCommandLine)
{
    // Holds only while no earlier test in the process has left an address behind, which is why the
    // fixture's TearDown clears it.
    EXPECT_EQ("", UTL_get_url_service_address());
    cdn_address_request none({"10.50r1/directory.txt.zip"});
    // Without an address the request fails on its first poll, with code 1, and the state is failed
    // rather than service_failed.
    EXPECT_EQ(cdn_address_request::failed, none.poll());
    EXPECT_EQ(0x80000001u, uint32_t(none.error()));

    UTL_cmdline options;
    const char* argv[] = {"halden-installer", "--pref:url_service_address=http://127.0.0.1:9/url-service",
                          "--pref:url_service_name=Loopback"};
    options.init_unix(3, argv);
    UTL_url_service_settings_from_cmdline(options);
    EXPECT_EQ("http://127.0.0.1:9/url-service", UTL_get_url_service_address());
    EXPECT_EQ("Loopback", UTL_get_url_service_name());
    // The settings outlive the test, so the loopback address and name are taken out again here.
    UTL_set_url_service_address("");
    UTL_set_url_service_name("Download service");
}

class UrlServiceExchange : public testing::Test {
protected:
    // Runs once for the whole suite, so the tests share one mirror process and one set of files;
    // the directory is filled before the mirror starts serving it.
    static void SetUpTestSuite()
    {
        UTL_net_startup();
        s_dir = new temp_dir;
        std::filesystem::create_directories(*s_dir / "rel");
        write_file(*s_dir / "rel/a b.zip", "first\n");
        write_file(*s_dir / "rel/c.zip", "second\n");
        s_mirror = new mirror_server(s_dir->path());
    }
    static void TearDownTestSuite()
    {
        // The mirror goes first, because it serves out of the directory.
        delete s_mirror;
        delete s_dir;
    }
    void SetUp() override
    {
        // Checked here rather than in the suite's set-up, so that a mirror that did not start
        // fails each test that needs it.
        ASSERT_TRUE(s_mirror->running());
        // The counts and the /__collected/0 index used below are only right when they start from
        // zero in each test.
        ASSERT_TRUE(s_mirror->control(R"({"clear_rules": true, "reset_stats": true, "reset_collected": true})"));
        UTL_set_url_service_address(s_mirror->base_url() + "url-service");
    }
    void TearDown() override { UTL_set_url_service_address(""); }

    // Static because the suite's set-up and tear-down run without a test object; owned by the
    // suite and freed in TearDownTestSuite.
    static temp_dir* s_dir;
    static mirror_server* s_mirror;
};
temp_dir* UrlServiceExchange::s_dir = nullptr;
mirror_server* UrlServiceExchange::s_mirror = nullptr;

TEST_F(UrlServiceExchange, ABatchComesBackAsAddressesThatServeTheFiles)
{
    // Deliberately not in alphabetical order, so the checks below show that the addresses follow
    // the order of the request. The names go out with a plain space; the service's address has it
    // as %20.
    const std::vector<std::string> paths = {"rel/c.zip", "rel/a b.zip"};
    cdn_address_request request(paths);
    ASSERT_EQ(cdn_address_request::done, request.wait(30000)) << request.message();
    ASSERT_EQ(2u, request.urls().size());
    // A position of 0 means the address starts with this text. What follows the question mark is
    // the signature, which is not compared.
    EXPECT_EQ(0u, request.urls()[0].find(s_mirror->base_url() + "rel/c.zip?"));
    EXPECT_EQ(0u, request.urls()[1].find(s_mirror->base_url() + "rel/a%20b.zip?"));
    EXPECT_EQ(1, s_mirror->request_count("/url-service"));

    // what went over the wire is the documented request
    http_reply sent = loopback_http(s_mirror->port(), "GET", "/__collected/0");
    // Index 0 is the first body collected since SetUp's reset, so it belongs to the request above.
    EXPECT_EQ(url_service_request_body(paths), sent.body);

    // Fetching urls()[1] must give the contents of "a b.zip", which proves that the signed address
    // works and belongs to the right path.
    UTL_http_get_file file(request.urls()[1], nullptr, "", nullptr);
    ASSERT_TRUE(file.block_until_done(30000));
    std::vector<char> body;
    file.swap_data(body);
    EXPECT_EQ("first\n", std::string(body.begin(), body.end()));
}

TEST_F(UrlServiceExchange, TheMirrorCanMakeItFailInEveryWay)
{
    struct row {
        const char* name;
        const char* rule;
        cdn_address_request::state_t want;
        uint32_t code;
    };
    const row rows[] = {
        {"dropped", R"({"drop": 1})", cdn_address_request::service_failed, k_unreachable},
        {"unavailable", R"({"status": 503})", cdn_address_request::service_failed, k_unreachable},
        {"failing", R"({"status": 500})", cdn_address_request::service_failed, k_failed},
        {"malformed", R"({"body": "{\"urls\": [\"http://a/b\""})", cdn_address_request::service_failed, k_bad_answer},
        {"slow", R"({"stall": 1})", cdn_address_request::done, 0},
        // ended as it passes its cap, not once it is all in memory
        {"endless", R"({"endless": 1})", cdn_address_request::service_failed, k_bad_answer},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The insert at position 1 lands just after the opening brace: {"drop": 1} becomes
        // {"times": 1, "drop": 1}, which limits the rule to a single request.
        ASSERT_TRUE(s_mirror->set_rule("/url-service", std::string(r.rule).insert(1, "\"times\": 1, ")));
        cdn_address_request request({"rel/c.zip"});
        EXPECT_EQ(r.want, request.wait(30000));
        EXPECT_EQ(r.code, uint32_t(request.error())) << request.message();
        EXPECT_EQ(r.code ? 0u : 1u, request.urls().size());
        if (std::string(r.name) == "endless") {
            EXPECT_NE(std::string::npos, request.message().find("too long")) << request.message();
            // The mirror notices the hang-up a little after the client has given up, so the count
            // is awaited until it is no longer negative.
            EXPECT_TRUE(halden_test::eventually([&] { return s_mirror->sent_before_hang_up("/url-service") >= 0; }));
            // The 16 MiB on top of the cap leave room for bytes that were sent but not yet read
            // when the client stopped.
            EXPECT_LT(s_mirror->sent_before_hang_up("/url-service"), UTL_cap_service_answer + (16LL << 20));
        }
    }
}

TEST_F(UrlServiceExchange, PollingNeverBlocksAndCancelGivesUpASlowService)
{
    ASSERT_TRUE(s_mirror->set_rule("/url-service", R"({"stall": 25, "times": 1})"));
    {
        cdn_address_request request({"rel/c.zip"});
        const auto start = steady::now();
        // The service stalls for 25 seconds, so a poll that waited for the answer would miss the
        // one-second limit by far.
        EXPECT_EQ(cdn_address_request::pending, request.poll());
        EXPECT_LT(steady::now() - start, 1s);
    }   // dropping it abandons the exchange

    // Sets the stall anew and zeroes the request count in one step, so that the first request is
    // not taken for the one the canceller waits for.
    ASSERT_TRUE(s_mirror->control(R"({"rules": {"/url-service": {"stall": 25, "times": 1}}, "reset_stats": true})"));
    std::atomic<int32_t> cancel{0};
    // Cancelling before the request has reached the service would not test giving up an exchange
    // under way.
    std::thread canceller([&] {
        // once the service holds the request
        while (s_mirror->request_count("/url-service") < 1) std::this_thread::sleep_for(5ms);
        cancel = 1;
    });
    const auto start = steady::now();
    url_service_answer a = url_service_exchange({"rel/c.zip"}, cancel);
    canceller.join();
    EXPECT_EQ(make_err(err_domain_errno, 125), a.code);
    // The 15 seconds lie well below the 25-second stall, so only a cancel that cuts the exchange
    // short passes.
    EXPECT_LT(steady::now() - start, 15s) << "cancel waited for the slow service";
}

TEST_F(UrlServiceExchange, NoServiceListeningIsUnreachable)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port is still zero here, so the system picks a free one, and getsockname reads back
    // which.
    ASSERT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&addr), len));
    ASSERT_EQ(0, getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len));
    close(s);   // a port that nothing listens on
    UTL_set_url_service_address("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/url-service");
    cdn_address_request request({"rel/c.zip"});
    EXPECT_EQ(cdn_address_request::service_failed, request.wait(30000));
    EXPECT_EQ(k_unreachable, uint32_t(request.error()));
    // This is the test the run uses to decide on asking again, so the unreachable code has to pass
    // it.
    EXPECT_TRUE(UTL_http_is_error_bad_net(request.error()));

    // One path more than the signer's largest batch of 200. It is refused on this side at the
    // first poll, hence failed and k_local instead of service_failed.
    cdn_address_request too_many(std::vector<std::string>(201, "rel/c.zip"));
    EXPECT_EQ(cdn_address_request::failed, too_many.poll());
    EXPECT_EQ(k_local, uint32_t(too_many.error()));
}

} // namespace
