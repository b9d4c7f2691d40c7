// FILE_lock against a holder in another process, on a folder and on a file:
// busy while the other holds it, free the moment the other is killed, free
// to this process while it holds it itself, and never passed on to a
// program this process starts.
#include "FILE_fd.h"
#include "FILE_lock.h"
#include "lock_holder.h"
#include "mirror_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <cstdlib>
#include <string>

using namespace halden_test;

namespace {

// What flock(1), a program of its own, finds: 0 free, 1 busy.
int other_program_finds(const std::string& path)
{
    return std::system(("flock -n -x " + shell_quote(path) + " true").c_str()) == 0 ? 0 : 1;
}

TEST(FileLock, AnotherHolderMakesItBusyUntilItIsKilled)
{
    temp_dir dir;
    std::filesystem::create_directories(dir / "folder");
    write_file(dir / "file", "");
    struct row {
        const char* name;
        std::string path;
    };
    for (const row& r : {row{"folder", dir / "folder/"}, row{"folder without its '/'", dir / "folder"},
                         row{"file", dir / "file"}}) {
        SCOPED_TRACE(r.name);
        lock_holder other(r.path);
        ASSERT_TRUE(other.held());
        FILE_lock mine;
        EXPECT_EQ(FILE_lock_busy(), mine.take(r.path));
        EXPECT_FALSE(mine.held());
        EXPECT_TRUE(FILE_lock_is_busy(r.path));
        other.end();   // the kernel lets go with the process: nothing to clean up
        EXPECT_FALSE(FILE_lock_is_busy(r.path));
        EXPECT_EQ(err_ok, mine.take(r.path));
        EXPECT_TRUE(mine.held());
        EXPECT_EQ(r.path, mine.path());
        // held here: busy to everyone else, free to this process
        EXPECT_FALSE(FILE_lock_is_busy(r.path));
        EXPECT_EQ(1, other_program_finds(r.path));
        lock_holder late(r.path);
        EXPECT_FALSE(late.held());
        late.end();   // a forked child shares this process's descriptors, the lock's too
        mine.release();
        EXPECT_FALSE(mine.held());
        EXPECT_EQ(0, other_program_finds(r.path));
    }
}

TEST(FileLock, AMissingPathIsNoLockUnlessTheFileMayBeMade)
{
    temp_dir dir;
    FILE_lock lock;
    EXPECT_EQ(FILE_errno_code(ENOENT), lock.take(dir / "none"));
    EXPECT_FALSE(FILE_lock_is_busy(dir / "none"));
    EXPECT_EQ(FILE_errno_code(ENOENT), lock.take(dir / "no folder/x.lock", true));
    EXPECT_EQ(err_ok, lock.take(dir / "made.lock", true));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "made.lock"));
    // taking another lets the first go
    EXPECT_EQ(err_ok, lock.take(dir.path()));
    EXPECT_EQ(0, other_program_finds(dir / "made.lock"));
    EXPECT_EQ(1, other_program_finds(dir.path()));
}

TEST(FileLock, AStartedProgramDoesNotHoldIt)
{
    temp_dir dir;
    FILE_lock lock;
    ASSERT_EQ(err_ok, lock.take(dir.path()));
    // a program started while the lock is held outlives the release
    const std::string pid_file = dir / "pid";
    ASSERT_EQ(0, std::system(("sleep 60 & echo $! >" + shell_quote(pid_file)).c_str()));
    lock.release();
    EXPECT_EQ(0, other_program_finds(dir.path()));
    (void)std::system(("kill -KILL $(cat " + shell_quote(pid_file) + ")").c_str());
}

} // namespace
