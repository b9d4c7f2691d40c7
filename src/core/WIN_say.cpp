/*
 * Formats a printf-style message into one string of exactly the needed length, then sends it to
 * standard output and the log.
 */
#include "WIN_say.h"

#include "UTL_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void WIN_say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // Measuring uses up args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    std::fputs(text.c_str(), stdout);
    halden_log_write(halden_log_info, "WIN", "%s", text.c_str());
}
