// The run's private temporary folder.
#include "ins_globals.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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

} // namespace
