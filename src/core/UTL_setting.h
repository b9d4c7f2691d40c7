// UTL_setting: a text setting that any thread may read and change, such as a
// server address the preferences or the command line set while transfers
// read it. Reads hand out a copy, so a reader never sees half a change.
#pragma once
#include "UTL_thread.h"

#include <string>
#include <utility>

class UTL_string_setting {
public:
    explicit UTL_string_setting(std::string initial = {}) : m_value(std::move(initial)) {}
    UTL_string_setting(const UTL_string_setting&) = delete;
    UTL_string_setting& operator=(const UTL_string_setting&) = delete;

    void set(const std::string& value)
    {
        StLocker hold(m_lock);
        m_value = value;
    }
    std::string get() const
    {
        StLocker hold(m_lock);
        return m_value;
    }

private:
    mutable UTL_mutex m_lock;
    std::string m_value;
};
