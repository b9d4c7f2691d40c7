// The menu bar and the popup: opening and closing by title clicks, picks
// and what is never picked, the popup's layout and its walk into the panel,
// drawing (the sheet's quads and the fonts' text read back from the
// recording table), and the menu-file reader over small files with the
// common header.
#include "../draw/draw_fixture.h"

#include "drawn_text.h"
#include "sheet_fixture.h"
#include "toolkit_state.h"
#include "test_support.h"

#include "UTL_app_info.h"
#include "OGL_font_table.h"
#include "OGL_text.h"
#include "UTL_log.h"
#include "mbar.h"
#include "mnw.h"
#include "wins.h"
#include "xtim.h"

#include <algorithm>
#include <sys/stat.h>

using namespace halden_test;

namespace {

// Fixture for the menu tests. The menus, the pointer and the window are globals, so SetUp saves
// what the tests overwrite and gives each test an empty toolkit and an empty recording. The tests
// then call mbar directly and read the result from its tables or from the recorded draws.
class Menus : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        sheets = std::make_unique<sheets_guard>();
        saved_mnw = mnw;
        saved_cur = wins.cur_id;
        saved_panel_h = wins.panel_h;
        wins.cur_id = 0;
        wins.window_w = 1024;
        wins.window_h = 768;
        // Every expected height below follows from this 768: the bar strip is 18 high, so the
        // titles' bottom lies at 768 - 18 = 750.
        wins.panel_h = 768;
        reset_toolkit();
        // Comes last, so that nothing recorded during the setup counts in the tests that expect no
        // draws at all.
        rc.gl.clear();
    }
    void TearDown() override
    {
        // The toolkit is reset before the saved pointer and window values go back, so the restored
        // values are the ones that stay.
        reset_toolkit();
        mnw = saved_mnw;
        wins.cur_id = saved_cur;
        wins.panel_h = saved_panel_h;
        // The sheets were made after the base fixture's SetUp, so they go before its TearDown.
        sheets.reset();
        DrawTest::TearDown();
    }
    // "File" (Open, a separator, "=Recent", Quit) and "Edit" (Cut) in the bar;
    // the text stand-in measures 6 units a byte.
    static void two_bar_menus()
    {
        // The second argument is the parent code: 0 puts the menu in the bar, anything else hangs
        // it from an item.
        mbar.mbar_create_menu(0, 0, "File");
        // The arguments are the menu, the row, the command and the text.
        mbar.mbar_append_menu_item(0, 0, 5, "Open");
        mbar.mbar_append_menu_item(0, 1, 0, "-");
        mbar.mbar_append_menu_item(0, 2, 0, "=Recent");
        mbar.mbar_append_menu_item(0, 3, 6, "Quit");
        mbar.mbar_create_menu(1, 0, "Edit");
        mbar.mbar_append_menu_item(1, 0, 7, "Cut");
    }
    // Sets the pointer and the main button together; without the third argument it also clears a
    // press left by an earlier call.
    static void point(float x, float y, int down = 0)
    {
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.mouse_down_now[0] = down;
    }
    // Counts the highlight bars in the recording by their alpha of 0.25, read from the first
    // vertex of each draw. It counts everything since the last clear, so tests clear the recording
    // before the draw they want to measure.
    int highlights() const
    {
        int n = 0;
        for (const gl_draw& d : rc.gl.draws())
            if (!d.vertices.empty() && d.vertices[0].color[3] == 0.25f) ++n;
        return n;
    }
    std::vector<sheet_quad> quads() const { return sheet_quads(rc.gl, sheets->interface_name, 512, 512); }
    // Whether the interface font drew a line of text starting at (x, y).
    bool drew(const std::string& text, float x, float y) const
    {
        // The origin is 0, 0, so positions are compared in window units, and exactly: a text half
        // a unit off does not match.
        for (const drawn_line& l : drawn_text(rc.gl, *font_from_enum(font_std), 0, 0))
            if (l.text == text && l.x == x && l.y == y) return true;
        return false;
    }

    std::unique_ptr<sheets_guard> sheets;
    // The word struct is needed because the global variable mnw hides the type of the same name.
    struct mnw saved_mnw;
    int saved_cur = 0;
    float saved_panel_h = 0;
};

} // namespace

TEST_F(Menus, NothingOpenDrawsNothing)
{
    two_bar_menus();
    mbar.mbar_draw_menu_bar();
    mbar.mbar_draw_menus();
    EXPECT_TRUE(rc.gl.draws().empty()) << "no frame and no text";
    EXPECT_EQ(0, mbar.mbar_height_pixels());
    EXPECT_FALSE(mbar.is_mbar_visible());
    point(10, 700);
    EXPECT_FALSE(mbar.showing_any_menus());
    // 751 is just above the titles' bottom at 750; the 700 tried before lies below the strip.
    point(10, 751);
    EXPECT_TRUE(mbar.showing_any_menus()) << "the pointer in the bar strip";
}

TEST_F(Menus, TitleClicksOpenSwitchAndClose)
{
    two_bar_menus();
    // At 6 units a byte File is 24 wide and ends at 24 + 30 = 54, so the clicks at x = 20 land on
    // File and those at x = 60 on Edit.
    const int file_right = int(OGL_measure_string("File") + 30);
    EXPECT_EQ(0, mbar.menus[0].left);
    EXPECT_EQ(file_right, mbar.menus[0].right) << "the title's width and 30";
    EXPECT_EQ(750, mbar.menus[0].bottom);
    EXPECT_EQ(file_right, mbar.menus[1].left) << "the next title starts there";

    // An arbitrary time that is not zero, so that the stamp checked after the click can only come
    // from this clock.
    xtim.real_time = 12.5f;
    point(20, 760, 1);
    mbar.mbar_select_an_item_click();
    EXPECT_EQ(0, mbar.open_menu);
    EXPECT_EQ(0, mnw.mouse_down_now[0]) << "the press is consumed";
    EXPECT_EQ(20, mnw.press_x);
    EXPECT_EQ(12.5f, mnw.mouse_down_time[0]);
    EXPECT_EQ(18, mbar.mbar_height_pixels());

    point(60, 760, 1);
    EXPECT_TRUE(mbar.mbar_in_any_menu()) << "over another title while one is open";
    mbar.mbar_select_an_item_click();
    EXPECT_EQ(1, mbar.open_menu);
    // The press has to be set again, since the click before consumed it.
    point(60, 760, 1);
    mbar.mbar_select_an_item_click();
    EXPECT_EQ(-1, mbar.open_menu) << "the open menu's title closes it";

    point(500, 400, 1);
    // Opened by hand rather than by a click, which leaves the press at (500, 400) pending for the
    // next call.
    mbar.open_menu = 0;
    mbar.mbar_select_an_item_click();
    EXPECT_EQ(-1, mbar.open_menu) << "a click elsewhere closes";
    EXPECT_EQ(1, mnw.mouse_down_now[0]) << "and is not consumed";
    // The fixture's own TearDown does not put the clock back, so the test does.
    xtim.real_time = 0;
}

// Checks the row geometry first, then uses it to aim: the later pointer heights only make sense
// with the rows where the table puts them.
TEST_F(Menus, ItemRowsAndWhatIsNeverPicked)
{
    two_bar_menus();
    const auto& items = mbar.menus[0].items;
    struct row_span {
        int bottom, top;
    };
    // under the title (bottom 750): Open 12, the separator 2, then 12 each
    const row_span want[] = {{736, 748}, {734, 736}, {722, 734}, {710, 722}};
    // The widest is "=Recent", 7 bytes or 42 units, which makes every row 82 wide, the narrow ones
    // included.
    float widest = 0;
    for (const char* t : {"Open", "-", "=Recent", "Quit"}) widest = std::max(widest, OGL_measure_string(t));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(want[i].bottom, items[i].bottom) << i;
        EXPECT_EQ(want[i].top, items[i].top) << i;
        EXPECT_EQ(0, items[i].left);
        EXPECT_EQ(int(widest + 40), items[i].right) << "the widest text and 40";
    }

    mbar.open_menu = 0;
    // 735 lies in the separator (734 to 736) and 728 in "=Recent" (722 to 734).
    for (float y : {735.0f, 728.0f}) {
        SCOPED_TRACE(y);
        point(10, y, 1);
        EXPECT_FALSE(mbar.mbar_select_an_item()) << "separator and \"=\" rows";
        // Cleared on each pass, or the title's highlight from the pass before would be counted
        // again.
        rc.gl.clear();
        mbar.mbar_draw_menus();
        EXPECT_EQ(1, highlights()) << "only the open title";
    }
    // Reads the recording of the loop's last pass. The baseline is 2 above the row's bottom: 722 +
    // 2 = 724.
    EXPECT_TRUE(drew("=Recent", 18, 724)) << "shown with its \"=\"";
    // 710 is the bottom of Quit, the last row, and still belongs to the menu; one unit lower does
    // not.
    EXPECT_TRUE(mbar.mbar_check_point(0, 710));
    EXPECT_FALSE(mbar.mbar_check_point(0, 709));

    point(10, 747, 1);
    // Drawing and counting come before the pick, because the pick closes the menu and its
    // highlights would be gone.
    rc.gl.clear();
    mbar.mbar_draw_menus();
    EXPECT_EQ(2, highlights()) << "the title and Open";
    EXPECT_TRUE(mbar.mbar_select_an_item());
    EXPECT_EQ(-1, mbar.open_menu);
    EXPECT_EQ(0, mnw.mouse_down_now[0]);
}

TEST_F(Menus, PopupPicksTheUpperRowOnASharedEdgeAndHidesTheBar)
{
    int selection = 1, scroll = 0;
    // Set before the popup is used: the pick moves this number to picked_owner and clears it,
    // which is how the owner later recognises its answer.
    mbar.popup_owner = 42;
    mbar.mbar_fill_popup(200, 303, 100, {"one", "two", "three"}, &selection, &scroll);
    EXPECT_EQ(mbar_popup, mbar.open_menu);
    const auto& p = mbar.menus[mbar_popup];
    EXPECT_EQ(148, p.left);
    EXPECT_EQ(254, p.right);
    // row 1 (selection + scroll) sits with its bottom at y - 3
    EXPECT_EQ(300, p.items[1].bottom);
    EXPECT_EQ(312, p.items[0].bottom);
    EXPECT_EQ(288, p.items[2].bottom);
    // All three rows fit in the panel, so the scroll is left alone.
    EXPECT_EQ(0, scroll);

    EXPECT_FALSE(mbar.is_mbar_visible());
    EXPECT_EQ(0, mbar.mbar_height_pixels());
    mbar.mbar_draw_menu_bar();
    EXPECT_TRUE(rc.gl.draws().empty()) << "an open popup shows no bar";
    mbar.mbar_draw_menus();
    EXPECT_FALSE(quads().empty()) << "the popup's panel";
    // The text starts 3 right of the popup's left edge (148 + 3) and 2 above its row's bottom (300
    // + 2).
    EXPECT_TRUE(drew("two", 151, 302));

    // 312 is both the bottom of row 0 and the top of row 1; the pick must go to row 0.
    point(200, 312, 1);   // the edge between rows 0 and 1
    EXPECT_TRUE(mbar.mbar_select_an_item());
    EXPECT_EQ(42, mbar.picked_owner);
    EXPECT_EQ(0, mbar.picked_item);
    EXPECT_EQ(0, mbar.popup_owner);
    EXPECT_EQ(-1, mbar.open_menu);
}

// Each call stands for one frame and moves the scroll by at most one row. Row 0 starts with its
// bottom at 50 - 3 = 47, which puts row 9 at 47 - 9 * 12 = -61. Each step lifts the rows by 12:
// after five row 9 is at -1, after six at 11, so the walk stops at 6.
TEST_F(Menus, PopupWalksIntoThePanelOneRowAFrame)
{
    std::vector<std::string> rows;
    for (int i = 0; i < 10; ++i) rows.push_back("row " + std::to_string(i));
    int selection = 0, scroll = 0;
    std::vector<int> walk;
    for (int frame = 0; frame < 8; ++frame) {
        mbar.mbar_fill_popup(100, 50, 80, rows, &selection, &scroll);
        walk.push_back(scroll);
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 6, 6}), walk);
    EXPECT_GE(mbar.menus[mbar_popup].items.back().bottom, 0);

    selection = 2;
    scroll = 0;
    // The selected row 2 sits at 760 - 3 = 757 and row 0 24 higher, at 781, above the panel's 768.
    // The scroll goes negative to bring the rows down, again one step a call.
    mbar.mbar_fill_popup(100, 760, 80, {"a", "b", "c"}, &selection, &scroll);
    EXPECT_EQ(-1, scroll) << "above P - 18 it moves down";
}

TEST_F(Menus, BarLayoutRulesAndTableOperations)
{
    mbar.mbar_create_menu(0, 0, "File");
    mbar.mbar_create_menu(1, 0, "Plugins");
    mbar.mbar_create_menu(2, 0, "Help");
    EXPECT_EQ(mbar.menus[1].left, mbar.menus[2].left) << "the menu after Plugins starts where it starts";

    // Writing to row 5 of a menu without rows fills rows 0 to 4 with empty items.
    mbar.mbar_append_menu_item(5, 5, 1, "Five");
    ASSERT_EQ(6u, mbar.menus[5].items.size());
    EXPECT_TRUE(mbar.menus[5].items[4].text.empty());

    // a submenu hangs from its parent's item and moves up when an item above goes
    mbar.mbar_append_menu_item(0, 0, 1, "A");
    mbar.mbar_append_menu_item(0, 1, 2, "B");
    mbar.mbar_append_menu_item(0, 2, 3, "C");
    // A parent code is menu * 300 + item, here item 2 of menu 0, the row "C".
    mbar.mbar_create_menu(3, 0 * 300 + 2, "Sub");
    EXPECT_EQ(mbar.menus[0].items[2].bottom, mbar.menus[3].bottom);
    const int before = mbar.menus[3].bottom;
    // Removing "A" moves "C" from row 2 to row 1, so its bottom rises from 712 to 724 and the
    // submenu has to follow by the same 12.
    mbar.mbar_remove_menu_item(0, 0);
    EXPECT_EQ("B", mbar.menus[0].items[0].text);
    EXPECT_EQ(before + 12, mbar.menus[3].bottom);
    EXPECT_EQ(736, mbar.menus[0].items[0].bottom);

    mbar.mbar_rename_menu_item(0, 0, "Bee");
    // Renaming changes the text only; the command of "B" stays.
    EXPECT_EQ(2, mbar.menus[0].items[0].cmd);

    std::string long_title(39, 'x');
    long_title += "\xC3\xA9";   // 41 bytes, the last character cut in two at 40
    mbar.mbar_create_menu(4, 0, long_title);
    EXPECT_EQ(std::string(39, 'x'), mbar.menus[4].title);

    mbar.mbar_shift_menu_bar(-10);
    EXPECT_EQ(740, mbar.menus[0].bottom);

    const auto copy = mbar.menus;
    mbar.mbar_nuke_menus(2);
    EXPECT_EQ(copy.size(), mbar.menus.size());
    EXPECT_EQ("File", mbar.menus[0].title) << "mode 2 changes nothing";
    EXPECT_EQ(mbar_menu_count, mbar.mbar_init_popup());
    EXPECT_EQ(-1, mbar.menus[mbar_popup].left);
}

// ---------------------------------------------------------------------------
// menu files

namespace {
// The header the reader expects before any menu. Its two lines count in the line numbers of log
// messages.
const std::string k_head = "I\n1 version\n";
}

// A menu opens with a line of parent code and title, its items follow as command and text, and a
// lone "-" closes it. Blank lines, extra spaces and the carriage return leave no trace in the
// result.
TEST_F(Menus, FileMenusItemsAndSubmenus)
{
    const std::string text = k_head +
                             "0 File\n"
                             "5 Open\n"
                             "  7   Save as\r\n"
                             "\n"
                             "-\n"
                             "1 More\n"
                             "9 Deep\n";   // no closing line: the items read so far stay
    ASSERT_TRUE(mbar.mbar_parse_menus(text.data(), text.size(), "fixture"));
    const auto& file = mbar.menus[0];
    EXPECT_EQ("File", file.title);
    ASSERT_EQ(2u, file.items.size());
    EXPECT_EQ(5, file.items[0].cmd);
    EXPECT_EQ("Open", file.items[0].text);
    EXPECT_EQ(7, file.items[1].cmd);
    EXPECT_EQ("Save as", file.items[1].text);
    const auto& more = mbar.menus[1];
    // Code 1 splits into menu 0 and item 1, so the submenu hangs from "Save as".
    EXPECT_EQ(0, more.parent);
    EXPECT_EQ(1, more.parent_item);
    EXPECT_EQ(file.items[1].top, more.top);
    ASSERT_EQ(1u, more.items.size());
    EXPECT_EQ("Deep", more.items[0].text);

    const std::string bare = k_head + "0\n3 Item\n";
    // Empties the table for the next text. The references file and more point into that table and
    // must not be used after this.
    mbar.mbar_nuke_menus(1);
    ASSERT_TRUE(mbar.mbar_parse_menus(bare.data(), bare.size(), "bare"));
    EXPECT_EQ("", mbar.menus[0].title) << "a line without a space is all code";
    EXPECT_EQ("Item", mbar.menus[0].items[0].text);

    const std::string other = "I\n2 version\n0 File\n";
    // Only the version differs from the header accepted above, and that alone makes the reader
    // refuse the text.
    EXPECT_FALSE(mbar.mbar_parse_menus(other.data(), other.size(), "other"));
}

// A menu with a bad parent code costs one log line and is skipped with its items, but still uses
// up its number: Beyond, Missing and Negative take 1, 2 and 3, which leaves 4 for Edit.
TEST_F(Menus, FileCodesThatNameNoItemAreLoggedAndSkipped)
{
    const std::string text = k_head +
                             "0 File\n5 Open\n-\n"
                             "455700 Beyond\n1 x\n-\n"   // parent 1519, the popup
                             "2 Missing\n1 y\n-\n"       // File has no item 2
                             "-7 Negative\n-\n"
                             "0 Edit\n3 Cut\n";
    halden_log_start();   // once a run: the ring keeps what earlier tests logged
    const int before = log_lines_with("E/MNU");
    ASSERT_TRUE(mbar.mbar_parse_menus(text.data(), text.size(), "codes.txt"));
    EXPECT_EQ(3, log_lines_with("E/MNU") - before);
    // Two header lines and the three lines of File come first, so the Beyond line is the sixth.
    EXPECT_EQ(1, log_lines_with("codes.txt:6:"));
    EXPECT_EQ("File", mbar.menus[0].title);
    EXPECT_EQ("", mbar.menus[1].title);
    EXPECT_EQ("", mbar.menus[2].title);
    EXPECT_TRUE(mbar.menus[mbar_popup].items.empty());
    EXPECT_EQ("Edit", mbar.menus[4].title) << "menus keep their numbers in file order";
    EXPECT_EQ("Cut", mbar.menus[4].items[0].text);

    std::string many = k_head;
    // Two menus more than the table holds; each of the two is logged, and the table keeps its
    // size.
    for (int i = 0; i < mbar_menu_count + 2; ++i) many += "0 M\n-\n";
    mbar.mbar_nuke_menus(1);
    const int before_many = log_lines_with("more than 1520 menus");
    ASSERT_TRUE(mbar.mbar_parse_menus(many.data(), many.size(), "many"));
    EXPECT_EQ(2, log_lines_with("more than 1520 menus") - before_many);
    EXPECT_EQ(size_t(mbar_menu_count), mbar.menus.size());
}

TEST_F(Menus, FilesAreReadFromTheLanguagesFolder)
{
    temp_dir dir;
    ASSERT_EQ(0, mkdir((dir / "menus").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir / "menus/German").c_str(), 0755));
    write_file(dir / "menus/German/main.txt", k_head + "0 Datei\n1 Neu\n");
    const int saved = system_info_writable.language;
    // Language 2 selects the German folder. The setting is global, so it is changed only after the
    // last ASSERT, which could leave the test early, and put back right after the read.
    system_info_writable.language = 2;
    mbar.mbar_read_menus(dir.path(), "main.txt");
    system_info_writable.language = saved;
    EXPECT_EQ("Datei", mbar.menus[0].title);
}
