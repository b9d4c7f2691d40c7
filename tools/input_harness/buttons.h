// The input harness's --buttons: a board of the button family and a label
// over the window, whose provider prints what the buttons tell it:
// "command <id>", "begin <id>", "set <id> <value>", "end <id>",
// "radio <group> <id>".
#pragma once

#include "gui_widget_controller.h"

#include <memory>

std::unique_ptr<gui_widget_controller> make_button_board();
