// pnl_table: the table widget. It shows the cells of a pnl_table_content in
// columns and equal rows, numbered from the bottom (row 0 lowest; a table
// shorter than its bounds leaves the empty space below its rows). It keeps
// no cell data: each draw asks the content for the visible cells only, and
// each change goes back as one record. Clicks select, disclose, activate and
// drag cells; text and number cells are edited in place with the text
// engine (the OGLE base) taking keys through the focus ring (the
// gui_keyboard base); list cells and completions open a popup list; a cell
// with can_drag drags its row inside the table, the table being its own
// payload (the gui_drag_data base).
// Column edges are recomputed over the visible width at the start of every
// draw, or by rebuild_columns: hit tests read the edges of the last one. At
// least column 0 must be configured before the table is drawn or hit.
// Main thread only.
// [SECTION] the widget
// [SECTION] number text
#pragma once

#include "OGLE.h"
#include "gui_drag_data.h"
#include "gui_keyboard.h"
#include "gui_widget.h"
#include "pnl_table_content.h"

#include "OGL_font_table.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the widget
class pnl_table : public gui_widget, public gui_drag_data, public OGLE, public gui_keyboard, public pnl_content_view {
public:
    pnl_table(pnl_table_content* content, float row_height, gui_widget* parent, bool indent_all_columns,
              gui_font_style style);
    // The form the dynamic table builds on: no parent, indent in column 0 only.
    pnl_table(pnl_table_content* content, gui_font_style style, float row_height)
        : pnl_table(content, row_height, nullptr, false, style)
    {
    }
    ~pnl_table() override;   // unsubscribes while the content lives

    // gui_widget
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    void draw_popup(OGL_draw_context* ctx) override;
    gui_event_result click_down(float x, float y, int pointer, int clicks) override;
    gui_event_result click_drag(float x, float y, int pointer) override;
    void click_up(float x, float y, int pointer) override;
    void click_cancel(int) override {}
    void hover(float x, float y) override;
    gui_event_result scroll_wheel(float x, float y, int steps) override;
    gui_event_result cursor_adjust(float x, float y, mouse_cursor_type* cursor) override;
    gui_event_result get_help_tip(float x, float y, std::string* tip) override;
    int drag_enter(float x, float y, gui_drag_data* data) override;
    int drag_within(float x, float y, gui_drag_data* data) override;
    void drag_leave(gui_drag_data* data) override;
    int drag_drop(float x, float y, gui_drag_data* data) override;
    void lose_popup_focus() override;
    void minimum_width(int& w) override;
    void minimum_height(int width, int& h) override;

    // out: {left, bottom, right, top} of the cell in the table's coordinates.
    virtual void get_cell_bounds(int row, int column, float* out) const;

    // gui_drag_data: the table is the payload of its own row drags.
    void accept() override {}
    void reject() override {}
    void draw(OGL_draw_context* ctx, float x, float y, int accepted) override;   // the dragged cell's outline
    void destroy() override {}

    // OGLE: the in-place editor is one line inside the edited cell.
    void GetVisibleBounds(float* out) override;
    void GetLogicalBounds(float* out) override;
    void SetLogicalHeight(float) override {}
    void ScrollTo(float* p) override { edit_scroll = p[0]; }
    void GetText(const char** begin, const char** end) override;
    void ReplaceText(int start, int end, const char* begin, const char* end_bytes) override;
    float GetLineHeight() override { return 12; }
    float MeasureString(const char* begin, const char* end) override;
    int FitStringFwd(const char* begin, const char* end, float width) override;
    int FitStringRev(const char* begin, const char* end, float width) override;
    void DrawString(const char* begin, const char* end, float x, float y) override;
    void DrawSelection(float* r) override;
    const char* WordBreak(const char* p, const char* end) override;
    const char* MBCS_Next(const char* p) override;
    int MBCS_NextPos(int pos) override;
    int MBCS_PrevPos(int pos) override;

    // gui_keyboard
    void focus_start() override {}
    void focus_end() override { commit_changes(1); }
    void handle_key(int ch, int vkey, int flags) override;

    // Columns are configured in order from 0; i never beyond the count.
    void set_column_width(int i, float width, float flex);
    void change_column_width(int i, float width);
    void rebuild_columns(float total);
    float get_column_right(int i) const;   // from the table's left
    float get_column_left(int i) const;
    int find_column(float x) const;        // x from the table's left; at most the column count
    int find_row(float y) const;           // row boundary for y from the table's bottom, 0..rows
    // gap <= 0: computed from bounds.
    void get_cell_bounds(int row, int column, const int* bounds, float gap, float* out) const;
    // The clamped cell nearest (x, y) in row and column, its rectangle in
    // out; true when the point lies in it. False, all untouched, without cells.
    bool get_hovered_cell(float x, float y, int& row, int& column, float* out);
    std::string format_content(const pnl_cell_content& cell) const;

    void start_edit(int column, int row, const pnl_cell_content& cell, float x, float y);
    // Both end the edit, writing it when apply is set and the rows are as
    // they were when it began (same counts, the cell showing what it showed:
    // rows are numbered from the bottom, so one added or taken away moves the
    // cell); false when the content's answer deleted the table.
    bool commit_changes(int apply);
    bool kill_edit(int apply);
    // Opens (filter set), refreshes or closes (filter null) the completion list.
    void change_filter_to(pnl_filter_cb filter, pnl_complete_cb complete, void* ref, float x, float y);

    // pnl_content_view
    void notify_content_gone(pnl_table_content*) override { content = nullptr; }
    void notify_row_col_count_changed() override { inval_repack(gui_repack_min_width | gui_repack_min_height); }

    std::vector<float> column_right;   // from the table's left, for the last layout's width
    std::vector<float> column_width;
    std::vector<float> column_flex;    // share of the spare width, not normalised
    float hover_x = -999, hover_y = -999;
    int pressed = 0;                   // set by a press that selects or activates, cleared by click_up
    float row_height;
    pnl_table_content* content;        // not owned; null once the content died
    int drag_col = 0, drag_row = 0;
    float drag_x = 0, drag_y = 0;      // the press that started the drag
    float drag_rect[4] = {};           // dragged cell minus the press point
    int drop_row = -1;                 // insertion position marked under a drag; -1 none
    int popup_open = 0;
    float popup_rect[4] = {};
    std::vector<std::string> popup_items;
    int popup_scroll = 0;              // entry in the lowest line
    int popup_col = 0, popup_row = 0;  // the cell whose choice list is open
    std::string edit_text;
    int edit_col = 0, edit_row = 0;
    int edit_cols = 0, edit_rows = 0;  // the content's counts as the edit began
    std::string edit_original;         // what the cell showed then
    float edit_scroll = 0;
    float edit_indent = 0;             // the editor's left edge inside the cell
    int editing = 0;
    int editor_dragging = 0;           // a press inside the editor drags its selection
    pnl_filter_cb filter_cb = nullptr;   // set while a completion list is open
    pnl_complete_cb complete_cb = nullptr;
    void* filter_ref = nullptr;
    bool indent_all_columns;
    gui_font_style_info font_style;

private:
    void draw_cell(OGL_draw_context* ctx, int column, int row, const float* r, int const* visible,
                   bool& keys_delivered);
    float content_start(const pnl_cell_content& cell, float left) const;
    float gap_for(const int* bounds, int rows) const;
    int row_at(float y, float gap, int rows) const;   // clamped to 0..rows - 1
    void activate(int column, int row, pnl_cell_content& cell, const float* r, float x0, float x, float y);
    void tab_to_next(bool backward);
    void open_choice_list(int column, int row, const pnl_cell_content& cell, const float* r, float x0);
    bool popup_click(float x, float y);   // true: a line was picked
    void keep_popup_on_screen();
    int popup_lines() const;
    void close_popup();
    int drop_position(float y) const;
};

// ---------------------------------------------------------------------------
// [SECTION] number text
// The longest leading base-10 number of text (white space and a sign first);
// 0 when there is none. "nan", "inf" and hexadecimal read as 0; a value past
// the type's range gives its limit (the largest finite float).
int pnl_parse_int(const std::string& text);
float pnl_parse_float(const std::string& text);
