// The sparse vector and the packed record vector: the worked examples, the
// boundaries, the assertion of validate, and both self-tests.
#include <gtest/gtest.h>

#include "rel_assert_check.h"
#include "test_support.h"

#include "UTL_log.h"
#include "UTL_packed_pod_vector.h"
#include "UTL_sparse_vector.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace halden_test;

namespace {

using svec = sparse_vector<unsigned long, int>;
using run = svec::run;

svec make(const std::vector<int>& values)
{
    svec v;
    for (const int x : values) v.push_back(x);
    return v;
}

// Expands the vector through operator[], which has to find the run of each index, so the lookup is
// checked apart from the storage.
std::vector<int> elements(const svec& v)
{
    std::vector<int> out;
    for (unsigned long i = 0; i < v.size(); ++i) out.push_back(v[i]);
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Sparse vector

TEST(SparseVector, WorkedExampleStoresRunsAndSearches)
{
    // A run pairs its first element with its first stored value. {1, 1} followed by {4, 2} spans
    // three elements but one stored value, so 2 repeats; {4, 2} spans two of each, so 3 and 4 are
    // literal.
    svec v = make({1, 2, 2, 2, 3, 4});
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), v.stored());
    EXPECT_EQ((std::vector<run>{{0, 0}, {1, 1}, {4, 2}}), v.runs());
    EXPECT_EQ(6u, v.size());
    EXPECT_EQ((std::vector<int>{1, 2, 2, 2, 3, 4}), elements(v));
    v.validate(true);

    // Indexed by key, these are element positions, not stored ones: 3 is first met at element 4,
    // though it is stored third, and 5, above every value, gives the size 6.
    const unsigned long bounds[] = {0, 0, 1, 4, 5, 6};
    for (int key = 0; key <= 5; ++key) EXPECT_EQ(bounds[key], v.lower_bound(key)) << "key " << key;

    v.pop_front_n(0);
    EXPECT_EQ((std::vector<int>{1, 2, 2, 2, 3, 4}), elements(v));
    EXPECT_EQ((std::vector<run>{{0, 0}, {1, 1}, {4, 2}}), v.runs());

    // This cuts into the repeat: 1 and one of the 2s go, the value 2 stays stored for the two
    // left, and the later run {4, 2} is rebased to {2, 1}.
    v.pop_front_n(2);
    EXPECT_EQ((std::vector<int>{2, 3, 4}), v.stored());
    EXPECT_EQ((std::vector<run>{{0, 0}, {2, 1}}), v.runs());
    EXPECT_EQ((std::vector<int>{2, 2, 3, 4}), elements(v));
    v.validate(true);

    v.pop_front_n(v.size());
    EXPECT_EQ(0u, v.size());
    EXPECT_EQ(0u, v.stored().capacity()) << "the storage is released";
    EXPECT_EQ(0u, v.runs().capacity());
    EXPECT_EQ(0u, v.lower_bound(3)) << "an empty vector answers 0";
    v.validate(true);
}

TEST(SparseVector, RepeatsStoreOnceAndAlternationStaysLiteral)
{
    svec same;
    for (int k = 0; k < 1000; ++k) same.push_back(9);
    EXPECT_EQ(std::vector<int>{9}, same.stored());
    EXPECT_EQ((std::vector<run>{{0, 0}}), same.runs());
    EXPECT_EQ(1000u, same.size());

    std::vector<int> alternating;
    // No two neighbours are equal, so a single run covers the 100 stored values.
    for (int k = 0; k < 100; ++k) alternating.push_back(1 + k % 2);
    const svec alt = make(alternating);
    EXPECT_EQ(alternating, alt.stored());
    EXPECT_EQ((std::vector<run>{{0, 0}}), alt.runs());

    // a literal run's tail that repeats, then popping into the middle of a literal run
    svec mixed = make({1, 2, 3, 3, 3, 4, 5, 6});
    // The first 3 joins the literal run and moves to a run of its own when the second arrives,
    // hence {2, 2}. Element 6 is the 5, stored at 4 within run {5, 3}, so the pop leaves part of
    // that run, which must be rebased to {0, 0}.
    EXPECT_EQ((std::vector<run>{{0, 0}, {2, 2}, {5, 3}}), mixed.runs());
    mixed.pop_front_n(6);
    EXPECT_EQ((std::vector<int>{5, 6}), elements(mixed));
    EXPECT_EQ((std::vector<run>{{0, 0}}), mixed.runs());
    mixed.validate(true);
}

TEST(SparseVectorDeathTest, ValidateStopsAtTheFirstSmallerValue)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    log_file log;
    // The child leaves with 1 only if validate(true) stops it; had that call returned, 42 would
    // fail the match. The printed line shows that validate(false) let the drop from 3 to 2 pass,
    // so order is checked on request only.
    EXPECT_EXIT(
        {
            halden_log_start();
            const svec v = make({1, 3, 3, 2});
            v.validate(false);
            std::fprintf(stderr, "unsorted accepted\n");
            v.validate(true);
            std::_Exit(42);
        },
        testing::ExitedWithCode(1), "unsorted accepted");
    expect_rel_assert(log.text(), "data_[n-1] <= data_[n]", "validate", "UTL_sparse_vector.h");
}

TEST(SparseVector, SelfTestPassesAndReportsItsMemory)
{
    std::srand(1);
    testing::internal::CaptureStdout();
    UTL_test_sparse_vector();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Mem used: ")) << out;
    EXPECT_NE(std::string::npos, out.find(".\nMem allocated:")) << out;
    EXPECT_NE(std::string::npos, out.find(".\nEfficiency:")) << out;
}

// ---------------------------------------------------------------------------
// Packed record vector

namespace {

using pvec = packed_pod_vector<float, 1ul, test_struct, int>;

// The letters are four raw bytes without a terminator, and each field is set because records are
// later compared byte by byte.
test_struct record(float x, int a, const char* letters, int b)
{
    test_struct t;
    t.x = x;
    t.a = a;
    std::memcpy(t.letters, letters, 4);
    t.b = b;
    return t;
}

} // namespace

TEST(PackedVector, RecordsReadBackWholeAndUnchangingFieldsStoreOnce)
{
    static_assert(pvec::K == 3);
    pvec v;
    std::vector<test_struct> in;
    for (int k = 0; k < 500; ++k) in.push_back(record(float(k) * 0.5f, 4, "WXYZ", -7));
    for (const auto& t : in) v.push_back(t);
    ASSERT_EQ(in.size(), v.size());
    // Only x differs among the 500 records, so each column shrinks to one value in one run.
    for (const auto& c : v.columns()) {
        EXPECT_EQ(1u, c.stored().size());
        EXPECT_EQ(1u, c.runs().size());
    }
    // Each field changes here, so the columns must take up a second value while records 0 to 499
    // still read back as before.
    in.push_back(record(1e9f, 1, "ABCD", 2));
    v.push_back(in.back());
    for (size_t i = 0; i < in.size(); ++i) {
        const test_struct got = v.at(i);
        EXPECT_EQ(0, std::memcmp(&in[i], &got, sizeof(got))) << i;
    }
    EXPECT_EQ(0, std::memcmp(v[500].letters, "ABCD", 4));
    EXPECT_THROW(v.at(v.size()), std::out_of_range);

    v.pop_front_n(10);
    // With ten records gone, element 0 has to be the old element 10; the cast gives memcmp the
    // address of a record.
    EXPECT_EQ(0, std::memcmp(&in[10], &static_cast<const test_struct&>(v[0]), sizeof(test_struct)));
    v.pop_front_n(v.size());
    EXPECT_EQ(0u, v.size());
    EXPECT_TRUE(v.floats().empty());
    for (const auto& c : v.columns()) {
        EXPECT_EQ(0u, c.size());
        EXPECT_TRUE(c.stored().empty());
        EXPECT_TRUE(c.runs().empty());
    }
}

TEST(PackedVector, SelfTestPassesAndReportsItsMemory)
{
    std::srand(1);
    testing::internal::CaptureStdout();
    UTL_test_packed_pod_vector();
    const std::string out = testing::internal::GetCapturedStdout();
    // Position 0 means that nothing may be printed before this word.
    EXPECT_EQ(0u, out.find("Alloc: ")) << out;
    EXPECT_NE(std::string::npos, out.find(" Used ")) << out;
    EXPECT_NE(std::string::npos, out.find(" effic: ")) << out;
}
