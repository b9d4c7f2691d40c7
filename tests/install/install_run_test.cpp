// End to end: a sample release served by the loopback test mirror (or laid
// out as a disc folder) installed and updated by the headless install driver,
// and the installed tree compared with the release's source tree.
#include "ins_hd_writer.h"
#include "mirror_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using halden_test::count_of;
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
// A shell prefix ("ulimit -n 200;") sets the driver's limits.
driver_run run_driver(const std::string& target, const std::vector<std::string>& args,
                      const std::string& prefix = "")
{
    driver_run r;
    const std::string log = target.substr(0, target.size() - 1) + ".log";
    std::string command = prefix + shell_quote(std::string(HALDEN_BINARY_DIR) + "/install_driver") +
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

// The driver as a child whose standard output is read as it comes, so a test
// can act at a given point of the run.
class driver_child {
public:
    driver_child(const std::string& target, const std::vector<std::string>& args,
                 const std::string& tmpdir)
    {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return;
        std::vector<std::string> argv = {std::string(HALDEN_BINARY_DIR) + "/install_driver",
                                         "--to=" + target, "--frame_ms=1"};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pipe_fds[1], 1);
            dup2(pipe_fds[1], 2);
            close(pipe_fds[0]);
            close(pipe_fds[1]);
            setenv("TMPDIR", tmpdir.c_str(), 1);
            std::vector<char*> raw;
            for (auto& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            execv(raw[0], raw.data());
            _exit(127);
        }
        close(pipe_fds[1]);
        fd_ = pipe_fds[0];
    }
    ~driver_child()
    {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    // Reads until the output holds text; false at the end of the output or
    // after a minute. A quiet spell is no end: a loaded machine has long ones.
    bool wait_for(const std::string& text)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (output.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                limit - std::chrono::steady_clock::now());
            if (left.count() <= 0 || read_some(int(left.count())) == read_end) return false;
        }
        return true;
    }
    // The raw wait status once the child has ended (reading what is left).
    int finish()
    {
        while (read_some(60000) == read_data) {
        }
        waitpid(pid_, &status_, 0);
        return status_;
    }
    pid_t pid() const { return pid_; }
    std::string output;

private:
    enum read_result { read_data, read_quiet, read_end };
    read_result read_some(int ms)
    {
        pollfd p{fd_, POLLIN, 0};
        const int ready = poll(&p, 1, ms);
        if (ready == 0) return read_quiet;
        if (ready < 0) return errno == EINTR ? read_quiet : read_end;
        char buffer[4096];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) return read_end;
        output.append(buffer, size_t(n));
        return read_data;
    }
    pid_t pid_ = -1;
    int fd_ = -1;
    int status_ = -1;
};

// The installer's own temporary folders left under tmpdir.
std::vector<std::string> leftover_temp_folders(const std::string& tmpdir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmpdir))
        if (e.path().filename().string().rfind("halden-installer-", 0) == 0)
            names.push_back(e.path().filename());
    return names;
}

std::vector<std::string> part_files_below(const std::string& root)
{
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.path().filename().string().rfind(".halden-part-", 0) == 0) found.push_back(e.path());
    return found;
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

    // Appends manifest lines to the served release's manifest.
    void add_manifest_lines(const std::string& lines)
    {
        const std::string release = shell_quote(served + "10.50r1");
        run_command("cd " + release + " && unzip -q -o directory.txt.zip directory.txt && rm directory.txt.zip");
        std::string text = halden_test::read_file(served + "10.50r1/directory.txt");
        halden_test::write_file(served + "10.50r1/directory.txt", text + lines);
        run_command("cd " + release + " && zip -q -X directory.txt.zip directory.txt && rm directory.txt");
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

// libcurl's trace lines ("> GET ...") are the driver's to print only on request
TEST_F(InstallRun, TransferTracesOnlyWithVerbose)
{
    const driver_run quiet = install();
    ASSERT_EQ(0, quiet.status) << quiet.output;
    EXPECT_EQ(std::string::npos, quiet.output.find("> GET /")) << quiet.output;
    const driver_run verbose = install({"--verbose"});
    ASSERT_EQ(0, verbose.status) << verbose.output;
    EXPECT_NE(std::string::npos, verbose.output.find("> GET /_lookup_10_/server_list_10.txt"))
        << verbose.output;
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

// Release 2 has a folder where release 1 had a file, and a file where it had
// a folder: the old file goes, the old folder goes with its release files, or
// is moved aside whole when it holds something of the user's.
TEST_F(InstallRun, AnUpdateTurnsAFileIntoAFolderAndAFolderIntoAFile)
{
    const std::string release1 = dir / "release1/", old_manifest = dir / "old.zip";
    std::filesystem::create_directories(source + "Custom/was folder");
    halden_test::write_file(source + "Custom/was file", "a file in release 1\n");
    halden_test::write_file(source + "Custom/was folder/inside.txt", "a folder in release 1\n");
    run_command("cp -a " + shell_quote(source) + " " + shell_quote(release1));
    std::filesystem::remove_all(source + "Custom");
    std::filesystem::create_directories(source + "Custom/was file");
    halden_test::write_file(source + "Custom/was file/inside.txt", "a folder in release 2\n");
    halden_test::write_file(source + "Custom/was folder", "a file in release 2\n");
    // zip times have 2-second steps: an even time survives the trip whole
    run_command("touch -d '2021-03-04 12:00:00' " + shell_quote(source + "Custom/was folder") + " " +
                shell_quote(source + "Custom/was file/inside.txt"));

    const std::string aside = target + "Custom/was folder (moved aside)";
    for (const bool users_file : {false, true}) {
        SCOPED_TRACE(users_file ? "the user's file in the old folder" : "only release files");
        std::filesystem::remove_all(served);
        std::filesystem::remove_all(target);
        make_sample_release({"--source", release1, "--out", served});
        ASSERT_EQ(0, install().status);
        if (users_file) halden_test::write_file(target + "Custom/was folder/my notes.txt", "the user's own\n");
        std::filesystem::copy_file(served + "10.50r1/directory.txt.zip", old_manifest,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove_all(served);
        make_sample_release({"--source", source, "--out", served, "--previous", old_manifest});

        const driver_run r = install();
        ASSERT_EQ(0, r.status) << r.output;
        EXPECT_EQ(users_file, r.output.find("moved aside: " + target + "Custom/was folder -> " + aside + " (") !=
                                  std::string::npos)
            << r.output;
        EXPECT_EQ(users_file, std::filesystem::exists(aside + "/my notes.txt"));
        if (users_file) {
            EXPECT_EQ("the user's own\n", halden_test::read_file(aside + "/my notes.txt"));
        }
        std::filesystem::remove_all(aside);
        expect_tree_matches(source);
    }
}

// 43 mirrors where the system allows 200 open files, soft and hard: the
// readers are few enough in all, whatever the length of the list.
TEST_F(InstallRun, ALongServerListInstallsWithinALowDescriptorLimit)
{
    const driver_run r = run_driver(target,
                                    {"--lookup=" + server->host(), "--server=" + server->host() + "/",
                                     "--server_clone=42"},
                                    "ulimit -n 200 && ");
    ASSERT_EQ(0, r.status) << r.output << r.log;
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

// A download longer than the release gives for its file, however it comes,
// is a bad download of that file: refused as it passes the manifest's size
// (nothing beyond it in memory or on disk) and asked for again.
TEST_F(InstallRun, OversizedDownloadsAreAskedAgain)
{
    const char* readme = "/10.50r1/README.txt.zip";
    struct row {
        const char* name;
        const char* rule;
    } rows[] = {
        {"a bomb announcing its size", R"({"bomb": 268435456, "times": 1})"},
        {"a bomb announcing the file's size", R"({"bomb": 268435456, "bomb_declared": 10, "times": 1})"},
        {"an endless body", R"({"endless": 1, "times": 1})"},
        {"a lying length", R"({"length": 1125899906842624, "times": 1})"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(target);
        ASSERT_TRUE(server->reset_stats());
        ASSERT_TRUE(server->set_rule(readme, r.rule));
        const driver_run run = install();
        ASSERT_EQ(0, run.status) << run.output;
        EXPECT_EQ(1, count_of(run.log, "We will retry the file to see if we can get a clean download.")) << run.log;
        EXPECT_EQ(2, server->request_count(readme));
        expect_tree_matches(source);
        EXPECT_TRUE(part_files_below(target).empty());
    }
    // for good: the run halts, saying what came from where
    ASSERT_TRUE(server->set_rule(readme, R"({"bomb": 1048576})"));
    std::filesystem::remove_all(target);
    const driver_run halted = install();
    EXPECT_EQ(1, halted.status);
    EXPECT_NE(std::string::npos, halted.output.find("10.50r1/README.txt.zip from " + server->host() +
                                                   " is not the size the release gives for it"))
        << halted.output;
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

TEST_F(InstallRun, AnArchiveWithoutTheWantedFileIsABadDownload)
{
    // a wrong upload: README.txt.zip holds another file
    halden_test::write_file(dir / "other.txt", "not the readme\n");
    const std::string zip = served + "10.50r1/README.txt.zip";
    std::filesystem::remove(zip);
    run_command("cd " + shell_quote(dir.path()) + " && zip -q -X " + shell_quote(zip) + " other.txt");

    const driver_run r = install();
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("result: halted")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("halted on: http://" + server->host() + "/10.50r1/README.txt.zip: README.txt\n"))
        << r.output;
    EXPECT_NE(std::string::npos, r.output.find("10.50r1/README.txt.zip from " + server->host() +
                                               " does not hold the file the release names"))
        << r.output;
    EXPECT_EQ(6, server->request_count("/10.50r1/README.txt.zip")) << "asked again on the budget";
    EXPECT_EQ(5, count_of(r.log, "We will retry the file to see if we can get a clean download."));
    EXPECT_LE(1, count_of(r.log, "the archive holds no entry README.txt"));
    EXPECT_FALSE(std::filesystem::exists(target + "README.txt"));
}

// Manifest lines a hostile or broken release adds: each is refused and named,
// and the good files are still installed.
TEST_F(InstallRun, HostileManifestLinesAreRefusedAndReported)
{
    const std::string md5 = std::string(32, '0');
    halden_test::write_file(dir / "escape.txt", "outside\n");
    run_command("cd " + shell_quote(dir.path()) + " && zip -q -X " +
                shell_quote(dir / "escape.txt.zip") + " escape.txt");
    struct row {
        const char* name;
        std::string lines;
        std::vector<std::string> refused;
        const char* why; // in the log line of each
    };
    const std::vector<row> rows = {
        {"paths leaving the folder",
         "FILE 64 1 0 0 0 0 0.126 0.006 " + md5 + " ../escape.txt\n"
         "FILE 64 1 0 0 0 0 0.126 0.006 " + md5 + " /tmp/absolute.txt\n"
         "FILE 64 1 0 0 0 0 0.126 0.006 " + md5 + " a/../../x.txt\n",
         {"../escape.txt", "/tmp/absolute.txt", "a/../../x.txt"}, "may leave the installation folder"},
        {"two paths for one file",
         "FILE 64 1 0 0 0 0 0.126 0.006 " + md5 + " Custom Data/Readme.txt\n"
         "FILE 64 1 0 0 0 0 0.126 0.006 " + md5 + " Custom Data/README.TXT\n",
         {"Custom Data/Readme.txt", "Custom Data/README.TXT"}, "both name one file"},
    };
    const std::string pristine = served + "10.50r1/pristine.zip";
    std::filesystem::copy_file(served + "10.50r1/directory.txt.zip", pristine);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::copy_file(pristine, served + "10.50r1/directory.txt.zip",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove_all(target);
        add_manifest_lines(r.lines);
        const driver_run r_run = install();
        EXPECT_EQ(1, r_run.status) << r_run.output;
        EXPECT_NE(std::string::npos, r_run.output.find("result: done, but " + std::to_string(r.refused.size()) +
                                                       " manifest lines were refused"))
            << r_run.output;
        for (const std::string& path : r.refused) {
            SCOPED_TRACE(path);
            EXPECT_NE(std::string::npos, r_run.output.find("refused: " + path));
            EXPECT_NE(std::string::npos, r_run.log.find(path)) << "named in the log";
        }
        EXPECT_LE(1, count_of(r_run.log, r.why));
        EXPECT_EQ(0, server->request_count("/escape.txt.zip"));
        EXPECT_FALSE(std::filesystem::exists(target + "Custom Data/Readme.txt"));
        expect_tree_matches(source); // the good files are still installed
    }
}

// Modes a hostile release's entries carry: what is installed is never
// group- or world-writable, never set-id, and always its owner's to read and
// replace, so a later update can check and mend it.
TEST_F(InstallRun, HostileModesAreTamedOnDisk)
{
    struct row {
        const char* file;
        mode_t given;
        mode_t installed;
    } rows[] = {
        {"Custom Data/zero.txt", 0, 0600},
        {"Custom Data/write only.txt", 0200, 0600},
        {"Halden-tool", 06777, 0755},
        {"Custom Data/shared.txt", 0666, 0644},
        {"Custom Data/read only.txt", 0444, 0644},
    };
    for (const row& r : rows) {
        halden_test::write_file(source + r.file, std::string("contents of ") + r.file + "\n");
        ASSERT_EQ(0, chmod((source + r.file).c_str(), r.given));
    }
    std::filesystem::remove_all(served);
    make_sample_release({"--source", source, "--out", served, "--md5-list", dir / "md5.txt"});
    const driver_run first = install();
    ASSERT_EQ(0, first.status) << first.output;
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        struct stat st {};
        ASSERT_EQ(0, lstat((target + r.file).c_str(), &st));
        EXPECT_EQ(r.installed, st.st_mode & 07777);
        EXPECT_EQ(std::string("contents of ") + r.file + "\n", halden_test::read_file(target + r.file));
    }
    // a second run checks every file and finds nothing to fetch
    const driver_run again = install();
    ASSERT_EQ(0, again.status) << again.output;
    EXPECT_NE(std::string::npos, again.output.find("files: 0")) << again.output;
}

// A write killed between the part file and its rename, as by kill -9.
void write_and_die_before_rename(const std::string& root, const std::string& rel,
                                 const std::string& contents)
{
    const pid_t child = fork();
    if (child == 0) {
        ins_set_before_rename_hook([](const std::string&) { raise(SIGKILL); });
        one_decoded_file file;
        file.data.assign(contents.begin(), contents.end());
        file.mode = 0644;
        (void)ins_write_installed_file(root, rel, file);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(InstallRun, ARerunRemovesPartFilesThatAKilledWriteLeft)
{
    ASSERT_EQ(0, install().status);
    const std::string lost = "Custom Data/file_0070.txt";
    const std::string contents = halden_test::read_file(target + lost);
    ASSERT_TRUE(std::filesystem::remove(target + lost));
    write_and_die_before_rename(target, lost, contents);
    ASSERT_EQ(1u, part_files_below(target).size());
    // names that only look alike, and a part file of a live process, stay
    const std::string live = ".halden-part-" + std::to_string(getpid()) + "-7";
    const std::vector<std::string> kept = {"Custom Data/.halden-part-notes", "Custom Data/" + live,
                                           ".halden-part-1-2-3"};
    for (const auto& name : kept) halden_test::write_file(target + name, "mine\n");
    std::filesystem::create_directory(target + "Custom Data/.halden-part-99999999-1");

    const driver_run r = install();
    ASSERT_EQ(0, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("to install: 1\n")) << r.output;
    EXPECT_EQ(1, count_of(r.log, "Removing a part file an earlier run left"));
    for (const auto& name : kept) {
        EXPECT_TRUE(std::filesystem::exists(target + name)) << name;
        std::filesystem::remove(target + name);
    }
    std::filesystem::remove(target + "Custom Data/.halden-part-99999999-1");
    EXPECT_TRUE(part_files_below(target).empty());
    expect_tree_matches(source);
}

TEST_F(InstallRun, StopSignalsEndTheRunInOrder)
{
    // every file answer stalls, so each signal finds the run in flight
    ASSERT_TRUE(server->set_rule("/10.50r1/*.zip", R"({"stall": 60})"));
    ASSERT_TRUE(server->set_rule("/10.50r1/directory.txt.zip", R"({"status": 200})"));
    const std::string tmpdir = dir / "tmp";
    std::filesystem::create_directory(tmpdir);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        driver_child child(target, {"--lookup=" + server->host(), "--server=" + server->host() + "/"},
                           tmpdir);
        ASSERT_TRUE(child.wait_for("to install:")) << child.output;
        ASSERT_EQ(0, kill(child.pid(), sig));
        const int status = child.finish();
        ASSERT_TRUE(WIFEXITED(status)) << child.output;
        EXPECT_EQ(128 + sig, WEXITSTATUS(status)) << child.output;
        EXPECT_TRUE(leftover_temp_folders(tmpdir).empty());
        EXPECT_TRUE(part_files_below(target).empty());
    }
}

TEST_F(InstallRun, AStopAlertRemovesTheTemporaryFolder)
{
    // a manifest path naming a folder stops the program with an alert
    add_manifest_lines("FILE 64 1 0 0 0 0 0.126 0.006 " + std::string(32, '0') + " Resources/dir/\n");
    const std::string tmpdir = dir / "tmp";
    std::filesystem::create_directory(tmpdir);
    driver_child child(target, {"--lookup=" + server->host(), "--server=" + server->host() + "/"},
                       tmpdir);
    const int status = child.finish();
    ASSERT_TRUE(WIFEXITED(status)) << child.output;
    EXPECT_EQ(1, WEXITSTATUS(status));
    EXPECT_NE(std::string::npos, child.output.find("found a path that has no file")) << child.output;
    EXPECT_TRUE(leftover_temp_folders(tmpdir).empty());
}

// The release on two mirrors, the second of which misbehaves. Both take
// from one queue, so which mirror a file is asked of first is a race: the
// second misbehaves for every file, so it is surely asked some of them.
class TwoMirrors : public InstallRun {
protected:
    void SetUp() override
    {
        InstallRun::SetUp();
        other = std::make_unique<mirror_server>(served);
        ASSERT_TRUE(other->running());
    }
    driver_run install_from_both(std::vector<std::string> extra = {})
    {
        std::filesystem::remove_all(target);
        extra.push_back("--lookup=" + server->host());
        extra.push_back("--server=" + server->host() + "/");
        extra.push_back("--add_server=" + other->host() + "/");
        // the misbehaving mirror's readers sit out the rest of the run
        extra.push_back("--net_time_out=60");
        return run_driver(target, extra);
    }
    int asked_of_other() { return count_of(other->stats_json(), "\"GET\""); }

    std::unique_ptr<mirror_server> other;
};

TEST_F(TwoMirrors, OneMirrorFailingEveryFileLeavesTheInstallToTheOther)
{
    struct fault {
        const char* name;
        const char* rule;
        const char* cause; // in the log line of the failure
        std::vector<std::string> extra;
    };
    const fault faults[] = {
        {"not found", R"({"status": 404})", "Error 2:404", {}},
        {"forbidden", R"({"status": 403})", "Error 2:403", {}},
        {"a header line of 100 MB", R"({"header_line": 100000000})", "larger than we take", {}},
        {"a redirect loop", R"({"redirect": "/10.50r1/loop"})", "redirects", {}},
        {"a reply that is no HTTP", R"({"weird": "1"})", "Unsupported response code", {}},
        {"a chunk size that is no number", R"({"bad_chunk": 1})", "chunked-encoding", {}},
        {"a body cut short", R"({"truncate": 10})", "remaining to read", {}},
        {"a reset after 100 bytes", R"({"reset_after": 100})", "Connection reset by peer", {}},
        {"10 bytes a second", R"({"rate": 10})", "bytes a second, under 5% of another server's",
         {"--slow_window=1"}},
    };
    for (const fault& f : faults) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(other->clear_rules());
        ASSERT_TRUE(other->reset_stats());
        ASSERT_TRUE(other->set_rule("/10.50r1/*", f.rule));
        const driver_run r = install_from_both(f.extra);
        ASSERT_EQ(0, r.status) << r.output << r.log;
        EXPECT_NE(std::string::npos, r.output.find("result: done")) << r.output;
        expect_tree_matches(source);
        EXPECT_GT(asked_of_other(), 0) << "the race gave the misbehaving mirror no file";
        EXPECT_NE(std::string::npos, r.log.find("Server " + other->host() + "/")) << r.log;
        EXPECT_NE(std::string::npos, r.log.find(f.cause)) << r.log;
    }
}

// A file only one mirror lacks, over several runs: whichever mirror the race
// asks first, the file comes from the one that has it.
TEST_F(TwoMirrors, AFileOneMirrorLacksComesFromTheOther)
{
    for (const char* rule : {R"({"status": 404})", R"({"status": 403})"}) {
        SCOPED_TRACE(rule);
        ASSERT_TRUE(other->clear_rules());
        ASSERT_TRUE(other->set_rule("/10.50r1/README.txt.zip", rule));
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            const driver_run r = install_from_both();
            ASSERT_EQ(0, r.status) << r.output << r.log;
            expect_tree_matches(source);
        }
    }
}

// Slow is no failure while no faster mirror can be asked: with one mirror,
// and with a second one that lacks the file.
TEST_F(TwoMirrors, SlowIsNoFailureWithoutAFasterMirror)
{
    ASSERT_TRUE(server->set_rule("/10.50r1/*", R"({"rate": 20000})"));
    driver_run r = install({"--slow_window=0.05"});
    ASSERT_EQ(0, r.status) << r.output << r.log;
    expect_tree_matches(source);
    EXPECT_EQ(0, count_of(r.log, "another server's")) << r.log;
    EXPECT_EQ(1, server->request_count("/10.50r1/README.txt.zip"));

    ASSERT_TRUE(server->clear_rules());
    ASSERT_TRUE(server->set_rule("/10.50r1/README.txt.zip", R"({"status": 404})"));
    ASSERT_TRUE(other->set_rule("/10.50r1/README.txt.zip", R"({"rate": 500})"));
    r = install_from_both({"--slow_window=0.2"});
    ASSERT_EQ(0, r.status) << r.output << r.log;
    expect_tree_matches(source);
}

TEST_F(TwoMirrors, AFileNoMirrorHasHaltsNamingEachMirrorsAnswer)
{
    ASSERT_TRUE(server->set_rule("/10.50r1/README.txt.zip", R"({"status": 404})"));
    ASSERT_TRUE(other->set_rule("/10.50r1/README.txt.zip", R"({"status": 403})"));
    const driver_run r = install_from_both();
    EXPECT_EQ(1, r.status) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("No download server could give this file (README.txt)"))
        << r.output;
    EXPECT_NE(std::string::npos, r.output.find(server->host() + "/: HTTP 404")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find(other->host() + "/: HTTP 403")) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("halted on: README.txt\n")) << r.output;
    EXPECT_EQ(1, server->request_count("/10.50r1/README.txt.zip"));
    EXPECT_EQ(1, other->request_count("/10.50r1/README.txt.zip"));
}

// The second mirror serves another build: the same names and modes, other
// bytes in every file. It is not asked again for a file it got wrong, and is
// left once it keeps getting them wrong; the budget of bad downloads is not
// spent on it.
TEST_F(TwoMirrors, AMirrorOfAnotherBuildIsLeft)
{
    const std::string other_build = dir / "other build/";
    run_command("cp -a " + shell_quote(served) + " " + shell_quote(other_build));
    run_command("cd " + shell_quote(other_build + "10.50r1") +
                " && python3 -c " + shell_quote(R"(
import os, zipfile
for root, _, names in os.walk('.'):
    for n in names:
        if not n.endswith('.zip') or n == 'directory.txt.zip':
            continue
        p = os.path.join(root, n)
        with zipfile.ZipFile(p) as z:
            entries = [(i, z.read(i)) for i in z.infolist()]
        with zipfile.ZipFile(p, 'w', zipfile.ZIP_DEFLATED) as z:
            for i, data in entries:
                link = (i.external_attr >> 16) & 0o170000 == 0o120000
                z.writestr(i, data if i.is_dir() or link else data + b'another build\n')
)"));
    other = std::make_unique<mirror_server>(other_build);
    ASSERT_TRUE(other->running());
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(other->reset_stats());
        const driver_run r = install_from_both();
        ASSERT_EQ(0, r.status) << r.output << r.log;
        expect_tree_matches(source);
        EXPECT_EQ(0, count_of(r.log, "We will retry the file")) << r.log;
        EXPECT_GT(asked_of_other(), 0);
        if (asked_of_other() > 3) {
            EXPECT_EQ(1, count_of(r.log, "gave wrong data for 3 files; it is not asked again")) << r.log;
        }
    }
}

// One line of the server list that cannot make a URL is left out; the run
// goes on with the mirrors that can.
TEST_F(InstallRun, AnUnusableServerListLineIsLeftOut)
{
    const std::string list = served + "_lookup_10_/server_list_10.txt";
    std::string text = halden_test::read_file(list);
    const size_t first = text.find("SERVER ");
    ASSERT_NE(std::string::npos, first);
    text = text.substr(0, first) + "SERVER " + server->host() + "\n/\nGood\n" +
           "SERVER 127.0.0.1:65536\n/\nBad port\nSERVER 127.0.0.1 x\n/\nBad host\nENDOFLIST\n";
    halden_test::write_file(list, text);
    const driver_run r = run_driver(target, {"--lookup=" + server->host()});
    ASSERT_EQ(0, r.status) << r.output << r.log;
    expect_tree_matches(source);
    EXPECT_EQ(1, count_of(r.log, "mirror \"Bad port\"")) << r.log;
    EXPECT_EQ(1, count_of(r.log, "mirror \"Bad host\"")) << r.log;
}

// The only mirror failing one file on the way: asked again without end, and
// each cause is in the log with the server's name, so it is clear why
// nothing moves; a cause that repeats is not logged every time.
TEST_F(InstallRun, RetriesOfTheOnlyMirrorAreLoggedWithTheirCause)
{
    ASSERT_TRUE(server->set_rule("/10.50r1/README.txt.zip", R"({"bad_chunk": 1, "times": 6})"));
    const driver_run r = install({"--net_time_out=0.05"});
    ASSERT_EQ(0, r.status) << r.output << r.log;
    expect_tree_matches(source);
    EXPECT_EQ(7, server->request_count("/10.50r1/README.txt.zip"));
    const std::string cause = "Server " + server->host() + "/ (http://" + server->host() +
                              "/) failed http://" + server->host() + "/10.50r1/README.txt.zip: ";
    const int logged = count_of(r.log, cause);
    EXPECT_GE(logged, 1) << r.log;
    EXPECT_LT(logged, 6) << r.log;
    EXPECT_NE(std::string::npos, r.log.find("has failed this way 3 times")) << r.log;
    EXPECT_EQ(std::string::npos, r.log.find("has failed this way 6 times")) << r.log;
}

TEST(InstallDriver, HelpListsTheDriversOwnOptions)
{
    const std::string help =
        run_command(shell_quote(std::string(HALDEN_BINARY_DIR) + "/install_driver") + " --help");
    for (const char* option : {"--to=", "--lookup=", "--server=", "--disc=", "--server_clone=",
                               "--frame_ms=", "--log=", "--release=", "--no_packs", "--os=",
                               "--net_time_out=", "--slow_window=", "--pref:url_service_address=",
                               "--verbose"}) {
        SCOPED_TRACE(option);
        EXPECT_NE(std::string::npos, help.find(option));
    }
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
