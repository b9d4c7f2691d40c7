// The input harness's --transition demo (see input_harness.cpp's options).
#pragma once

#include <string>

// option: "slide" or "flip", with ":<fraction>" to hold it there.
void start_transition_run(const std::string& option);
void transition_frame();     // nothing before the start
void end_transition_run();   // takes the controllers off the stack
