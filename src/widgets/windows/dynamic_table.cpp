/*
 * Implements a table that polls its content for changes, and a controller that shows it in a
 * scrolling pane and follows the selection. Each frame pre_per_frame polls and may scroll, and
 * post_per_frame scrolls again once the countdown has reached 0, then sets it to -1, idle. Both go
 * through scroll_table_to_selection, which compares the cell's bounds with the visible ones.
 */
#include "dynamic_table.h"

#include "gui_builder.h"
#include "gui_scroller.h"
#include "gui_theme.h"
#include "pnl_table_header.h"

// ---------------------------------------------------------------------------
// [SECTION] the dynamic table
dynamic_table::dynamic_table(dynamic_table_content* content, gui_font_style header_style,
                             gui_font_style table_style, float row_height)
    : pnl_table(content, table_style, row_height), dyn_content(content), header(nullptr)
{
    header = pnl_table_header_make(content, this, header_style);
}

dynamic_table::~dynamic_table()
{
    delete header;   // leaves whatever parent it was placed under
}

dynamic_table* dynamic_table_init(dynamic_table_content* content)
{
    return new dynamic_table(content, 5, 4, 18);
}

bool dynamic_table::update_per_frame()
{
    if (!dyn_content || !content) return false;   // the content died before us
    // A poll reports changes since the previous poll, so the answer is used up here: the size
    // change is acted on at once and the selection change must be handled by the caller.
    const dynamic_table_changes c = dyn_content->poll_changes();
    if (c.size_changed) inval_repack(gui_repack_min_height);
    return c.selection_changed;
}

void dynamic_table::get_selection_bounds(float* out) const
{
    int row = -1, column = -1;
    int rows = 0, columns = 0;
    if (dyn_content && content) {
        dyn_content->get_selection(row, column);
        rows = dyn_content->get_num_rows();
        columns = dyn_content->get_num_columns();
    }
    // The selection is checked against the current counts, since it may point past a table that
    // has shrunk. With 3 rows and 2 columns and nothing selected, cell (2, 1) is used.
    if (row >= 0 && row < rows && column >= 0 && column < columns) get_cell_bounds(row, column, out);
    else get_cell_bounds(rows - 1, columns > 0 ? columns - 1 : 0, out);   // no column -1 to read edges of
}

// ---------------------------------------------------------------------------
// [SECTION] the scrolling table
scrolling_table::scrolling_table(const std::string& name, dynamic_table_content* content, bool show_header,
                                 bool scroll_h)
    : gui_widget_controller(name), table(dynamic_table_init(content)), scroller(nullptr)
{
    table->set_column_width(0, 100, 1);

    gui_builder b(this, &g_pln_theme, 1.0f);
    b.START_packer("");
    b.pack_top();
    if (show_header) {
        b.ADD_custom_widget(table->get_header());
        b.ADD_placard_image_h("separator_hor_tight.png");
    }
    b.pack_fill();
    scroller = b.START_scroll_controller(scroll_h ? 1 : 0, 1, 0, "");
    b.ADD_custom_widget(table);
    b.END_scroll_controller();
    b.END_packer();
    b.finish();
}

scrolling_table::~scrolling_table()
{
    // Must run before the base class deletes the tree: the table leaves its parent here and so is
    // not deleted twice. It also takes the header along, which has no parent at all when
    // show_header was false.
    delete table;
}

void scrolling_table::set_column_width(int i, float width, float flex)
{
    table->set_column_width(i, width, flex);
}

void scrolling_table::request_scroll_update()
{
    if (scroll_countdown == -1) scroll_countdown = 1;
}

void scrolling_table::pre_per_frame()
{
    const bool changed = table->update_per_frame();
    // While a countdown is running a selection change starts nothing new, because the pending
    // scroll will read the latest selection anyway. From the initial 2, the first frame leaves 1
    // and the second reaches 0 and scrolls.
    if (changed && scroll_countdown == -1) {
        scroll_countdown = 0;
        scroll_table_to_selection();
    } else if (scroll_countdown > 0) {
        if (--scroll_countdown == 0) scroll_table_to_selection();
    }
}

void scrolling_table::post_per_frame()
{
    if (scroll_countdown != 0) return;
    scroll_countdown = -1;
    scroll_table_to_selection();
}

void scrolling_table::scroll_table_to_selection()
{
    (void)table->update_per_frame();   // a change it reports is acted on here anyway
    int v[4] = {0, 0, 0, 0};
    scroller->get_visible_bounds(v);
    float s[4];
    table->get_selection_bounds(s);
    // The shift is the cell's left and bottom minus the pane's: a cell at left 40, bottom 200 with
    // a visible left of 0 and bottom of 260 scrolls by (40, -60).
    scroller->scroll_by(s[0] - float(v[0]), s[1] - float(v[1]));
}
