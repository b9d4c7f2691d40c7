#include "projection_params.h"

#include <cstddef>

namespace {

projection_params s_projection_params;

// The smallest step of at least 2 that gives a hundred fine vertices or
// more across cells control cells; no vertices without cells.
void size_axis(int cells, int& step, int& verts)
{
    if (cells <= 0) {
        step = 1;
        verts = 0;
        return;
    }
    step = 2;
    verts = 2 * cells + 1;
    while (verts < 100) {
        verts += cells;
        ++step;
    }
}

void size_grid(std::vector<std::vector<float>>& grid, int rows, int columns)
{
    grid.resize(std::size_t(rows));
    for (auto& row : grid) row.resize(std::size_t(columns), 0.0f);
}

} // namespace

projection_params_handle g_projection_params_handle;

projection_params::projection_params()
{
    size_axis(grid_x, step_x, verts_x);
    size_axis(grid_y, step_y, verts_y);
}

void projection_params::re_size_grid()
{
    size_axis(grid_x, step_x, verts_x);
    size_axis(grid_y, step_y, verts_y);
    size_grid(grid_a, verts_x, verts_y);
    size_grid(grid_b, verts_x, verts_y);
}

bool projection_params::draggable_vert(int i, int j) const
{
    return i % step_x == 0 && j % step_y == 0;
}

projection_params* projection_params_handle::operator()() const
{
    return &s_projection_params;
}
