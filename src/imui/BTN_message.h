// BTN_message: the modal two-choice alert. It takes the screen over on
// pseudo-window 994 ("BE ADVISED"): a headline, two push buttons and a line
// beside each, and runs the main loop's rounds itself until a button is
// clicked or the main loop is told to end. Main thread only, outside the
// drawing of a frame.
#pragma once

#include <string>

// 1: the first button (screen 0 is up afterwards), 0: the second (likewise),
// 3: something else switched the screen away, or the main loop was told to
// end (the screen left as it is).
int msg_alert(const std::string& headline, const std::string& first_button, const std::string& first_line,
              const std::string& second_button, const std::string& second_line);
