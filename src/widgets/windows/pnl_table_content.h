// pnl_table_content: the data source a table widget shows. A table keeps no
// cell data: on every draw it asks the content for each visible cell as a
// fresh pnl_cell_content record, and every change the user makes comes back
// as one such record. Rows are numbered from the bottom (row 0 is the lowest
// on the screen), so a content holding its items top-down serves them in
// reverse.
// Tables and headers subscribe to their content; the content tells them when
// its row or column count may have changed, and when it dies first it clears
// their content pointer, after which they must only be destroyed.
// Main thread only.
// [SECTION] cells
// [SECTION] the content
#pragma once

#include <list>
#include <string>
#include <vector>

class pnl_table_content;

// ---------------------------------------------------------------------------
// [SECTION] cells

// What a cell is; kinds above cell_link behave as cell_empty.
enum pnl_cell_kind : int {
    cell_empty = 0,
    cell_text = 1,
    cell_int = 2,
    cell_float = 3,
    cell_list = 4,         // text holds the "-"-separated entries, int_value the index
    cell_completion = 5,   // text edited with a completion list from filter_cb
    cell_button = 6,       // text names a 1 x 4 picture: disabled, normal, hovered, pressed
    cell_check_box = 7,    // the toggles: int_value 0 off, else on; 1 x 2 pictures
    cell_eyeball = 8,
    cell_lock = 9,
    cell_link = 10,
};

using pnl_filter_cb = void (*)(const std::string& typed, std::vector<std::string>& entries, void* ref);
using pnl_complete_cb = int (*)(std::string& typed, void* ref);   // nonzero: typed was changed

// One cell as the content fills it and the table hands it back. Every field
// starts defined, so a content that fills only what its kind uses never
// hands the table stray numbers or callbacks.
struct pnl_cell_content {
    int kind = cell_empty;
    int selected = 0;         // drawn highlighted; a click on it may edit rather than select
    int has_disclosure = 0;   // a triangle before the content
    int disclosed = 0;
    int indent = 0;           // levels of 10 units
    std::string text;
    int int_value = 0;
    float float_value = 0;
    pnl_filter_cb filter_cb = nullptr;
    pnl_complete_cb complete_cb = nullptr;
    void* filter_ref = nullptr;
    int digits = 0;           // cell_float: digits after the point
    float min_value = 0;      // the content's to apply; the table hands them back unchanged
    float max_value = 0;
    int text_color = 130;     // colour slot; 130 (past the table's slots) keeps the style's colour
    int can_edit = 0;
    int can_select = 0;
    int can_disclose = 0;
    int can_drag = 0;
    std::string help_tip;
};

constexpr int pnl_keep_text_color = 130;

// Entry index of a "-"-separated list: past the last gives the last, below 0
// the first; a text without hyphen is its only entry.
std::string pnl_list_entry(const std::string& text, int index);
// Every piece between hyphens, in order, empty pieces included.
std::vector<std::string> pnl_list_entries(const std::string& text);

// ---------------------------------------------------------------------------
// [SECTION] the content

// A table or header showing a content: they stand on the content, which
// knows them only through this.
class pnl_content_view {
public:
    virtual void notify_content_gone(pnl_table_content* content) = 0;   // it must only be destroyed then
    virtual void notify_row_col_count_changed() = 0;                    // recompute the minimum size

protected:
    ~pnl_content_view() = default;   // never deleted through this
};

class pnl_table_content {
public:
    pnl_table_content() = default;
    pnl_table_content(const pnl_table_content&) = delete;
    pnl_table_content& operator=(const pnl_table_content&) = delete;
    // Clears the content pointer of every subscribed table, then header.
    virtual ~pnl_table_content();

    virtual int get_num_columns() = 0;
    virtual int get_num_rows() = 0;
    // cell is freshly constructed; column and row lie within the counts.
    virtual void get_nth_cell(int column, int row, pnl_cell_content& cell) = 0;
    // The record filled for the same cell just before, with at most its value changed.
    virtual void set_nth_cell(int column, int row, const pnl_cell_content& cell) = 0;
    virtual void select_cell(int column, int row) = 0;
    virtual void double_click_cell(int column, int row) { select_cell(column, row); }
    virtual void disclose_cell(int column, int row) = 0;
    virtual std::string get_nth_header(int column) = 0;   // empty: no title
    // position: an insertion point between rows, 0 (below row 0) to the row count.
    virtual int can_drag_to(int position) = 0;
    virtual void do_drag_to(int position) = 0;
    // Offered first when a drag of a cell starts; cell_bounds {left, bottom,
    // right, top} with left past the indent and triangle. Nonzero: the
    // content started a drag of its own.
    virtual int external_drag(int column, int row, float x, float y, float* cell_bounds, int pointer) = 0;

    void subscribe_table(pnl_content_view* t) { tables.push_back(t); }
    void subscribe_header(pnl_content_view* h) { headers.push_back(h); }
    void unsubscribe_table(pnl_content_view* t);   // the first entry equal to t; a stranger changes nothing
    void unsubscribe_header(pnl_content_view* h);
    // Tables, then headers, each in subscription order, recompute their minimum size.
    void notify_row_col_count_changed();

    std::list<pnl_content_view*> tables;    // not owned
    std::list<pnl_content_view*> headers;   // not owned
};

