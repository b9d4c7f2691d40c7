// lists_standin: test hooks of the stand-ins in lists_standin.cpp.
#pragma once

#include <string>

// Tests: the next BTN_enterstring drawn takes this text, as if typed, and
// reports the change.
void BTN_standin_type(const std::string& text);
