#include "UTL_dem_tree.h"

#include "UTL_memory.h"
#include "ZAZOVO_alert.h"

#include <algorithm>
#include <cstddef>

namespace {

float* new_cells(std::size_t count)
{
    return static_cast<float*>(malloc_retry(static_cast<unsigned long>(count * sizeof(float))));
}

} // namespace

UTL_dem_tree::UTL_dem_tree(int levels_below_root) : n(0), level1_cell0_(UTL_dem_empty)
{
    init(levels_below_root);
}

void UTL_dem_tree::init(int levels_below_root)
{
    grid.reset();
    pyramid.reset();
    // the shifts below are by the caller's number: refused past what a
    // size_t counts, a tree of one cell stands in
    if (!rel_assert(levels_below_root >= 0 && levels_below_root <= UTL_dem_max_levels)) levels_below_root = 0;
    n = levels_below_root;

    const std::size_t grid_cells = std::size_t(1) << (2 * n);
    const std::size_t pyramid_cells = (grid_cells - 1) / 3;
    grid.reset(new_cells(grid_cells));
    std::fill_n(grid.get(), grid_cells, UTL_dem_empty);
    if (n >= 1) {
        pyramid.reset(new_cells(pyramid_cells));
        std::fill_n(pyramid.get(), pyramid_cells, UTL_dem_empty);
    }

    levels.assign(std::size_t(n) + 1, nullptr);
    float* level = pyramid.get();
    for (int k = 0; k < n; ++k) {
        levels[k] = level;
        level += std::size_t(1) << (2 * k);
    }
    levels[n] = grid.get();
    level1_cell0_ = UTL_dem_empty;
}

void UTL_dem_tree::finalize_min()
{
    for (int i = 0; i < n; ++i) {
        // cell numbers of the finer levels pass the int range
        const std::size_t w = std::size_t(1) << i;
        const float* coarse = levels[i];
        float* fine = levels[i + 1];
        for (std::size_t y = 0; y < w; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                const float v = coarse[y * w + x];
                for (std::size_t dy = 0; dy < 2; ++dy) {
                    for (std::size_t dx = 0; dx < 2; ++dx) {
                        float& child = fine[(2 * y + dy) * (2 * w) + 2 * x + dx];
                        if (child == UTL_dem_empty) child = v;
                    }
                }
            }
        }
    }
    if (n >= 2) level1_cell0_ = levels[1][0];
    pyramid.reset();
    for (int k = 0; k < n; ++k) levels[k] = nullptr;
}

bool UTL_dem_tree::is_empty() const
{
    // level 1 lives in the pyramid for n >= 2 and is gone once finalize_min ran
    const float cell = (n == 1 || (n >= 2 && pyramid)) ? levels[1][0] : level1_cell0_;
    return cell == UTL_dem_empty;
}
