// The projection grid record: step and vertex counts, control vertices and
// resizing that keeps what is there.
#include <gtest/gtest.h>

#include "projection_params.h"

TEST(ProjectionGrid, StartValuesAndControlVertices)
{
    projection_params p;
    EXPECT_EQ(0, p.diff_FOV);
    EXPECT_EQ(10, p.step_x);
    EXPECT_EQ(10, p.step_y);
    // Ten cells of step 10 plus the closing vertex make 101.
    EXPECT_EQ(101, p.verts_x);
    EXPECT_EQ(101, p.verts_y);
    EXPECT_TRUE(p.grid_a.empty());
    // A vertex can be dragged when both indices are multiples of the step: 25 fails in x, 31 in y.
    EXPECT_TRUE(p.draggable_vert(20, 30));
    EXPECT_TRUE(p.draggable_vert(0, 100));
    EXPECT_FALSE(p.draggable_vert(25, 30));
    EXPECT_FALSE(p.draggable_vert(20, 31));

    projection_params* shared = g_projection_params_handle();
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(shared, g_projection_params_handle());
    EXPECT_EQ(101, shared->verts_x);
}

TEST(ProjectionGrid, CountsGiveTheSmallestStepReachingAHundredVertices)
{
    struct row {
        int cells, step, verts;
    };
    // The count is cells times step plus 1. For 50 cells step 1 gives 51, too few, and step 2
    // gives 101. Zero or fewer cells give step 1 and no vertices, so both grids end up empty.
    const row rows[] = {{1, 99, 100}, {50, 2, 101}, {60, 2, 121}, {0, 1, 0}, {-3, 1, 0}, {33, 3, 100}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.cells);
        projection_params p;
        p.grid_x = r.cells;
        p.grid_y = 10;
        p.re_size_grid();
        EXPECT_EQ(r.step, p.step_x);
        EXPECT_EQ(r.verts, p.verts_x);
        EXPECT_EQ(10, p.step_y);
        ASSERT_EQ(size_t(r.verts), p.grid_a.size());
        ASSERT_EQ(size_t(r.verts), p.grid_b.size());
        for (const auto& column : p.grid_a) EXPECT_EQ(101u, column.size());
    }
}

TEST(ProjectionGrid, ResizingKeepsExistingValues)
{
    projection_params p;
    p.re_size_grid();
    p.grid_a[3][4] = 2.5f;
    p.grid_b[100][100] = -1.0f;
    p.grid_y = 60;   // 121 values per row
    p.re_size_grid();
    ASSERT_EQ(101u, p.grid_a.size());
    ASSERT_EQ(121u, p.grid_a[3].size());
    EXPECT_EQ(2.5f, p.grid_a[3][4]);
    EXPECT_EQ(-1.0f, p.grid_b[100][100]);
    // Values added by growing start at zero.
    EXPECT_EQ(0.0f, p.grid_a[3][120]);
    // One cell takes step 99 and gives 100 vertices, so index 100 and the -1 stored there are
    // lost, while entries inside the new size stay.
    p.grid_x = 1;   // 100 rows: the last one goes
    p.re_size_grid();
    EXPECT_EQ(100u, p.grid_b.size());
    EXPECT_EQ(2.5f, p.grid_a[3][4]);
}
