/*
 * Formats each call into text and appends it to the caller's list, which must outlive the
 * recording.
 */
#include "standin_calls.h"

#include <cstdarg>
#include <cstdio>

namespace {
std::vector<std::string>* g_record = nullptr;
}

void standin_calls_record(std::vector<std::string>* out)
{
    g_record = out;
}

void standin_call(const char* format, ...)
{
    if (!g_record) return;
    // Longer entries are cut to 1023 characters.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_record->push_back(text);
}
