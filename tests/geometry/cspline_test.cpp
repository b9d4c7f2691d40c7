// The cubic segment's coefficients and the interpolation modes' names.
#include <gtest/gtest.h>

#include "cspline.h"

#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

TEST(Cspline, SetCoeffGivesTheHermiteCoefficients)
{
    struct coeff_case {
        const char* name;
        float p0, m0, p1, m1;
        float A, B, C, D;
    };
    // For the smooth step, A = 2(p0 - p1) + m0 + m1 = -2 and B = 3(p1 - p0) - 2 m0 - m1 = 3. Such
    // small whole numbers are exact in float, so plain equality holds.
    const coeff_case cases[] = {
        {"constant", 1, 0, 1, 0, 0, 0, 0, 1},
        {"straight line", 0, 1, 1, 1, 0, 0, 1, 0},
        {"smooth step", 0, 0, 1, 0, -2, 3, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // a refit replaces every coefficient of the segment before it
        cspline s;
        s.set_coeff(-5, 6, 7, -8);
        s.set_coeff(c.p0, c.m0, c.p1, c.m1);
        EXPECT_EQ(c.A, s.A);
        EXPECT_EQ(c.B, s.B);
        EXPECT_EQ(c.C, s.C);
        EXPECT_EQ(c.D, s.D);
    }
}

TEST(Cspline, SegmentMeetsTheValuesAndSlopesAtItsEnds)
{
    struct end_case {
        float p0, m0, p1, m1;
    };
    // The second row returns to its start: A is 0 and B is -4, so the segment is -4t^2 + 4t - 3,
    // which is -3 at both ends with slopes 4 and -4.
    const end_case cases[] = {
        {2.5f, -1, 7, 0.25f},
        {-3, 4, -3, -4},
        {1000, 0.5f, -2000, 12},
        {0.1f, 0.2f, 0.3f, 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p0 << " " << c.m0 << " " << c.p1 << " " << c.m1);
        cspline s;
        s.set_coeff(c.p0, c.m0, c.p1, c.m1);
        // At t = 0 the cubic and its derivative leave D and C; at t = 1 they are the sums tested
        // below, taken in double so that adding up brings no float rounding of its own.
        const double A = s.A, B = s.B, C = s.C, D = s.D;
        // Rounding error grows with the inputs, so the allowance does too: about 0.003 for the row
        // with 1000 and -2000.
        const double tolerance = 1e-6 * (1 + std::fabs(c.p0) + std::fabs(c.p1) + std::fabs(c.m0) + std::fabs(c.m1));
        EXPECT_NEAR(c.p0, D, tolerance);
        EXPECT_NEAR(c.m0, C, tolerance);
        EXPECT_NEAR(c.p1, A + B + C + D, tolerance);
        EXPECT_NEAR(c.m1, 3 * A + 2 * B + C, tolerance);
    }
}

TEST(InterpModes, KeywordsAndDropDownRowsFollowTheModeIndex)
{
    EXPECT_STREQ("CUBIC_AVG", k_interp_mode_strings_file[interp_mode_cubic_avg]);
    EXPECT_STREQ("LINEAR", k_interp_mode_strings_file[interp_mode_linear]);
    EXPECT_STREQ("Cubic-Linear", k_interp_mode_string_popup_menu);

    // The menu text is one string cut at '-', so a name holding that character would become two
    // rows and shift the indexes after it.
    std::vector<std::string> rows;
    std::istringstream split(k_interp_mode_string_popup_menu);
    for (std::string row; std::getline(split, row, '-');) rows.push_back(row);
    EXPECT_EQ(std::size(k_interp_mode_strings_file), rows.size());
    EXPECT_EQ("Cubic", rows[interp_mode_cubic_avg]);
    EXPECT_EQ("Linear", rows[interp_mode_linear]);
}
