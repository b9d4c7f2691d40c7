/*
 * Checks how statistics enter and leave the global registry, how a reset treats them and how a
 * timer adds up laps. Statistics built before init_stats wait for it, while later ones register on
 * construction and leave on destruction. The registry is shared by all tests here, so they look
 * for their own entries and not for totals.
 */
#include "UTL_stat.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Built by static initialisers, before registration opens.
UTL_stat early_own("test/early_own", stat_type_total, 7.0f);
int early_int_storage = 3;
UTL_stat early_bound(&early_int_storage, "test/early_bound", stat_type_total);

// Exactly one entry is required, so a duplicate fails as well as a missing one.
bool registered(const UTL_stat& s)
{
    std::vector<UTL_stat*> all = UTL_stat::stats_of_kind(s.kind);
    return std::count(all.begin(), all.end(), &s) == 1;
}

} // namespace

TEST(Stat, StaticStatisticsWaitUntilRegistrationOpens)
{
    // Registration may already be open if another test opened it first.
    UTL_stat::init_stats();
    EXPECT_TRUE(registered(early_own));
    EXPECT_TRUE(registered(early_bound));
    EXPECT_EQ(7.0f, early_own.value);
    EXPECT_EQ(&early_own.value, early_own.float_target);
    EXPECT_EQ(&early_int_storage, early_bound.int_target);
    EXPECT_EQ(nullptr, early_bound.float_target);

    float outside = 1.5f;
    UTL_stat late(&outside, "test/late", stat_type_size_time);
    EXPECT_TRUE(registered(late)); // registered at once
    late.publish();
    EXPECT_TRUE(registered(late)); // twice still one entry
}

TEST(Stat, ResetClearsOwnValuesOfOneKindOnly)
{
    UTL_stat::init_stats();
    // A reset clears values held inside the statistic; one bound to outside storage keeps its 9.
    int bound_storage = 9;
    UTL_stat own("test/own", stat_type_per_frame, 4.0f);
    UTL_stat bound(&bound_storage, "test/bound", stat_type_per_frame);
    UTL_stat other("test/other", stat_type_setting, 5.0f);
    UTL_stat::reset_stats(stat_type_per_frame);
    EXPECT_EQ(0.0f, own.value);
    EXPECT_EQ(9, bound_storage);
    EXPECT_EQ(5.0f, other.value);
    UTL_stat::reset_stats(static_cast<UTL_stat_type>(3)); // no statistics of that kind
    EXPECT_TRUE(UTL_stat::stats_of_kind(static_cast<UTL_stat_type>(3)).empty());
}

TEST(Stat, DeadStatisticLeavesTheRegistry)
{
    UTL_stat::init_stats();
    UTL_stat* gone;
    {
        UTL_stat local("test/local", stat_type_setting, 1.0f);
        // The address is kept just for comparison and is not followed after the block ends.
        gone = &local;
        EXPECT_TRUE(registered(local));
    }
    std::vector<UTL_stat*> all = UTL_stat::stats_of_kind(stat_type_setting);
    EXPECT_EQ(all.end(), std::find(all.begin(), all.end(), gone));
    UTL_stat::reset_stats(stat_type_setting); // must not touch the dead one
}

TEST(Stat, TimerAddsConsecutiveLaps)
{
    UTL_timer_stat t("test/timer", stat_type_size_time);
    t.start();
    // volatile keeps the compiler from dropping the loop, so there is work to time.
    volatile double sink = 0;
    for (int i = 0; i < 200000; ++i) sink = sink + i;
    t.stop();
    float first = t.last_lap;
    EXPECT_GE(first, 0.0f);
    EXPECT_FLOAT_EQ(first, t.value);
    uint64_t lap_start = t.lap_start_us;
    // No new start is needed: stop also opens the next lap, and value becomes the sum of both.
    t.stop(); // the next lap starts where the last ended
    EXPECT_GE(t.lap_start_us, lap_start);
    EXPECT_FLOAT_EQ(first + t.last_lap, t.value);
}
