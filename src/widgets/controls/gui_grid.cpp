/*
 * Computes child positions from the children's own minimum sizes, for a grid and for a single-axis
 * ladder. In both, the minimum-size methods report what the parent must provide and repack
 * measures the children again before setting their bounds, so no sizes are cached between calls.
 * The y axis points up: layout starts at the top, b[3], and subtracts.
 */
#include "gui_grid.h"

#include <algorithm>
#include <cmath>

// C++ division truncates toward zero, so only a positive remainder needs the extra one: 7 by 3
// gives 3, 6 by 3 gives 2. b must not be zero.
int divide_up(int a, int b)
{
    return a % b > 0 ? a / b + 1 : a / b;
}

namespace {

constexpr int k_most_columns = 1024;   // a column count past any screen only costs memory

} // namespace

// The lower clamp keeps the column count usable as a divisor and as the stride in calc_col_width.
gui_grid::gui_grid(gui_widget* parent, int columns)
    : gui_widget(-1, parent, 0), columns(std::clamp(columns, 1, k_most_columns))
{
}

int gui_grid::calc_col_width(int col)
{
    int w = 0;
    // Children are stored row by row, so a column is every columns-th child: with 5 children in 2
    // columns, column 1 is children 1 and 3. A column with no children is 0 wide.
    for (int k = col, n = count_children(); k < n; k += columns) {
        int cw;
        get_nth_child(k)->get_minimum_width(cw);
        w = std::max(w, cw);
    }
    return w;
}

std::vector<int> gui_grid::column_widths()
{
    std::vector<int> cw(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) cw[std::size_t(c)] = calc_col_width(c);
    return cw;
}

int gui_grid::row_height(int row, const std::vector<int>& cw)
{
    int rh = 0;
    // The test on k ends a last row that is not full. Each height is asked at the column's width,
    // which is the width repack gives the child.
    for (int c = 0, k = row * columns; c < columns && k < count_children(); ++c, ++k) {
        int h;
        get_nth_child(k)->get_minimum_height(cw[std::size_t(c)], h);
        rh = std::max(rh, h);
    }
    return rh;
}

void gui_grid::minimum_width(int& out)
{
    out = 0;
    for (int w : column_widths()) out += w;
}

// The offered width is ignored, because columns keep their minimum widths however much room there
// is.
void gui_grid::minimum_height(int, int& out)
{
    const std::vector<int> cw = column_widths();
    out = 0;
    for (int j = 0, rows = divide_up(count_children(), columns); j < rows; ++j) out += row_height(j, cw);
}

void gui_grid::repack()
{
    const int n = count_children();
    if (!n) return;
    const std::vector<int> cw = column_widths();
    int b[4];
    get_bounds(b);
    int y = b[3];
    for (int j = 0, rows = divide_up(n, columns); j < rows; ++j) {
        const int rh = row_height(j, cw);
        int x = b[0];
        for (int c = 0, k = j * columns; c < columns && k < n; ++c, ++k) {
            get_nth_child(k)->set_bounds(x, y - rh, x + cw[std::size_t(c)], y);
            x += cw[std::size_t(c)];
        }
        y -= rh;
    }
}

void gui_ladder::minimum_width(int& out)
{
    out = 0;
    for (int i = 0, n = count_children(); i < n; ++i) {
        int w;
        get_nth_child(i)->get_minimum_width(w);
        out = vertical ? std::max(out, w) : out + w;
    }
}

void gui_ladder::minimum_height(int width, int& out)
{
    out = 0;
    for (int i = 0, n = count_children(); i < n; ++i) {
        int h;
        get_nth_child(i)->get_minimum_height(width, h);
        out = vertical ? out + h : std::max(out, h);
    }
}

void gui_ladder::repack()
{
    const int n = count_children();
    if (!n) return;
    std::vector<int> w(static_cast<std::size_t>(n)), h(static_cast<std::size_t>(n));
    int sum_w = 0, sum_h = 0;
    for (int i = 0; i < n; ++i) {
        gui_widget* c = get_nth_child(i);
        c->get_minimum_width(w[std::size_t(i)]);
        c->get_minimum_height(w[std::size_t(i)], h[std::size_t(i)]);
        sum_w += w[std::size_t(i)];
        sum_h += h[std::size_t(i)];
    }
    int b[4];
    get_bounds(b);
    const int l = b[0], bot = b[1], r = b[2], t = b[3];
    const int W = r - l, H = t - bot;
    if (!vertical) {
        // A lone child is handled apart because the gap below divides by n - 1. Its margin is
        // floored: 101 wide with a child of 40 gives 30.
        if (n == 1) {
            const int f = int(std::floor(float(std::max(0, W - w[0])) * 0.5f));
            get_nth_child(0)->set_bounds(l + f, bot, l + f + w[0], t);
            return;
        }
        get_nth_child(0)->set_bounds(l, bot, l + w[0], t);
        get_nth_child(n - 1)->set_bounds(r - w[std::size_t(n - 1)], bot, r, t);
        // The spare width is shared among n - 1 gaps: 200 with widths 40, 50 and 30 leaves 80, so
        // 40 each, and the middle child runs from 80 to 130. A division remainder ends up before
        // the last child. With too little room the gap is 0 and children keep their minimum
        // widths.
        const int g = std::max(0, W - sum_w) / (n - 1);
        int x = l + w[0];
        for (int i = 1; i < n - 1; ++i) {
            x += g;
            get_nth_child(i)->set_bounds(x, bot, x + w[std::size_t(i)], t);
            x += w[std::size_t(i)];
        }
        return;
    }
    if (n == 1) {
        const int f = int(std::floor(float(std::max(0, H - h[0])) * 0.5f));
        get_nth_child(0)->set_bounds(l, t - f - h[0], r, t - f);
        return;
    }
    get_nth_child(0)->set_bounds(l, t - h[0], r, t);
    get_nth_child(n - 1)->set_bounds(l, bot, r, bot + h[std::size_t(n - 1)]);
    // The same sharing by height, working down from the top; here each child takes the full width.
    const int g = std::max(0, H - sum_h) / (n - 1);
    int y = t - h[0];
    for (int i = 1; i < n - 1; ++i) {
        y -= g;
        get_nth_child(i)->set_bounds(l, y - h[std::size_t(i)], r, y);
        y -= h[std::size_t(i)];
    }
}
