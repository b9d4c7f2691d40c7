// The searchable list, the scrolling region and the drop-down lists, drawn
// without a display: everything they draw, their frames, scroll bars,
// fields and text included, goes to the GL recorder.
#include "BTN_focus.h"
#include "BTN_lists.h"
#include "OGL_text.h"
#include "UTL_app_info.h"
#include "display_fixture.h"
#include "list_fixture.h"
#include "mbar.h"
#include "mnw.h"
#include "wins.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

constexpr float k_x = 100, k_y = 300;   // the list's left edge and middle line

class Lists : public imui_test {
protected:
    void SetUp() override
    {
        imui_test::SetUp();
        clear_input();
    }
    void TearDown() override
    {
        imui_test::TearDown();
        clear_input();
    }

    // One frame of the list over rows first..last.
    int list(int first, int last, std::string* field = nullptr, float height = 0)
    {
        return BTN_list_and_search(0, k_x, k_y, 0, height, &scroll, &selection, first, last, field, "File:",
                                   BTN_name_from_vector, &rows, nullptr, nullptr, nullptr, nullptr, &focused);
    }
    int list_all() { return list(0, int(rows.size()) - 1); }

    // A press of the main button at (x, y) in the next frame, as the frame
    // step sees it, after_s after the previous press.
    void press_at(float x, float y, double after_s = 2)
    {
        clock.advance(after_s);
        clear_input();
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.mouse_down_now[0] = 1;
        xtim.xtim_update();
    }
    void queue_key(int ch, int vkey, int flags = 8)
    {
        BTN_list_search_state& st = btn_lists.BTN_list_search;
        const int n = st.ctr_slot++;
        st.char_slot[n] = ch;
        st.vkey_slot[n] = vkey;
        st.flag_slot[n] = flags;
        st.id_slot[n] = BTN_list_id(k_x, k_y);
    }
    void type_at(double seconds_later, char ch)
    {
        clock.advance(seconds_later);
        clear_input();
        xtim.xtim_update();
        queue_key(ch, 0);
        list_all();
    }
    std::vector<std::string> rows = {"alpha", "Beta", "bEtty", "Bob", "beth"};
    int scroll = 0, selection = 0, focused = 0;
};

} // namespace

TEST_F(Lists, ThreeRowsNeedNoSliderAndLieOnTenUnitLines)
{
    rows = {"one", "two", "three"};
    EXPECT_EQ(0, list_all());
    EXPECT_EQ((std::vector<float>{1e9f, 1e9f, -1e9f, -1e9f}), sheet_box(396, 416, 150, 450)) << "no slider";
    const std::vector<text_at> want = {{"one", 120, 296}, {"two", 120, 286}, {"three", 120, 276}};
    EXPECT_EQ(want, texts());
    // the list box: a style-19 panel over the box, 2 units out on each side
    const unsigned sheet = tman.fetch_ref(451)->gl_name;
    float lo_x = 1e9f, lo_y = 1e9f, hi_x = -1e9f, hi_y = -1e9f;
    for (const gl_draw& d : gl.gl.draws()) {
        if (d.textures_2d[0] != sheet) continue;
        for (const gl_vertex& v : d.vertices) {
            lo_x = std::min(lo_x, v.position[0] - wins.panel_x);
            hi_x = std::max(hi_x, v.position[0] - wins.panel_x);
            lo_y = std::min(lo_y, v.position[1] - wins.panel_y);
            hi_y = std::max(hi_y, v.position[1] - wins.panel_y);
        }
    }
    EXPECT_EQ((std::vector<float>{98, 188, 392, 412}), (std::vector<float>{lo_x, lo_y, hi_x, hi_y}));
}

TEST_F(Lists, MoreRowsThanHalfTheViewGetTheSliderOverTheirRange)
{
    rows.assign(30, "row");
    scroll = 12;
    list_all();
    // the slider at 406 from 190 to 410, its arrows beyond
    EXPECT_EQ((std::vector<float>{396, 169, 416, 429}), sheet_box(396, 416, 150, 450));
    EXPECT_EQ(21u, texts().size());
}

TEST_F(Lists, AClickPicksTheRowUnderItsTenUnitLine)
{
    struct row {
        const char* name;
        float dy;   // above the middle line
        int selected;
    };
    const row cases[] = {{"4 above: the middle row", 4, 2}, {"6 above: the row above", 6, 1},
                         {"4 below: the middle row", -4, 2}, {"16 above: two rows up", 16, 0},
                         {"far above the rows: clamped", 100, 0}};
    for (const row& r : cases) {
        SCOPED_TRACE(r.name);
        scroll = 2;
        selection = 4;
        press_at(k_x + 50, k_y + r.dy);
        EXPECT_EQ(0, list_all());
        EXPECT_EQ(r.selected, selection);
        EXPECT_EQ(1, focused);
    }
}

TEST_F(Lists, ASecondClickWithinTheDoubleClickTimeReturnsOne)
{
    press_at(k_x + 50, k_y);
    EXPECT_EQ(0, list_all());
    press_at(k_x + 50, k_y, 0.1);
    EXPECT_EQ(1, list_all());
    press_at(k_x + 50, k_y, 0.5);
    EXPECT_EQ(0, list_all());
}

TEST_F(Lists, APressOutsideTheBoxNeitherSelectsNorFocuses)
{
    selection = 3;
    press_at(k_x - 1, k_y);
    list_all();
    EXPECT_EQ(3, selection);
    EXPECT_EQ(0, focused);
}

TEST_F(Lists, TypeAheadMatchesAPrefixInEitherCaseAndRestartsAfterAPause)
{
    type_at(0, 'B');
    EXPECT_EQ(1, selection);   // "Beta", the first in row order
    type_at(0.5, 'E');
    EXPECT_EQ(1, selection);
    type_at(0.5, 't');
    type_at(0.5, 'T');
    EXPECT_EQ(2, selection);   // "bEtty"
    EXPECT_EQ("BEtT", btn_lists.BTN_list_search.type_ahead);
    type_at(2, 'a');   // a new prefix, not "BEtTa"
    EXPECT_EQ(0, selection);
    EXPECT_EQ("a", btn_lists.BTN_list_search.type_ahead);
    type_at(0.5, 'z');   // no row starts "az": nothing moves
    EXPECT_EQ(0, selection);
}

TEST_F(Lists, ArrowKeysMoveTheSelectionAndAreClampedToTheRows)
{
    selection = 4;
    scroll = 4;
    queue_key(31, 40);   // down on the last row
    list_all();
    EXPECT_EQ(4, selection);
    queue_key(30, 38);
    queue_key(30, 38, 16);   // its release does nothing
    list_all();
    EXPECT_EQ(3, selection);
    // handled entries are erased at once; the queue empties on the frame
    // after the one that handled its last entry
    EXPECT_EQ(3, btn_lists.BTN_list_search.ctr_slot);
    list_all();
    EXPECT_EQ(0, btn_lists.BTN_list_search.ctr_slot);
}

TEST_F(Lists, TheWheelScrollsOnlyOverTheList)
{
    rows.assign(30, "row");
    scroll = 10;
    mnw.mouse_x = k_x + 10;
    mnw.mouse_y = k_y;
    mnw.wheel_clicks = 3;
    list_all();
    EXPECT_EQ(7, scroll);
    EXPECT_EQ(0, mnw.wheel_clicks);
    mnw.mouse_x = k_x - 10;
    mnw.wheel_clicks = 3;
    list_all();
    EXPECT_EQ(7, scroll);
    EXPECT_EQ(3, mnw.wheel_clicks);
}

TEST_F(Lists, AnEmptyListDrawsOnlyItsField)
{
    std::string name = "report.txt";
    EXPECT_EQ(0, list(0, -1, &name));
    // the field's label at its left edge (x + 35) and line (y - 131); no rows, no slider
    EXPECT_TRUE(drew_text("File:"));
    for (const std::string& row : rows) EXPECT_FALSE(drew_text(row)) << row;
}

TEST_F(Lists, TheSelectedRowGetsABarAndAFocusedListAnOutline)
{
    rows = {"one", "two", "three"};
    selection = 1;
    press_at(k_x + 50, k_y - 10);
    list_all();
    ASSERT_EQ(1, focused);
    // the bar: 18 in from the left, 10 high around the row's line
    bool bar = false, outline = false;
    for (const gl_draw& d : gl.gl.draws()) {
        if (d.vertices.empty() || d.vertices[0].color.size() < 4) continue;
        const float a = d.vertices[0].color[3];
        float lo_x = 1e9f, lo_y = 1e9f, hi_x = -1e9f, hi_y = -1e9f;
        for (const gl_vertex& v : d.vertices) {
            lo_x = std::min(lo_x, v.position[0]);
            hi_x = std::max(hi_x, v.position[0]);
            lo_y = std::min(lo_y, v.position[1]);
            hi_y = std::max(hi_y, v.position[1]);
        }
        const float ox = wins.panel_x, oy = wins.panel_y;
        if (a == 0.25f && lo_x == k_x + 18 + ox && hi_x == k_x + 286 + ox && lo_y == k_y - 15 + oy &&
            hi_y == k_y - 5 + oy)
            bar = true;
        if (a == 1.0f && lo_x == k_x + ox + 0.5f && hi_y == k_y + 110 + oy + 0.5f)
            outline = true;
    }
    EXPECT_TRUE(bar);
    EXPECT_TRUE(outline);
}

TEST_F(Lists, RowIconsComeFromTheSheetByKind)
{
    rows = {"folder", "replay", "unknown"};
    std::vector<int> kinds = {1, 9, 2};
    BTN_list_and_search(0, k_x, k_y, 0, 0, &scroll, &selection, 0, 2, nullptr, "", BTN_name_from_vector, &rows,
                        nullptr, nullptr, BTN_type_from_vector, &kinds, &focused);
    std::vector<std::vector<float>> s_ranges;
    for (const gl_draw& d : gl.gl.draws()) {
        if (d.textures_2d[0] == 0 || d.vertices.size() < 4) continue;
        float lo = 1e9f, hi = -1e9f;
        for (const gl_vertex& v : d.vertices) {
            lo = std::min(lo, v.texcoord0[0]);
            hi = std::max(hi, v.texcoord0[0]);
        }
        s_ranges.push_back({lo * 1024, hi * 1024});
    }
    // the frame stand-ins draw nothing yet; the icons are the list's own quads
    ASSERT_GE(s_ranges.size(), 2u);
    EXPECT_NE(s_ranges.end(), std::find(s_ranges.begin(), s_ranges.end(), std::vector<float>{68, 92}));
    EXPECT_NE(s_ranges.end(), std::find(s_ranges.begin(), s_ranges.end(), std::vector<float>{236, 260}));
}

// ---------------------------------------------------------------------------

TEST_F(Lists, TheScrollingRegionScrollsRowsOfItsViewAndHandsThemOut)
{
    BTN_scrolling_list region(0, 20, 100, 100, 300, 200);
    EXPECT_EQ(100, region.start(10));
    // the vertical bar at 317 from 100 to 200, its arrows beyond; no horizontal one
    EXPECT_EQ((std::vector<float>{307, 79, 327, 219}), sheet_box(305, 330));
    EXPECT_EQ((std::vector<float>{1e9f, 1e9f, -1e9f, -1e9f}), sheet_box(-1e9f, 1e9f, -30, 15));
    std::vector<int> tops;
    while (region.next()) tops.push_back(region.row_top);
    EXPECT_EQ((std::vector<int>{200, 180, 160, 140, 120, 100, 80, 60, 40, 20}), tops);
    EXPECT_EQ(nullptr, region.scissors);

    // the wheel scrolls down, clamped at the vertical maximum
    mnw.wheel_clicks = -150;
    region.start(10);
    EXPECT_EQ(100, region.v_offset);
    region.next();
    EXPECT_EQ(300, region.row_top);
}

TEST_F(Lists, ScrollingRegionEdgesCountFromTheWindowWhenNegative)
{
    wins.panel_w = 420;
    wins.panel_h = 260;
    BTN_scrolling_list region(500, 20, -320, 10, -20, -10);
    region.start(3);
    EXPECT_EQ(100, region.left);
    EXPECT_EQ(400, region.right);
    EXPECT_EQ(250, region.top);
    // the horizontal bar at -7 from 100 to 400, its arrows beyond
    EXPECT_EQ((std::vector<float>{81, -17, 419, 3}), sheet_box(-1e9f, 1e9f, -20, 5));
}

// ---------------------------------------------------------------------------

TEST_F(Lists, TextlistClampsItsSelectionAndKeepsAnEmptyLastItem)
{
    int sel = 7;
    BTN_textlist(300, 200, &sel, "red-green-blue", "Colour", '-');
    EXPECT_EQ(2, sel);
    EXPECT_EQ((std::vector<std::string>{"Colour", "blue"}), [&] {
        std::vector<std::string> shown;
        for (const text_at& t : texts()) shown.push_back(t.text);
        return shown;
    }());

    // a trailing separator is one more, empty item: the open popup gets four rows
    sel = 7;
    mbar.popup_owner = int(200 * 1024 + 300);
    forget_drawn();
    BTN_textlist(300, 200, &sel, "red-green-blue-", "Colour", '-');
    EXPECT_EQ(3, sel);
    EXPECT_EQ(1519, mbar.open_menu);
    ASSERT_GE(mbar.menus.size(), 1520u);
    EXPECT_EQ(4u, mbar.menus[1519].items.size());
    EXPECT_EQ("", mbar.menus[1519].items[3].text);
    EXPECT_EQ(1u, texts().size()) << "an open drop-down shows its label but no current item";
}

// The label ends, and its second part starts, a few units clear of the frame.
TEST_F(Lists, TextlistLabelsKeepClearOfTheFrame)
{
    int sel = 0;
    BTN_textlist(300, 200, &sel, "red-green-blue", "Colour|More", '-');
    const std::vector<float> frame = sheet_box(-1e9f, 1e9f);   // left, bottom, right, top
    float label_end = 0, second_start = 0;
    for (const text_at& t : texts()) {
        if (t.text == "Colour") label_end = t.x;   // right-aligned: drawn at its end
        if (t.text == "More") second_start = t.x;
    }
    EXPECT_LE(label_end, frame[0] - 4);
    EXPECT_GE(second_start, frame[2] + 4);
}

TEST_F(Lists, TextlistOpensThePopupOnAPressAndTakesThePickOnTheNextFrame)
{
    const int key = int(200 * 1024 + 300);
    const float right_end = 300 + 10 + float(std::max(20, int(OGL_measure_string("green")))) / 2 + 15;
    int sel = 0;
    press_at(right_end + 1, 205);
    BTN_textlist(300, 200, &sel, "red-green", "", '-');
    EXPECT_EQ(0, mbar.popup_owner) << "a press beside the opening area";
    press_at(right_end, 205);
    EXPECT_EQ(0, BTN_textlist(300, 200, &sel, "red-green", "", '-'));
    EXPECT_EQ(key, mbar.popup_owner);
    EXPECT_EQ(0, mnw.mouse_down_now[0]) << "the press is consumed";
    EXPECT_EQ(right_end, mnw.press_x);

    // the menus pick row 1 for the owner
    mbar.popup_owner = 0;
    mbar.picked_owner = key;
    mbar.picked_item = 1;
    clear_input();
    EXPECT_EQ(1, BTN_textlist(300, 200, &sel, "red-green", "", '-'));
    EXPECT_EQ(1, sel);
    EXPECT_EQ(0, mbar.picked_owner);
    EXPECT_EQ(0, BTN_textlist(300, 200, &sel, "red-green", "", '-'));
}

TEST_F(Lists, TextlistAnyShowsAndStoresEntryZeroForAnUnknownValue)
{
    const textlist_item_t table[] = {{5, "Five"}, {0, "-"}, {9, "Nine"}, {0, ""}};
    int value = 9;
    BTN_textlist_any(300, 200, &value, table, "");
    EXPECT_EQ(9, value);
    EXPECT_TRUE(drew_text("Nine"));
    value = 3;
    forget_drawn();
    BTN_textlist_any(300, 200, &value, table, "");
    EXPECT_EQ(5, value);
    EXPECT_TRUE(drew_text("Five"));
    EXPECT_FALSE(drew_text("Nine"));
}

TEST(ListsAssert, ABarInDropDownItemsEndsTheProgram)
{
    const child_result r = run_in_child([] {
        int sel = 0;
        BTN_textlist(300, 200, &sel, "a|b-c", "Label", '-');
        std::printf("went on\n");
    });
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Found | char in text string!")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("a|b-c")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("went on")) << r.out;
}
