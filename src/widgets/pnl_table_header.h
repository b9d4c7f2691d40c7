// pnl_table_header: the strip of column titles above a table, fed by the
// same content. What stands here is its tie to the content: it subscribes
// when made, unsubscribes when destroyed while the content lives, and is
// told when the content dies first or its counts change.
// Main thread only.
#pragma once

#include "gui_widget.h"

#include "OGL_font_table.h"

class pnl_table;
class pnl_table_content;

class pnl_table_header : public gui_widget {
public:
    pnl_table_header(pnl_table_content* content, gui_widget* parent, pnl_table* table, gui_font_style style);
    ~pnl_table_header() override;

    void notify_content_gone(pnl_table_content*) { content = nullptr; }
    void notify_row_col_count_changed() { inval_repack(gui_repack_min_width | gui_repack_min_height); }

    pnl_table_content* content;   // not owned; null once the content died
    pnl_table* table;             // whose column edges the titles follow; not owned
    gui_font_style_info font_style;
};
