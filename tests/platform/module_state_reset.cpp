// Every test of this executable starts from the platform modules' fresh
// state, whatever ran before it in the process and in whichever order.
#include <gtest/gtest.h>

#include "UTL_monitor.h"
#include "WIN_app.h"
#include "WIN_ogl_window.h"
#include "WIN_screensaver.h"
#include "WIN_x11_events.h"
#include "help.h"
#include "mnw.h"
#include "wins.h"

namespace {

class module_state_reset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        mnw = decltype(mnw){};
        wins = wins_class{};
        help.reset();
        WIN_app_reset();
        WIN_x11_events_reset();
        WIN_x11_reset();
        WIN_screensaver_reset();
        UTL_monitor_reset();
    }
};

const bool k_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new module_state_reset);   // gtest owns it
    return true;
}();

} // namespace
