// A clipboard for tests behind the platform's clipboard pair, which stores
// nothing on this platform: while one lives, what is put is kept in text and
// a get hands it over.
#pragma once

#include "WIN_x11_events.h"

#include <string>

namespace halden_test {

class test_clipboard {
public:
    test_clipboard() { WIN_set_test_clipboard(&text); }
    ~test_clipboard() { WIN_set_test_clipboard(nullptr); }
    test_clipboard(const test_clipboard&) = delete;
    test_clipboard& operator=(const test_clipboard&) = delete;

    std::string text;
};

} // namespace halden_test
