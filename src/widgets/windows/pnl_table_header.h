// pnl_table_header: the strip of column titles above a table, fed by the
// same content. It only draws: each title sits at its column's left edge as
// the table computed it at its own last draw, cut to the column's width
// without an ellipsis. It subscribes to the content when made, unsubscribes
// when destroyed while the content lives, and is told when the content dies
// first or its counts change.
// Main thread only.
#pragma once

#include "gui_widget.h"
#include "pnl_table_content.h"

#include "OGL_font_table.h"

class pnl_table;

class pnl_table_header : public gui_widget, public pnl_content_view {
public:
    pnl_table_header(pnl_table_content* content, gui_widget* parent, pnl_table* table, gui_font_style style);
    ~pnl_table_header() override;

    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    // The table's right edge of the column numbered the column count: one
    // last-column width past the table's right edge.
    void minimum_width(int& w) override;
    void minimum_height(int, int& h) override { h = 17; }

    // pnl_content_view
    void notify_content_gone(pnl_table_content*) override { content = nullptr; }
    void notify_row_col_count_changed() override { inval_repack(gui_repack_min_width | gui_repack_min_height); }

    pnl_table_content* content;   // not owned; null once the content died
    pnl_table* table;             // whose column edges the titles follow; not owned
    gui_font_style_info font_style;
};

// The header without a parent, for a caller that places it itself.
pnl_table_header* pnl_table_header_make(pnl_table_content* content, pnl_table* table, gui_font_style style);
