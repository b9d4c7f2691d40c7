// The table's content interface and cells, its geometry and hit tests, its
// drawing on the recording GL table (which cells it asks for, which art
// rows it plots), and the number text of the editor.
#include "table_fixture.h"

#include "pnl_table_header.h"

#include "drawn_text.h"

#include "OGL_font_table.h"
#include "TEX_obj.h"
#include "colr.h"
#include "wins.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <memory>

using namespace halden_test;
using namespace widgets_test;

namespace {

using cells_asked = std::vector<std::pair<int, int>>;
using box4 = std::array<int, 4>;

// Every other field keeps its default, so the cell is neither selected nor editable and has no
// indent, tip or triangle.
pnl_cell_content text_cell(const std::string& text)
{
    pnl_cell_content c;
    c.kind = cell_text;
    c.text = text;
    return c;
}

// One plotted picture: its name, the box it covers and its sheet row.
struct plotted {
    std::string art;
    box4 box;
    int row;
    // Compares name, box and row together, so a whole vector of expected pictures can be checked
    // in one EXPECT_EQ, draw order included.
    bool operator==(const plotted&) const = default;
};
// GoogleTest finds this by argument lookup, so a failed comparison prints names, rows and boxes
// instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const plotted& p)
{
    return o << p.art << " row " << p.row << " [" << p.box[0] << " " << p.box[1] << " " << p.box[2] << " " << p.box[3]
             << "]";
}

// Fixture for the tests that really draw. They clear the recording, call draw_table, then read
// back what was plotted through plotted_art or the raw draws.
class TableDraw : public table_base<theme_test> {
protected:
    void SetUp() override
    {
        // An override replaces the base's set-up, so it has to be called here for the theme to be
        // ready as well.
        theme_test::SetUp();
        paint_table_art();
    }

    // What the draws plotted of the named art (rows by sheet height), in order.
    std::vector<plotted> plotted_art(const std::map<std::string, int>& rows_of)
    {
        // Draws carry only a texture number, so the names are looked up in reverse. Art left out
        // of rows_of is skipped below, which lets a test ignore text and other drawing.
        std::map<unsigned, std::string> by_name;
        for (const auto& [name, rows] : rows_of) by_name[gui_get_resource_tex_obj(name)->gl_name] = name;
        std::vector<plotted> out;
        for (const gl_draw& d : drawn()) {
            auto it = by_name.find(d.textures_2d[0]);
            if (it == by_name.end() || d.vertices.empty()) continue;
            // The limits start inside out, so the first vertex replaces all of them. The box is
            // then the smallest one around the draw's vertices, whatever their order.
            float l = 1e9f, b = 1e9f, r = -1e9f, t = -1e9f, v = 1e9f;
            for (const gl_vertex& p : d.vertices) {
                l = std::min(l, p.position[0]);
                b = std::min(b, p.position[1]);
                r = std::max(r, p.position[0]);
                t = std::max(t, p.position[1]);
                v = std::min(v, p.texcoord0[1]);
            }
            TEX_obj* tex = gui_get_resource_tex_obj(it->second);
            // The sheet's picture height divided by its number of rows gives the height of one row
            // in pixels. The texture coordinate is scaled by dy_tot, the texture's own height,
            // before being divided by it.
            const float cell_h = float(gui_resource_y(it->second)) / float(rows_of.at(it->second));
            // The lowest v marks the row. The added 0.01 keeps a quotient such as 1.9999 from
            // being floored to row 1 when the draw starts exactly at row 2.
            out.push_back({it->second, {int(l), int(b), int(r), int(t)}, int(std::floor(v * float(tex->dy_tot) / cell_h + 0.01f))});
        }
        return out;
    }
    // Draws with the table's own bounds, so set_bounds must come first. The visible box is in the
    // same coordinates and may be smaller than the table.
    void draw_table(pnl_table& t, box4 visible)
    {
        int b[4];
        t.get_bounds(b);
        t.draw(&ctx, b, visible.data());
    }
};

} // namespace

// ---------------------------------------------------------------------------
TEST(TableCells, DefaultCellAndListEntries)
{
    const pnl_cell_content c;
    EXPECT_EQ(0, c.kind);
    EXPECT_EQ(0, c.selected + c.has_disclosure + c.disclosed + c.can_edit + c.can_select + c.can_disclose + c.can_drag);
    EXPECT_EQ(0, c.indent);
    EXPECT_EQ(130, c.text_color);
    EXPECT_TRUE(c.text.empty() && c.help_tip.empty());
    EXPECT_EQ(0, c.int_value + c.digits);
    EXPECT_EQ(0.0f, c.float_value + c.min_value + c.max_value);
    EXPECT_TRUE(!c.filter_cb && !c.complete_cb && !c.filter_ref);

    struct row {
        const char* text;
        int index;
        const char* want;
    };
    // An index past the end gives the last entry and a negative one gives the first: 7 in "a-b-c"
    // is "c", -1 is "a". Text without a dash is one entry, and two dashes in a row hold an empty
    // entry between them.
    const row rows[] = {{"a-b-c", 0, "a"}, {"a-b-c", 2, "c"}, {"a-b-c", 7, "c"}, {"a-b-c", -1, "a"},
                        {"whole", 3, "whole"}, {"a--c", 1, ""}};
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " " + std::to_string(r.index));
        EXPECT_EQ(r.want, pnl_list_entry(r.text, r.index));
    }
    EXPECT_EQ((std::vector<std::string>{"a", "", "c"}), pnl_list_entries("a--c"));
}

// Content and tables point at each other, so either side may die first. The first half destroys
// the content before its users, the second half a table before its content.
TEST(TableContent, DyingFirstLeavesItsTablesAndHeadersWithoutIt)
{
    auto content = std::make_unique<rec_content>(1, 1);
    auto a = std::make_unique<pnl_table>(content.get(), 18, nullptr, false, 0);
    auto b = std::make_unique<pnl_table>(content.get(), 18, nullptr, false, 0);
    auto h = std::make_unique<pnl_table_header>(content.get(), nullptr, a.get(), 0);
    // Only the tables are in this list, in order of construction. The header is not in it, yet it
    // must still hear about count changes and the content's death.
    EXPECT_EQ((std::list<pnl_content_view*>{a.get(), b.get()}), content->tables);

    content->unsubscribe_table(nullptr);   // a stranger
    EXPECT_EQ(2u, content->tables.size());

    content->notify_row_col_count_changed();
    // The casts give both pointers one type, which the braced list needs. Both widgets must have
    // asked for a new minimum width and height.
    for (gui_widget* w : {static_cast<gui_widget*>(a.get()), static_cast<gui_widget*>(h.get())})
        EXPECT_EQ(gui_repack_min_width | gui_repack_min_height,
                  w->get_repack_bits() & (gui_repack_min_width | gui_repack_min_height));

    content.reset();
    EXPECT_EQ(nullptr, a->content);
    EXPECT_EQ(nullptr, b->content);
    EXPECT_EQ(nullptr, h->content);
    // The table goes before the header that was built on it, so this order also exercises a header
    // outliving its table.
    a.reset();   // under the address checks: nothing reads the freed content
    h.reset();
    b.reset();

    rec_content lone(1, 1);
    // With its own double-click handling off, the recorder falls back to the inherited one, which
    // is what the last check looks at.
    lone.own_double = false;
    lone.notify_row_col_count_changed();   // nothing subscribed
    {
        pnl_table t(&lone, 18, nullptr, false, 0);
    }
    EXPECT_TRUE(lone.tables.empty()) << "a table leaves its living content";
    lone.double_click_cell(0, 0);
    EXPECT_EQ((std::vector<std::string>{"select 0 0"}), lone.take()) << "the default double click selects";
}

// ---------------------------------------------------------------------------
TEST(TableGeometry, ColumnsShareTheSpareWidthAndRepeatTheLast)
{
    rec_content c(3, 3);
    pnl_table t(&c, 18, nullptr, false, 0);
    t.set_column_width(0, 100, 1);
    t.set_column_width(1, 50, 0);
    // The fixed widths take 150 of 300, leaving 150 spare. Column 0 holds the only share and grows
    // to 250; column 1 keeps its 50 and ends at 300.
    t.rebuild_columns(300);
    EXPECT_EQ((std::vector<float>{250, 300}), t.column_right);
    // 120 is less than the 150 needed. The spare counts as 0 rather than -30, so the columns keep
    // their widths and run past the given width.
    t.rebuild_columns(120);
    EXPECT_EQ((std::vector<float>{100, 150}), t.column_right) << "no negative spare";

    pnl_table one(&c, 18, nullptr, false, 0);
    one.set_column_width(0, 80, 0);
    one.rebuild_columns(80);
    // Only column 0 is configured, so its 80 repeats: column 3 runs from 240 to 320, and x 200
    // falls in column 2, between 160 and 240.
    EXPECT_EQ(320, one.get_column_right(3));
    EXPECT_EQ(240, one.get_column_left(3));
    EXPECT_EQ(2, one.find_column(200));
    EXPECT_EQ(1, one.find_column(80)) << "an x on an edge belongs to the next column";
    EXPECT_EQ(0, one.find_column(79.5f));
    EXPECT_EQ(0, one.find_column(-5));
    rec_content narrow(1, 3);
    pnl_table only(&narrow, 18, nullptr, false, 0);
    only.set_column_width(0, 80, 0);
    only.rebuild_columns(80);
    // Repeating the width of 80 would put x 200 in column 2, but the content has one column, so
    // the answer stops at 1. Callers must expect an index equal to the column count.
    EXPECT_EQ(1, only.find_column(200)) << "at most one past the content's last column";

    // no configured column: edges at i x 10
    pnl_table bare(&c, 18, nullptr, false, 0);
    // Here 15 lies between the edges at 10 and 20, and the edge at 20 closes column 2.
    EXPECT_EQ(20, bare.get_column_right(2));
    EXPECT_EQ(2, bare.find_column(15));
    EXPECT_EQ(3, bare.find_column(40)) << "clamped to the content's count";

    // a last column whose width truncates to 0 answers the last column
    pnl_table thin(&c, 18, nullptr, false, 0);
    thin.set_column_width(0, 50, 0);
    thin.set_column_width(1, 0.5f, 0);
    thin.rebuild_columns(50.5f);
    // x 500 is far past the last edge at 50.5, and steps of width 0 would never reach it, so the
    // search settles on the last configured column.
    EXPECT_EQ(1, thin.find_column(500));
}

TEST(TableGeometry, RowsFromTheBottomAndTheMinimumSize)
{
    rec_content c(1, 3);
    pnl_table t(&c, 18, nullptr, false, 0);
    t.set_column_width(0, 100, 0);
    t.rebuild_columns(100);
    t.set_bounds(0, 0, 100, 100);
    float r[4];
    t.get_cell_bounds(0, 0, r);
    // Three rows of 18 fill 54 of the 100 units and are pushed to the top, leaving 46 below. Row 0
    // is the lowest and spans 46 to 64.
    EXPECT_EQ((std::array<float, 4>{0, 46, 100, 64}), (std::array<float, 4>{r[0], r[1], r[2], r[3]})) << "gap 46";
    t.get_cell_bounds(2, 0, r);
    EXPECT_EQ(100, r[3]) << "the top row touches the top";
    // find_row clamps instead of failing: a y in the gap gives row 0, and one above the table
    // gives 3, the row count. A y on an edge, such as 64, belongs to the row above it.
    EXPECT_EQ(0, t.find_row(10));
    EXPECT_EQ(1, t.find_row(64));
    EXPECT_EQ(3, t.find_row(500));

    int row = -1, column = -1;
    EXPECT_FALSE(t.get_hovered_cell(10, 10, row, column, r)) << "in the gap";
    // The row is written even though the call reports no hit, so the return value must be checked
    // before the row is used.
    EXPECT_EQ(0, row);
    EXPECT_TRUE(t.get_hovered_cell(10, 99, row, column, r));
    EXPECT_EQ(2, row);

    const int saved_w = wins.window_w;
    // The window width is global state shared with other tests, hence the saved copy put back
    // below.
    wins.window_w = 777;
    int w = 0, h = 0;
    pnl_table sum(&c, 18, nullptr, false, 0);
    sum.set_column_width(0, 10.6f, 0);
    sum.set_column_width(1, 20.6f, 0);
    sum.minimum_width(w);
    // 10.6 becomes 10, then 10 + 20.6 = 30.6 becomes 30. Truncating only the full sum of 31.2
    // would give 31.
    EXPECT_EQ(30, w) << "each partial sum truncated";
    t.minimum_width(w);
    EXPECT_EQ(100, w);
    t.change_column_width(0, 50);
    t.set_column_width(1, 10, 0.5f);
    t.minimum_width(w);
    // The fixed widths now add up to just 60, but one column with a share is enough to make the
    // table ask for the whole window.
    EXPECT_EQ(777, w) << "a share takes the window's width";
    wins.window_w = saved_w;
    rec_content seven(1, 7);
    pnl_table tall(&seven, 18, nullptr, false, 0);
    tall.minimum_height(0, h);
    EXPECT_EQ(126, h);

    // no row height: nothing is hit
    pnl_table flat(&c, 0, nullptr, false, 0);
    flat.set_column_width(0, 100, 0);
    flat.set_bounds(0, 0, 100, 100);
    row = column = -1;
    EXPECT_FALSE(flat.get_hovered_cell(10, 50, row, column, r));
    // Unlike the miss in the gap, this one returns before writing, so the -1 put in beforehand
    // survives.
    EXPECT_EQ(-1, row);
    flat.minimum_height(0, h);
    EXPECT_EQ(0, h);
}

TEST(TableText, ShownTextAndNumberText)
{
    rec_content c(1, 1);
    pnl_table t(&c, 18, nullptr, false, 0);
    struct row {
        const char* name;
        int kind;
        const char* text;
        int i;
        float f;
        int digits;
        const char* want;
    };
    // A negative digit count acts as 0, and 2.5 then prints as "2" because the tie rounds to even.
    // A huge count is capped. A list cell uses int_value as the index into its text; a button's
    // text names its picture and is not shown.
    const row rows[] = {
        {"text", cell_text, "Oslo", 0, 0, 0, "Oslo"},
        {"completion", cell_completion, "Bod", 0, 0, 0, "Bod"},
        {"int", cell_int, "", -42, 0, 0, "-42"},
        {"float", cell_float, "", 0, 3.14159f, 2, "3.14"},
        {"negative digits", cell_float, "", 0, 2.5f, -3, "2"},
        {"huge digits", cell_float, "", 0, 0.5f, 1000, "0.50000000000000000000"},
        {"list", cell_list, "a-b-c", 1, 0, 0, "b"},
        {"button", cell_button, "cell_btn.png", 0, 0, 0, ""},
        {"toggle", cell_check_box, "", 1, 0, 0, ""},
        {"unknown", 11, "x", 0, 0, 0, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        pnl_cell_content cell;
        cell.kind = r.kind;
        cell.text = r.text;
        cell.int_value = r.i;
        cell.float_value = r.f;
        cell.digits = r.digits;
        EXPECT_EQ(r.want, t.format_content(cell));
    }

    struct number {
        const char* text;
        int i;
        float f;
    };
    // Both parsers read the longest leading number and ignore the rest, giving 0 when there is
    // none. Words like "nan" and hex are refused, though strtof would take them. An exponent
    // counts only for floats, so "1e3" is 1 or 1000, and values out of range stop at the type's
    // limits.
    const number numbers[] = {
        {"12abc", 12, 12},     {"abc", 0, 0},          {"  -7.5x", -7, -7.5f},  {"+3", 3, 3},
        {"nan", 0, 0},         {"inf", 0, 0},          {"infinity", 0, 0},      {"0x1A", 0, 0},
        {".5", 0, 0.5f},       {"1e3", 1, 1000},       {"2e", 2, 2},            {"-", 0, 0},
        {"99999999999", INT_MAX, 99999999999.0f},      {"-99999999999", INT_MIN, -99999999999.0f},
        {"1e400", 1, FLT_MAX}, {"-1e39", -1, -FLT_MAX},
    };
    for (const number& n : numbers) {
        SCOPED_TRACE(n.text);
        EXPECT_EQ(n.i, pnl_parse_int(n.text));
        EXPECT_EQ(n.f, pnl_parse_float(n.text));
    }
}

// ---------------------------------------------------------------------------
TEST_F(TableDraw, AsksOnlyForTheVisibleCells)
{
    rec_content c(4, 500);
    c.fill(text_cell(""));
    pnl_table t(&c, 18, nullptr, false, 0);
    for (int i = 0; i < 4; ++i) t.set_column_width(i, 100, 0);
    // 500 rows of 18 make exactly 9000, so there is no gap and row k starts at 18 * k.
    t.set_bounds(0, 0, 400, 9000);
    draw_table(t, {150, 1000, 320, 1100});
    cells_asked want;
    // x 150 to 320 touches columns 1 to 3. For rows, 1000 / 18 = 55.6 and 1100 / 18 = 61.1 give 55
    // to 61, partly visible ones included. Cells are asked for column by column, which the order
    // here pins down.
    for (int j = 1; j <= 3; ++j)
        for (int k = 55; k <= 61; ++k) want.emplace_back(j, k);
    EXPECT_EQ(want, c.asked);

    // no rows, or no row height: nothing asked, nothing drawn
    rec_content empty(4, 0);
    pnl_table none(&empty, 18, nullptr, false, 0);
    none.set_column_width(0, 100, 0);
    none.set_bounds(0, 0, 400, 100);
    // Cleared once for both draws below, so the final check on drawn() covers the empty table and
    // the flat one together.
    rc.gl.clear();
    draw_table(none, {0, 0, 400, 100});
    pnl_table flat(&c, 0, nullptr, false, 0);
    flat.set_column_width(0, 100, 0);
    flat.set_bounds(0, 0, 400, 100);
    // The flat table shares the content of the first draw, whose requests are still logged.
    c.asked.clear();
    draw_table(flat, {0, 0, 400, 100});
    EXPECT_TRUE(c.asked.empty());
    EXPECT_TRUE(drawn().empty());
}

TEST_F(TableDraw, CellsPlotTheirArtRows)
{
    // The number of state rows in each sheet, which plotted_art needs to turn a texture coordinate
    // into a row.
    const std::map<std::string, int> sheets = {{"palette.png", 8},       {"disclose.png", 2}, {"fill_box.png", 2},
                                               {"option_button.png", 2}, {"lock.png", 2},     {"cell_btn.png", 4}};
    rec_content c(1, 1);
    pnl_table t(&c, 18, nullptr, false, 0);
    t.set_column_width(0, 100, 0);
    t.set_bounds(0, 0, 100, 18);

    struct row {
        const char* name;
        pnl_cell_content cell;
        float hover_x;
        int pressed;
        std::vector<plotted> want;
        int slot_120;   // the palette entry left in slot 120
    };
    // One argument sets both has_disclosure and disclosed, so a cell with a triangle here is an
    // open one, drawn from row 1.
    auto cell = [](int kind, int selected, int can_edit, int can_select, int value, int disclosure, int indent) {
        pnl_cell_content c;
        c.kind = kind;
        c.selected = selected;
        c.can_edit = can_edit;
        c.can_select = can_select;
        c.int_value = value;
        c.has_disclosure = disclosure;
        c.disclosed = disclosure;
        c.indent = indent;
        if (kind == cell_button) c.text = "cell_btn.png";
        return c;
    };
    // The state colour is entry 2 for a selected cell, even an editable one, else 3 if editable
    // and 7 if not. Each indent step moves the art by 10, so the lock at indent 2 starts at 1 + 20
    // = 21. A button uses row 0 when not editable, even if held, then 1 idle, 2 hovered and 3
    // held. A check box takes any nonzero value as on, such as 5.
    const row rows[] = {
        {"selected text with a triangle", cell(cell_text, 1, 1, 1, 0, 1, 0), -999, 0,
         {{"palette.png", {0, 0, 100, 18}, 0}, {"disclose.png", {0, 4, 10, 14}, 1}}, 2},
        {"editable, not selectable: the edit box", cell(cell_text, 0, 1, 0, 0, 0, 1), -999, 0,
         {{"fill_box.png", {10, 0, 100, 18}, 1}}, 3},
        {"editable but selectable: no box", cell(cell_int, 0, 1, 1, 0, 0, 0), -999, 0, {}, 3},
        {"read-only", cell(cell_text, 0, 0, 0, 0, 0, 0), -999, 0, {}, 7},
        {"check box on", cell(cell_check_box, 0, 1, 0, 5, 0, 0), -999, 0, {{"option_button.png", {1, 0, 17, 18}, 1}}, 3},
        {"lock off, indented", cell(cell_lock, 0, 1, 0, 0, 0, 2), -999, 0, {{"lock.png", {21, 0, 37, 18}, 0}}, 3},
        {"button away from the pointer", cell(cell_button, 0, 1, 0, 0, 0, 0), -999, 0,
         {{"cell_btn.png", {1, 0, 17, 18}, 1}}, 3},
        {"button hovered", cell(cell_button, 0, 1, 0, 0, 0, 0), 50, 0, {{"cell_btn.png", {1, 0, 17, 18}, 2}}, 3},
        {"button held", cell(cell_button, 0, 1, 0, 0, 0, 0), 50, 1, {{"cell_btn.png", {1, 0, 17, 18}, 3}}, 3},
        {"button not editable", cell(cell_button, 0, 0, 0, 0, 0, 0), 50, 1, {{"cell_btn.png", {1, 0, 17, 18}, 0}}, 7},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        c.at(0, 0) = r.cell;
        t.hover_x = r.hover_x;
        // Halfway up the single row, so hover_x alone decides whether the pointer is over the
        // cell.
        t.hover_y = 9;
        t.pressed = r.pressed;
        rc.gl.clear();
        draw_table(t, {0, 0, 100, 18});
        EXPECT_EQ(r.want, plotted_art(sheets));
        // Drawing a cell leaves its state colour in a shared slot. With one cell in the table, the
        // slot still holds that cell's colour after the draw.
        EXPECT_EQ(colr.rgb[gui_palette_slot][0], k_palette[r.slot_120][0] / 255.f);
        EXPECT_EQ(colr.rgb[gui_palette_slot][2], k_palette[r.slot_120][2] / 255.f);
    }

    // indent draws in column 0 only, unless the table indents every column
    rec_content two(2, 1);
    two.fill(cell(cell_check_box, 0, 1, 0, 0, 0, 1));
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "all columns" : "column 0");
        pnl_table w(&two, 18, nullptr, all, 0);
        w.set_column_width(0, 100, 0);
        w.set_column_width(1, 100, 0);
        w.set_bounds(0, 0, 200, 18);
        rc.gl.clear();
        draw_table(w, {0, 0, 200, 18});
        const std::vector<plotted> got = plotted_art(sheets);
        ASSERT_EQ(2u, got.size());
        EXPECT_EQ(11, got[0].box[0]);
        // Column 1 starts at 100 and the art sits 1 inside it, giving 101. The table-wide indent
        // adds 10 more.
        EXPECT_EQ(all ? 111 : 101, got[1].box[0]);
    }
}

TEST_F(TableDraw, TextSitsInsideItsCellInItsColour)
{
    rec_content c(1, 3);
    // This text takes its colour from the slot that the next cells overwrite, so the draw must use
    // the value held at that moment.
    c.at(0, 0) = text_cell("Alta");   // in the state colour: palette 2 of a selected cell
    c.at(0, 0).text_color = gui_palette_slot;
    c.at(0, 0).selected = 1;
    c.at(0, 1) = text_cell("Tromso");   // read-only after it: the state colour becomes palette 7
    c.at(0, 1).text_color = 52;
    c.at(0, 2) = text_cell("Bodo");
    pnl_table t(&c, 18, nullptr, false, 0);
    t.set_column_width(0, 100, 0);
    t.set_bounds(0, 0, 100, 60);
    draw_table(t, {0, 0, 100, 60});
    OGL_font* font = t.font_style.get_main_font();
    std::vector<drawn_line> lines = drawn_text(rc.gl, *font, 0, 0);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("Alta", lines[0].text);
    EXPECT_FLOAT_EQ(3, lines[0].x);
    // Text starts 3 in from the left edge and 6 above the bottom of its row. Three rows of 18 in a
    // height of 60 leave the gap of 6, so row 1 starts at 24 and its text at 30.
    EXPECT_FLOAT_EQ(6 + 6, lines[0].y) << "row 0 above the gap of 6";
    EXPECT_EQ("Tromso", lines[1].text);
    EXPECT_FLOAT_EQ(6 + 18 + 6, lines[1].y);
    // the text's own slot, else the style's
    const unsigned palette = gui_get_resource_tex_obj("palette.png")->gl_name;
    std::vector<std::vector<float>> colours;
    // The selection background is the one textured with the palette, so leaving it out keeps the
    // text draws. The first vertex stands for the whole draw.
    for (const gl_draw& d : rc.gl.draws())
        if (d.textures_2d[0] != palette) colours.emplace_back(d.vertices[0].color.begin(), d.vertices[0].color.begin() + 3);
    auto slot = [](int n) { return std::vector<float>(colr.rgb[n], colr.rgb[n] + 3); };
    // Built from the palette itself, because by now the shared slot holds the colour of a later
    // cell.
    const std::vector<float> blue = {k_palette[2][0] / 255.f, k_palette[2][1] / 255.f, k_palette[2][2] / 255.f};
    // "Bodo" never sets text_color, so it comes out in slot 69 and not in the cell's default of
    // 130.
    EXPECT_EQ((std::vector<std::vector<float>>{blue, slot(52), slot(69)}), colours);
}

TEST_F(TableDraw, TheDropLineSitsAtTheBottomOfItsRow)
{
    rec_content c(1, 3);
    pnl_table t(&c, 18, nullptr, false, 0);
    t.set_column_width(0, 100, 0);
    t.set_bounds(10, 0, 110, 100);
    t.drop_row = 0;
    draw_table(t, {10, 0, 110, 100});
    // The line is expected as the last draw, on top of the cells.
    const gl_draw& d = drawn().back();
    EXPECT_EQ(unsigned(GL_LINES), d.mode);
    ASSERT_EQ(4u, d.vertices.size());
    // Two lines, at y 46 and 47, make it two units thick. 46 is the bottom of row 0, as 100 - 3 *
    // 18 = 46, and both span the table's full width from 10 to 110.
    const float want[4][2] = {{10, 46}, {110, 46}, {10, 47}, {110, 47}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(want[i][0], d.vertices[size_t(i)].position[0]);
        EXPECT_FLOAT_EQ(want[i][1], d.vertices[size_t(i)].position[1]);
        EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), d.vertices[size_t(i)].color);
    }
}

TEST(TableHelp, TipsAndTheCursorOverCells)
{
    rec_content c(2, 2);
    // Indexes are column, then row, and row 0 is the lower one. The rows take 36 of the 50 units,
    // so row 0 spans 14 to 32 and y 5 lies in the gap.
    c.at(1, 0).help_tip = "lower right";
    pnl_table t(&c, 18, nullptr, false, 0);
    t.set_column_width(0, 50, 0);
    t.set_column_width(1, 50, 0);
    t.rebuild_columns(100);
    t.set_bounds(0, 0, 100, 50);
    std::string tip;
    EXPECT_EQ(gui_ate_it, t.get_help_tip(70, 20, &tip));
    EXPECT_EQ("lower right", tip);
    EXPECT_EQ(gui_pass_it_up, t.get_help_tip(20, 20, &tip)) << "no tip in that cell";
    EXPECT_EQ(gui_pass_it_up, t.get_help_tip(70, 5, &tip)) << "in the gap";
    // A starting value that the table would not choose itself, so finding it unchanged after the
    // miss proves the cursor was left alone.
    mouse_cursor_type cur = mc_rot1;
    EXPECT_EQ(gui_ate_it, t.cursor_adjust(20, 40, &cur));
    EXPECT_EQ(mc_button, cur);
    cur = mc_rot1;
    EXPECT_EQ(gui_pass_it_up, t.cursor_adjust(20, 5, &cur));
    EXPECT_EQ(mc_rot1, cur);
}
