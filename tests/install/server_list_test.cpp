// The server list reader and the server options of the command line.
#include "UTL_cmdline.h"
#include "UTL_http.h"
#include "UTL_installer.h"
#include "UTL_log.h"
#include "UTL_memory.h"
#include "ins_globals.h"

#include "mirror_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Turns short server list texts into a UTL_server_info_list and checks the releases and mirrors
// that come out, how the server options of the command line change them, and how the list is
// fetched from a local lookup server. Most tests go through the fixture's read(), which sets the
// global cmdline before it parses, because the reader applies the options itself. The list
// outlives a single read() within a test, so tests can put old values in it and see which ones
// survive. The last two tests call the library directly, on a file the sample builder wrote and on
// a download polled to its end.
const std::string k_header = "I\n1000 version\nSERVERS\n";

// Reads text as the file "server_list_10.txt" under the given command line,
// which is put back afterwards.
class ServerList : public testing::Test {
protected:
    // cmdline is global, so options left in it would change what later tests in the same process
    // read.
    void TearDown() override { cmdline = UTL_cmdline(); }

    // Returns the reader's result, 0 for an accepted file. Starting from a fresh UTL_cmdline keeps
    // the options of an earlier read() in the same test from adding to these. The args hold only
    // the options, since the program name is put in front here, where argv has it.
    int read(const std::string& text, std::vector<const char*> args = {})
    {
        args.insert(args.begin(), "installer");
        cmdline = UTL_cmdline();
        cmdline.init_unix(int(args.size()), args.data());
        halden_test::write_file(dir_ / "server_list_10.txt", text);
        return UTL_read_server_list(dir_ / "server_list_10.txt", list_);
    }
    // Hosts in list order, so one comparison checks which mirrors were kept, their number and
    // their order.
    std::vector<std::string> hosts() const
    {
        std::vector<std::string> out;
        for (const UTL_server_info& m : list_.mirrors) out.push_back(m.host);
        return out;
    }

    halden_test::temp_dir dir_;
    // Not reset between reads: whatever a read leaves untouched is still there for the next one.
    UTL_server_info_list list_;
};

TEST_F(ServerList, ReadsReleasesAndMirrors)
{
    // A mirror takes three lines: SERVER with the host, then the path, then the display name.
    ASSERT_EQ(0, read(k_header + "FINAL 10.50r1\nFINAL_VERSION 105001\nSERVER mirror-host\n"
                                 "/pub/\nMirror One\nENDOFLIST\nSERVER late\n/x/\nLate\n"));
    EXPECT_EQ(1000, list_.format_version);
    EXPECT_EQ("10.50r1", list_.final_name);
    EXPECT_EQ(105001, list_.final_version);
    ASSERT_EQ(1u, list_.mirrors.size()); // nothing after ENDOFLIST is read
    EXPECT_EQ("mirror-host", list_.mirrors[0].host);
    EXPECT_EQ("/pub/", list_.mirrors[0].path);
    EXPECT_EQ("Mirror One", list_.mirrors[0].name);
}

// A mirror that cannot make a URL is left out with a log line; the ones
// before and after it stay, so a run goes on with them.
TEST_F(ServerList, UnusableMirrorsAreLeftOut)
{
    struct entry {
        const char* name;
        const char* host;
        const char* path;
        bool kept;
    };
    // The ports sit on both sides of the limits: 65535 is kept, while 65536 and 0 are left out.
    const entry entries[] = {
        {"a name", "mirror-host", "/pub/", true},
        {"a name and a port", "mirror-host:8080", "/", true},
        {"an address and a port", "127.0.0.1:65535", "/pub/", true},
        {"an IPv6 address", "[::1]:80", "/", true},
        {"a port above 65535", "127.0.0.1:65536", "/pub/", false},
        {"port 0", "127.0.0.1:0", "/pub/", false},
        {"a port that is no number", "mirror-host:8o", "/", false},
        {"an empty port", "mirror-host:", "/", false},
        {"a blank in the host", "mirror host", "/pub/", false},
        {"an empty host", "", "/pub/", false},
        {"a path without its slash", "mirror-host", "pub/", false},
        {"a control character in the path", "mirror-host", "/p\tub/", false},
        {"an unclosed IPv6 address", "[::1:80", "/", false},
    };
    halden_log_stop();
    halden_log_start();
    for (const entry& e : entries) {
        SCOPED_TRACE(e.name);
        // The log keeps growing over the entries, so the check compares counts from before and
        // after the read: a kept mirror adds no line, a dropped one exactly one.
        const int logged = halden_test::log_lines_with("Server list: mirror \"This one\"");
        ASSERT_EQ(0, read(k_header + "SERVER good-before\n/a/\nBefore\nSERVER " + e.host + "\n" +
                          e.path + "\nThis one\nSERVER good-after\n/b/\nAfter\nENDOFLIST\n"));
        const std::vector<std::string> expected =
            e.kept ? std::vector<std::string>{"good-before", e.host, "good-after"}
                   : std::vector<std::string>{"good-before", "good-after"};
        EXPECT_EQ(expected, hosts());
        EXPECT_EQ(logged + (e.kept ? 0 : 1),
                  halden_test::log_lines_with("Server list: mirror \"This one\""));
    }
    // the options' mirrors are checked too
    ASSERT_EQ(0, read(k_header + "ENDOFLIST\n", {"--server=127.0.0.1:99999/pub/"}));
    // The file itself names no mirror and 99999 is above 65535, so an empty list shows that the
    // option's mirror was dropped.
    EXPECT_TRUE(list_.mirrors.empty());
}

TEST_F(ServerList, KeywordsNeedTheirDelimiters)
{
    // Set beforehand to show that a BETA line without a value leaves the name as it was.
    list_.beta_name = "old beta";
    ASSERT_EQ(0, read(k_header +
                      "  BETA\n"
                      "DEMO   demo release  \n"
                      "BETA_VERSION 7 trailing words\n"
                      "DEMO_VERSION\n"
                      "BETAX 3\n"
                      "BETA_INSTALLER_LIN64 setup.run  The new installer  \r\n"
                      "FINAL_INSTALLER_LIN64\n"
                      "SERVERS not a mirror\n"
                      "SERVER\ta\n  /p/\n\n   Name with blanks \n"));
    EXPECT_EQ("old beta", list_.beta_name);
    // Blanks before a value are skipped, those after it are kept.
    EXPECT_EQ("demo release  ", list_.demo_name);
    // The number ends at the first blank, so the trailing words do no harm. BETAX is not taken for
    // BETA either, or beta_name above would have become "3".
    EXPECT_EQ(7, list_.beta_version);
    EXPECT_EQ(0, list_.demo_version);
    // The first word is the file and the rest of the line is the text. The carriage return is
    // dropped, but the two blanks before it stay.
    EXPECT_EQ("setup.run", list_.beta_installer_file);
    EXPECT_EQ("The new installer  ", list_.beta_installer_text);
    EXPECT_EQ("", list_.final_installer_file);
    // The SERVERS line is not read as a SERVER entry, which would have made a second mirror.
    ASSERT_EQ(1u, list_.mirrors.size()); // no ENDOFLIST: the end of the file ends the list
    EXPECT_EQ("a", list_.mirrors[0].host);
    EXPECT_EQ("/p/", list_.mirrors[0].path);
    // The empty line between path and name was skipped, otherwise the name would be empty.
    EXPECT_EQ("Name with blanks ", list_.mirrors[0].name);
}

TEST_F(ServerList, RejectedFilesIgnoreTheOptions)
{
    struct bad_case {
        const char* name;
        std::string text;
        int result;
    } cases[] = {
        {"version 1004", "I\n1004 version\nSERVERS\nSERVER a\n/\nA\n", 5},
        {"other keyword", "I\n1000 version\nINSTALLER\nSERVER a\n/\nA\n", 5},
        {"no header", "SERVER a\n/\nA\n", 5},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two old mirrors go in first, so an empty list afterwards shows both that the rejected
        // file cleared them and that --server added none.
        list_.mirrors.assign(2, UTL_server_info{"old", "/", "old"});
        EXPECT_EQ(c.result, read(c.text, {"--server=host/a", "--install_name=x"}));
        EXPECT_EQ(0, list_.format_version);
        EXPECT_TRUE(list_.mirrors.empty());
        EXPECT_EQ("", list_.final_name);
    }
    // cmdline still holds --server from the last case, so a file that cannot be opened ignores the
    // options as well. It has its own result, 3 instead of 5.
    EXPECT_EQ(3, UTL_read_server_list(dir_ / "missing.txt", list_));
    EXPECT_TRUE(list_.mirrors.empty());
}

TEST_F(ServerList, ServerOptions)
{
    const std::string ab = k_header + "FINAL f\nSERVER A\n/a/\nMirror A\nSERVER B\n/b/\nB\n";
    // Cloning appends copies of the first mirror and works on the list as --server left it: A, B
    // with 2 gives A, B, A, A, while h with 1 gives h, h. Zero and negative counts add nothing.
    struct option_case {
        const char* name;
        std::vector<const char*> args;
        std::vector<std::string> hosts;
    } cases[] = {
        {"none", {}, {"A", "B"}},
        {"server replaces", {"--server=host/a/b"}, {"host"}},
        {"add_server appends", {"--server=host/a/b", "--add_server=two/c/"}, {"host", "two"}},
        {"clone the first", {"--server_clone=2"}, {"A", "B", "A", "A"}},
        {"clone zero", {"--server_clone=0"}, {"A", "B"}},
        {"clone negative", {"--server_clone=-3"}, {"A", "B"}},
        {"clone after server", {"--server=h/", "--server_clone=1"}, {"h", "h"}},
        {"host without a path", {"--add_server=bare"}, {"A", "B", "bare"}},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, read(ab, c.args));
        EXPECT_EQ(c.hosts, hosts());
    }

    ASSERT_EQ(0, read(ab, {"--server=host/a/b", "--install_name=10.99r9"}));
    // The option is split at its first slash, which stays with the path. No closing slash is
    // added, and the whole option text serves as the name.
    EXPECT_EQ("/a/b", list_.mirrors[0].path);
    EXPECT_EQ("host/a/b", list_.mirrors[0].name);
    // The file gives only a FINAL name, yet the option sets all three.
    EXPECT_EQ("10.99r9", list_.final_name);
    EXPECT_EQ("10.99r9", list_.beta_name);
    EXPECT_EQ("10.99r9", list_.demo_name);

    ASSERT_EQ(0, read(ab, {"--add_server=bare"}));
    EXPECT_EQ("/", list_.mirrors[2].path);
    ASSERT_EQ(0, read(k_header, {"--server_clone=3"})); // nothing to copy
    EXPECT_TRUE(list_.mirrors.empty());
}

TEST_F(ServerList, ReadsWhatTheBuilderWrites)
{
    halden_test::make_sample_release({"--server-list-only", "--out", dir_ / "srv", "--mirror",
                                      "127.0.0.1:8123/pub", "--mirror", "127.0.0.1:8124/"});
    ASSERT_EQ(0, UTL_read_server_list(dir_ / "srv/_lookup_10_/server_list_10.txt", list_));
    EXPECT_FALSE(list_.final_name.empty());
    EXPECT_EQ(list_.final_name, list_.beta_name);
    EXPECT_EQ(list_.final_name, list_.demo_name);
    EXPECT_NE(0, list_.final_version);
    ASSERT_EQ(2u, list_.mirrors.size());
    EXPECT_EQ("127.0.0.1:8123", list_.mirrors[0].host);
    // The builder was given "/pub", but the path comes back with its closing slash.
    EXPECT_EQ("/pub/", list_.mirrors[0].path);
    EXPECT_EQ("127.0.0.1:8124", list_.mirrors[1].host);
    EXPECT_EQ("/", list_.mirrors[1].path);
}

// Polls as the frame loop does until the fetch has an answer (at most a minute).
int poll_download(UTL_server_info_list& list)
{
    // The time limit makes a fetch that never ends return 2, which fails the caller's check
    // instead of hanging the test run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int result;
    // 2 means the fetch is still under way. The call comes before the clock check, so there is at
    // least one poll.
    while ((result = UTL_download_server_list(temp_path, list)) == 2 &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    return result;
}

TEST_F(ServerList, DownloadFromTheLookupServer)
{
    UTL_net_startup();
    ASSERT_EQ(err_ok, ins_temp_path_setup());
    halden_test::make_sample_release({"--server-list-only", "--out", dir_ / "srv", "--mirror",
                                      "127.0.0.1:9/pub"});
    halden_test::mirror_server lookup(dir_ / "srv");
    ASSERT_TRUE(lookup.running());
    // The lookup host is shared by the whole process, so it is kept here and set again at the end.
    const std::string default_host = UTL_get_lookup_host();
    UTL_set_lookup_host(lookup.host());

    ASSERT_EQ(0, poll_download(list_));
    // However many polls it took, they shared one request.
    EXPECT_EQ(1, lookup.request_count("/_lookup_10_/server_list_10.txt"));
    ASSERT_EQ(1u, list_.mirrors.size());
    EXPECT_EQ("127.0.0.1:9", list_.mirrors[0].host);
    // temp_path ends in a slash, so the backward search starts before it and finds the slash that
    // opens the last folder. With "/tmp/halden-installer-x/" both searches give 4, so the last
    // folder is the installer's own.
    EXPECT_EQ(temp_path.find("/halden-installer-"), temp_path.rfind('/', temp_path.size() - 2));
    EXPECT_FALSE(halden_test::read_file(temp_path + "server_list_10.txt").empty());

    // A failed fetch is not tried again.
    ASSERT_TRUE(lookup.set_rule("/_lookup_10_/server_list_10.txt", R"({"status": 404})"));
    // After a success, the next call starts a new fetch, which now meets the 404 and ends in 4.
    EXPECT_EQ(4, poll_download(list_));
    EXPECT_EQ(4, UTL_download_server_list(temp_path, list_));
    // One request for the success and one for the failure; the repeated call above returned 4
    // without asking the server again.
    EXPECT_EQ(2, lookup.request_count("/_lookup_10_/server_list_10.txt"));

    UTL_set_lookup_host(default_host);
    ins_temp_path_remove();
}

} // namespace
