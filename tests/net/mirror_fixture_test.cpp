// The loopback mirror fixture itself: a sample release is built, served,
// fetched with curl, and a rule set at run time changes the answers.
#include "mirror_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>

using namespace halden_test;

namespace {

std::string md5_of_file(const std::string& path)
{
    return run_command("md5sum < " + shell_quote(path)).substr(0, 32);
}

std::string curl_status(const std::string& url)
{
    return run_command("curl -s -o /dev/null -w '%{http_code}' " + shell_quote(url));
}

} // namespace

TEST(MirrorFixture, ServesASampleReleaseAndObeysRules)
{
    temp_dir tmp;
    std::string out = make_sample_release({"--generate", tmp / "src", "--seed", "5", "--files",
                                           "40", "--out", tmp / "srv"});
    // 40 generated files beside the fixed ones every release holds
    EXPECT_NE(out.find("files 92"), std::string::npos) << out;

    mirror_server mirror(tmp / "srv");
    ASSERT_TRUE(mirror.running());
    const std::string manifest = "/10.50r1/directory.txt.zip";
    const std::string spaced = "/10.50r1/Resources/empty file.txt.zip";

    EXPECT_EQ(run_command("curl -sf " + shell_quote(mirror.base_url() + manifest.substr(1)) +
                          " | md5sum").substr(0, 32),
              md5_of_file(tmp / ("srv" + manifest)));
    EXPECT_EQ(curl_status(mirror.base_url() + "10.50r1/Resources/empty%20file.txt.zip"), "200");

    ASSERT_TRUE(mirror.set_rule(manifest, R"({"status": 404, "times": 1})"));
    EXPECT_EQ(curl_status(mirror.base_url() + manifest.substr(1)), "404");
    EXPECT_EQ(curl_status(mirror.base_url() + manifest.substr(1)), "200");

    EXPECT_EQ(mirror.request_count(manifest), 3);
    EXPECT_EQ(mirror.request_count(spaced), 1);
    EXPECT_EQ(mirror.request_count("/never asked"), 0);
    ASSERT_TRUE(mirror.reset_stats());
    EXPECT_EQ(mirror.request_count(manifest), 0);

    mirror.stop();
    EXPECT_FALSE(mirror.running());
    EXPECT_EQ(loopback_http(mirror.port(), "GET", "/__stats").status, 0);
}

TEST(MirrorFixture, LoopbackHttpSeesDroppedAnswersAsNoAnswer)
{
    temp_dir tmp;
    mirror_server mirror(tmp.path(), {"--rule", "/x", "drop=1"});
    ASSERT_TRUE(mirror.running());
    EXPECT_EQ(loopback_http(mirror.port(), "GET", "/x").status, 0);
    http_reply posted = loopback_http(mirror.port(), "POST", "/collect", std::string("a\0b", 3));
    EXPECT_EQ(posted.status, 200);
    http_reply kept = loopback_http(mirror.port(), "GET", "/__collected/0");
    EXPECT_EQ(kept.body, std::string("a\0b", 3));
}

// A test that dies (an abort, a sanitizer stop) must not leave its mirror
// running: it would hold ctest's output pipe open and the run would never end.
TEST(MirrorFixture, TheMirrorEndsWithTheProcessThatStartedIt)
{
    temp_dir tmp;
    EXPECT_TRUE(ends_with_a_dying_test([&] {
        static std::optional<mirror_server> mirror;   // alive until the abort
        mirror.emplace(tmp.path());
        return mirror->running() ? mirror->pid() : -1;
    })) << "the mirror outlived the test that started it";
}
