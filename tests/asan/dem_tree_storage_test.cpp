// The height grid's storage under AddressSanitizer and LeakSanitizer: the
// tree is built instrumented into this small executable, so a read of the
// released pyramid stops the test, and storage a second init forgets fails
// it at exit.
#include <gtest/gtest.h>

#include "UTL_dem_tree.h"

TEST(DemTreeAsan, IsEmptyAfterFinalizeAnswersFromTheFilledLevelOne)
{
    struct is_empty_case {
        const char* name;
        float root, level1_cell0;
        bool before, after;
    };
    constexpr float E = UTL_dem_empty;
    const is_empty_case cases[] = {
        {"nothing recorded", E, E, true, true},
        {"level 1 recorded", E, 4, false, false},
        {"the root fills level 1, as with one level", 4, E, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int n : {1, 3}) {
            SCOPED_TRACE(n);
            UTL_dem_tree t(n);
            t.levels[0][0] = c.root;
            t.levels[1][0] = c.level1_cell0;
            EXPECT_EQ(c.before, t.is_empty());
            t.finalize_min();
            EXPECT_EQ(c.after, t.is_empty());
        }
    }
}

TEST(DemTreeAsan, InitAgainReleasesTheOldStorageAndStartsEmpty)
{
    UTL_dem_tree t(3);
    t.levels[0][0] = 1;
    t.levels[3][63] = 2;
    t.init(2);
    ASSERT_EQ(3u, t.levels.size());
    EXPECT_TRUE(t.is_empty());
    for (int k = 0; k <= 2; ++k)
        for (int i = 0; i < (1 << (2 * k)); ++i) EXPECT_EQ(UTL_dem_empty, t.levels[k][i]) << k << " " << i;

    t.finalize_min();
    t.init(4); // from the finalized state, where only the grid is left
    t.levels[4][255] = 3;
    t.init(0);
    EXPECT_EQ(UTL_dem_empty, t.levels[0][0]);
}
