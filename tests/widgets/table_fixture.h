// Tables for tests: a recording content that holds its cells top-down and
// serves them in reverse (row 0 is the lowest row, as the editors do), logs
// every call but get_nth_cell in one line each ("set 1 2 Bergen"), and
// answers drags as the test sets; and the table art painted as test
// pictures (toggles 1 x 2 of 18 high, the triangle 2 x 2, the button 1 x 4,
// the fill box 1 x 2, the list's surface).
#pragma once

#include "pnl_table.h"
#include "pnl_table_content.h"
#include "theme_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace widgets_test {

class rec_content : public pnl_table_content {
public:
    rec_content(int columns, int rows) : columns(columns), rows(rows), cells(size_t(columns * rows)) {}

    // Row 0 is the lowest: the top row sits first in the store.
    pnl_cell_content& at(int column, int row) { return cells[size_t((rows - 1 - row) * columns + column)]; }
    void fill(const pnl_cell_content& c)
    {
        for (auto& cell : cells) cell = c;
    }

    int get_num_columns() override { return columns; }
    int get_num_rows() override { return rows; }
    void get_nth_cell(int column, int row, pnl_cell_content& cell) override
    {
        asked.emplace_back(column, row);
        cell = at(column, row);
    }
    void set_nth_cell(int column, int row, const pnl_cell_content& cell) override
    {
        std::string v;
        switch (cell.kind) {
        case cell_text:
        case cell_completion:
        case cell_button: v = cell.text; break;
        case cell_float: v = std::to_string(cell.float_value); break;
        default: v = std::to_string(cell.int_value); break;
        }
        note("set " + pos(column, row) + " " + v);
        at(column, row) = cell;
    }
    void select_cell(int column, int row) override
    {
        note("select " + pos(column, row));
        if (select_marks) at(column, row).selected = 1;
    }
    void double_click_cell(int column, int row) override
    {
        if (own_double) note("double " + pos(column, row));
        else pnl_table_content::double_click_cell(column, row);
    }
    void disclose_cell(int column, int row) override { note("disclose " + pos(column, row)); }
    std::string get_nth_header(int column) override { return "H" + std::to_string(column); }
    int can_drag_to(int position) override
    {
        note("can_drag_to " + std::to_string(position));
        return drop_answer;
    }
    void do_drag_to(int position) override { note("do_drag_to " + std::to_string(position)); }
    int external_drag(int column, int row, float x, float y, float* b, int pointer) override
    {
        note("external_drag " + pos(column, row) + " at " + std::to_string(int(x)) + " " + std::to_string(int(y)) +
             " cell " + std::to_string(int(b[0])) + " " + std::to_string(int(b[1])) + " " + std::to_string(int(b[2])) +
             " " + std::to_string(int(b[3])) + " p" + std::to_string(pointer));
        return external_answer;
    }

    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    int columns, rows;
    std::vector<pnl_cell_content> cells;   // top row first
    std::vector<std::string> log;
    std::vector<std::pair<int, int>> asked;   // every get_nth_cell: column, row
    bool select_marks = false;                // select_cell marks the cell selected
    bool own_double = true;                   // false: the interface's default double click
    int drop_answer = 1;
    int external_answer = 0;

protected:
    static std::string pos(int c, int r) { return std::to_string(c) + " " + std::to_string(r); }
    void note(std::string s) { log.push_back(std::move(s)); }
};

// The art of the table, painted into the theme's folder over either GL of
// the theme fixtures. Sheet rows are listed from the bottom, as plotting
// counts them.
template <class Base>
class table_base : public Base {
protected:
    void paint_table_art()
    {
        sheet("disclose.png", 20, 10, {"#404040", "#ffffff"}, 2);
        sheet("option_button.png", 16, 18, {"#606060", "#00c000"});
        sheet("show_hide.png", 16, 18, {"#606060", "#0000c0"});
        sheet("lock.png", 16, 18, {"#606060", "#c0c000"});
        sheet("link.png", 16, 18, {"#606060", "#00c0c0"});
        sheet("fill_box.png", 16, 16, {"#f0f0f0", "#d0d0d0"});
        sheet("cell_btn.png", 16, 18, {"#202020", "#808080", "#a0a0ff", "#ff8000"});
        this->picture("pop_list_surface.png", 30, 30, "#303060");
    }
    // One picture of cells stacked upward, each cell_h high (a 2-column
    // sheet when columns is 2: both columns the row's colour but the right
    // one lighter).
    void sheet(const std::string& name, int w, int cell_h, std::vector<std::string> rows_from_bottom, int columns = 1)
    {
        std::string bands;
        for (auto it = rows_from_bottom.rbegin(); it != rows_from_bottom.rend(); ++it) {
            const std::string size = " -size " + std::to_string(w / columns) + "x" + std::to_string(cell_h);
            if (columns == 1) bands += size + " xc:'" + *it + "'";
            else bands += " \\(" + size + " xc:'" + *it + "'" + size + " xc:'#c0c0c0' +append \\)";
        }
        halden_test::run_command("convert" + bands + " -append PNG32:'" + this->interface_dir() + name + "'");
    }
};

} // namespace widgets_test
