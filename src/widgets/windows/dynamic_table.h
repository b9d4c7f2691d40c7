// dynamic_table: ready-made tables. A dynamic table is a table over a
// content that also reports, when polled, whether its size or its selection
// changed, and that owns a header of its own (placed wherever its user puts
// it; deleting the table deletes it). A scrolling table is a widget
// controller holding a dynamic table in a vertically scrolling pane, under
// its header and a separator when asked, and keeps the selected cell in view:
// a selection change scrolls at once, before and after the frame's work; a
// new table first scrolls in its second frame, once the pane is laid out.
// Main thread only.
// [SECTION] the content
// [SECTION] the dynamic table
// [SECTION] the scrolling table
#pragma once

#include "gui_widget_controller.h"
#include "pnl_table.h"
#include "pnl_table_content.h"

#include <string>

class gui_scroller;
class pnl_table_header;

// ---------------------------------------------------------------------------
// [SECTION] the content
struct dynamic_table_changes {
    bool size_changed = false;        // the row or column count
    bool selection_changed = false;   // the selected cell
};

class dynamic_table_content : public pnl_table_content {
public:
    // Since the previous answer; asked every frame and before each scroll to the selection.
    virtual dynamic_table_changes poll_changes() = 0;
    // A negative row or column: nothing is selected.
    virtual void get_selection(int& row, int& column) = 0;
};

// ---------------------------------------------------------------------------
// [SECTION] the dynamic table
class dynamic_table : public pnl_table {
public:
    // No parent; indent in column 0 only. The header follows this table in header_style.
    dynamic_table(dynamic_table_content* content, gui_font_style header_style, gui_font_style table_style,
                  float row_height);
    ~dynamic_table() override;   // deletes the header wherever it stands

    // out {left, bottom, right, top}: the selected cell, or without one the
    // last cell of the top row.
    virtual void get_selection_bounds(float* out) const;
    // Polls the content; a size change asks for a new minimum height. True
    // when the selection changed.
    virtual bool update_per_frame();

    pnl_table_header* get_header() const { return header; }

    dynamic_table_content* dyn_content;   // the table's content; not owned
    pnl_table_header* header;             // owned
};

// Table style 4, row height 18, header style 5.
dynamic_table* dynamic_table_init(dynamic_table_content* content);

// ---------------------------------------------------------------------------
// [SECTION] the scrolling table
class scrolling_table : public gui_widget_controller {
public:
    // scroll_h: the pane also scrolls sideways.
    scrolling_table(const std::string& name, dynamic_table_content* content, bool show_header, bool scroll_h);
    ~scrolling_table() override;   // the table (and its header) before the rest of the tree

    void pre_per_frame() override;
    void post_per_frame() override;
    // Brings the selected cell's left and bottom edges to the pane's, as far
    // as the ranges allow; without a selection, the top of the table.
    virtual void scroll_table_to_selection();

    // A scroll in the next frame, unless one is already pending.
    void request_scroll_update();
    void set_column_width(int i, float width, float flex);

    dynamic_table* table;     // owned
    gui_scroller* scroller;   // the pane's content area, owned by the tree
    int scroll_countdown = 2;   // frames until the next scroll; -1 none pending
};
