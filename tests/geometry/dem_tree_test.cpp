// The height grid's minimum tree: what finalize_min fills from which level,
// and what it leaves alone. (Its storage under the sanitizers:
// tests/asan/dem_tree_storage_test.cpp.)
#include <gtest/gtest.h>

#include "UTL_dem_tree.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

namespace {

// The grid as rows from y = 0 up, separated by '/': "E" empty, "N" NaN, else
// the value.
std::string picture(const UTL_dem_tree& t)
{
    const int w = 1 << t.n;
    std::string out;
    for (int y = 0; y < w; ++y) {
        if (y) out += '/';
        for (int x = 0; x < w; ++x) {
            // Levels are stored row by row; levels[n] is the grid itself, at full resolution.
            const float v = t.levels[t.n][y * w + x];
            char cell[32];
            if (v == UTL_dem_empty)
                std::snprintf(cell, sizeof cell, "E");
            else if (std::isnan(v))
                std::snprintf(cell, sizeof cell, "N");
            else
                std::snprintf(cell, sizeof cell, "%g", double(v));
            // The separator precedes each cell but the row's first, the same spelling uniform
            // gives, since the tests compare whole strings.
            out += (x ? " " : "") + std::string(cell);
        }
    }
    return out;
}

// A 2^n grid of one value throughout.
std::string uniform(int n, const std::string& cell)
{
    const int w = 1 << n;
    std::string row;
    for (int x = 0; x < w; ++x) row += (x ? " " : "") + cell;
    std::string out;
    for (int y = 0; y < w; ++y) out += (y ? "/" : "") + row;
    return out;
}

// Level k is 2^k cells a side. The levels coarser than the grid can be written only until
// finalize_min, which leaves their pointers null.
void set(UTL_dem_tree& t, int level, int x, int y, float v)
{
    t.levels[level][y * (1 << level) + x] = v;
}

const float k_nan = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(DemTree, OneCellGridHasNoPyramidAndFinalizeChangesNothing)
{
    // With n = 0 the root is the grid, so there is no coarser level to store or to fill from.
    UTL_dem_tree t(0);
    ASSERT_EQ(1u, t.levels.size());
    EXPECT_EQ(t.grid.get(), t.levels[0]);
    EXPECT_EQ(nullptr, t.pyramid.get());
    t.finalize_min();
    EXPECT_EQ("E", picture(t));

    t.grid.get()[0] = 5;
    t.finalize_min();
    EXPECT_EQ("5", picture(t));
}

TEST(DemTree, InitPacksTheLevelsOneAfterAnotherAllEmpty)
{
    UTL_dem_tree t(3);
    ASSERT_EQ(4u, t.levels.size());
    EXPECT_EQ(t.pyramid.get(), t.levels[0]);
    EXPECT_EQ(t.levels[0] + 1, t.levels[1]);
    EXPECT_EQ(t.levels[1] + 4, t.levels[2]);
    EXPECT_EQ(t.grid.get(), t.levels[3]);
    // The three coarse levels take 1 + 4 + 16 = 21 cells in one block; the 64 cells of the finest
    // level belong to grid.
    for (int i = 0; i < 21; ++i) EXPECT_EQ(UTL_dem_empty, t.pyramid.get()[i]) << i;
    EXPECT_EQ(uniform(3, "E"), picture(t));
}

TEST(DemTree, FinalizeFillsEachEmptyCellFromItsNearestAncestorWithAValue)
{
    struct fill_case {
        const char* name;
        int n;
        // Writes values into a fresh tree before finalize_min runs.
        std::function<void(UTL_dem_tree&)> record;
        std::string grid_after;
    };
    // A cell at level k covers 2^(n-k) grid cells a side: with n = 2, cell (1, 0) of level 1 is x
    // 2 to 3, y 0 to 1; with n = 3, cell (3, 3) of level 2 is x 6 to 7, y 6 to 7. In the last row
    // the value is one float step from the mark; picture compares exactly, so it prints as a
    // number and not as E.
    const fill_case cases[] = {
        {"nothing recorded", 2, [](UTL_dem_tree&) {}, uniform(2, "E")},
        {"the root alone fills every cell", 3, [](UTL_dem_tree& t) { set(t, 0, 0, 0, 7); }, uniform(3, "7")},
        {"a level-1 cell fills its quarter only", 2, [](UTL_dem_tree& t) { set(t, 1, 1, 0, 2); },
         "E E 2 2/E E 2 2/E E E E/E E E E"},
        {"the other quarters take the root's value", 2,
         [](UTL_dem_tree& t) {
             set(t, 0, 0, 0, 1);
             set(t, 1, 1, 0, 2);
         },
         "1 1 2 2/1 1 2 2/1 1 1 1/1 1 1 1"},
        {"a grid cell set before keeps its value", 2,
         [](UTL_dem_tree& t) {
             set(t, 0, 0, 0, 1);
             set(t, 1, 0, 0, 2);
             set(t, 2, 1, 1, -9);
         },
         "2 2 1 1/2 -9 1 1/1 1 1 1/1 1 1 1"},
        {"a value two levels down passes through an empty level", 3,
         [](UTL_dem_tree& t) {
             set(t, 0, 0, 0, 1);
             set(t, 2, 3, 3, 4);
         },
         "1 1 1 1 1 1 1 1/1 1 1 1 1 1 1 1/1 1 1 1 1 1 1 1/1 1 1 1 1 1 1 1/"
         "1 1 1 1 1 1 1 1/1 1 1 1 1 1 1 1/1 1 1 1 1 1 4 4/1 1 1 1 1 1 4 4"},
        {"NaN is a value: kept in the grid, passed on from above", 2,
         [](UTL_dem_tree& t) {
             set(t, 0, 0, 0, 1);
             set(t, 1, 0, 1, k_nan);
             set(t, 2, 3, 0, k_nan);
         },
         "1 1 1 N/1 1 1 1/N N 1 1/N N 1 1"},
        {"a value just beside the empty mark is a value", 1,
         [](UTL_dem_tree& t) {
             set(t, 0, 0, 0, 1);
             set(t, 1, 0, 0, std::nextafter(UTL_dem_empty, 0.0f));
         },
         "9.9e+09 1/1 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UTL_dem_tree t(c.n);
        c.record(t);
        t.finalize_min();
        EXPECT_EQ(c.grid_after, picture(t));
        // The pyramid is spent once the grid is filled: it is released and the pointers into it
        // are cleared, so none is left dangling.
        EXPECT_EQ(nullptr, t.pyramid.get());
        for (int k = 0; k < c.n; ++k) EXPECT_EQ(nullptr, t.levels[k]) << "level " << k;
    }
}

TEST(DemTree, IsEmptyReadsLevelOnesFirstCell)
{
    UTL_dem_tree t(2);
    EXPECT_TRUE(t.is_empty());
    set(t, 1, 1, 0, 3);
    set(t, 0, 0, 0, 3);
    EXPECT_TRUE(t.is_empty()) << "only cell 0 of level 1 counts";
    set(t, 1, 0, 0, k_nan);
    // NaN differs from the empty mark, so it counts as a recorded value.
    EXPECT_FALSE(t.is_empty());

    // for n = 1 level 1 is the grid, filled from the root by finalize_min
    UTL_dem_tree one(1);
    set(one, 0, 0, 0, 3);
    // The root's 3 has not reached level 1 yet, so the answer depends on whether finalize_min has
    // run.
    EXPECT_TRUE(one.is_empty());
    one.finalize_min();
    EXPECT_FALSE(one.is_empty());
}
