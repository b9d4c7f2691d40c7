// The image readers raise alerts on damaged files; a fuzz run shows them to
// nobody: a presenter that does nothing, in place of printing each one.
#pragma once
#include "UTL_app_info.h"
#include "ZAZOVO_alert.h"

#include <string>

inline void fuzz_quiet_alerts()
{
    static bool done = false;
    if (done) return;
    done = true;
    ZAZOVO_set_alert_presenter([](const std::string&, const std::string&, const std::string&, const std::string&,
                                  ZAZOVO_alert_mode_t, const char*, int) {});
    system_info_writable.window_ready = true;
}
