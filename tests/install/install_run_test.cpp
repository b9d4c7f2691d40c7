// End to end: a sample release served by the loopback test mirror (or laid
// out as a disc folder) installed and updated by the headless install driver,
// and the installed tree compared with the release's source tree.
#include "mirror_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using halden_test::make_sample_release;
using halden_test::mirror_server;
using halden_test::run_command;
using halden_test::shell_quote;
using halden_test::temp_dir;

struct driver_run {
    int status = -1;
    std::string output;
    std::string log;
};

// Runs the driver with these arguments; the log file goes next to the target.
driver_run run_driver(const std::string& target, const std::vector<std::string>& args)
{
    driver_run r;
    const std::string log = target.substr(0, target.size() - 1) + ".log";
    std::string command = shell_quote(std::string(HALDEN_BINARY_DIR) + "/install_driver") +
                          " --to=" + shell_quote(target) + " --log=" + shell_quote(log) +
                          " --frame_ms=1";
    for (const auto& a : args) command += " " + shell_quote(a);
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (std::filesystem::exists(log)) r.log = halden_test::read_file(log);
    return r;
}

int count_of(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Every entry of a tree with its kind, permission bits and, for files, the
// modification time; links with their targets. The user folders the
// installer adds ("Output") are left out.
std::string tree_listing(const std::string& root)
{
    return run_command("cd " + shell_quote(root) +
                       " && find . -path ./Output -prune -o -printf '%p %y %m %l\\n' | sort"
                       " && find . -path ./Output -prune -o -type f -printf '%p %T@\\n' | sort");
}

// A served sample release and its source tree.
class InstallRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = dir / "source/";
        served = dir / "served/";
        target = dir / "Halden 10/";
        make_sample_release({"--generate", source, "--seed", "7", "--files", "90", "--cells", "2",
                             "--mean-size", "3000", "--out", served, "--md5-list",
                             dir / "md5.txt"});
        server = std::make_unique<mirror_server>(served);
        ASSERT_TRUE(server->running());
    }
    driver_run install(std::vector<std::string> extra = {})
    {
        extra.push_back("--lookup=" + server->host());
        extra.push_back("--server=" + server->host() + "/");
        return run_driver(target, extra);
    }
    void expect_tree_matches(const std::string& tree)
    {
        EXPECT_EQ("", run_command("diff -r --no-dereference -x Output " + shell_quote(tree) + " " +
                                  shell_quote(target) + " || true"));
        EXPECT_EQ(tree_listing(tree), tree_listing(target));
    }
    // file requests of the run, without the server list and the manifest
    int file_requests()
    {
        const std::string stats = server->stats_json();
        return count_of(stats, "\"GET\"") - count_of(stats, "server_list_10.txt\", ") -
               count_of(stats, "directory.txt.zip\", ");
    }

    temp_dir dir;
    std::string source, served, target;
    std::unique_ptr<mirror_server> server;
};

TEST_F(InstallRun, FreshInstallReproducesTheTree)
{
    const driver_run r = install();
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("result: done"));
    expect_tree_matches(source);
    // every file's checksum by the standard tool
    run_command("cd " + shell_quote(target) + " && md5sum --quiet -c " + shell_quote(dir / "md5.txt"));
}

TEST_F(InstallRun, UpdateFetchesChangedFilesAndDeletesTheGoneOne)
{
    // a file alone in its folders, to be dropped by the next release
    std::filesystem::create_directories(source + "Custom/Only");
    halden_test::write_file(source + "Custom/Only/z.txt", "soon gone\n");
    make_sample_release({"--source", source, "--out", served});
    ASSERT_EQ(0, install().status);

    // the release drops z.txt; the user changed one file and lost another
    const std::string old_manifest = dir / "old.zip";
    std::filesystem::copy_file(served + "10.50r1/directory.txt.zip", old_manifest);
    std::filesystem::remove_all(source + "Custom");
    std::filesystem::remove_all(served);
    make_sample_release({"--source", source, "--out", served, "--previous", old_manifest});
    halden_test::write_file(target + "README.txt", "changed by the user\n");
    ASSERT_TRUE(std::filesystem::remove(target + "Custom Data/file_0070.txt"));
    ASSERT_TRUE(server->reset_stats());

    const driver_run r = install();
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("to install: 2\nto delete: 1\n")) << r.output;
    EXPECT_EQ(2, file_requests()) << server->stats_json();
    EXPECT_EQ(1, server->request_count("/10.50r1/README.txt.zip"));
    EXPECT_EQ(1, server->request_count("/10.50r1/Custom Data/file_0070.txt.zip"));
    EXPECT_FALSE(std::filesystem::exists(target + "Custom"));
    expect_tree_matches(source);
}

TEST_F(InstallRun, CorruptedAnswersAreAskedAgain)
{
    for (const char* path : {"/10.50r1/README.txt.zip", "/10.50r1/Resources/packed shaders.zip"})
        ASSERT_TRUE(server->set_rule(path, R"({"flip": [50, 51, 52], "times": 1})"));
    const driver_run r = install();
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_EQ(2, count_of(r.log, "We will retry the file to see if we can get a clean download."));
    EXPECT_NE(std::string::npos, r.output.find("retries: 2"));
    EXPECT_EQ(2, server->request_count("/10.50r1/README.txt.zip"));
    expect_tree_matches(source);
}

TEST_F(InstallRun, PersistentCorruptionHaltsOnTheBudget)
{
    ASSERT_TRUE(server->set_rule("/10.50r1/README.txt.zip", R"({"flip": [40, 41, 42]})"));
    const driver_run r = install();
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("result: halted"));
    // five asked again, the sixth bad answer spends the budget
    EXPECT_EQ(6, server->request_count("/10.50r1/README.txt.zip"));
    EXPECT_EQ(5, count_of(r.log, "We will retry the file to see if we can get a clean download."));
    EXPECT_EQ(1, count_of(r.log, "Halting on our 5 bad DL of "));
    EXPECT_LE(6, count_of(r.log, "Error processing "));
}

TEST_F(InstallRun, NotFoundHaltsWithoutRetry)
{
    ASSERT_TRUE(server->set_rule("/10.50r1/README.txt.zip", R"({"status": 404})"));
    const driver_run r = install();
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("result: halted, error 0x20000194")) << r.output;
    EXPECT_EQ(1, server->request_count("/10.50r1/README.txt.zip"));
    EXPECT_EQ(0, count_of(r.log, "We will retry"));
}

TEST(InstallRunDisc, DiscFolderSource)
{
    temp_dir dir;
    make_sample_release({"--generate", dir / "source", "--seed", "3", "--files", "60", "--out",
                         dir / "served", "--disc", dir / "disc"});
    const std::string target = dir / "inst/";
    const driver_run r = run_driver(target, {"--disc=" + dir / "disc"});
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("DVD Read:"));
    EXPECT_EQ("", run_command("diff -r --no-dereference -x Output " + shell_quote(dir / "source") +
                              " " + shell_quote(target) + " || true"));
}

} // namespace
