// UTL_exception: exce_class, one alert carried by value from the thread that
// raised it to the main thread, which re-issues it with Report exactly as if
// it had raised it itself. Never shared: each thread works on its own copy.
#pragma once

#include "ZAZOVO_alert.h"

#include <string>

class exce_class {
public:
    exce_class() = default;   // empty lines, "no exception", line 0, mode 3
    exce_class(std::string title, std::string text, std::string line3, std::string line4,
               const char* file, int line, ZAZOVO_alert_mode_t mode);
    exce_class(const exce_class&) = default;
    exce_class& operator=(const exce_class&) = default;
    virtual ~exce_class();

    void Report() const;   // main thread: through ZAZOVO_alert

    std::string title;
    std::string text;
    std::string line3;
    std::string line4;
    const char* file = "no exception";   // a string constant of the raiser, never freed
    int line = 0;
    ZAZOVO_alert_mode_t mode = ZAZOVO_alert_assert;
};
