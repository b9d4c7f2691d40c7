/*
 * Checks how paths are split, joined and repaired, and where the standard folders lie. The string
 * tests run tables of paths through functions whose results need no files, while the others build
 * a small folder tree in a temporary folder and look names up in it. Case repair replaces the
 * names in a path with the spelling found on disk. The environment, the working folder, app_folder
 * and the case_sensitive_files flag belong to the whole process, so a test that changes one must
 * leave it fit for the tests that follow.
 */
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_app_info.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using halden_test::temp_dir;
using halden_test::write_file;

namespace {

// A path that does not exist gives false; a link to a folder gives true, since stat follows links.
bool is_dir(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs each test in a temporary working folder, as start-up runs the program
// in its application folder, and puts everything back afterwards.
class FullPath : public ::testing::Test {
protected:
    // Relative paths then resolve inside dir_, so expected results need no temporary prefix.
    void SetUp() override
    {
        char buf[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(buf, sizeof(buf)));
        old_cwd_ = buf;
        ASSERT_EQ(0, chdir(dir_.path().c_str()));
    }
    void TearDown() override
    {
        // The process leaves the folder before dir_ is destroyed, which happens only after
        // TearDown.
        ASSERT_EQ(0, chdir(old_cwd_.c_str()));
        // Tests may have cleared the flag or set a prefix. With an empty app_folder a relative
        // path stays relative, which the repair tests rely on.
        system_info_writable.case_sensitive_files = true;
        app_info::writable()->app_folder.clear();
    }
    // rel is appended directly because path() ends in '/'. The quotes keep "Custom Data" one
    // argument.
    void make_dirs(const std::string& rel) { ASSERT_EQ(0, system(("mkdir -p '" + dir_.path() + rel + "'").c_str())); }

    temp_dir dir_;
    std::string old_cwd_;
};

} // namespace

TEST(StandardFolders, FromHomeAndFixedPlaces)
{
    temp_dir home;
    // The value is copied, since later setenv calls may invalidate the pointer that getenv
    // returned.
    std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    std::string h = home.path().substr(0, home.path().size() - 1); // HOME has no final '/'
    setenv("HOME", h.c_str(), 1);

    std::string out;
    get_OS_abs_path(os_dir_desktop, out);
    EXPECT_EQ(h + "/", out);
    out.clear();
    get_OS_abs_path(os_dir_default_apps, out);
    EXPECT_EQ(h + "/", out);
    const char* tmp = std::getenv("TMPDIR");
    const std::string saved_tmp = tmp ? tmp : "";
    // A final slash is added only where it is missing. An unset, empty or relative TMPDIR falls
    // back to /tmp/.
    const std::pair<const char*, const char*> temps[] = {
        {nullptr, "/tmp/"}, {"/var/run-tmp", "/var/run-tmp/"}, {"/var/t/", "/var/t/"}, {"relative", "/tmp/"}, {"", "/tmp/"}};
    for (const auto& [env, want] : temps) {
        SCOPED_TRACE(env ? env : "unset");
        if (env) setenv("TMPDIR", env, 1); else unsetenv("TMPDIR");
        get_OS_abs_path(os_dir_temp, out);
        EXPECT_EQ(want, out);
    }
    if (tmp) setenv("TMPDIR", saved_tmp.c_str(), 1); else unsetenv("TMPDIR");

    // Asking for the preferences folder also creates it, so the second call below meets an
    // existing folder.
    get_OS_abs_path(os_dir_prefs, out);
    EXPECT_EQ(h + "/.halden/", out);
    EXPECT_TRUE(is_dir(out));
    get_OS_abs_path(os_dir_prefs, out); // exists now: still answered
    EXPECT_EQ(h + "/.halden/", out);

    // Without HOME these kinds have no answer, and neither have the numbers 6 and -1; out must
    // then keep what the caller put in it.
    unsetenv("HOME");
    for (os_dir_type kind : {os_dir_desktop, os_dir_default_apps, os_dir_prefs, os_dir_type(6), os_dir_type(-1)}) {
        SCOPED_TRACE(int(kind));
        out = "fallback";
        get_OS_abs_path(kind, out);
        EXPECT_EQ("fallback", out);
    }
    if (!saved.empty()) setenv("HOME", saved.c_str(), 1);
}

TEST(StandardFolders, ApplicationFolderAndExecutable)
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf));
    ASSERT_GT(n, 0);
    // readlink writes no terminator, so the string is built from the returned length.
    std::string exe(buf, size_t(n));

    // Cleared first, so that the last check can pass only if one of the calls sets it again.
    system_info_writable.case_sensitive_files = false;
    std::string app, self;
    get_OS_abs_path(os_dir_this_app, app);
    get_OS_abs_path(os_dir_this_exe, self);
    EXPECT_EQ(exe, self);
    EXPECT_EQ(exe.substr(0, exe.rfind('/') + 1), app);
    EXPECT_TRUE(system_info->case_sensitive_files);
}

TEST(PathStrings, FolderPart)
{
    struct row { const char* name; const char* path; const char* folder; };
    // A final slash does not count as a separator: "x/y/" is taken as y inside x and gives "x/".
    // The root has no parent and stays "/".
    constexpr row k_rows[] = {
        {"file in folders", "x/y/z.txt", "x/y/"},
        {"folder gives parent", "x/y/", "x/"},
        {"short folder", "ab/", ""},
        {"two-byte folder", "a/", ""},
        {"bare name", "name", ""},
        {"root folder child", "/a/", "/"},
        {"root", "/", "/"},
        {"absolute file", "/a/b", "/a/"},
        {"empty", "", ""},
    };
    for (const auto& r : k_rows) {
        SCOPED_TRACE(r.name);
        // Rows with an empty result show that old contents are replaced.
        std::string out = "junk";
        get_path_with_path(out, r.path);
        EXPECT_EQ(r.folder, out);
    }
}

TEST(PathStrings, RelativePath)
{
    struct row { const char* name; const char* base; const char* target; const char* rel; };
    // Shared leading names are dropped, each name left in base becomes "..", and the rest of
    // target follows. For /a/b/c/ and /a/d/e.txt only a is shared, so b and c give "../../" before
    // d/e.txt. Base counts as a folder even when it names a file, hence "../g.txt".
    constexpr row k_rows[] = {
        {"up and over", "/a/b/c/", "/a/d/e.txt", "../../d/e.txt"},
        {"child", "/a/b/", "/a/b/c", "c"},
        {"same", "/a/b/", "/a/b/", ""},
        {"empty base", "", "x/y/", "x/y/"},
        {"final slash dropped", "/a/", "/a/b/", "b"},
        {"case matters", "/A/", "/a/x", "../a/x"},
        {"base names a file", "/a/f.txt", "/a/g.txt", "../g.txt"},
        {"relative paths", "x//y/", "x/z", "../z"},
    };
    for (const auto& r : k_rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.rel, compute_relative_path(r.base, r.target));
    }
    EXPECT_EQ("/a/b.txt", compute_full_path("/a/", "b.txt"));
}

TEST(PathStrings, ComponentLists)
{
    struct row { const char* name; const char* path; std::list<std::string> names; };
    // The root has no names, whereas an empty path yields one empty name.
    const row k_rows[] = {
        {"doubled and trailing slashes", "/x//y/", {"x", "y"}},
        {"root", "/", {}},
        {"empty path", "", {""}},
        {"one name", "a", {"a"}},
        {"relative", "a/b.txt", {"a", "b.txt"}},
    };
    for (const auto& r : k_rows) {
        SCOPED_TRACE(r.name);
        std::list<std::string> got;
        make_component_list(r.path, got);
        EXPECT_EQ(r.names, got);
    }
    // Names are appended, so a caller that wants a fresh list must clear it first.
    std::list<std::string> kept = {"k"};
    make_component_list("m/n", kept);
    EXPECT_EQ((std::list<std::string>{"k", "m", "n"}), kept);

    // Joining adds slashes only between names, so the leading slash of an absolute path does not
    // come back.
    EXPECT_EQ("", join_component_list({}));
    EXPECT_EQ("a", join_component_list({"a"}));
    EXPECT_EQ("a/b/c", join_component_list({"a", "b", "c"}));
}

TEST(PathStrings, ForeignSeparatorsAndFullPaths)
{
    std::string p = "Aircraft:General\\c172.acf";
    set_path_to_right_dirchars(p);
    EXPECT_EQ("Aircraft/General/c172.acf", p);

    // Only a leading slash makes a path full; a trailing one has no influence.
    EXPECT_TRUE(is_path_full("/x"));
    EXPECT_FALSE(is_path_full(""));
    EXPECT_FALSE(is_path_full("x/"));
    std::string s = "anything";
    EXPECT_FALSE(ResolveShortcut(s));
    EXPECT_EQ("anything", s);
}

TEST_F(FullPath, CaseRepairOfRelativePath)
{
    std::string p = "resources/X.PNG";
    set_path_to_full(p);
    EXPECT_EQ("resources/X.PNG", p) << "nothing on disk: unchanged";

    // Folder and file both differ in case from the path asked for, so each name has to be repaired
    // by itself.
    make_dirs("Resources");
    write_file(dir_ / "Resources/x.png", "png");
    p = "resources/X.PNG";
    set_path_to_full(p);
    EXPECT_EQ("Resources/x.png", p);

    p = "resources/none.png"; // repaired as far as the disk goes
    set_path_to_full(p);
    EXPECT_EQ("Resources/none.png", p);

    // With the flag off the path is returned as given, although the disk holds a match.
    system_info_writable.case_sensitive_files = false;
    p = "resources/X.PNG";
    set_path_to_full(p);
    EXPECT_EQ("resources/X.PNG", p);
}

TEST_F(FullPath, ExactNamesAreNeverRewritten)
{
    // Both spellings exist side by side, so a lookup that ignored case before trying the exact
    // name could return the wrong file.
    write_file(dir_ / "a.txt", "1");
    write_file(dir_ / "A.txt", "2");
    for (const char* name : {"a.txt", "A.txt"}) {
        std::string p = name;
        findPath(p);
        EXPECT_EQ(name, p);
    }
    // a folder that exists as written wins over its other-case sibling even
    // when the file below it needs repair
    make_dirs("Data");
    make_dirs("data");
    // Only the lower-case folder holds the file.
    write_file(dir_ / "data/f.txt", "3");
    std::string p = "data/F.TXT";
    findPath(p);
    EXPECT_EQ("data/f.txt", p);
}

TEST_F(FullPath, CaseRepairOfAbsoluteAndLongPaths)
{
    // 200 + 1 + 200 + 1 + 150 makes 552 characters, while each name stays under the 255 bytes that
    // Linux file systems commonly allow.
    std::string deep = std::string(200, 'd') + "/" + std::string(200, 'e') + "/" + std::string(150, 'f');
    make_dirs(deep);
    write_file(dir_ / deep + "/Target.bin", "x");
    std::string upper = deep;
    for (char& c : upper) c = char(toupper(c));
    // Only the part below the temporary folder is in the wrong case.
    std::string p = dir_.path() + upper + "/TARGET.BIN";
    ASSERT_GT(p.size(), 500u);
    set_path_to_full(p);
    EXPECT_EQ(dir_.path() + deep + "/Target.bin", p);

    std::string doubled = upper + "//TARGET.BIN"; // an empty name is stepped over
    findPath(doubled);
    // The repair keeps the doubled slash, so names change their case but not their position.
    EXPECT_EQ(deep + "//Target.bin", doubled);
}

TEST_F(FullPath, ApplicationFolderPrefix)
{
    // The prefix is put in front as it is, so it must end in '/'. A path that is already full is
    // left alone, and an empty one gives the folder itself.
    app_info::writable()->app_folder = "/opt/halden/";
    std::string p = "Resources/a";
    set_path_to_full(p);
    EXPECT_EQ("/opt/halden/Resources/a", p);
    p = "/abs";
    set_path_to_full(p);
    EXPECT_EQ("/abs", p);
    EXPECT_EQ("/opt/halden/", path_to_full_helper(""));
}

TEST_F(FullPath, DataPathPrefersCustomData)
{
    make_dirs("Custom Data");
    make_dirs("Resources");
    write_file(dir_ / "Custom Data/earth.dat", "custom");
    write_file(dir_ / "Resources/earth.dat", "default");
    // earth.dat is in both folders and the custom one wins. moon.dat is in neither, and the answer
    // is still a path in Resources, so a result does not prove that the file exists.
    EXPECT_EQ("Custom Data/earth.dat", data_path_to_full_helper("earth.dat"));
    EXPECT_EQ("Resources/moon.dat", data_path_to_full_helper("moon.dat"));
}

TEST(InsidePath, EntriesThatCouldLeaveTheFolderAreRefused)
{
    struct row {
        const char* name;
        std::string path;
        bool inside;
        std::vector<std::string> parts;
    };
    // "a/.." is refused although it would end up in the folder itself: a name that is exactly ".."
    // is enough. "..b" and "c.." are ordinary names, and single dots and empty names are dropped.
    const row rows[] = {
        {"plain", "Resources/a.png", true, {"Resources", "a.png"}},
        {"dots and doubled slashes", "./a//b/./c", true, {"a", "b", "c"}},
        {"dots inside a name", "a/..b/c..", true, {"a", "..b", "c.."}},
        {"parent escape", "../x", false, {}},
        {"hidden escape", "Resources/../../x", false, {}},
        {"trailing parent", "a/..", false, {}},
        {"absolute", "/tmp/x", false, {}},
        {"empty", "", false, {}},
        {"NUL byte", std::string("a\0/../x", 7), false, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The old entry must be gone after a path is accepted. After a refusal the list is not
        // checked.
        std::vector<std::string> parts{"stale"};
        EXPECT_EQ(r.inside, FILE_split_inside_path(r.path, &parts));
        if (r.inside) {
            EXPECT_EQ(r.parts, parts);
        }
        // A caller that needs only the verdict may pass null for the list.
        EXPECT_EQ(r.inside, FILE_split_inside_path(r.path, nullptr));
    }
}
