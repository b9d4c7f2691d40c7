// The run's private temporary folder.
#include "ins_globals.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(TempPath, PrivateFolderMadeAndRemoved)
{
    halden_test::temp_dir base;
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    setenv("TMPDIR", base.path().c_str(), 1);
    ASSERT_EQ(err_ok, ins_temp_path_setup());
    if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");

    const std::string made = temp_path;
    ASSERT_EQ(0u, made.rfind(base.path(), 0)) << made;
    ASSERT_EQ('/', made.back());
    struct stat st {};
    ASSERT_EQ(0, stat(made.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0700u, st.st_mode & 0777u);
    halden_test::write_file(made + "server_list_10.txt", "x");

    // A forked child that exits leaves the parent's folder alone.
    pid_t child = fork();
    if (child == 0) std::exit(0);
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_EQ(0, stat(made.c_str(), &st));

    ins_temp_path_remove();
    EXPECT_EQ("", temp_path);
    EXPECT_NE(0, stat(made.c_str(), &st));
    ins_temp_path_remove(); // twice is harmless
}

// Start-up lifts the soft limit of open files to the hard one (in a child,
// so this process keeps its own limit).
TEST(StartUp, TheFileLimitIsRaisedToTheHardOne)
{
    rlimit limit{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
    if (limit.rlim_max <= 256) GTEST_SKIP() << "the hard limit is " << limit.rlim_max;
    pid_t child = fork();
    if (child == 0) {
        rlimit low = limit;
        low.rlim_cur = 256;
        if (setrlimit(RLIMIT_NOFILE, &low) != 0) _exit(2);
        ins_raise_file_limit();
        rlimit now{};
        _exit(getrlimit(RLIMIT_NOFILE, &now) == 0 && now.rlim_cur == limit.rlim_max ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

} // namespace
