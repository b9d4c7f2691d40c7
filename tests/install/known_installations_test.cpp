// The per-user list of known installations, in a private home folder.
#include "UTL_installer.h"
#include "UTL_log.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Points HOME at a fresh temporary folder for the length of a test, so the list the installer
// functions read and write is the one under home_, not the user's own. HOME belongs to the whole
// process, so TearDown has to put it back.
class KnownInstallations : public testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied before setenv, which may invalidate the pointer getenv gave.
        // had_home_ tells an unset HOME from an empty one, so TearDown can unset it again.
        const char* home = std::getenv("HOME");
        if (home) old_home_ = home;
        had_home_ = home != nullptr;
        const std::string mine = home_.path().substr(0, home_.path().size() - 1);
        setenv("HOME", mine.c_str(), 1);
        mkdir((home_ / ".halden").c_str(), 0777);
    }
    void TearDown() override
    {
        if (had_home_)
            setenv("HOME", old_home_.c_str(), 1);
        else
            unsetenv("HOME");
    }
    std::string list_path() const { return home_ / ".halden/halden_install_10.txt"; }
    std::string folder(const std::string& name) const
    {
        std::string f = installs_ / name;
        mkdir(f.c_str(), 0755);
        return f + "/";
    }

    halden_test::temp_dir home_;
    halden_test::temp_dir installs_;
    std::string old_home_;
    bool had_home_ = false;
};

TEST_F(KnownInstallations, RegisterOnceAndCompareExactly)
{
    std::vector<std::string> found{"stale"};
    // The stale entry shows that the call empties the vector even when there is no list to read.
    UTL_locate_all_haldens(found);
    EXPECT_TRUE(found.empty()); // no list yet

    const std::string a = folder("a");
    UTL_register_halden(a);
    EXPECT_EQ(a + "\n", halden_test::read_file(list_path()));
    UTL_register_halden(a);
    EXPECT_EQ(a + "\n", halden_test::read_file(list_path()));

    // Lines are compared as text, so the same folder without its final slash is a new entry and is
    // appended.
    const std::string no_slash = a.substr(0, a.size() - 1);
    UTL_register_halden(no_slash);
    EXPECT_EQ(a + "\n" + no_slash + "\n", halden_test::read_file(list_path()));
}

TEST_F(KnownInstallations, LocateKeepsExistingFoldersInFileOrder)
{
    const std::string a = folder("a"), b = folder("b b");
    const std::string gone = installs_ / "gone/";
    const std::string text = b + "\r\n" + gone + "\n" + a + "\n" + a + "\n\n";
    halden_test::write_file(home_ / ".halden/halden_install_10.txt", text);

    std::vector<std::string> found;
    UTL_locate_all_haldens(found);
    // The missing folder and the blank line are dropped and the CR is cut off, but a stays twice:
    // duplicates are not merged here.
    EXPECT_EQ((std::vector<std::string>{b, a, a}), found);
    EXPECT_EQ(text, halden_test::read_file(list_path())); // the deleted one stays listed

    UTL_register_halden(b); // the CR is not part of the line
    EXPECT_EQ(text, halden_test::read_file(list_path()));
}

TEST_F(KnownInstallations, LongLinesAreReadInPieces)
{
    // A piece is 2047 bytes: a longer line becomes a folder and its tail.
    const std::string base = installs_.path();
    std::string deep = base;
    while (deep.size() < 2047) deep += "x";
    // deep fills the first piece to the last byte, so y/ is read as a line of its own and
    // registering it adds nothing.
    deep.resize(2047);
    const std::string tail = "y/";
    halden_test::write_file(home_ / ".halden/halden_install_10.txt", deep + tail + "\n");
    UTL_register_halden(tail);
    EXPECT_EQ(deep + tail + "\n", halden_test::read_file(list_path()));
}

TEST_F(KnownInstallations, ForgettingDropsEveryLineOfTheFolderAndKeepsTheRest)
{
    const std::string a = folder("a"), b = folder("b");
    // At 3001 bytes with its slash this line spans two pieces, yet it must be written back whole.
    std::string deep = installs_.path();
    while (deep.size() < 3000) deep += "x";
    deep += "/";
    const std::string text = b + "\r\n" + a + "\n" + deep + "\n" + a + "\r\n" + a.substr(0, a.size() - 1) + "\n\n";
    halden_test::write_file(list_path(), text);
    UTL_forget_halden(a);
    // Both lines of a go, the LF one and the CR LF one; a without its slash is another entry and
    // stays, and b keeps its CR.
    EXPECT_EQ(b + "\r\n" + deep + "\n" + a.substr(0, a.size() - 1) + "\n\n", halden_test::read_file(list_path()));
    UTL_forget_halden("/not/listed/");   // nothing to drop: the file stays as it is
    EXPECT_EQ(b + "\r\n" + deep + "\n" + a.substr(0, a.size() - 1) + "\n\n", halden_test::read_file(list_path()));
    EXPECT_FALSE(std::filesystem::exists(list_path() + ".part"));
}

TEST_F(KnownInstallations, FailuresOnlyWarnInTheLog)
{
    halden_test::log_file logs;
    mkdir(list_path().c_str(), 0755); // a folder where the list should be
    UTL_register_halden("/somewhere/");
    // list_path() is built from home_, so it still gives the right path below; TearDown restores
    // HOME.
    unsetenv("HOME");
    UTL_register_halden("/somewhere/");
    std::vector<std::string> found{"stale"};
    UTL_locate_all_haldens(found);
    EXPECT_TRUE(found.empty());
    const std::string log = logs.text();
    EXPECT_NE(std::string::npos, log.find("WARNING: I could not write to the file " +
                                          list_path() +
                                          " to register this copy of Halden for the Halden "
                                          "updater.\n"));
    EXPECT_NE(std::string::npos, log.find("WARNING: I was unable to register this copy of Halden"));
    EXPECT_NE(std::string::npos, log.find("WARNING: registration of this corvane folder failed!\n"));
}

} // namespace
