// The in-window chooser over real folders built in a temporary folder,
// driven round by round through the scripted round of the main loop.
#include "BTN_chooser.h"
#include "BTN_lists.h"
#include "FILE_listing.h"
#include "UTL_app_info.h"
#include "WIN_app.h"
#include "list_fixture.h"
#include "keys.h"
#include "mbar.h"
#include "scripted_rounds.h"
#include "test_support.h"
#include "wins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace halden_test;

namespace {

constexpr int k_open = 999, k_save = 1000;
// The sum is 444566. The deep-chain test puts it in mbar.picked_owner, with a row in
// mbar.picked_item, to stand for a pick from this drop-down without opening it.
const int k_levels_key = int(434 * 1024 + 150);   // the ancestors' drop-down

void make_dir(const std::string& path)
{
    // Missing parents are created too and an existing folder is no error, so a test can name a
    // nested path in one call.
    std::filesystem::create_directories(path);
}

void make_file(const std::string& path)
{
    write_file(path, "x");
}

// A test queues its input in script first and then calls choose(), which blocks until the chooser
// ends while the queued rounds play. Input queued after that call would come too late, and a
// script without an ending step leaves the chooser running until the rounds run out.
class InWindowChooser : public imui_test {
protected:
    void SetUp() override
    {
        imui_test::SetUp();
        text_screen = k_open;
        saved_app_folder = app_info::instance()->app_folder;
        make_dir(app);
        app_info::writable()->app_folder = app;
        // A pick left over from an earlier test could otherwise be taken for one made in this
        // chooser.
        mbar.picked_owner = mbar.popup_owner = 0;
    }
    void TearDown() override
    {
        imui_test::TearDown();
        app_info::writable()->app_folder = saved_app_folder;
        EXPECT_FALSE(script.ran_out()) << "the chooser outlived its script";
    }
    // The path goes in as the starting point and comes out as the choice. The result is 1 when
    // something was chosen; on 0 the tests expect the path back unchanged.
    int choose(std::string& path, file_type_t type = file_type_any, int mode = k_open)
    {
        return LIN_WIN_installer_folder_chooser(mode, type, &path);
    }
    // Select at the next round.
    void then_select() { script.click_at(280, 18); }
    temp_dir dir;
    temp_dir app_dir;   // the installation folder
    // Initialised from app_dir, so it must stay declared after it. Names are appended to it
    // directly, which relies on path() ending in a slash.
    const std::string app = app_dir.path();
    std::string saved_app_folder;
    scripted_rounds script;
};

} // namespace

TEST(ChooserLevels, AncestorsOfAFolder)
{
    struct row {
        const char* name;
        std::string folder;
        std::string items;
        std::vector<std::string> levels;
        // Index of the folder itself within levels, so it is the last entry for a real path; an
        // empty folder gives -1 although "/" is still listed.
        int level;
    };
    // In items a '-' separates the entries, so a '-' or '|' inside a folder name has to be shown
    // as a blank. The levels keep the real spelling, because they are the paths that get opened:
    // "/home/my-files/" is listed as "my files" but opened under its own name.
    const row rows[] = {
        {"two levels", "/home/user/", "/-home-user", {"/", "/home/", "/home/user/"}, 2},
        {"a '-' shows as a blank", "/home/my-files/", "/-home-my files", {"/", "/home/", "/home/my-files/"}, 2},
        {"so does a '|'", "/data/a|b/", "/-data-a b", {"/", "/data/", "/data/a|b/"}, 2},
        {"the root", "/", "/", {"/"}, 0},
        {"relative: its first name is not listed", "Output/replays/", "/-replays", {"/", "Output/replays/"}, 1},
        {"the installation folder", "", "/", {"/"}, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const BTN_chooser_levels l = BTN_chooser_levels_of(r.folder);
        EXPECT_EQ(r.items, l.items);
        EXPECT_EQ(r.levels, l.levels);
        EXPECT_EQ(r.level, l.level);
    }
}

TEST(ChooserLevels, AFolderDeeperThanTheTableEndsInItsLastEntry)
{
    std::string deep = "/";
    // Together with "/" these 310 names make 311 levels, 11 more than the table holds. The last
    // entry, 299, then takes the full path and the name d309, while the early entries stay exact:
    // index 2 is "/d0/d1/".
    for (int i = 0; i < 310; ++i) deep += "d" + std::to_string(i) + "/";
    const BTN_chooser_levels l = BTN_chooser_levels_of(deep);
    ASSERT_EQ(300u, l.levels.size());
    EXPECT_EQ(299, l.level);
    EXPECT_EQ(deep, l.levels[299]);
    EXPECT_EQ("d309", l.names[299]);
    EXPECT_EQ(299, int(std::count(l.items.begin(), l.items.end(), '-')));   // 300 items
    EXPECT_EQ("/d0/d1/", l.levels[2]);
}

TEST_F(InWindowChooser, DrawsTheFolderAsAStaircaseAndSelectsItsLevel)
{
    // the /home/user/ case: a folder two levels below "/"
    const std::string name = "halden-my-files-" + std::to_string(getpid());
    // The folder sits directly in /tmp so that it is exactly two levels deep, which a folder
    // inside dir need not be. No temp_dir owns it, hence the remove_all below, and the process id
    // keeps parallel runs apart.
    const std::string folder = "/tmp/" + name + "/";
    make_dir(folder);
    // Starts at a wrong value so that the 2 expected below must have been set by the chooser.
    btn_chooser.BTN_chooser_level = 0;
    std::string path = folder + "start";
    script.then([] { scripted_rounds::key(27, 27); });
    EXPECT_EQ(0, choose(path));
    std::filesystem::remove_all(folder);
    EXPECT_EQ(folder + "start", path);
    EXPECT_EQ(0, wins.cur_id);
    EXPECT_EQ(2, btn_chooser.BTN_chooser_level);
    std::string shown = name;
    std::replace(shown.begin(), shown.end(), '-', ' ');
    // once a frame: the first, and the one that saw Escape
    const std::vector<text_at> drawn = texts();
    // Each level is drawn 10 further right and 10 lower than its parent: tmp at (30, 405), the
    // folder at (40, 395).
    EXPECT_EQ(2, std::count(drawn.begin(), drawn.end(), text_at{"tmp", 30, 405})) << ::testing::PrintToString(drawn);
    EXPECT_EQ(2, std::count(drawn.begin(), drawn.end(), text_at{shown, 40, 395}));
}

TEST_F(InWindowChooser, StartFolderRules)
{
    make_dir(dir / "home/user/games/");
    make_file(dir / "home/user/games/readme.txt");
    make_dir(app + "Custom/");
    make_dir(app + "Output/replays/");
    struct row {
        const char* name;
        std::string start;
        file_type_t type;
        std::string chosen;
    };
    // No row picks an entry, so the one chosen reveals the starting folder. In the first, games/
    // is the sole entry of its parent; starting inside games/ would have given readme.txt. The
    // installation folder holds Custom and Output, and index 2 / 2 = 1 is Output. Results there
    // are relative to that folder.
    const row rows[] = {
        {"a folder path starts in its parent", dir / "home/user/games/", file_type_any, dir / "home/user/games/"},
        {"a bare name starts in the installation folder", "readme", file_type_any, "Output/"},
        {"nothing, replays: the output folder's replays", "", file_type_rep, "Output/replays/"},
        {"nothing, folders: the installation folder", "", file_type_folder, "Output/"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string path = r.start;
        then_select();
        EXPECT_EQ(1, choose(path, r.type));
        EXPECT_EQ(r.chosen, path);
    }
}

TEST_F(InWindowChooser, TheMiddleEntryStartsSelected)
{
    // Nine entries put the middle at index 9 / 2 = 4. The one file is e4, so it lands there
    // because files and folders are sorted together by name; with folders listed first it would be
    // last.
    for (int i = 0; i < 9; ++i) {
        if (i == 4)
            make_file(dir / "e4");
        else
            make_dir(dir / ("e" + std::to_string(i)));
    }
    std::string path = dir / "start";
    then_select();
    EXPECT_EQ(1, choose(path));
    EXPECT_EQ(dir / "e4", path);
    EXPECT_EQ(0, wins.cur_id);
}

TEST_F(InWindowChooser, LeadingSlashesOfTheFolderBecomeOne)
{
    make_dir(dir / "only/");
    // The temporary path already begins with a slash, so this one starts with two.
    std::string path = "/" + dir.path() + "x";
    then_select();
    EXPECT_EQ(1, choose(path));
    EXPECT_EQ(dir / "only/", path);
}

TEST_F(InWindowChooser, BackspaceGoesUpAndStaysAtTheRoot)
{
    make_dir(dir / "a/inner/");
    std::string path = dir / "a/inner/x";
    // The start folder inner/ is empty. After two steps up, dir holds just a/, which is therefore
    // the selected entry.
    script.then([] { scripted_rounds::key(8, 8); });   // to a/
    script.then([] { scripted_rounds::key(8, 8); });   // to dir
    then_select();
    EXPECT_EQ(1, choose(path));
    EXPECT_EQ(dir / "a/", path);

    // in "/" it stays: the selected entry is still the root's middle one
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    // The root differs from machine to machine, so the expected entry is computed from the same
    // listing function. A chosen folder ends in a slash, a file does not.
    const int n = opensave_getitems("/", file_type_any, names, kinds, "");
    ASSERT_GT(n, 0);
    path = "/x";
    script.then([] { scripted_rounds::key(8, 8); });
    then_select();
    EXPECT_EQ(1, choose(path));
    EXPECT_EQ("/" + names[size_t(n / 2)] + (kinds[size_t(n / 2)] == file_type_folder ? "/" : ""), path);
}

TEST_F(InWindowChooser, EscapeCancelAndTheMainLoopsQuitReturnZeroOnThePreviousScreen)
{
    struct row {
        const char* name;
        void (*end)(scripted_rounds& script);
    };
    const row rows[] = {
        {"Escape", [](scripted_rounds& s) { s.then([] { scripted_rounds::key(27, 27); }); }},
        {"Cancel", [](scripted_rounds& s) { s.click_at(33, 18); }},
        {"the quit that ends the main loop", [](scripted_rounds& s) { s.then([] { WIN_quit_app(); }); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Gives the chooser a previous screen other than 0, so that returning to it can be told
        // from a plain reset.
        wins.start_win(998);
        std::string path = dir / "x";
        r.end(script);
        EXPECT_EQ(0, choose(path));
        EXPECT_EQ(dir / "x", path);
        EXPECT_EQ(998, wins.cur_id);
        // The quit request would otherwise still stand when the next row or test starts its
        // chooser.
        WIN_reset_quit();
    }
}

TEST_F(InWindowChooser, ASwitchedScreenEndsTheChooserWhereItIs)
{
    std::string path = dir / "x";
    // Unlike the endings above, the chooser must not put its previous screen back here, or it
    // would undo the switch to 993.
    script.then([] { wins.start_win(993); });
    EXPECT_EQ(0, choose(path));
    EXPECT_EQ(993, wins.cur_id);
}

TEST_F(InWindowChooser, EnterOpensTheSelectedFolderAndChoosesAFile)
{
    make_dir(dir / "sub/");
    make_file(dir / "sub/picked.txt");
    make_file(dir / "z.txt");
    // rows: sub (line 190), z.txt (the middle one, line 180)
    std::string path = dir / "x";
    // The press moves the selection off z.txt, index 2 / 2 = 1, to sub. Enter on a folder goes
    // into it and the chooser keeps running; there picked.txt is alone and so already selected.
    script.then([] { scripted_rounds::press_at(50, 190); });
    script.then([] { scripted_rounds::key(13, 13); });   // into sub/
    script.then([] { scripted_rounds::key(13, 13); });   // picked.txt
    EXPECT_EQ(1, choose(path));
    EXPECT_EQ(dir / "sub/picked.txt", path);

    // The first choice overwrote the path, so the start is set again.
    path = dir / "x";
    script.then([] { scripted_rounds::key(13, 13); });   // z.txt straight away
    EXPECT_EQ(1, choose(path));
    EXPECT_EQ(dir / "z.txt", path);
}

TEST_F(InWindowChooser, SaveModeNeedsAFileName)
{
    make_dir(dir / "keep/");
    std::string path = dir / "x";
    // Neither Enter nor the Save click may end the chooser while the name is empty. Escape, queued
    // last, is what ends it, with 0 and the path untouched.
    script.then([] { scripted_rounds::key(13, 13); });
    script.click_at(282, 18);
    script.then([] { scripted_rounds::key(27, 27); });
    EXPECT_EQ(0, choose(path, file_type_any, k_save));
    EXPECT_EQ(dir / "x", path);
    EXPECT_TRUE(drew_text("File:"));   // the name field's label
    EXPECT_FALSE(drew_text("Select")) << "save mode offers Save, not Select";

    // with a name, Enter or Save returns the folder and the name
    for (int by_enter = 0; by_enter < 2; ++by_enter) {
        SCOPED_TRACE(by_enter ? "Enter" : "Save");
        // Dropping the path's own slash and adding two gives exactly two in front, so save mode is
        // checked for reducing them to one as well.
        path = "//" + dir.path().substr(1) + "x";
        // typed into the focused field, which takes the focus on its own
        script.then([] {
            // The whole name arrives within one round, each character as a key down followed by
            // its key up.
            for (char c : std::string("flight 1.rep")) {
                keys.handle_key(c, 0, tolk_DownFlag);
                keys.handle_key(c, 0, tolk_UpFlag);
            }
        });
        if (by_enter)
            script.then([] { scripted_rounds::key(13, 13); });
        else
            script.click_at(282, 18);
        EXPECT_EQ(1, choose(path, file_type_any, k_save));
        EXPECT_EQ(dir / "flight 1.rep", path);
        EXPECT_EQ(0, wins.cur_id);
    }
}

TEST_F(InWindowChooser, AFolderWithABarIsShownAndLeft)
{
    make_dir(dir / "a|b/");
    make_file(dir / "a|b/inside");
    std::string path = dir / "a|b/x";
    script.then([] {});
    script.then([] { scripted_rounds::key(8, 8); });
    then_select();
    EXPECT_EQ(1, choose(path));
    // The bar shows as a blank in the drop-down, but the returned path must keep it, or it would
    // name a folder that does not exist.
    EXPECT_EQ(dir / "a|b/", path);
    const std::vector<text_at> drawn = texts();
    EXPECT_NE(drawn.end(), std::find(drawn.begin(), drawn.end(), text_at{"inside", 30, 176}));
}

TEST_F(InWindowChooser, ADeepChainOpensAndItsLevelsArePicked)
{
    std::string deep = dir.path();
    for (int i = 0; i < 310; ++i) deep += "d/";
    make_dir(deep);
    const BTN_chooser_levels levels = BTN_chooser_levels_of(deep);
    ASSERT_EQ(300u, levels.levels.size());

    std::string path = deep + "x";
    // a pick beyond the table stays on its last entry, the deepest folder
    script.then([] {
        mbar.picked_owner = k_levels_key;
        // The table ends at index 299, so 305 is 6 past its last valid row.
        mbar.picked_item = 305;
    });
    script.then([] {
        mbar.picked_owner = k_levels_key;
        mbar.picked_item = 5;
    });
    then_select();
    EXPECT_EQ(1, choose(path));
    // Level 5 has to lie in the chain of d folders, or be dir itself, for "d/" to be its single
    // entry. That holds while the temporary folder is at most five levels deep.
    EXPECT_EQ(levels.levels[5] + "d/", path);
    EXPECT_EQ(5, btn_chooser.BTN_chooser_level);
}
