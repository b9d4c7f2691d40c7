/*
 * Runs the file operations on real files in a fresh temp_dir and checks both the returned code and
 * what is left on disk. Much of it concerns failure: which errno comes back, and whether the
 * destination, the output variables or the buffer are kept or emptied. Links get special
 * attention, because deleting or copying a tree must treat them as entries and not walk through
 * them. Helpers at the top build trees through the shell and look at the results with lstat and
 * stat directly, so the functions under test do not vouch for themselves.
 */
#include "FILE_ops.h"
#include "UTL_app_info.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using halden_test::read_file;
using halden_test::temp_dir;

namespace {
// Writes a file, making its folders first.
void write_file(const std::string& path, const std::string& bytes)
{
    // The path needs a '/': without one rfind gives npos and the whole name would be made as a
    // folder.
    std::string folder = path.substr(0, path.rfind('/'));
    // The single quotes keep blanks in the path together, so the path itself must not contain one.
    // A failed ASSERT_ leaves only this helper, and the calling test runs on.
    ASSERT_EQ(0, system(("mkdir -p '" + folder + "'").c_str()));
    halden_test::write_file(path, bytes);
}
} // namespace

namespace {

// Wraps a plain errno the way the file functions return it, so expectations can name the errno.
constexpr err_code_t os_err(int e) { return make_err(err_domain_errno, e); }

// lstat looks at the entry itself, so a dangling link exists here although file_exists denies it.
bool exists(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// Follows links and gives the permission bits with set-id and sticky bits. A missing file gives 0,
// the same as a file with no permissions.
mode_t mode_of(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void mkdirs(const std::string& p)
{
    ASSERT_EQ(0, system(("mkdir -p '" + p + "'").c_str()));
}

// Gives repeatable bytes, zeros included. The low byte of i * 131 repeats every 256 bytes, and i
// >> 9 changes it from one 512-byte block to the next: byte 0 is 0, byte 512 is 0 ^ 1 = 1. The
// whole pattern repeats after 128 KiB.
std::string pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 131) ^ (i >> 9));
    return s;
}

} // namespace

TEST(FileTests, ExistencePredicates)
{
    temp_dir d;
    write_file(d / "f", "x");
    mkdirs(d / "sub");
    ASSERT_EQ(0, symlink("f", (d / "lf").c_str()));
    ASSERT_EQ(0, symlink("sub", (d / "ld").c_str()));
    ASSERT_EQ(0, symlink("nowhere", (d / "dangling").c_str()));

    EXPECT_TRUE(dir_exists(d / "sub"));
    EXPECT_TRUE(dir_exists(d / "sub/"));
    // A link to a folder passes as a folder, although is_sim_link below reports the same entry as
    // a link.
    EXPECT_TRUE(dir_exists(d / "ld/"));
    EXPECT_FALSE(dir_exists(d / "f"));
    EXPECT_FALSE(dir_exists("/")) << "the one '/' is removed and the empty path names nothing";

    EXPECT_TRUE(file_exists(d / "f"));
    EXPECT_TRUE(file_exists(d / "lf"));
    EXPECT_FALSE(file_exists(d / "sub"));
    // file_exists goes by what a link leads to, so "lf" counts and a link to nothing does not.
    EXPECT_FALSE(file_exists(d / "dangling"));

    std::string target = "unchanged";
    // For something that is not a link the output string must keep its old value.
    EXPECT_FALSE(is_sim_link(d / "f", &target));
    EXPECT_EQ("unchanged", target);
    EXPECT_TRUE(is_sim_link(d / "dangling", &target));
    EXPECT_EQ("nowhere", target);
    // The target may be left out by passing null.
    EXPECT_TRUE(is_sim_link(d / "ld", nullptr));

    std::string long_target(700, 'L'); // longer than any fixed buffer would keep
    ASSERT_EQ(0, symlink(long_target.c_str(), (d / "long").c_str()));
    EXPECT_TRUE(is_sim_link(d / "long", &target));
    EXPECT_EQ(long_target, target);
}

TEST(FileCreateDelete, CodesOfEachFailure)
{
    temp_dir d;
    EXPECT_EQ(err_ok, make_folder(d / "new/"));
    EXPECT_EQ(0755u, mode_of(d / "new") & ~0022u & 0777u); // umask aside
    err_code_t again = make_folder(d / "new");
    // Spelled as a number, this pins the packed form: 0x11 is 17, EEXIST on Linux.
    EXPECT_EQ(err_code_t(0x40000011), again);
    // A folder that is already there is no more worth a message than success is, while a missing
    // parent is.
    EXPECT_FALSE(show_make_dir_err(again));
    EXPECT_FALSE(show_make_dir_err(err_ok));
    EXPECT_EQ(os_err(ENOENT), make_folder(d / "no/parent/"));
    EXPECT_TRUE(show_make_dir_err(os_err(ENOENT)));
    EXPECT_FALSE(show_del_err(os_err(EACCES)));

    write_file(d / "full/x", "");
    // The trailing '/' decides which kind of removal is tried. With it the folder is removed as a
    // folder and fails for not being empty; without it the path is treated as a file and fails for
    // being a folder.
    EXPECT_EQ(os_err(ENOTEMPTY), delete_file(d / "full/"));
    EXPECT_EQ(os_err(EISDIR), delete_file(d / "full"));
    EXPECT_EQ(err_ok, delete_file(d / "new/"));
    EXPECT_FALSE(exists(d / "new"));
    EXPECT_EQ(os_err(ENOENT), delete_file(""));
    EXPECT_EQ(os_err(ENOENT), delete_file(d / "missing"));

    ASSERT_EQ(0, symlink((d / "full").c_str(), (d / "link").c_str()));
    EXPECT_EQ(err_ok, delete_file(d / "link"));
    EXPECT_FALSE(exists(d / "link"));
    // Deleting the link must leave the folder it points to, with its content, in place.
    EXPECT_TRUE(exists(d / "full/x"));
}

TEST(FileCreateDelete, PermissionFailureAsAnotherUser)
{
    temp_dir d;
    write_file(d / "guarded", "x");
    // Removing a file is decided by the permissions of its folder. With 0755 another user can
    // reach the file but cannot change the folder, so the delete fails with EACCES (13, 0x0D).
    ASSERT_EQ(0, chmod(d.path().c_str(), 0755));
    err_code_t e = halden_test::as_nobody([&] { return delete_file(d / "guarded"); });
    // Has to come before the comparison, since e then tells of the failed switch of user and not
    // of delete_file.
    if (halden_test::child_could_not_run(e)) GTEST_SKIP() << "cannot become the user nobody here";
    EXPECT_EQ(err_code_t(0x4000000D), e);
    EXPECT_TRUE(exists(d / "guarded"));
}

TEST(RecursiveDelete, RemovesEverythingHiddenFilesAndDeadLinksToo)
{
    temp_dir d;
    write_file(d / "tree/.hidden", "h");
    write_file(d / "tree/a/b/c.txt", "c");
    mkdirs(d / "tree/empty");
    // A dead link has no target to look at, so it can only be removed as an entry of its own.
    ASSERT_EQ(0, symlink("gone", (d / "tree/a/dead").c_str()));
    EXPECT_EQ(err_ok, recursive_delete_folder(d / "tree/"));
    EXPECT_FALSE(exists(d / "tree"));
    EXPECT_EQ(os_err(ENOENT), recursive_delete_folder(d / "tree/"));
}

TEST(RecursiveDelete, LinksToFoldersOutsideSurvive)
{
    temp_dir d;
    write_file(d / "outside/keep.txt", "precious");
    write_file(d / "tree/own.txt", "x");
    ASSERT_EQ(0, symlink((d / "outside").c_str(), (d / "tree/abs").c_str()));
    ASSERT_EQ(0, symlink("../outside", (d / "tree/rel").c_str()));
    // Following this one would lead back up to the temp folder and so to "outside" as well.
    ASSERT_EQ(0, symlink("..", (d / "tree/parent").c_str()));
    ASSERT_EQ(0, symlink((d / "outside").c_str(), (d / "named").c_str()));

    EXPECT_EQ(err_ok, recursive_delete_folder(d / "tree/"));
    EXPECT_FALSE(exists(d / "tree"));
    EXPECT_EQ("precious", read_file(d / "outside/keep.txt"));

    // a link named as the folder: the link goes, its folder stays
    EXPECT_EQ(err_ok, recursive_delete_folder(d / "named/"));
    EXPECT_FALSE(exists(d / "named"));
    EXPECT_EQ("precious", read_file(d / "outside/keep.txt"));
}

TEST(CopyFile, SizesAroundTheChunkAndPermissions)
{
    temp_dir d;
    struct row { const char* name; size_t size; mode_t mode; };
    // The sizes sit around a chunk of 1 << 20 = 1,048,576 bytes. The last row, (2 << 20) + 3 =
    // 2,097,155 bytes, needs two full chunks and then a short one of 3.
    constexpr row k_rows[] = {
        {"empty", 0, 0644},
        {"one byte", 1, 0600},
        {"exactly one chunk", 1 << 20, 0755},
        {"two chunks and a bit", (2 << 20) + 3, 0640},
    };
    for (const auto& r : k_rows) {
        SCOPED_TRACE(r.name);
        std::string bytes = pattern(r.size);
        write_file(d / "src", bytes);
        ASSERT_EQ(0, chmod((d / "src").c_str(), r.mode));
        // The destination exists before the copy and is longer than the first two sources. A copy
        // that did not cut it would leave a tail of old text, and one that set the mode only on
        // creation would miss r.mode.
        write_file(d / "dst", "old content that is longer than some sources");
        EXPECT_EQ(err_ok, copy_file(d / "src", d / "dst"));
        EXPECT_EQ(bytes, read_file(d / "dst"));
        EXPECT_EQ(r.mode, mode_of(d / "dst"));
    }
}

TEST(CopyFile, FailuresLeaveTheDestinationAlone)
{
    temp_dir d;
    write_file(d / "dst", "keep");
    // The missing source must be noticed before the destination is opened for writing, or "keep"
    // would already be cut away.
    EXPECT_EQ(err_code_t(0x40000002), copy_file(d / "missing", d / "dst"));
    EXPECT_EQ("keep", read_file(d / "dst"));
    EXPECT_EQ(os_err(ENOENT), copy_file(d / "dst", d / "no/folder/x"));

    EXPECT_EQ(err_ok, copy_file(d / "dst", d / "dst")); // onto itself: nothing lost
    EXPECT_EQ("keep", read_file(d / "dst"));
    ASSERT_EQ(0, symlink("dst", (d / "alias").c_str()));
    // The two names differ but lead to the same file, so comparing the paths as text would not be
    // enough to protect it.
    EXPECT_EQ(err_ok, copy_file(d / "dst", d / "alias"));
    EXPECT_EQ("keep", read_file(d / "dst"));

    // /dev/full opens normally and fails on writing with ENOSPC, so this tests the error from the
    // write and not from the open.
    EXPECT_EQ(os_err(ENOSPC), copy_file(d / "dst", "/dev/full"));
}

TEST(CopyRecursive, CopiesTreeWithLinksAsLinks)
{
    temp_dir d;
    write_file(d / "src/a.txt", "a");
    write_file(d / "src/.h", "h");
    write_file(d / "src/sub/b.txt", "b");
    mkdirs(d / "src/empty");
    write_file(d / "outside/o.txt", "o");
    ASSERT_EQ(0, symlink("a.txt", (d / "src/la").c_str()));
    // From src/sub this leads back to src, so a copy that followed links would go round in
    // circles.
    ASSERT_EQ(0, symlink("..", (d / "src/sub/loop").c_str()));
    ASSERT_EQ(0, symlink((d / "outside").c_str(), (d / "src/out").c_str()));
    ASSERT_EQ(0, symlink("nowhere", (d / "src/dead").c_str()));

    EXPECT_EQ(err_ok, copy_file_recursive(d / "src", d / "dst"));
    EXPECT_EQ("a", read_file(d / "dst/a.txt"));
    EXPECT_EQ("h", read_file(d / "dst/.h"));
    EXPECT_EQ("b", read_file(d / "dst/sub/b.txt"));
    EXPECT_TRUE(dir_exists(d / "dst/empty"));
    std::string t;
    EXPECT_TRUE(is_sim_link(d / "dst/la", &t));
    // The target is copied as text, so the new link is relative to the copy and points at
    // dst/a.txt.
    EXPECT_EQ("a.txt", t);
    EXPECT_TRUE(is_sim_link(d / "dst/sub/loop", &t));
    EXPECT_EQ("..", t);
    EXPECT_TRUE(is_sim_link(d / "dst/out", &t));
    EXPECT_TRUE(is_sim_link(d / "dst/dead", &t));

    // copying again over the copy replaces the links instead of failing
    EXPECT_EQ(err_ok, copy_file_recursive(d / "src", d / "dst"));
    // a plain file is copied as a file
    EXPECT_EQ(err_ok, copy_file_recursive(d / "src/a.txt", d / "single.txt"));
    EXPECT_EQ("a", read_file(d / "single.txt"));
}

TEST(CopyRecursive, IntoItselfEnds)
{
    temp_dir d;
    write_file(d / "src/a.txt", "a");
    // The destination lies inside the tree being read, so a plain walk would meet its own output
    // and keep copying it one level deeper.
    EXPECT_EQ(err_ok, copy_file_recursive(d / "src", d / "src/copy"));
    EXPECT_EQ("a", read_file(d / "src/copy/a.txt"));
    EXPECT_FALSE(exists(d / "src/copy/copy"));
}

TEST(RenameFile, InOneFolder)
{
    temp_dir d;
    write_file(d / "old", "x");
    EXPECT_EQ(err_ok, rename_file(d.path(), "old", "new"));
    EXPECT_EQ("x", read_file(d / "new"));
    // "old" went away with the first rename, so the same source now fails.
    EXPECT_EQ(os_err(ENOENT), rename_file(d.path(), "old", "newer"));
}

TEST(WholeFiles, RoundTripAndFailures)
{
    temp_dir d;
    std::string text = pattern(300000);
    std::vector<char> out(text.begin(), text.end());
    EXPECT_EQ(err_ok, FILE_buffer_to_disk_uncached(d / "f", out));
    // Starts with content so that a read which appended instead of replacing would show.
    std::vector<char> in = {'j', 'u', 'n', 'k'};
    EXPECT_EQ(err_ok, FILE_disk_to_buffer_uncached(d / "f", in));
    EXPECT_EQ(out, in);
    // The write bits of group and others are masked out, so a file made with 0660 passes as 0640
    // too.
    EXPECT_EQ(0640u, mode_of(d / "f") & 0777u & ~0022u);

    // Writing an empty buffer must cut the 300000 bytes left by the first write down to nothing.
    EXPECT_EQ(err_ok, FILE_buffer_to_disk_uncached(d / "f", {}));
    EXPECT_EQ(err_ok, FILE_disk_to_buffer_uncached(d / "f", in));
    EXPECT_TRUE(in.empty());

    in = {'x'};
    EXPECT_EQ(os_err(ENOENT), FILE_disk_to_buffer_uncached(d / "missing", in));
    // After a failed read the buffer is empty, so a caller that ignores the code cannot take old
    // bytes for the file's content.
    EXPECT_TRUE(in.empty());
    EXPECT_EQ(os_err(ENOENT), FILE_buffer_to_disk_uncached(d / "no/folder", out));
    EXPECT_EQ(os_err(ENOSPC), FILE_buffer_to_disk_uncached("/dev/full", out));
    in = {'x'};
    // Linux lets a folder be opened for reading and refuses only the read, with EISDIR.
    EXPECT_EQ(os_err(EISDIR), FILE_disk_to_buffer_uncached(d.path(), in));
    EXPECT_TRUE(in.empty());
    // a FIFO with no writer fails at once instead of hanging the open
    ASSERT_EQ(0, mkfifo((d / "fifo").c_str(), 0644));
    in = {'x'};
    // ESPIPE is the error for seeking in something that has no position, as a FIFO has none.
    EXPECT_EQ(os_err(ESPIPE), FILE_disk_to_buffer_uncached(d / "fifo", in));
    EXPECT_TRUE(in.empty());
}

TEST(WholeFiles, TooLargeToReadWholeIsRefused)
{
    temp_dir d;
    int fd = open((d / "sparse").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The cast comes before the shift because 3 << 30 = 3,221,225,472 does not fit in a 32-bit
    // int.
    ASSERT_EQ(0, ftruncate(fd, off_t(3) << 30)); // 3 GiB, no blocks used
    close(fd);
    std::vector<char> in = {'x'};
    // 0x1B is 27, EFBIG on Linux. The size alone must lead to the refusal, as the file is readable
    // and holds only a hole.
    EXPECT_EQ(err_code_t(0x4000001B), FILE_disk_to_buffer_uncached(d / "sparse", in));
    EXPECT_TRUE(in.empty());
}

TEST(FreeSpace, AgreesWithStatF)
{
    temp_dir d;
    std::string folder = d.path().substr(0, d.path().size() - 1);
    // The expected figures come from stat(1), a program of its own: block size, total blocks, and
    // blocks open to ordinary users.
    std::istringstream fields(halden_test::run_command("stat -f -c '%s %b %a' '" + folder + "'"));
    unsigned long long bsize = 0, blocks = 0, bavail = 0;   // free to unprivileged users
    fields >> bsize >> blocks >> bavail;
    // Stays 0 if the output could not be read as numbers, which would make the products below
    // meaningless.
    ASSERT_GT(bsize, 0u);

    unsigned long long total = 0, free = 0;
    EXPECT_EQ(err_ok, get_free_space(d / "some file", &total, &free)); // the folder part is asked
    EXPECT_EQ(bsize * blocks, total);
    unsigned long long expect_free = bsize * bavail;
    unsigned long long slack = 256ull << 20; // other tests write meanwhile
    // The slack of 256 MiB is added to the smaller side in both checks. Subtracting it could wrap
    // below zero, as the numbers are unsigned.
    EXPECT_LE(free, expect_free + slack);
    EXPECT_GE(free + slack, expect_free);
    EXPECT_EQ(err_ok, get_free_space(d.path(), nullptr, nullptr)); // a folder path asks its parent

    // The 7s are marks: a failed call must leave both outputs as they were.
    total = free = 7;
    EXPECT_EQ(os_err(ENOENT), get_free_space(d / "missing/x", &total, &free));
    EXPECT_EQ(7u, total);
    EXPECT_EQ(7u, free);
}

TEST(Permissions, ExecutableAndLargeAddressAware)
{
    temp_dir d;
    write_file(d / "tool", "#!/bin/sh\n");
    ASSERT_EQ(0, chmod((d / "tool").c_str(), 0600));
    EXPECT_EQ(err_ok, make_file_executable(d / "tool"));
    // The mode is set outright: adding only the execute bits to 0600 would give 0711.
    EXPECT_EQ(0755u, mode_of(d / "tool"));
    EXPECT_EQ(os_err(ENOENT), make_file_executable(d / "missing"));

    // The smallest image the function needs: a 64-byte DOS header, then the 4-byte PE signature
    // and the 20-byte file header, 88 bytes in all.
    std::string exe(0x40 + 24, '\0');
    exe[0] = 'M';
    exe[1] = 'Z';
    // The field at 0x3C holds the offset of the PE signature.
    exe[0x3C] = 0x40;
    // The length is given because the signature ends in two zero bytes, at which a plain literal
    // would stop.
    exe.replace(0x40, 4, std::string("PE\0\0", 4));
    // The flags word lies 22 bytes after the start of the signature, low byte first, so it starts
    // as 0x0102. The large-address flag is 0x0020, so 0x02 becomes 0x22 and the high byte stays
    // 0x01.
    exe[0x40 + 22] = 0x02;
    exe[0x40 + 23] = 0x01;
    write_file(d / "app.exe", exe);
    EXPECT_EQ(err_ok, make_file_large_address_aware(d / "app.exe"));
    std::string patched = read_file(d / "app.exe");
    ASSERT_EQ(exe.size(), patched.size());
    EXPECT_EQ(0x22, patched[0x40 + 22]);
    EXPECT_EQ(0x01, patched[0x40 + 23]);

    std::string no_mz = exe;
    no_mz[0] = 'X';
    write_file(d / "no_mz", no_mz);
    EXPECT_EQ(err_code_t(0x70004E2D), make_file_large_address_aware(d / "no_mz"));
    std::string no_pe = exe;
    // Replaces the 'E' of the signature, leaving the DOS part valid so that the check gets as far
    // as the PE part.
    no_pe[0x41] = 'X';
    write_file(d / "no_pe", no_pe);
    EXPECT_EQ(err_code_t(0x70004E2E), make_file_large_address_aware(d / "no_pe"));
    write_file(d / "short", "MZ");
    // The file has the right first letters but ends before 0x3C, so the short read comes back as
    // EIO.
    EXPECT_EQ(os_err(EIO), make_file_large_address_aware(d / "short"));
    EXPECT_EQ(os_err(ENOENT), make_file_large_address_aware(d / "missing"));
}

TEST(FileGone, RecordsAndLooksUp)
{
    // The calls build on one another through lists kept between them, so their order matters. An
    // empty name counts as gone before anything is recorded.
    EXPECT_TRUE(file_gone("", file_gone_is_acf_gone));
    EXPECT_FALSE(file_gone("a.acf", file_gone_is_acf_gone));
    // Adding a name returns false too; only a lookup that finds its name gives true.
    EXPECT_FALSE(file_gone("a.acf", file_gone_add_acf));
    EXPECT_FALSE(file_gone("w.wpn", file_gone_add_wpn));
    EXPECT_TRUE(file_gone("a.acf", file_gone_is_acf_gone));
    // Names are compared with regard to case.
    EXPECT_FALSE(file_gone("A.acf", file_gone_is_acf_gone));
    EXPECT_TRUE(file_gone("w.wpn", file_gone_is_wpn_gone));
    // Clearing ignores the name it is given: "x" was never added, yet "w.wpn" is forgotten.
    EXPECT_FALSE(file_gone("x", file_gone_clear_wpn));
    EXPECT_FALSE(file_gone("w.wpn", file_gone_is_wpn_gone));
    EXPECT_TRUE(file_gone("a.acf", file_gone_is_acf_gone)); // the aircraft list is never emptied
    // A type outside the known ones gives false, even for a name that is on a list.
    EXPECT_FALSE(file_gone("a.acf", file_gone_check_type(9)));
}
