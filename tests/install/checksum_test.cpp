// The installation checksum: the two checksum stages driven by
// checksum_directory over real files, checked against md5sum.
#include "ins_checksum.h"
#include "ins_checksum_stages.h"
#include "ins_engine.h"
#include "ins_globals.h"
#include "UTL_thread.h"
#include "UTL_log.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using halden_test::temp_dir;
using halden_test::write_file;

const std::string k_md5_empty = "d41d8cd98f00b204e9800998ecf8427e";

void add_entry(const std::string& path, const std::string& wanted, int scenery = 0)
{
    file_history_struct h;
    file_version_struct v;
    v.path = path;
    v.wanted_md5 = wanted;
    v.scenery = scenery;
    v.installed_md5 = "untouched";
    v.up_to_date = 7;
    h.versions.push_back(v);
    sim_info.histories.push_back(h);
}

file_version_struct& version(size_t slot)
{
    return sim_info.histories[slot].newest();
}

// Steps the scan as the checksum step does, once a "frame", until it ends.
int run_scan(int existence_only)
{
    int next = 0;
    float progress = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        int r = checksum_directory(next, existence_only, progress);
        if (r != 0) return r;
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string md5_of_text(const std::string& text)
{
    std::string out = halden_test::run_command("printf '%s' '" + text + "' | md5sum");
    return out.substr(0, 32);
}

class Checksum : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_info.clear();
        stg = stg_class();
        set_install_filter(1, 1, 0);
        dest_dir_path = dir.path();
    }
    void TearDown() override
    {
        checksum_reset();
        sim_info.clear();
        dest_dir_path.clear();
    }
    temp_dir dir;
};

// Random files, some of many digest blocks or of exact block multiples, against md5sum.
TEST_F(Checksum, ScanOfManyFilesAgreesWithMd5sum)
{
    std::mt19937 rng(11);
    std::map<std::string, std::string> wanted_of;
    mkdir((dir / "a").c_str(), 0755);
    mkdir((dir / "a/b").c_str(), 0755);
    for (int i = 0; i < 2000; ++i) {
        std::string name = (i % 3 == 0 ? "a/" : i % 3 == 1 ? "a/b/" : "") + std::to_string(i) + ".bin";
        size_t size = i % 100 == 0  ? ins_checksum_block * 8 + rng() % 100000 // many blocks
                      : i % 10 == 0 ? ins_checksum_block * (1 + i % 3)     // whole blocks
                                    : rng() % 20000;
        if (i == 5) size = 0;
        std::string bytes(size, '\0');
        for (auto& c : bytes) c = char(rng());
        write_file(dir / name, bytes);
        add_entry(name, "");
    }
    std::istringstream sums(halden_test::run_command(
        "cd '" + dir.path() + "' && find . -type f -print0 | xargs -0 md5sum"));
    std::string sum, name;
    while (sums >> sum >> name) wanted_of[name.substr(2)] = sum;
    ASSERT_EQ(2000u, wanted_of.size());
    // every other entry's manifest agrees with the disk
    for (size_t i = 0; i < sim_info.histories.size(); i += 2)
        version(i).wanted_md5 = wanted_of[version(i).path];

    ASSERT_EQ(1, run_scan(0));
    for (size_t i = 0; i < sim_info.histories.size(); ++i) {
        SCOPED_TRACE(version(i).path);
        EXPECT_EQ(wanted_of[version(i).path], version(i).installed_md5);
        EXPECT_EQ(i % 2 == 0 ? 1 : 0, version(i).up_to_date);
    }
    EXPECT_EQ(k_md5_empty, version(5).installed_md5);
}

TEST_F(Checksum, EachKindOfEntryGetsItsResult)
{
    struct row {
        const char* name;
        const char* path;
        std::string wanted;
        int existence_only;
        std::string expect_sum; // "" : the MD5 of the file's text "abc"
        int expect_up_to_date;
    };
    const std::string abc = md5_of_text("abc");
    write_file(dir / "present", "abc");
    symlink("nowhere/at all", (dir / "dangling").c_str());
    symlink("present", (dir / "good_link").c_str());
    write_file(dir / "empty", "");
    mkfifo((dir / "pipe").c_str(), 0644);
    const std::vector<row> rows = {
        {"present, matching", "present", abc, 0, abc, 1},
        {"present, other checksum", "present", k_md5_empty, 0, abc, 0},
        {"missing", "missing", abc, 0, "NONE", 0},
        {"missing and wanted missing", "missing", "NONE", 0, "NONE", 1},
        {"dangling link: MD5 of its target text", "dangling", "", 0,
         md5_of_text("nowhere/at all"), 0},
        {"link is not followed", "good_link", abc, 0, md5_of_text("present"), 0},
        {"empty file", "empty", k_md5_empty, 0, k_md5_empty, 1},
        {"existence only, present", "present", "feedfacefeedfacefeedfacefeedface", 1,
         "feedfacefeedfacefeedfacefeedface", 1},
        {"existence only, missing", "missing", abc, 1, "NONE", 0},
        {"missing folder on the way", "nofolder/x", abc, 0, "NONE", 0},
        {"named pipe: missing, never waited on", "pipe", abc, 0, "NONE", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        sim_info.clear();
        add_entry(r.path, r.wanted);
        ASSERT_EQ(1, run_scan(r.existence_only));
        EXPECT_EQ(r.expect_sum, version(0).installed_md5);
        EXPECT_EQ(r.expect_up_to_date, version(0).up_to_date);
    }
}

// An earlier release's folder where this one has a file, or its file where
// this one has a folder: the entry is missing (the run puts it in place),
// never a halt of the scan.
TEST_F(Checksum, AFolderInPlaceOfAFileOrAFileInPlaceOfAFolderIsMissing)
{
    mkdir((dir / "sub").c_str(), 0755);
    write_file(dir / "plain", "abc");
    add_entry("sub", "x");
    add_entry("plain/x", "x");
    ASSERT_EQ(1, run_scan(0));
    for (size_t i : {0u, 1u}) {
        SCOPED_TRACE(version(i).path);
        EXPECT_EQ("NONE", version(i).installed_md5);
        EXPECT_EQ(0, version(i).up_to_date);
    }
}

// A scan whose stages the system gives no thread ends with its answer
// instead of waiting for ever.
int refuse_thread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST_F(Checksum, NoThreadForTheScanEndsItWithTheSystemsAnswer)
{
    write_file(dir / "a", "abc");
    add_entry("a", "x");
    UTL_thread_set_start_fn(refuse_thread);
    int next = 0;
    float progress = 0;
    const int r = checksum_directory(next, 0, progress);
    UTL_thread_set_start_fn(nullptr);
    EXPECT_EQ(2, r);
    std::string msg;
    EXPECT_EQ(make_err(err_domain_errno, EAGAIN), checksum_get_error(msg));
    EXPECT_EQ("Checksum Reader", msg);
}

// A folder found missing makes its later files missing without a look; a
// folder that exists under another case, or one made before the next scan,
// is still looked into.
TEST_F(Checksum, FilesOfAMissingFolderAreMissingUntilTheFolderAppears)
{
    const std::string abc = md5_of_text("abc");
    mkdir((dir / "data").c_str(), 0755);
    write_file(dir / "data/x", "abc");
    for (const char* path : {"gone/a", "gone/b", "DATA/y", "DATA/x", "gone/c"}) add_entry(path, abc);
    ASSERT_EQ(1, run_scan(0));
    for (size_t i : {0u, 1u, 2u, 4u}) {
        SCOPED_TRACE(version(i).path);
        EXPECT_EQ("NONE", version(i).installed_md5);
    }
    EXPECT_EQ(abc, version(3).installed_md5) << "a missing file leaves its existing folder open";
    EXPECT_EQ(1, version(3).up_to_date);

    mkdir((dir / "Gone").c_str(), 0755);
    write_file(dir / "Gone/b", "abc");
    ASSERT_EQ(1, run_scan(0));
    EXPECT_EQ("NONE", version(0).installed_md5);
    EXPECT_EQ(abc, version(1).installed_md5);
    EXPECT_EQ("NONE", version(4).installed_md5);
}

TEST_F(Checksum, MissingInstallationFolderCountsEveryFileMissing)
{
    dest_dir_path = dir / "not_here/";
    add_entry("a", "0123");
    add_entry("b", "NONE");
    int next = 0;
    float progress = 0;
    EXPECT_EQ(1, checksum_directory(next, 0, progress));
    EXPECT_EQ("NONE", version(0).installed_md5);
    EXPECT_EQ(0, version(0).up_to_date);
    EXPECT_EQ("NONE", version(1).installed_md5);
    EXPECT_EQ(1, version(1).up_to_date);
    checksum_directory_kill(); // no scan: nothing to do
}

TEST_F(Checksum, FirstFrameFillsTheRequestQueueOnly)
{
    for (int i = 0; i < 1000; ++i) add_entry("f" + std::to_string(i), "");
    for (int i = 0; i < 1000; i += 7) write_file(dir / ("f" + std::to_string(i)), "x");
    int next = 0;
    float progress = 0;
    ASSERT_EQ(0, checksum_directory(next, 0, progress));
    EXPECT_GE(next, 128);
    EXPECT_LT(next, 1000); // at most the three queues and the stages' hands
    EXPECT_FLOAT_EQ(float(next) / 1000.0f, progress);
    ASSERT_EQ(1, run_scan(0));
    EXPECT_EQ(md5_of_text("x"), version(0).installed_md5);
    EXPECT_EQ("NONE", version(1).installed_md5);
}

TEST_F(Checksum, FilteredEntriesKeepWhatTheyHad)
{
    write_file(dir / "sim.bin", "abc");
    write_file(dir / "scenery.bin", "abc");
    add_entry("sim.bin", "");
    add_entry("scenery.bin", "", 1);
    set_install_filter(1, 0, 0);
    ASSERT_EQ(1, run_scan(0));
    EXPECT_EQ(md5_of_text("abc"), version(0).installed_md5);
    EXPECT_EQ("untouched", version(1).installed_md5);
    EXPECT_EQ(7, version(1).up_to_date);
}

// Leaving the scan's page stops it without hashing the big files it holds;
// the next scan starts from the first entry.
TEST_F(Checksum, StopLeavesBigFilesUnreadAndTheNextScanStartsOver)
{
    constexpr int files = 16;
    for (int i = 0; i < files; ++i) {
        const std::string path = dir / ("big" + std::to_string(i));
        write_file(path, "");
        ASSERT_EQ(0, truncate(path.c_str(), off_t(1) << 30)); // sparse: no disk used
        add_entry("big" + std::to_string(i), "");
    }
    int next = 0;
    float progress = 0;
    ASSERT_EQ(0, checksum_directory(next, 0, progress));
    EXPECT_EQ(files, next);
    checksum_directory_stop();
    int untouched = 0;
    for (int i = 0; i < files; ++i) untouched += version(size_t(i)).installed_md5 == "untouched";
    EXPECT_GT(untouched, 0);
    checksum_directory_stop(); // no scan: nothing to do

    for (int i = 0; i < files; ++i) ASSERT_EQ(0, truncate((dir / ("big" + std::to_string(i))).c_str(), 3));
    ASSERT_EQ(1, run_scan(0));
    const std::string three_zeros = halden_test::run_command("head -c 3 /dev/zero | md5sum").substr(0, 32);
    for (int i = 0; i < files; ++i) EXPECT_EQ(three_zeros, version(size_t(i)).installed_md5) << i;
    std::string msg;
    EXPECT_EQ(err_ok, checksum_get_error(msg)); // a stop is no error
}

// Root reads everything: the unreadable file is met by an unprivileged child.
// It is one to install again, named in the log, and stops nothing.
TEST_F(Checksum, AnUnreadableFileCountsAsChangedAndIsNamed)
{
    chmod(dir.path().c_str(), 0755);
    for (int i = 0; i < 300; ++i) {
        write_file(dir / ("f" + std::to_string(i)), std::to_string(i));
        add_entry("f" + std::to_string(i), "");
    }
    chmod((dir / "f40").c_str(), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        if (access((dir / "f40").c_str(), R_OK) == 0) _exit(11);
        halden_log_stop();
        halden_log_start();
        if (run_scan(0) != 1) _exit(1);
        std::string msg;
        if (checksum_get_error(msg) != err_ok) _exit(2);
        if (version(40).installed_md5 == "untouched" || version(40).installed_md5 == "NONE" ||
            version(40).up_to_date != 0)
            _exit(4);
        if (version(39).installed_md5 != md5_of_text("39") || version(41).installed_md5 != md5_of_text("41"))
            _exit(5);
        bool named = false;
        for (const std::string& line : halden_test::log_lines())
            named = named || (line.find(dir / "f40") != std::string::npos &&
                              line.find("Permission denied") != std::string::npos);
        _exit(named ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

} // namespace
