// Every test of this executable starts from the platform modules' fresh
// state, whatever ran before it in the process and in whichever order.
#include <gtest/gtest.h>

#include "help.h"
#include "mnw.h"

namespace {

class module_state_reset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        mnw = decltype(mnw){};
        help.reset();
    }
};

const bool k_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new module_state_reset);   // gtest owns it
    return true;
}();

} // namespace
