// The input harness's --props=<texture folder>: the property editor over a
// small struct, below a strip of 40 points at the window's top (the top
// edge belongs to the menu bar): rows, top-down, Flag (check box), Level
// (int, 0 to 100), Colour (enum Red 0, Green 10, Blue 20), Skin (texture
// name from the folder) and Details (custom, with a panel that fills its
// slot with palette entry 2). Texture loads are faked: each prints "props
// load <path>". Prints "props cell <column> <row> <l> <b> <r> <t>" for each
// cell and "props ready <window height>" once drawn; "props will", "props
// did" and "props refused" as the editor sends its postcards, then "props
// value flag=<n> level=<n> colour=<n> skin=<name>"; "props editor <column>
// <row>|none", "props text <the editor's text>", "props list <l> <b> <r>
// <t>|closed" and "props panel <l> <b> <r> <t>|none" when the table's
// editor, the text in it, its popup list or the panel changes.
#pragma once

#include <memory>
#include <string>

class gui_widget_controller;

std::unique_ptr<gui_widget_controller> make_props_demo(const std::string& texture_dir);
bool props_demo_running();
void report_props();   // each frame, after the draw
void end_props_demo();   // after the controller is gone
