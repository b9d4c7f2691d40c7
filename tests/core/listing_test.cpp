/*
 * Builds small folder trees on disk and checks what the folder listing, the name sort and the file
 * collectors return for different requests. A typical test creates entries, lists a path in the
 * tree and compares the names and kinds it gets back, which share indexes. The application folder
 * and the working directory are process-wide state, so the fixture puts both back after each test.
 * The sort is tested on plain vectors without files, and the fatal case runs in a child process.
 */
#include "FILE_listing.h"
#include "UTL_app_info.h"
#include "cmnd.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <unistd.h>

using halden_test::temp_dir;
using halden_test::write_file;

namespace {

// Builds a tree from a list of entries: a name ending in '/' is a folder,
// anything else an empty file (its folders are made first).
void build_tree(const temp_dir& dir, std::initializer_list<const char*> entries)
{
    for (std::string e : entries) {
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so "b.acf" yields an empty
        // folder while "root/a.acf" yields "root/".
        std::string folder = e.substr(0, e.rfind('/') + 1);
        if (!folder.empty()) {
            // The quotes carry names with spaces, such as "Earth Nav Data/", through the shell as
            // one argument. A failed ASSERT here leaves build_tree only; the calling test goes on.
            ASSERT_EQ(0, system(("mkdir -p '" + dir / folder + "'").c_str()));
        }
        if (e.back() != '/') write_file(dir / e, "");
    }
}

using names_t = std::vector<std::string>;
using kinds_t = std::vector<file_type_t>;

class Listing : public ::testing::Test {
protected:
    // Runs before dir_ is destroyed, so the process has left the temporary tree by then. old_cwd_
    // is empty unless work_in_tree() ran. app_folder is global, and a value left behind would
    // reach later tests.
    void TearDown() override
    {
        if (!old_cwd_.empty()) {
            ASSERT_EQ(0, chdir(old_cwd_.c_str()));
        }
        app_info::writable()->app_folder.clear();
    }
    void make(std::initializer_list<const char*> entries) { build_tree(dir_, entries); }
    // The target is stored as given, so a relative one is resolved from the folder that holds the
    // link: ".." placed in root/sub leads to root.
    void link(const std::string& target, const std::string& at)
    {
        ASSERT_EQ(0, symlink(target.c_str(), (dir_ / at).c_str()));
    }
    // Needed by tests that pass or expect relative paths. The old directory is saved before the
    // change because TearDown goes back to it.
    void work_in_tree()
    {
        char buf[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(buf, sizeof(buf)));
        old_cwd_ = buf;
        ASSERT_EQ(0, chdir(dir_.path().c_str()));
    }
    int list(const std::string& rel, file_type_t request)
    {
        return opensave_getitems(dir_ / rel, request, names_, kinds_, "");
    }

    temp_dir dir_;
    std::string old_cwd_;
    // Parallel vectors: kinds_[i] belongs to names_[i]. Tests list into the same pair repeatedly
    // and expect just the latest result.
    names_t names_;
    kinds_t kinds_;
};

} // namespace

TEST_F(Listing, AircraftRequestKeepsKindAndFoldersSortedWithoutCase)
{
    // Three of the seven entries drop out: the hidden file, plugins/ and notes.txt. The folder
    // old.acf/ counts as an aircraft by its ending, and files and folders are sorted together.
    make({"b.acf", "A.ACF", ".hidden.acf", "plugins/", "Cessna/", "notes.txt", "old.acf/"});
    EXPECT_EQ(4, list("", file_type_acf));
    EXPECT_EQ((names_t{"A.ACF", "b.acf", "Cessna", "old.acf"}), names_);
    EXPECT_EQ((kinds_t{file_type_acf, file_type_acf, file_type_folder, file_type_acf}), kinds_);
}

TEST_F(Listing, MarkerEntriesAbandonTypedListings)
{
    struct row { const char* name; const char* marker; file_type_t request; int count; };
    const row k_rows[] = {
        {"library file", "library.txt", file_type_acf, 0},
        {"dont-search file, any case", "Dont_Search_Here.TXT", file_type_acf, 0},
        {"nav data folder stops weapons", "Earth Nav Data/", file_type_wpn, 0},
        {"nav data folder listed as a folder", "Earth Nav Data/", file_type_folder, 2},
        {"markers mean nothing to request 0", "library.txt", file_type_any, 3},
    };
    for (const auto& r : k_rows) {
        SCOPED_TRACE(r.name);
        // Each row needs its own tree, since a marker left from an earlier row would stop the
        // later listings too.
        temp_dir fresh;
        build_tree(fresh, {"b.acf", "Cessna/", r.marker});
        EXPECT_EQ(r.count, opensave_getitems(fresh.path(), r.request, names_, kinds_, ""));
        EXPECT_EQ(size_t(r.count), names_.size());
    }
}

TEST_F(Listing, MarkerFilesCountOnlyUnderANamedFolder)
{
    make({"b.acf", "library.txt"});
    // The tree is reached through app_folder here, not through the path argument, so library.txt
    // does not stop the listing and b.acf is still found.
    app_info::writable()->app_folder = dir_.path();
    EXPECT_EQ(1, opensave_getitems("", file_type_acf, names_, kinds_, ""));
    EXPECT_EQ((names_t{"b.acf"}), names_);
}

TEST_F(Listing, AnswersDependOnTheRequest)
{
    make({"x.acf", "y.INST", ".dot", "sub/", "pic.Png"});
    EXPECT_EQ(4, list("", file_type_any));
    EXPECT_EQ((names_t{"pic.Png", "sub", "x.acf", "y.INST"}), names_);
    // For this request a file's kind is file_type_any whatever its ending; the file_type_inst
    // request below does tell .acf from .inst.
    EXPECT_EQ((kinds_t{file_type_any, file_type_folder, file_type_any, file_type_any}), kinds_);

    EXPECT_EQ(5, list("", file_type_all)); // hidden entries too
    EXPECT_EQ(".dot", names_[0]);

    EXPECT_EQ(3, list("", file_type_inst)); // ".inst" and ".acf" files and folders
    EXPECT_EQ((names_t{"sub", "x.acf", "y.INST"}), names_);
    EXPECT_EQ((kinds_t{file_type_folder, file_type_acf, file_type_inst}), kinds_);

    EXPECT_EQ(2, list("", file_type_image));
    EXPECT_EQ((names_t{"pic.Png", "sub"}), names_);
    EXPECT_EQ(0, list("", file_type_obj)); // no folders, no objects
    EXPECT_EQ(0, list("", file_type_none));
    EXPECT_EQ(0, list("missing/", file_type_any));
}

TEST_F(Listing, FolderRulesFollowTheCallersPath)
{
    // Outline/ shares its first letters with Output/, so a rule that compared only a prefix would
    // let it through.
    make({"Output/situations/deep/", "Output/replays/", "Outline/", "weapons/sub/", "airfoils/", "other/"});
    app_info::writable()->app_folder = dir_.path();
    struct row { const char* name; const char* folder; file_type_t request; names_t kept; };
    const row k_rows[] = {
        {"way to situations", "", file_type_sit, {"Output"}},
        {"inside output", "Output/", file_type_sit, {"situations"}},
        {"below situations", "Output/situations/", file_type_sit, {"deep"}},
        {"replays", "Output/", file_type_rep, {"replays"}},
        {"weapons at the top", "", file_type_wpn, {"weapons"}},
        {"weapons below keeps its name", "weapons/", file_type_wpn, {"sub"}},
        {"airfoils", "", file_type_afl, {"airfoils"}},
        {"objects keep no folders", "", file_type_obj, {}},
    };
    // The same folder can be kept or dropped depending on the path and request: inside Output/, a
    // situation request keeps situations and a replay request keeps replays.
    for (const auto& r : k_rows) {
        SCOPED_TRACE(r.name);
        opensave_getitems(r.folder, r.request, names_, kinds_, "");
        EXPECT_EQ(r.kept, names_);
    }
}

TEST_F(Listing, ExcludedFoldersAndOddEntriesAreLeftOut)
{
    // The two spellings of custom scenery must be separate folders, so the expected 7 needs a
    // case-sensitive file system. It is the seven folders; both odd file names and the dangling
    // link are left out.
    make({"Global Scenery Pack/", "custom scenery/", "Custom Scenery/", "RESOURCES/", "Cockpit/", "liveries/",
          "keep/", "a:b", "c\\d"});
    link("nowhere", "dangling");
    EXPECT_EQ(2, list("", file_type_folder));
    EXPECT_EQ((names_t{"Custom Scenery", "keep"}), names_);
    EXPECT_EQ(7, list("", file_type_all)); // no names with separators, no dangling link
}

TEST_F(Listing, CommandsComeFromTheRegistry)
{
    EXPECT_EQ(0, opensave_getitems("a/", file_type_command, names_, kinds_, ""));
    // Taken before the commands are added, because cmnd is a global that other tests share.
    halden_test::restore_on_exit<cmnd_class> registry(cmnd);
    for (const char* name : {"a/b/c", "a/b/d", "a/e", "z"}) cmnd.add_cmd(name, "");
    // The path acts as a name prefix: a/b/c and a/b/d fold into one folder "b", a/e becomes the
    // command "e", and z lies outside.
    EXPECT_EQ(2, opensave_getitems("a/", file_type_command, names_, kinds_, ""));
    EXPECT_EQ((names_t{"b", "e"}), names_);
    EXPECT_EQ((kinds_t{file_type_folder, file_type_command}), kinds_);
}

// The sort is not stable, and the rows pin that down. In {"b", "B", "a"} the twins compare equal
// and stay, then "a" changes places with the first "b", giving {"a", "B", "b"}. "_" (0x5F) before
// "x" (0x78) shows that case is folded downwards, as "X" is 0x58.
TEST(ListingOrder, ExchangeSortOrder)
{
    struct row { const char* name; names_t in; names_t out; };
    const row k_rows[] = {
        {"case ignored", {"b", "C", "a"}, {"a", "b", "C"}},
        {"prefix first", {"abc", "ab", "a"}, {"a", "ab", "abc"}},
        {"high bytes before ASCII", {"a", "\xC3\xA9t\xC3\xA9", "Z"}, {"\xC3\xA9t\xC3\xA9", "a", "Z"}},
        {"digits before letters", {"x", "1", "_"}, {"1", "_", "x"}},
        {"case twins moved by a later entry", {"b", "B", "a"}, {"a", "B", "b"}},
        {"case twins left alone", {"b", "B", "c"}, {"b", "B", "c"}},
        {"two pairs", {"b", "B", "a", "A"}, {"a", "A", "b", "B"}},
    };
    for (const auto& r : k_rows) {
        SCOPED_TRACE(r.name);
        names_t names = r.in;
        kinds_t kinds;
        // Each kind holds its name's starting index, so after sorting it tells where the name came
        // from, even for case twins: {"b", "B", "a"} ends with kinds 2, 1, 0.
        for (size_t i = 0; i < names.size(); ++i) kinds.push_back(file_type_t(i));
        FILE_sort_by_name(names, kinds);
        EXPECT_EQ(r.out, names);
        for (size_t i = 0; i < names.size(); ++i) // kinds travel with their names
            EXPECT_EQ(r.in[size_t(kinds[i])], names[i]);
    }
}

TEST_F(Listing, CollectorGivesEachFolderThenItsSubfolders)
{
    make({"root/a.acf", "root/sub/c.acf", "root/sub/deeper/d.acf", "root/z/e.acf", "root/z/skip.txt"});
    names_t names = {"kept"};
    kinds_t kinds = {file_type_any};
    std::string root = dir_ / "root/";
    // Results are appended, so "kept" stays first. A folder's own sorted entries come before the
    // contents of its subfolders, and each subfolder is finished, deeper/ included, before the
    // next one starts.
    get_all_files_of_type(root, file_type_acf, names, kinds, "");
    EXPECT_EQ((names_t{"kept", root + "a.acf", root + "sub", root + "z", root + "sub/c.acf", root + "sub/deeper",
                       root + "sub/deeper/d.acf", root + "z/e.acf"}),
              names);
    // The sizes must match before kinds[2] is read; index 2 is root/sub, after "kept" and a.acf.
    ASSERT_EQ(names.size(), kinds.size());
    EXPECT_EQ(file_type_folder, kinds[2]);

    names_t files;
    get_all_files_of_type_simple(root, file_type_acf, files);
    EXPECT_EQ((names_t{root + "a.acf", root + "sub/c.acf", root + "sub/deeper/d.acf", root + "z/e.acf"}), files);
}

TEST_F(Listing, CollectorEndsOnALinkLoop)
{
    make({"root/sub/f.acf"});
    // From root/sub these links lead to root and to the folder above it. Following them would
    // reach f.acf again under ever longer paths, yet it must be reported once.
    link("..", "root/sub/up");
    link("../..", "root/sub/up2");
    names_t files;
    get_all_files_of_type_simple(dir_ / "root/", file_type_acf, files);
    EXPECT_EQ((names_t{dir_ / "root/sub/f.acf"}), files);
}

TEST_F(Listing, SimulatorCollectors)
{
    make({"Aircraft/C172/c172.acf", "Aircraft/C172/weapons/gun.wpn", "Aircraft/C172/weapons/sub/deep.wpn",
          "Weapons/bomb.wpn", "Weapons/more/rocket.wpn", "Extra Aircraft/x/jet.ACF",
          "Aircraft/C172/liveries/Red/", "Aircraft/C172/liveries/blue/", "Resources/flight controls/j.joy",
          "Resources/flight controls/sub/k.joy", "flight.fdr"});
    work_in_tree();

    names_t out = {"old"};
    // The old content of out is replaced. The aircraft's own weapons folder is read without its
    // subfolders, so deep.wpn is missing, while Weapons/ is searched all the way down.
    get_all_wpn_files("Aircraft/C172/c172.acf", out);
    EXPECT_EQ((names_t{"Aircraft/C172/weapons/gun.wpn", "Weapons/bomb.wpn", "Weapons/more/rocket.wpn"}), out);

    get_all_acf_files(out);
    EXPECT_EQ((names_t{"Aircraft/C172/c172.acf", "Extra Aircraft/x/jet.ACF"}), out);

    // "Default" comes first, outside the sort order, and is returned even for an aircraft folder
    // that does not exist.
    EXPECT_EQ((names_t{"Default", "blue", "Red"}), get_all_livery_files("Aircraft/C172/c172.acf"));
    EXPECT_EQ((names_t{"Default"}), get_all_livery_files("Aircraft/Nothing/n.acf"));

    out = {"kept"};
    // Unlike the weapon and aircraft collectors, this one appends to out, and it does not enter
    // subfolders.
    get_all_joy_description_files(out);
    EXPECT_EQ((names_t{"kept", "Resources/flight controls/j.joy"}), out);

    // the empty path names no folder while the application prefix is empty
    EXPECT_TRUE(get_all_fdr_files().empty());
    EXPECT_TRUE(get_all_replay_files().empty());
    EXPECT_TRUE(get_all_situation_files().empty());
}

TEST(ListingDeath, FolderWithoutFinalSlashEndsTheProgram)
{
    temp_dir dir;
    // The folder exists, so the missing slash is the one thing wrong with the path. EXPECT_EXIT
    // runs the call in a child process, which lets the test program outlive the exit.
    std::string no_slash = dir.path().substr(0, dir.path().size() - 1);
    names_t names;
    kinds_t kinds;
    EXPECT_EXIT(opensave_getitems(no_slash, file_type_any, names, kinds, ""), ::testing::ExitedWithCode(1), "");
}
