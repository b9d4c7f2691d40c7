// BTN_lists: drop-down lists of the button toolkit. Labels are
// "text|second{tip", already translated.
// Main thread only, inside the drawing of a frame.
#pragma once

#include <string>

// A drop-down list bound to the index *selection of the items, which are
// items split at separator; 1 in the frame in which the user picked one.
int BTN_textlist(float x, float y, int* selection, const std::string& items, const std::string& label,
                 char separator);
