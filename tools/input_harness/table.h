// The input harness's --table: a table of 4 columns and 6 rows (names,
// counts, check boxes, and a last column of buttons, a list and drag
// handles; the pictures it draws are read from
// "Resources/bitmaps/interface/" under the working folder). Prints "table
// cell <column> <row> <l> <b> <r> <t>" for each cell and "table ready
// <window height>" once drawn, then "table select|double|disclose <column>
// <row>", "table set <column> <row> <value>" and "table drop <position>" as
// the table calls its content, and "table editor <column> <row>|none",
// "table list <l> <b> <r> <t>|closed" and "table drop_row <position>" when
// the editor, the popup list or the drop line changes. --table=drop also
// marks the drop line at position 3 from the start.
#pragma once

class gui_widget;

gui_widget* make_table_demo(bool drop);   // the root, for the harness's controller
void report_table();                      // each frame, after the draw
void end_table_demo();                    // after the controller is gone
