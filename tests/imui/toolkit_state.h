// The toolkit's records as start-up leaves them, for the fixtures' SetUp and
// TearDown: no press, grab, focus, queued key, search prefix, text engine,
// chooser level or open menu left over from an earlier test in the process.
#pragma once

#include "BTN_buttons.h"
#include "BTN_chooser.h"
#include "BTN_fields.h"
#include "BTN_focus.h"
#include "BTN_lists.h"
#include "BTN_scroll.h"
#include "OGLE_callbacks.h"
#include "mbar.h"

namespace halden_test {

inline void reset_toolkit()
{
    btn_buttons.reset();
    btn_chooser.reset();
    btn_fields.reset();
    btn_focus.reset();
    btn_lists.reset();
    btn_scroll.reset();
    ogle_callbacks.reset();
    mbar.reset();
    mbar.mbar_nuke_menus(1);   // the table start-up makes
}

} // namespace halden_test
