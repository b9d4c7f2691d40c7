// The table header (which titles it asks for and where it draws them, its
// minimum size), the dynamic table over a polled content, and the scrolling
// table's tree, its frame hooks and where it scrolls to.
#include "table_fixture.h"

#include "dynamic_table.h"
#include "gui_packer.h"
#include "gui_scroller.h"
#include "gui_text_label.h"
#include "gui_widget_tree.h"
#include "pnl_table_header.h"

#include "drawn_text.h"

#include "OGL_font.h"

#include <memory>

using namespace halden_test;
using namespace widgets_test;

namespace {

// A recording content that also answers the dynamic table's polls with what
// the test set, logs each title asked for, and has titles of its own.
class dyn_content : public dynamic_table_content {
public:
    // The row and column counts go to the recorder, which answers the cell calls too; the titles,
    // polls and selection are kept here.
    dyn_content(int columns, int rows) : rec(columns, rows) {}

    int get_num_columns() override { return rec.get_num_columns(); }
    int get_num_rows() override { return rec.get_num_rows(); }
    void get_nth_cell(int c, int r, pnl_cell_content& cell) override { rec.get_nth_cell(c, r, cell); }
    void set_nth_cell(int c, int r, const pnl_cell_content& cell) override { rec.set_nth_cell(c, r, cell); }
    void select_cell(int c, int r) override { rec.select_cell(c, r); }
    void disclose_cell(int c, int r) override { rec.disclose_cell(c, r); }
    std::string get_nth_header(int column) override
    {
        titles_asked.push_back(column);
        // The cast turns a negative column into a huge index, so any column outside the list gets
        // an empty title rather than a read out of bounds.
        return size_t(column) < titles.size() ? titles[size_t(column)] : "";
    }
    int can_drag_to(int) override { return 0; }
    void do_drag_to(int) override {}
    int external_drag(int, int, float, float, float*, int) override { return 0; }
    // Hands out the set answer once and clears it, so a change put in next reaches a single poll.
    // A test must set next again before each update that should see a change.
    dynamic_table_changes poll_changes() override
    {
        ++polls;
        const dynamic_table_changes c = next;
        next = {};
        return c;
    }
    void get_selection(int& row, int& column) override
    {
        row = sel_row;
        column = sel_col;
    }

    rec_content rec;
    std::vector<std::string> titles = {"Name", "Size", "Kind"};
    std::vector<int> titles_asked;
    dynamic_table_changes next;   // the next poll's answer, then none
    int polls = 0;
    // Both -1 stand for no selection until a test sets a cell; the row and the column must both be
    // in range to count as one.
    int sel_row = -1, sel_col = -1;
};

// Tests here draw through the fixture's ctx and read the result back from the recorder; those that
// only measure use plain TEST.
class TableHeader : public table_base<theme_test> {};

// Frames of a scrolling table with its scrolls logged as "pre", "post" or
// "call" (from the test itself).
class logged_scrolling_table : public scrolling_table {
public:
    using scrolling_table::scrolling_table;
    void pre_per_frame() override
    {
        // Set before the base hook runs, because a scroll made inside it comes back through the
        // override below and is logged under the current phase.
        phase = "pre";
        scrolling_table::pre_per_frame();
    }
    void post_per_frame() override
    {
        phase = "post";
        scrolling_table::post_per_frame();
    }
    // Logs first, then does the real scroll, so the table still moves as it would without the
    // logging.
    void scroll_table_to_selection() override
    {
        log.push_back(phase);
        scrolling_table::scroll_table_to_selection();
    }
    // One frame's hooks; what they scrolled.
    std::vector<std::string> frame()
    {
        // Dropping the earlier entries makes the returned list hold this frame's scrolls only. No
        // repack runs between the two hooks, so this shows when a scroll is made, not where it
        // ends up.
        log.clear();
        pre_per_frame();
        post_per_frame();
        // A scroll made between frames, outside both hooks, is then logged as "call" and can't
        // pass for a "post".
        phase = "call";
        return log;
    }
    std::string phase = "call";
    std::vector<std::string> log;
};

class ScrollingTable : public table_base<theme_test> {
protected:
    void SetUp() override
    {
        table_base<theme_test>::SetUp();
        paint_table_art();
        // The height of 4 counts: the pane test below takes it off the screen height, together
        // with the header's 17, to find the pane's top.
        picture("separator_hor_tight.png", 30, 4, "#808080");
        picture("scroll_btn_v.png", 32, 32, "#ff0000");
        picture("scroll_btn_h.png", 32, 32, "#ff0000");
        picture("scrollbar_v.png", 16, 30, "#00ff00");
        picture("scrollbar_h.png", 30, 16, "#00ff00");
        picture("scrollbar_thumb_v.png", 16, 30, "#0000ff");
        picture("scrollbar_thumb_h.png", 30, 16, "#0000ff");
        picture("scrollbar_corner.png", 16, 16, "#ffffff");
    }
};

using box = std::array<int, 4>;
// Returns the four edges by value, left, bottom, right, top, so that a test can index the result
// of the call directly.
box bounds_of(const gui_widget* w)
{
    box b;
    w->get_bounds(b.data());
    return b;
}

} // namespace

// ---------------------------------------------------------------------------
TEST_F(TableHeader, AsksOnlyForTheVisibleTitlesAndDrawsThemAtTheirColumns)
{
    // Rows without columns: the header has nothing to ask a title for, though its own bounds are
    // not empty.
    dyn_content none(0, 3);
    pnl_table t0(&none, 18, nullptr, false, 0);
    pnl_table_header h0(&none, nullptr, &t0, 0);
    h0.set_bounds(0, 0, 300, 17);
    const int all[4] = {0, 0, 300, 17};
    h0.draw(&ctx, all, all);
    EXPECT_TRUE(none.titles_asked.empty());
    EXPECT_TRUE(drawn().empty()) << "no columns, nothing drawn";

    dyn_content c(3, 2);
    pnl_table t(&c, 18, nullptr, false, 0);
    // Fixed widths with no flex, 3 x 100 = 300, so the columns start at 0, 100 and 200 from the
    // header's left edge.
    for (int i = 0; i < 3; ++i) t.set_column_width(i, 100, 0);
    t.rebuild_columns(300);
    pnl_table_header h(&c, nullptr, &t, 0);
    h.set_bounds(20, 40, 320, 57);
    // The header starts at 20, 40 rather than at the origin, so a title placed without the
    // header's offset would fail. The second column then spans 120 to 220, and the visible part,
    // 130 to 210, touches no other.
    const int b[4] = {20, 40, 320, 57};
    const int middle[4] = {130, 40, 210, 57};   // inside the second column only
    h.draw(&ctx, b, middle);
    EXPECT_EQ((std::vector<int>{1}), c.titles_asked);
    drawn();   // the batch flushed into the recorder
    const std::vector<drawn_line> lines = drawn_text(rc.gl, *h.font_style.get_main_font(), 0, 0);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("Size", lines[0].text);
    // Header left 20, plus the first column's 100, plus an inset of 3, gives 123.
    EXPECT_FLOAT_EQ(20 + 100 + 3, lines[0].x);
    EXPECT_FLOAT_EQ(40 + 3, lines[0].y);
}

// Three columns of 40 start at 0, 40 and 80. With the inset of 3 the long title starts at 43 and
// "Kind" at 83; nothing starts at 3, since the first title is empty.
TEST_F(TableHeader, CutsATitleTooWideWithoutEllipsisAndSkipsEmptyOnes)
{
    dyn_content c(3, 1);
    c.titles = {"", "Stavanger harbour", "Kind"};
    pnl_table t(&c, 18, nullptr, false, 0);
    t.set_column_width(0, 40, 0);
    t.set_column_width(1, 40, 0);
    t.set_column_width(2, 40, 0);
    t.rebuild_columns(120);
    pnl_table_header h(&c, nullptr, &t, 0);
    const int b[4] = {0, 0, 120, 17};
    h.draw(&ctx, b, b);
    drawn();
    OGL_font* font = h.font_style.get_main_font();
    const std::vector<drawn_line> lines = drawn_text(rc.gl, *font, 0, 0);
    // the two titles share a baseline: one line, "Kind" from its own column's edge
    ASSERT_EQ(1u, lines.size()) << "the empty title draws nothing";
    const std::string text = lines[0].text;
    // Guards the substr calls below: with fewer than four characters, size() - 4 would wrap round.
    ASSERT_GT(text.size(), 4u);
    ASSERT_EQ("Kind", text.substr(text.size() - 4));
    const std::string cut = text.substr(0, text.size() - 4);
    EXPECT_FLOAT_EQ(43, lines[0].x);
    // One pen position per character, so the index cut.size() is the pen of the "K" in "Kind".
    ASSERT_EQ(text.size(), lines[0].pens.size());
    EXPECT_FLOAT_EQ(83, lines[0].pens[cut.size()]);
    const std::string full = c.titles[1];
    ASSERT_FALSE(cut.empty());
    // A strictly shorter head also keeps cut.size() + 1 within the full title for the last check.
    ASSERT_LT(cut.size(), full.size());
    EXPECT_EQ(full.substr(0, cut.size()), cut) << "a head of the title, no ellipsis";
    auto width = [font](const std::string& s) {
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        return font->measure_range(p, p + s.size());
    };
    EXPECT_LE(width(cut), 40);
    EXPECT_GT(width(full.substr(0, cut.size() + 1)), 40) << "the longest head that fits";
}

// The minimum width is the table's 100 plus another 100, so 200. The height stays 17 although a
// width of 500 is passed in.
TEST(TableHeaderSize, OneColumnPastTheTablesRightEdgeAnd17High)
{
    // The content is declared first so that it is destroyed last: tables and headers take
    // themselves off its lists when they die.
    dyn_content c(1, 4);
    pnl_table t(&c, 18, nullptr, false, 0);
    t.set_column_width(0, 100, 0);
    t.rebuild_columns(100);
    pnl_table_header h(&c, nullptr, &t, 0);
    int w = 0, height = 0;
    h.minimum_width(w);
    h.minimum_height(500, height);
    EXPECT_EQ(200, w);
    EXPECT_EQ(17, height);
    std::unique_ptr<pnl_table_header> made(pnl_table_header_make(&c, &t, 0));
    EXPECT_EQ(nullptr, made->get_parent());
    // Views are listed in the order they were made, the one on the stack before the one from the
    // make function.
    EXPECT_EQ((std::list<pnl_content_view*>{&h, made.get()}), c.headers);
}

// ---------------------------------------------------------------------------
TEST(DynamicTable, InitStylesAndTheOwnHeader)
{
    dyn_content c(2, 3);
    std::unique_ptr<dynamic_table> t(dynamic_table_init(&c));
    // The table is expected to take style 4 and its header style 5, each compared by type and
    // colour.
    gui_font_style_info four, five;
    font_style_from_enum(4, &four);
    font_style_from_enum(5, &five);
    EXPECT_EQ(four.main_type, t->font_style.main_type);
    EXPECT_EQ(four.main_col, t->font_style.main_col);
    EXPECT_FLOAT_EQ(18, t->row_height);
    EXPECT_FALSE(t->indent_all_columns);
    EXPECT_EQ(nullptr, t->get_parent());
    pnl_table_header* h = t->get_header();
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(t.get(), h->table);
    EXPECT_EQ(five.main_type, h->font_style.main_type);
    EXPECT_EQ(five.main_col, h->font_style.main_col);
    // With no parent widget to delete it, the header depends on its table for that, as the reset
    // below shows.
    EXPECT_EQ(nullptr, h->get_parent());
    EXPECT_EQ(static_cast<dynamic_table_content*>(&c), t->dyn_content);
    EXPECT_EQ(1u, c.headers.size());
    t.reset();
    EXPECT_TRUE(c.headers.empty()) << "the header went with its table";
    EXPECT_TRUE(c.tables.empty());
}

TEST(DynamicTable, ASizeChangeAsksForANewMinimumHeightOnly)
{
    dyn_content c(2, 3);
    std::unique_ptr<dynamic_table> t(dynamic_table_init(&c));
    // Clears what making the table left pending, so that bits seen later come from the polled
    // changes.
    t->reval_repack(gui_repack_all);
    EXPECT_FALSE(t->update_per_frame());
    EXPECT_EQ(0u, t->get_repack_bits());
    c.next.size_changed = true;
    EXPECT_FALSE(t->update_per_frame());
    // The mask leaves out the other repack bits, so only the minimum sizes are compared: the
    // height is asked for, the width is not.
    EXPECT_EQ(gui_repack_min_height, t->get_repack_bits() & (gui_repack_min_width | gui_repack_min_height));
    c.next.selection_changed = true;
    // The return value reports a selection change; the size change above returned false. Three
    // updates made three polls, one each.
    EXPECT_TRUE(t->update_per_frame());
    EXPECT_EQ(3, c.polls);
}

// Row 0 is the lowest, as y grows upwards: three rows of 18 fill 0 to 54, so cell (0, 1) is 100,
// 0, 150, 18. The fallback is row 2, column 1, which is 100, 36, 150, 54.
TEST(DynamicTable, SelectionBoundsAreTheSelectedCellElseTheTopRowsLastCell)
{
    dyn_content c(2, 3);
    std::unique_ptr<dynamic_table> t(dynamic_table_init(&c));
    t->set_column_width(0, 100, 0);
    t->set_column_width(1, 50, 0);
    t->rebuild_columns(150);
    t->set_bounds(0, 0, 150, 54);
    struct sel_case {
        const char* name;
        int row, column;
        std::array<float, 4> want;
    };
    const sel_case cases[] = {
        {"a cell", 0, 1, {100, 0, 150, 18}},
        {"no selection", -1, -1, {100, 36, 150, 54}},
        {"row past the count", 3, 0, {100, 36, 150, 54}},
        {"column past the count", 1, 2, {100, 36, 150, 54}},
        {"negative column", 1, -1, {100, 36, 150, 54}},
    };
    for (const sel_case& k : cases) {
        SCOPED_TRACE(k.name);
        c.sel_row = k.row;
        c.sel_col = k.column;
        // Zeroed for each case, so bounds that were never written can't match by being left over
        // from the case before.
        std::array<float, 4> got{};
        t->get_selection_bounds(got.data());
        EXPECT_EQ(k.want, got);
    }
}

// ---------------------------------------------------------------------------
TEST_F(ScrollingTable, TheTreeWithAndWithoutTheHeader)
{
    dyn_content c(1, 5);
    {
        // The inner scope destroys the controller before the checks that the content's table and
        // header lists are empty. The two flags ask for the header and for horizontal scrolling.
        scrolling_table s("files", &c, true, false);
        EXPECT_EQ("files", s.get_name());
        gui_widget* root = s.get_root_widget();
        ASSERT_NE(nullptr, dynamic_cast<gui_packer*>(root));
        ASSERT_EQ(3, root->count_children());
        EXPECT_EQ(s.table->get_header(), root->get_nth_child(0));
        auto* sep = dynamic_cast<gui_placard*>(root->get_nth_child(1));
        ASSERT_NE(nullptr, sep);
        EXPECT_EQ("separator_hor_tight.png", sep->bkgnd_res);
        EXPECT_EQ(bkgnd_h_caps, sep->bkgnd_mode);
        auto* pane = dynamic_cast<gui_scroll_controller*>(root->get_nth_child(2));
        ASSERT_NE(nullptr, pane);
        EXPECT_EQ(0, pane->scroll_h);
        EXPECT_EQ(1, pane->scroll_v);
        EXPECT_EQ(pane->get_content_area(), s.scroller);
        EXPECT_EQ(s.scroller, s.table->get_parent());
        // The single column starts 100 wide with a flex of 1.
        EXPECT_EQ((std::vector<float>{100}), s.table->column_width);
        EXPECT_EQ((std::vector<float>{1}), s.table->column_flex);
        EXPECT_EQ(2, s.scroll_countdown);
    }
    EXPECT_TRUE(c.tables.empty());
    EXPECT_TRUE(c.headers.empty());
    {
        scrolling_table s("bare", &c, false, true);
        gui_widget* root = s.get_root_widget();
        ASSERT_EQ(1, root->count_children()) << "no header, no separator";
        auto* pane = dynamic_cast<gui_scroll_controller*>(root->get_nth_child(0));
        ASSERT_NE(nullptr, pane);
        EXPECT_EQ(1, pane->scroll_h);
        ASSERT_NE(nullptr, s.table->get_header()) << "the table still owns one";
        EXPECT_EQ(nullptr, s.table->get_header()->get_parent());
        EXPECT_EQ(1u, c.headers.size());
    }
    EXPECT_TRUE(c.headers.empty()) << "deleted with its table";
}

// The countdown starts at 2: the first frame scrolls nothing, the second scrolls in both hooks and
// leaves -1, which means idle. A request made when idle sets it to 1, so the very next frame
// scrolls.
TEST_F(ScrollingTable, ScrollsFirstInItsSecondFrameAndOnEachSelectionChange)
{
    dyn_content c(1, 5);
    logged_scrolling_table s("t", &c, true, false);
    using log = std::vector<std::string>;
    EXPECT_EQ(log{}, s.frame());
    EXPECT_EQ((log{"pre", "post"}), s.frame());
    EXPECT_EQ(-1, s.scroll_countdown);
    EXPECT_EQ(log{}, s.frame());
    c.next.selection_changed = true;
    EXPECT_EQ((log{"pre", "post"}), s.frame()) << "a selection change scrolls before and after the frame";
    // The poll used up the change, so the following frame is quiet again.
    EXPECT_EQ(log{}, s.frame());

    s.request_scroll_update();
    EXPECT_EQ(1, s.scroll_countdown);
    EXPECT_EQ((log{"pre", "post"}), s.frame()) << "in the next frame";

    logged_scrolling_table fresh("u", &c, false, false);
    fresh.request_scroll_update();
    EXPECT_EQ(2, fresh.scroll_countdown) << "a pending countdown is not restarted";
    EXPECT_EQ(log{}, fresh.frame());
    // Asked again with 1 left, the count stays at 1 and the scroll comes in the next frame, not
    // later.
    fresh.request_scroll_update();
    EXPECT_EQ(1, fresh.scroll_countdown);
    EXPECT_EQ((log{"pre", "post"}), fresh.frame());
}

TEST_F(ScrollingTable, BringsTheSelectedRowToThePanesBottomAndWithoutOneShowsTheTop)
{
    dyn_content c(1, 40);   // 720 high in a pane of 180
    logged_scrolling_table s("t", &c, true, false);
    const int screen[4] = {0, 0, 300, 200};
    // The repack after the first hook gives the second hook current bounds to scroll against; the
    // last one applies what that hook scrolled, so the checks read settled positions.
    auto frame = [&] {
        s.pre_per_frame();
        gui_repack_recursive(s.get_root_widget(), screen);
        s.post_per_frame();
        gui_repack_recursive(s.get_root_widget(), screen);
    };
    // Two frames are needed, since a new table does not scroll until its second.
    frame();
    frame();
    int pane[4];
    ASSERT_TRUE(s.scroller->get_visible_bounds(pane));
    EXPECT_EQ(200 - 17 - 4, pane[3]) << "under the header and the separator";
    box top = bounds_of(s.table);
    EXPECT_EQ(pane[3], top[3]) << "no selection: the top row shows";

    c.sel_row = 0;
    // The column must be set too: left at -1, the selection would count as none and the top row
    // would show instead.
    c.sel_col = 0;
    c.next.selection_changed = true;
    frame();
    EXPECT_EQ(pane[1], bounds_of(s.table)[1]) << "the lowest row sits on the pane's bottom edge";

    c.sel_row = 30;
    c.next.selection_changed = true;
    frame();
    float cell[4];
    // Row 30 starts 30 x 18 = 540 above the table's bottom. That leaves 720 - 540 = 180 of table
    // from there up, enough to fill the pane, whose top is at 179.
    s.table->get_cell_bounds(30, 0, cell);
    EXPECT_EQ(pane[1], int(cell[1])) << "row 30's bottom edge on the pane's bottom edge";
}
