// Tile spelling: the subset of sizes that fits, runs of a mask, the stretch,
// cuts and runs of a spelling, and spellings picked from tables of choices
// by the random ratios.
#include <gtest/gtest.h>

#include "rel_assert_check.h"
#include "test_support.h"

#include "UTL_randrat.h"
#include "UTL_spelling.h"

#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace halden_test;

namespace {

// Sets entries of the random ratios for one test and puts the old values
// back afterwards.
class ratios {
public:
    ratios() = default;
    ratios(const ratios&) = delete;
    ratios& operator=(const ratios&) = delete;
    ~ratios()
    {
        // Last saved goes back first: when an index was set several times, as 7 is in the
        // stretchable test, the value from before the test is written last and stays.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) randrat[it->first] = it->second;
    }
    void set(int index, float value)
    {
        saved_.emplace_back(index, randrat[index]);
        randrat[index] = value;
    }

private:
    std::vector<std::pair<int, float>> saved_;
};

// Choice k is the single tile k, k + 1 long: lengths 1 to 8.
std::vector<UTL_spelling_t> plain_choices()
{
    std::vector<UTL_spelling_t> choices;
    for (int k = 0; k < 8; ++k) choices.push_back({{(unsigned char)k}, {float(k + 1)}, float(k + 1)});
    return choices;
}

// Choice k is the single tile k, stretching from min to max.
std::vector<UTL_spelling_slop_t> slop_choices(const std::vector<std::pair<float, float>>& min_max)
{
    std::vector<UTL_spelling_slop_t> choices;
    for (int k = 0; k < int(min_max.size()); ++k) {
        const auto [lo, hi] = min_max[k];
        // Slop is the stretch, so min plus slop is max; extra is 10 times k, so the tests can see
        // which choice each entry came from.
        choices.push_back({{(unsigned char)k}, {hi - lo}, {float(10 * k)}, lo, hi});
    }
    return choices;
}

bool same(const UTL_spelling_t& a, const UTL_spelling_t& b)
{
    return a.tiles == b.tiles && a.sizes == b.sizes && a.length == b.length;
}

bool same(const UTL_spelling_slop_t& a, const UTL_spelling_slop_t& b)
{
    return a.tiles == b.tiles && a.slop == b.slop && a.extra == b.extra && a.min_length == b.min_length &&
           a.max_length == b.max_length;
}

} // namespace

// ---------------------------------------------------------------------------
// Tile subsets

TEST(TileSubsets, PickTilesLeavesTheLeastSlop)
{
    struct pick_case {
        const char* name;
        float length;
        int required;
        int mask;
        float slop;
    };
    // Bit i of a mask stands for sizes[i]: mask 6 takes 4 + 5 = 9 of 10 and leaves 1. Required 3
    // fixes 3 + 4 = 7, and 5 more would overflow 10, so 3 is left. When the required bits cannot
    // be met, the mask is 0 and the slop is the whole length.
    const pick_case cases[] = {
        {"4 + 5 of 10", 10, 0, 6, 1},
        {"3 + 4 fill 7 exactly", 7, 0, 3, 0},
        {"nothing fits into 2", 2, 0, 0, 2},
        {"only masks holding 4", 10, 4, 6, 1},
        {"required 3 + 4 leave 3", 10, 3, 3, 3},
        {"required beyond the sizes", 10, 8, 0, 10},
        {"required does not fit", 4, 5, 0, 4},
    };
    const std::vector<float> sizes{3, 4, 5};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float slop = -1;
        EXPECT_EQ(c.mask, UTL_pick_tiles(c.length, c.required, sizes, &slop));
        EXPECT_EQ(c.slop, slop);
        EXPECT_EQ(c.mask, UTL_pick_tiles(c.length, c.required, sizes, nullptr));
    }
}

TEST(TileSubsets, PickToRunsAppendsEachRunsBounds)
{
    struct runs_case {
        int mask;
        std::vector<int> appended;
    };
    // Runs are pairs of the first bit and one past the last: 11 has bits 0, 1 and 3, hence 0 to 2
    // and 3 to 4.
    const runs_case cases[] = {
        {6, {1, 3}},
        {11, {0, 2, 3, 4}},
        {0, {}},
        {1 << 30, {30, 31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        std::vector<int> runs{-7};
        UTL_pick_to_runs(c.mask, runs);
        std::vector<int> want{-7};
        want.insert(want.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(want, runs);
    }
}

// ---------------------------------------------------------------------------
// Stretch, cuts and runs

TEST(SpellingShape, DistributeSlopScalesTheSlopByTheStretchNeeded)
{
    struct slop_case {
        float length;
        std::vector<float> slop_after;
    };
    // The minimum is 10 and the maximum 14, so length 12 needs (12 - 10) / (14 - 10) = 0.5 of each
    // slop: 1 and 3 become 0.5 and 1.5. The share is held between 0 and 1, so 20 keeps the full
    // slop and 8 none.
    const slop_case cases[] = {
        {12, {0.5f, 1.5f}},
        {20, {1, 3}},
        {8, {0, 0}},
        {10, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        UTL_spelling_slop_t s{{1, 2}, {1, 3}, {}, 10, 14};
        UTL_distribute_slop(s, c.length, "unused");
        EXPECT_EQ(c.slop_after, s.slop);
    }

    // Minimum and maximum are equal here, so the share would be 2 / 0; the slops must come out as
    // 0 and not as NaN.
    UTL_spelling_slop_t rigid{{1, 2}, {0, 0}, {}, 10, 10};
    UTL_distribute_slop(rigid, 12, nullptr);
    EXPECT_EQ((std::vector<float>{0, 0}), rigid.slop) << "no slop to share";
}

TEST(SpellingShape, CutsAreTileStartsAsSharesOfTheLength)
{
    std::vector<float> cuts{9};
    UTL_cuts_for_spelling({{0, 1, 2}, {1, 1, 2}, 4}, cuts);
    EXPECT_EQ((std::vector<float>{9, 0, 0.25f, 0.5f, 1}), cuts);

    cuts.clear();
    // A length of zero cannot be divided by, so each start falls back to 0.5.
    UTL_cuts_for_spelling({{0, 1, 2}, {1, 1, 2}, 0}, cuts);
    EXPECT_EQ((std::vector<float>{0.5f, 0.5f, 0.5f, 1}), cuts);

    cuts.clear();
    UTL_cuts_for_spelling({{0, 1, 2}, {3, 3, 3}, 4}, cuts);
    EXPECT_EQ((std::vector<float>{0, 0.75f, 1, 1}), cuts) << "a length shorter than the tiles clamps at 1";
}

TEST(SpellingShape, RunsSplitWhereTilesOrCoordinatesDoNotFollow)
{
    struct runs_case {
        const char* name;
        std::vector<unsigned char> tiles;
        std::vector<float> starts, ends;
        std::vector<int> runs;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Runs here are pairs of first and last tile, both inclusive, unlike those of
    // UTL_pick_to_runs. Tiles join when the number goes up by one and one tile's end equals the
    // next one's start. No tiles still gives one pair, 0 and -1, whose last lies before its first.
    // For 255 and 0 the coordinates meet at 1, so only the tile numbers split them.
    const runs_case cases[] = {
        {"tile 7 does not follow 5", {4, 5, 7}, {0, 0.25f, 0.5f}, {0.25f, 0.5f, 0.75f}, {0, 1, 2, 2}},
        {"no tiles", {}, {}, {}, {0, -1}},
        {"one run", {4, 5, 6}, {0, 0.25f, 0.5f}, {0.25f, 0.5f, 0.75f}, {0, 2}},
        {"a gap in the coordinates", {4, 5, 6}, {0, 0.3f, 0.5f}, {0.25f, 0.5f, 0.75f}, {0, 0, 1, 2}},
        {"NaN never joins", {4, 5}, {0, nan}, {nan, 1}, {0, 0, 1, 1}},
        {"tile 255 is not followed by 0", {255, 0}, {0, 1}, {1, 2}, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UTL_spelling_slop_t s;
        s.tiles = c.tiles;
        std::vector<int> runs;
        UTL_runs_for_spelling(s, runs, c.starts, c.ends);
        EXPECT_EQ(c.runs, runs);
    }
}

// ---------------------------------------------------------------------------
// Picking spellings

TEST(PickSpelling, PlainMiddleFromTheRatiosThenTheClosestEnd)
{
    ratios r;
    // With 8 choices the middle half has 5 entries, and the picks match 2 + trunc(5 r): 0.5 gives
    // 2 + 2 = 4 and 0.99 gives 2 + 4 = 6.
    r.set(40, 0.0f);  // choice 2 of the middle half (2 to 6)
    r.set(41, 0.5f);  // choice 4
    r.set(42, 0.99f); // choice 6
    r.set(43, 0.0f);
    struct plain_case {
        const char* name;
        UTL_spelling_t out_before;
        float length;
        std::vector<unsigned char> tiles;
        float length_after;
    };
    // Middle picks 3, 5 and 7 long reach 15, and an end of 5 lands on 20. At 4.4 an end of 4 is
    // 0.4 off and one of 5 is 0.6 off; at 4.6 it is the other way round. In the last case 5 is
    // already within 0.4, and the shortest end would make 6, which is 0.6 off.
    const plain_case cases[] = {
        {"three middle picks, then the end that lands on the length", {}, 20, {2, 4, 6, 4}, 20},
        {"a shorter end that comes closer is taken at once", {}, 4.4f, {3}, 4},
        {"a longer end when it comes closer", {}, 4.6f, {4}, 5},
        {"out keeps the tiles it held", {{9}, {2}, 2}, 6.4f, {9, 3}, 6},
        {"an end that brings no gain is not appended", {{9}, {5}, 5}, 5.4f, {9}, 5},
    };
    const auto choices = plain_choices();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UTL_spelling_t out = c.out_before;
        UTL_pick_spelling(choices, c.length, out, 40);
        EXPECT_EQ(c.tiles, out.tiles);
        EXPECT_EQ(c.length_after, out.length);
        EXPECT_EQ(out.tiles.size(), out.sizes.size());
    }
}

TEST(PickSpelling, StretchableEndByTheRatiosAtTheSeedAfterTheMiddle)
{
    const auto choices = slop_choices({{1, 4}, {2, 5}, {3, 7}, {6, 9}});
    ratios r;
    struct end_case {
        const char* name;
        float ratio;
        float length;
        std::vector<unsigned char> tiles;
    };
    // at length 4 the first three choices stretch far enough: q = 3 - trunc(3 r)
    const end_case cases[] = {
        {"ratio 0 takes the third", 0.0f, 4, {2}},
        {"ratio 0.4 takes the second", 0.4f, 4, {1}},
        {"ratio 0.9 takes the first", 0.9f, 4, {0}},
        {"only the last reaches 8.5", 0.0f, 8.5f, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r.set(7, c.ratio);
        UTL_spelling_slop_t out;
        UTL_pick_spelling(choices, c.length, out, -7); // |seed|
        EXPECT_EQ(c.tiles, out.tiles);
    }

    // length 17: two middle picks (seeds 50 and 51), then the end reads seed 52
    r.set(50, 0.0f); // choice 1 of the middle half (1 to 3)
    r.set(51, 0.5f); // choice 2
    // The picks so far stretch from 2 + 3 = 5 to 5 + 7 = 12, so an end must reach at least 5 more
    // to make 17, which choices 1, 2 and 3 do. Then q = 3 - trunc(3 x 0.4) = 2 takes the second,
    // choice 2.
    r.set(52, 0.4f); // three fit the end (1, 2, 3): the second
    // Not to be read: an end that took seed 53 would pick the first fitting choice, tile 1, and
    // fail the test.
    r.set(53, 0.9f);
    UTL_spelling_slop_t out;
    UTL_pick_spelling(choices, 17, out, 50);
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 2}), out.tiles);
    EXPECT_EQ((std::vector<float>{3, 4, 4}), out.slop);
    EXPECT_EQ((std::vector<float>{10, 20, 20}), out.extra);
    EXPECT_EQ(8, out.min_length);
    EXPECT_EQ(19, out.max_length);
}

TEST(PickSpelling, StretchableWithoutAFittingEndTakesTheLongestThatFitsUnstretched)
{
    // No choice covers 4.5: two stop at 4.2 and 4.3 and the last starts at 5. The fallback then
    // goes by minimum length, where both 4s fit and the earlier one wins.
    const auto choices = slop_choices({{1, 2}, {2, 3}, {4, 4.2f}, {4, 4.3f}, {5, 6}});
    UTL_spelling_slop_t out;
    UTL_pick_spelling(choices, 4.5f, out, 0);
    EXPECT_EQ((std::vector<unsigned char>{2}), out.tiles) << "the first of the equally long";

    // out already holds a minimum of 3, which leaves 0.5 of 3.5, less than the shortest choice's
    // minimum of 1.
    UTL_spelling_slop_t preloaded{{7}, {1}, {70}, 3, 4};
    UTL_pick_spelling(choices, 3.5f, preloaded, 0);
    EXPECT_EQ((std::vector<unsigned char>{7}), preloaded.tiles) << "nothing fits beside what out holds";
}

TEST(PickSpelling, NothingPickedCopiesTheFirstChoice)
{
    const auto plain = plain_choices();
    UTL_spelling_t out;
    // With length 0 any tile only moves away from the target, so nothing is picked; the result is
    // the first choice and not an empty spelling, though it is longer than asked.
    UTL_pick_spelling(plain, 0, out, 3);
    EXPECT_TRUE(same(plain.front(), out));

    const auto slop = slop_choices({{1, 2}, {2, 3}});
    UTL_spelling_slop_t slop_out;
    UTL_pick_spelling(slop, 0, slop_out, 3);
    EXPECT_TRUE(same(slop.front(), slop_out));
}

TEST(PickSpelling, SameArgumentsGiveTheSameSpellingWhateverRanBefore)
{
    ratios r;
    for (int i = 0; i < 100; ++i) r.set(i, float((i * 37) % 100) / 100.0f);
    const auto plain = plain_choices();
    const auto slop = slop_choices({{1, 4}, {2, 5}, {3, 7}, {6, 9}});

    UTL_spelling_t plain_first, plain_second;
    UTL_spelling_slop_t slop_first, slop_second;
    UTL_pick_spelling(plain, 61.5f, plain_first, 11);
    UTL_pick_spelling(slop, 61.5f, slop_first, 11);
    // The picks must depend on the seed and randrat alone, so moving the C library's generator
    // between the two rounds must not show.
    std::srand(12345);
    for (int i = 0; i < 17; ++i) (void)std::rand();
    UTL_pick_spelling(plain, 61.5f, plain_second, 11);
    UTL_pick_spelling(slop, 61.5f, slop_second, 11);
    EXPECT_GT(plain_first.tiles.size(), 5u);
    EXPECT_TRUE(same(plain_first, plain_second));
    EXPECT_TRUE(same(slop_first, slop_second));
}

// ---------------------------------------------------------------------------
// Refused arguments end the program with the release assertion

TEST(SpellingDeathTest, EmptyChoiceTablesAndThirtyOneSizesAreRefused)
{
    struct refusal {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers. The condition
        // strings are searched for in the log as text, so rewording an assertion means changing
        // its string here.
        void (*call)();
        const char* condition;
        const char* function;
    };
    const refusal cases[] = {
        {"plain table",
         [] {
             UTL_spelling_t out;
             UTL_pick_spelling(std::vector<UTL_spelling_t>{}, 5, out, 0);
         },
         "!choices.empty()", "UTL_pick_spelling"},
        {"stretchable table",
         [] {
             UTL_spelling_slop_t out;
             UTL_pick_spelling(std::vector<UTL_spelling_slop_t>{}, 5, out, 0);
         },
         "!choices.empty()", "UTL_pick_spelling"},
        {"31 sizes", [] { UTL_pick_tiles(100, 0, std::vector<float>(31, 1.0f), nullptr); },
         "sizes.size() <= UTL_pick_tiles_max_sizes", "UTL_pick_tiles"},
        // the middle would append for ever
        {"infinite length",
         [] {
             UTL_spelling_t out;
             UTL_pick_spelling(plain_choices(), std::numeric_limits<float>::infinity(), out, 0);
         },
         "!std::isinf(length)", "UTL_pick_spelling"},
        {"infinite length, stretchable",
         [] {
             UTL_spelling_slop_t out;
             UTL_pick_spelling(slop_choices({{1, 2}}), std::numeric_limits<float>::infinity(), out, 0);
         },
         "!std::isinf(length)", "UTL_pick_spelling"},
        {"longest choice 0 long",
         [] {
             UTL_spelling_t out;
             UTL_pick_spelling(std::vector<UTL_spelling_t>{{{0}, {0}, 0}}, 5, out, 0);
         },
         "reach(choices[k]) > 0", "pick_middle"},
        {"stretchable choices shrinking",
         [] {
             UTL_spelling_slop_t out;
             UTL_pick_spelling(slop_choices({{-3, -2}, {-2, -1}}), 5, out, 0);
         },
         "reach(choices[k]) > 0", "pick_middle"},
        {"a length past where a float still grows by the choices",
         [] {
             UTL_spelling_t out;
             // A float stops growing by 1 at 2^24 = 16777216, where adding 1 rounds back to the
             // same value, so steps of 1 would not reach 1e9 and the loop would not end.
             UTL_pick_spelling(std::vector<UTL_spelling_t>{{{0}, {1}, 1}}, 1e9f, out, 0);
         },
         "reach(out) > before", "pick_middle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused(c.call, c.condition, c.function, "UTL_spelling.cpp");
    }

    // the search starts at the required mask, which ends it at once here
    std::vector<float> thirty(30, 4.0f);
    // Bit 29 alone then fills the length of 3 exactly, while any other size, being 4, would
    // overflow it.
    thirty[29] = 3.0f;
    float slop = -1;
    EXPECT_EQ(1 << 29, UTL_pick_tiles(3, 1 << 29, thirty, &slop)) << "30 sizes are still taken";
    EXPECT_EQ(0, slop);
}
