// UTL_dem_tree: a square height grid of 2^n x 2^n floats with a pyramid of
// the coarser levels above it (1 x 1, 2 x 2, ... 2^(n-1) x 2^(n-1)). Callers
// record what they know in cells of the level that matches its resolution,
// through the level table; finalize_min then gives every cell still empty
// the value of its nearest ancestor that has one, and lets the pyramid go.
// Single-threaded; storage comes from malloc_retry, whose alert ends the
// program when even the memory reserve cannot help.
// [SECTION] the tree
#pragma once

#include <cstdlib>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the tree

// A cell is empty only when it holds exactly this; NaN and every other value
// count as set.
constexpr float UTL_dem_empty = 9.9e9f;

// The most levels below the root: 4^30 floats are 2^62 bytes, which no
// allocation gives (the out-of-memory alert); from 31 on the byte count
// does not fit a size_t.
constexpr int UTL_dem_max_levels = 30;

// Cell (x, y) of level k is levels[k][y * 2^k + x]; level 0 is the root, level
// n the grid. The children of (x, y) are (2x, 2y), (2x+1, 2y), (2x, 2y+1) and
// (2x+1, 2y+1) of the level below.
class UTL_dem_tree {
public:
    explicit UTL_dem_tree(int n); // 0 <= n <= UTL_dem_max_levels, as init
    UTL_dem_tree(const UTL_dem_tree&) = delete;
    UTL_dem_tree& operator=(const UTL_dem_tree&) = delete;

    // 0 <= n <= UTL_dem_max_levels; any other n is refused by the release
    // assertion (a thread it does not end gets the tree of n = 0). Lets go of
    // everything held before; every cell of every level starts empty.
    void init(int n);
    // Top down, each empty child takes its parent's value; then the pyramid
    // goes, and only levels[n] (the grid) may be read until the next init.
    void finalize_min();
    // Whether cell 0 of level 1 holds the empty value; n >= 1. After
    // finalize_min it answers for that cell as filled, as it does for n = 1,
    // where level 1 is the grid itself.
    bool is_empty() const;

    struct free_deleter {
        void operator()(float* p) const { std::free(p); }
    };

    int n;                                        // the grid has 2^n cells per side
    std::unique_ptr<float, free_deleter> grid;    // 4^n floats, row-major, rows of 2^n
    std::unique_ptr<float, free_deleter> pyramid; // levels 0 to n-1 packed; none for n = 0
    std::vector<float*> levels;                   // n + 1 entries; 0 to n-1 null after finalize_min

private:
    float level1_cell0_; // what is_empty reads once finalize_min let level 1 go
};
