/*
 * Puts a table over a small grid of cells of different kinds and prints what the table does to it.
 * The table reads cells from harness_table_content and hands edits, selections and drops back to
 * it, and these are printed as they arrive. report_table prints the cell bounds once, then
 * report_table_state polls for changes in the editor, the popup list and the drop row. The table
 * keeps a plain pointer to the content, so the content is made first and freed last.
 */
#include "table.h"
#include "art_folder.h"

#include "pnl_table.h"
#include "pnl_table_content.h"
#include "wins.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace {

// Passes two numbers to any format; one with a single %d, such as the ready line, leaves the
// second unused.
void line(const char* format, int a, int b)
{
    std::printf(format, a, b);
    std::printf("\n");
    std::fflush(stdout);
}

// --table: a table of 4 columns and 6 rows over a content that prints what
// the table does to it. Rows are kept top-down and served in reverse.
class harness_table_content : public pnl_table_content {
public:
    harness_table_content()
    {
        const char* names[6] = {"Oslo", "Bergen", "Trondheim", "Stavanger", "A name far too long for its column", "Tromso"};
        // From the top, the second column counts 100 to 600 and the check boxes alternate 0 and 1.
        // The last column holds two buttons, one list and three texts that can be dragged, so each
        // kind of cell occurs at least once.
        for (int r = 0; r < 6; ++r) {
            pnl_cell_content* row = cells[r];
            row[0].kind = cell_text;
            row[0].text = names[r];
            row[0].can_edit = row[0].can_select = 1;
            row[1].kind = cell_int;
            row[1].int_value = (r + 1) * 100;
            row[1].can_edit = 1;
            row[2].kind = cell_check_box;
            row[2].int_value = r % 2;
            row[2].can_edit = 1;
            if (r < 2) {
                row[3].kind = cell_button;
                row[3].text = "cell_btn.png";
                row[3].can_edit = 1;
            } else if (r == 2) {
                row[3].kind = cell_list;
                row[3].text = "North-South-East-West-Up";
                row[3].can_edit = 1;
            } else {
                row[3].kind = cell_text;
                row[3].text = r == 4 ? "a handle far too long for its column" : "drag me";
                row[3].can_drag = 1;
            }
        }
        // This is Bergen, second from the top, which the table knows as row 4.
        cells[1][0].selected = 1;
    }
    // Turns the table's bottom-up row into the stored top-down one: row 0 is Tromso in cells[5],
    // row 5 is Oslo in cells[0]. Nothing is checked, so column must be 0 to 3 and row 0 to 5.
    pnl_cell_content& at(int column, int row) { return cells[5 - row][column]; }
    int get_num_columns() override { return 4; }
    int get_num_rows() override { return 6; }
    void get_nth_cell(int column, int row, pnl_cell_content& cell) override { cell = at(column, row); }
    void set_nth_cell(int column, int row, const pnl_cell_content& cell) override
    {
        at(column, row) = cell;
        // Text and button cells print their text, the other kinds their number: writing Bergen's
        // unchanged second cell prints "table set 1 4 200".
        std::string v = cell.kind == cell_text || cell.kind == cell_button ? cell.text : std::to_string(cell.int_value);
        std::printf("table set %d %d %s\n", column, row, v.c_str());
        std::fflush(stdout);
    }
    // Clears the mark on all cells before setting one, so at most one cell is selected after a
    // call.
    void select_cell(int column, int row) override
    {
        for (auto& r : cells)
            for (auto& c : r) c.selected = 0;
        at(column, row).selected = 1;
        line("table select %d %d", column, row);
    }
    void double_click_cell(int column, int row) override { line("table double %d %d", column, row); }
    void disclose_cell(int column, int row) override { line("table disclose %d %d", column, row); }
    std::string get_nth_header(int) override { return {}; }
    // Accepts a drop at any position; do_drag_to prints it and leaves the rows as they are.
    int can_drag_to(int) override { return 1; }
    void do_drag_to(int position) override { line("table drop %d", position, 0); }
    int external_drag(int, int, float, float, float*, int) override { return 0; }

private:
    pnl_cell_content cells[6][4];   // top row first
};
std::unique_ptr<harness_table_content> g_table_content;
pnl_table* g_table = nullptr;
int g_table_frames = 0;

} // namespace

gui_widget* make_table_demo(bool drop)
{
    use_art_beside_executable_unless_here("disclose.png");
    g_table_content = std::make_unique<harness_table_content>();
    auto* t = new pnl_table(g_table_content.get(), 18, nullptr, false, 0);   // the controller owns it
    t->set_column_width(0, 120, 0);
    t->set_column_width(1, 60, 0);
    t->set_column_width(2, 30, 0);
    t->set_column_width(3, 90, 0);
    // The box is 300 wide, the sum of the column widths 120, 60, 30 and 90, and 108 high, which is
    // six times 18.
    t->set_bounds(100, 200, 400, 308);
    t->rebuild_columns(300);
    // Sets the drop row by hand, so the drop line can be drawn without a drag.
    if (drop) t->drop_row = 3;
    g_table = t;
    return t;
}

// After each frame, what changed of the editor, the list and the drop line.
namespace {

// Compares three lines with those printed last and prints the ones that differ. The static strings
// start empty, so the first call prints all three.
void report_table_state()
{
    static std::string editor, list, drop;
    char buf[96];
    if (g_table->editing && g_table->has_key_focus())
        std::snprintf(buf, sizeof buf, "table editor %d %d", g_table->edit_col, g_table->edit_row);
    else
        std::snprintf(buf, sizeof buf, "table editor none");
    // Copied out because buf is used again for the list line below.
    const std::string e = buf;
    const float* p = g_table->popup_rect;
    if (g_table->popup_open)
        std::snprintf(buf, sizeof buf, "table list %d %d %d %d", int(p[0]), int(p[1]), int(p[2]), int(p[3]));
    else
        std::snprintf(buf, sizeof buf, "table list closed");
    const std::string l = buf;
    const std::string d = "table drop_row " + std::to_string(g_table->drop_row);
    for (auto [now, was] : {std::pair{&e, &editor}, std::pair{&l, &list}, std::pair{&d, &drop}}) {
        if (*now == *was) continue;
        *was = *now;
        std::printf("%s\n", now->c_str());
        std::fflush(stdout);
    }
}

} // namespace

// The third call prints the 24 cells, column by column, and then the ready line. State lines start
// with the fourth call, because the test comes before the count.
void report_table()
{
    if (!g_table) return;
    if (g_table_frames >= 3) report_table_state();
    if (++g_table_frames != 3) return;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 6; ++r) {
            float b[4];
            g_table->get_cell_bounds(r, c, b);
            std::printf("table cell %d %d %d %d %d %d\n", c, r, int(b[0]), int(b[1]), int(b[2]), int(b[3]));
        }
    line("table ready %d", wins.window_h, 0);
}

// Clearing the pointer first makes report_table return early from then on; the table itself is not
// deleted here.
void end_table_demo()
{
    g_table = nullptr;
    g_table_content.reset();   // after its table
}
