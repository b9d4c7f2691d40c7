// The input harness's --hierarchy: the hierarchy editor over a small tree
// of three levels (Alpha holding a1, a2 and Sub holding s1; Beta; Gamma
// holding g1), filling the window below its top 40 points (the strip
// whose presses are the main menu's); the pictures it draws are read from
// "Resources/bitmaps/interface/" under the working folder. The client's
// callbacks print "hier add|delete <parent> <index>", "hier swap <parent>
// <a> <b>", "hier rename <old> <new>" and "hier toggle <name> <option>", the
// selection "hier sel <name>|none". Whenever the picture changed it prints
// each row, "hier row <row> <depth> <name> <name cell l b r t> <toggle cell
// l b r t>", each button, "hier button <id> <l> <b> <r> <t> <enabled>",
// then "hier shown <names top-down, comma-separated> sel <name>|none";
// "hier editor <row>|none" when the name editor opens or closes, and "hier
// ready <window height>" once drawn.
#pragma once

#include "gui_widget_controller.h"

#include <memory>

std::unique_ptr<gui_widget_controller> make_hierarchy_demo();
void report_hierarchy();   // each frame, after the draw
void end_hierarchy_demo();   // after the controller is gone
