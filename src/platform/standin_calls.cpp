#include "standin_calls.h"

#include <cstdarg>
#include <cstdio>
#include <map>

namespace {
std::vector<std::string>* g_record = nullptr;
std::map<std::string, double> g_scripted;   // label -> the value its control takes next
}

void standin_calls_record(std::vector<std::string>* out)
{
    g_record = out;
    g_scripted.clear();
}

void standin_call(const char* format, ...)
{
    if (!g_record) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_record->push_back(text);
}

void standin_script_value(const std::string& label, double value)
{
    g_scripted[label] = value;
}

bool standin_take_value(const std::string& label, double* value)
{
    const auto it = g_scripted.find(label);
    if (it == g_scripted.end()) return false;
    *value = it->second;
    g_scripted.erase(it);
    return true;
}
