#include "FILE_compress.h"
#include "FILE_fd.h"
#include "UTL_header.h"
#include "UTL_log.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using halden_test::temp_dir;

namespace {

// Uses lstat, so a link that leads to a folder does not count as one.
bool is_folder(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The descriptors a program started now would receive.
std::set<int> inheritable_descriptors()
{
    std::set<int> fds;
    DIR* d = opendir("/proc/self/fd");
    // If the folder cannot be opened, the loop ends at once and the set stays empty.
    while (dirent* e = d ? readdir(d) : nullptr) {
        const int fd = std::atoi(e->d_name);
        // "." and ".." are skipped by name because atoi would turn them into 0, a real descriptor.
        // The descriptor of this listing is left out too, since it is gone once the function
        // returns.
        if (e->d_name[0] != '.' && fd != dirfd(d) && !(fcntl(fd, F_GETFD) & FD_CLOEXEC)) fds.insert(fd);
    }
    if (d) closedir(d);
    return fds;
}

} // namespace

TEST(FileFd, FailedCallsNeverReadAsSuccess)
{
    // A failed call that left errno at 0 must still yield an error, so 0 turns into EIO here,
    // while FILE_errno_code(0) stays err_ok.
    errno = 0;
    EXPECT_EQ(FILE_errno_code(EIO), FILE_errno_or_eio());
    errno = ENOSPC;
    EXPECT_EQ(FILE_errno_code(ENOSPC), FILE_errno_or_eio());
    EXPECT_EQ(err_ok, FILE_errno_code(0));
}

TEST(FileFd, AnEmptyRootIsNoFolderNotTheWorkingOne)
{
    FILE_unique_fd dir;
    EXPECT_EQ(FILE_errno_code(ENOENT), FILE_open_root_folder("", dir));
    // Even permission to make missing folders does not turn an empty root into a path relative to
    // the working folder.
    EXPECT_EQ(FILE_errno_code(ENOENT), FILE_open_folders_below("", {"a"}, 0, FILE_missing_made, dir));
    EXPECT_LT(dir.get(), 0);
}

TEST(FileFd, TheWalkNeverPassesALinkBelowTheRoot)
{
    temp_dir tmp;
    temp_dir elsewhere;
    ASSERT_EQ(0, mkdir((tmp / "a").c_str(), 0755));
    ASSERT_EQ(0, symlink(elsewhere.path().c_str(), (tmp / "a/link").c_str()));
    // This link leads back to tmp from outside, so the first case reaches "a" through a root that
    // is itself a link.
    ASSERT_EQ(0, symlink(tmp.path().c_str(), (elsewhere / "root").c_str()));

    struct walk_case {
        const char* what;
        std::string root;
        std::vector<std::string> names;
        FILE_missing_folder missing;
        err_code_t result;
    };
    // The order matters, as the cases share one tree. "a/new" must still be missing for the ENOENT
    // case, and the next one makes it. By the time "a/new" is given as a single name the folder
    // exists, so EINVAL comes from the '/' and not from a missing folder.
    const walk_case cases[] = {
        {"the root may be a link", elsewhere / "root", {"a"}, FILE_missing_fails, err_ok},
        // Linux refuses a link opened as a folder without following it with ENOTDIR
        {"a link below it fails", tmp.path(), {"a", "link", "b"}, FILE_missing_made, FILE_errno_code(ENOTDIR)},
        {"a missing folder fails", tmp.path(), {"a", "new"}, FILE_missing_fails, FILE_errno_code(ENOENT)},
        {"or is made", tmp.path(), {"a", "new", "deeper"}, FILE_missing_made, err_ok},
        // each name is one step down, whatever the caller checked
        {"'..' leads up", tmp.path(), {"a", "..", ".."}, FILE_missing_fails, FILE_errno_code(EINVAL)},
        {"'.' stays", tmp.path(), {"a", "."}, FILE_missing_made, FILE_errno_code(EINVAL)},
        {"a '/' is two steps", tmp.path(), {"a/new"}, FILE_missing_fails, FILE_errno_code(EINVAL)},
        {"an empty name", tmp.path(), {""}, FILE_missing_made, FILE_errno_code(EINVAL)},
        {"'..' first from an open folder", tmp / "a", {".."}, FILE_missing_fails, FILE_errno_code(EINVAL)},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.what);
        FILE_unique_fd dir;
        EXPECT_EQ(c.result, FILE_open_folders_below(c.root, c.names, c.names.size(), c.missing, dir));
        // A failed walk must not leave a descriptor behind, not even that of a folder it had
        // already reached.
        EXPECT_EQ(c.result == err_ok, dir.get() >= 0);
    }
    EXPECT_TRUE(is_folder(tmp / "a/new/deeper"));
    // The case with the link was allowed to make folders, so a "b" in here would show that the
    // walk had gone through the link.
    EXPECT_FALSE(is_folder(elsewhere / "b"));
}

TEST(FileFd, TheOwnerClosesWhatItHoldsOnce)
{
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    {
        FILE_unique_fd a(fds[0]);
        FILE_unique_fd b(std::move(a));
        EXPECT_EQ(-1, a.get());
        // The descriptor goes from a to b and back, so when the block ends it must be closed
        // through a, its only owner.
        a = std::move(b);
        EXPECT_EQ(fds[0], a.get());
    }
    EXPECT_EQ(-1, fcntl(fds[0], F_GETFD)); // closed when its owner went
    FILE_unique_fd w(fds[1]);
    EXPECT_EQ(fds[1], w.release());
    EXPECT_EQ(0, close(fds[1])); // released, so still open
}

// What the program holds open while it runs (the log, a duplicate, an
// archive, a header file) never passes to a program it starts.
TEST(FileFd, WhatStaysOpenIsClosedInStartedPrograms)
{
    temp_dir dir;
    halden_test::run_command("cd " + dir.path() + " && echo x >a.txt && zip -q a.zip a.txt");
    // Taken after the archive is made and before anything is opened. The test runner may itself
    // have inherited more than 0, 1 and 2, so the rows compare with this set and not with a fixed
    // one.
    const std::set<int> before = inheritable_descriptors();
    struct row {
        const char* what;
        std::function<void()> open_and_check;
    };
    // Must be called while the row's object is still in scope, or there would be nothing open to
    // find.
    auto check = [&before] { EXPECT_EQ(before, inheritable_descriptors()); };
    const row rows[] = {
        {"log", [&] {
             ASSERT_TRUE(halden_log_open(dir / "log.txt"));
             check();
             halden_log_close();
         }},
        {"duplicate", [&] {
             FILE_unique_fd root(FILE_dup(0));
             ASSERT_GE(root.get(), 0);
             check();
         }},
        {"archive", [&] {
             zip_reader zip(dir / "a.zip");
             check();
         }},
        {"header file", [&] {
             std::ofstream out;
             ASSERT_TRUE(ouf_open(out, dir / "h.txt", file_header_text, 1, ouf_no_notice));
             check();
         }},
        {"a launched child", [] {
             // in a child, as the launcher does it after its fork
             const pid_t child = fork();
             // A failed EXPECT in the child would not reach the parent, so the exit status carries
             // the result. _exit keeps the child from running the exit handlers it inherited.
             if (child == 0) {
                 (void)::dup(0);   // as a library might make one for itself
                 // dup gives a descriptor without close-on-exec, so the set equals {0, 1, 2} only
                 // if this call marks it along with whatever else is open from 3 up.
                 FILE_close_on_exec_from(3);
                 _exit(inheritable_descriptors() == std::set<int>{0, 1, 2} ? 0 : 1);
             }
             int status = -1;
             ASSERT_EQ(child, waitpid(child, &status, 0));
             EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        r.open_and_check();
    }
}
