// gui_grid: children row by row in a fixed number of columns, each column as
// wide as its widest child, each row as high as its tallest, packed from the
// top-left. gui_ladder: children along one axis, the first and last flush
// with the ends and the others spread evenly between; one child is centred.
#pragma once

#include <vector>

#include "gui_widget.h"

int divide_up(int a, int b);   // a / b, rounded up when the remainder is positive

class gui_grid : public gui_widget {
public:
    // Fewer than one column lays out as one column, more than 1024 as 1024.
    gui_grid(gui_widget* parent, int columns);
    void repack() override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    int calc_col_width(int col);

    int columns;

private:
    std::vector<int> column_widths();
    int row_height(int row, const std::vector<int>& cw);
};

class gui_ladder : public gui_widget {
public:
    gui_ladder(gui_widget* parent, bool vertical) : gui_widget(-1, parent, 0), vertical(vertical) {}
    void repack() override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    bool vertical;   // top to bottom; else left to right
};
