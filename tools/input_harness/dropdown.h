// The input harness's --dropdown: a dropdown of five items ("Alpha" to
// "Echo", "Alpha" chosen) over interface points (100, 400) to (300, 440),
// on black, drawn with the art set's "dropdown.png" and
// "button_rad_v11_dropdown.png". Prints "dropdown ready <window height>"
// once drawn, "dropdown select <item>" when the dropdown writes a choice, and
// "dropdown open <l> <b> <r> <t>" (the list's bounds) followed by
// "dropdown item <index> <l> <b> <r> <t>" for each item, or "dropdown
// closed", whenever the list opens, moves or closes.
#pragma once

#include "gui_widget_controller.h"

#include <memory>

std::unique_ptr<gui_widget_controller> make_dropdown_demo();
bool dropdown_demo_running();
void report_dropdown();   // each frame, after the draw
