// The installer's settings that other layers follow: the beta choice reaches
// the HTTP user agent.
#include "UTL_http.h"
#include "ins_globals.h"

#include <gtest/gtest.h>

TEST(Settings, BetaChoiceReachesTheHttpLayer)
{
    for (int beta : {1, 0}) {
        SCOPED_TRACE(beta);
        ins_set_beta(beta);
        EXPECT_EQ(beta, stg.beta);
        EXPECT_EQ(beta != 0, UTL_http_beta());
    }
}
