// The machine identifier read in a private network namespace whose
// interfaces the test makes itself, so the answer is known in advance.
#include "UTL_machine_id.h"
#include "netns_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace halden_test;

namespace {

std::string read_id()
{
    std::string id = "untouched";
    if (UTL_get_machine_id(id)) return id;
    return id == "untouched" ? "none" : "none, but out changed";
}

} // namespace

TEST(MachineId, OnlyLoopbackGivesNoneAndLeavesOutAlone)
{
    NETNS_RESULT(got, in_private_netns("ip link set lo up", read_id));
    EXPECT_EQ("none", got);
}

TEST(MachineId, FirstNonLoopbackInterfaceWinsInUpperCase)
{
    // lo is listed first, then eth0, then wlan0; neither needs to be up.
    NETNS_RESULT(got, in_private_netns(make_interface("eth0", "00:1a:2b:3c:4d:5e") + " && " +
                                           make_interface("wlan0", "02:aa:bb:cc:dd:ee"),
                                       read_id));
    EXPECT_EQ("00:1A:2B:3C:4D:5E", got);
}
