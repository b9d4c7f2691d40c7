// pnl_table: the popup list (a list cell's choices, or a completion list
// that follows the edited text) and row drag and drop inside one table.
// A list is a choice list while filter_cb is null. Its lines are row_height
// high inside a 12-unit margin; line 0 is the lowest and shows entry
// popup_scroll. The table holds the popup focus while a list is open, so it
// hears every press first and draws the list over the whole tree.
// [SECTION] the popup list
// [SECTION] drag and drop
#include "pnl_table.h"

#include "gui_popup.h"
#include "gui_theme.h"

#include "OGL_draw_context.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_text.h"
#include "wins.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float k_margin = 12;

float widest(const std::vector<std::string>& items)
{
    // The floor of 10 gives an empty list some width too.
    float w = 10;
    for (const std::string& s : items) w = std::max(w, OGL_measure_string(s));
    return w;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the popup list
int pnl_table::popup_lines() const
{
    if (row_height <= 0) return 0;
    // Whole lines only: a list 92 high with rows of 17 holds (92 - 24) / 17 = 4.
    return int((popup_rect[3] - popup_rect[1] - 2 * k_margin) / row_height);
}

void pnl_table::close_popup()
{
    popup_open = 0;
    // only our own: another widget's popup stays
    if (gui_get_popup_focus() == this) gui_lose_popup_focus(this);
}

void pnl_table::lose_popup_focus()
{
    // The callbacks go as well, so a running edit continues without completion and Tab commits
    // again.
    popup_open = 0;
    filter_cb = nullptr;
    complete_cb = nullptr;
}

// Moves the list without resizing it. The left and bottom edges are corrected last, so a list
// larger than the window runs over at the right or top. In a window 800 wide, 750 to 900 becomes
// 650 to 800.
void pnl_table::keep_popup_on_screen()
{
    float* p = popup_rect;
    const float W = float(wins.window_w), H = float(wins.window_h);
    if (p[2] > W) {
        p[0] -= p[2] - W;
        p[2] = W;
    }
    if (p[0] < 0) {
        p[2] -= p[0];
        p[0] = 0;
    }
    if (p[3] > H) {
        p[1] -= p[3] - H;
        p[3] = H;
    }
    if (p[1] < 0) {
        p[3] -= p[1];
        p[1] = 0;
    }
}

void pnl_table::open_choice_list(int column, int row, const pnl_cell_content& cell, const float* r, float x0)
{
    popup_open = 1;
    popup_scroll = 0;
    popup_col = column;
    popup_row = row;
    popup_items = pnl_list_entries(cell.text);
    // the current entry's line 4 units above the cell's bottom
    popup_rect[0] = x0 - 9;
    popup_rect[1] = r[1] - float(cell.int_value) * row_height - 8;
    popup_rect[2] = popup_rect[0] + widest(popup_items) + 2 * k_margin;
    popup_rect[3] = popup_rect[1] + float(popup_items.size()) * row_height + 2 * k_margin;
    keep_popup_on_screen();
    gui_take_popup_focus(this);
}

// Opens the completion list when a filter arrives, closes it when the filter goes, and otherwise
// refreshes it. x and y are the list's left and top edges; it grows downward from there.
void pnl_table::change_filter_to(pnl_filter_cb filter, pnl_complete_cb complete, void* ref, float x, float y)
{
    const int c0 = int(popup_items.size());
    if (!filter && filter_cb) {
        close_popup();
        popup_items.clear();
    } else if (filter && !filter_cb) {
        gui_take_popup_focus(this);
        popup_open = 1;
        popup_scroll = 0;
    }
    filter_cb = filter;
    complete_cb = complete;
    filter_ref = ref;
    if (!filter) return;

    filter(edit_text, popup_items, ref);
    const int count = int(popup_items.size());
    // Entries count from the bottom, so a shorter list needs a smaller scroll: from 10 entries to
    // 7, scroll 4 becomes 1.
    popup_scroll += count - c0;   // the upper entries stay where they were
    popup_rect[0] = x;
    popup_rect[3] = y;
    popup_rect[2] = x + widest(popup_items) + 2 * k_margin;
    // The lines that fit between y and the window's bottom: y at 200 with rows of 17 gives (200 -
    // 24) / 17 = 10. With 25 entries the list then shows 10, and the scroll runs from 0 to 15.
    const int v = row_height > 0 ? std::max(0, int((y - 2 * k_margin) / row_height)) : 0;
    if (count > v) {
        popup_rect[1] = y - float(v) * row_height - 2 * k_margin;
        popup_scroll = std::clamp(popup_scroll, 0, count - v);
    } else {
        popup_rect[1] = y - float(count) * row_height - 2 * k_margin;
        popup_scroll = 0;
    }
    keep_popup_on_screen();
}

// True means the press was used up; false lets click_down go on to the cell under it, even if the
// list was closed here.
bool pnl_table::popup_click(float x, float y)
{
    const float* p = popup_rect;
    if (x >= p[0] && x <= p[2] && y >= p[1] + k_margin && y <= p[3] - k_margin && row_height > 0) {
        const int count = int(popup_items.size());
        if (count == 0) {   // nothing to pick: the list only closes
            close_popup();
            return true;
        }
        const int index = std::clamp(int((y - p[1] - k_margin) / row_height) + popup_scroll, 0, count - 1);
        if (filter_cb) {
            edit_text = popup_items[size_t(index)];
            // A picked completion replaces the whole text and ends the edit. The table may be
            // deleted by this, so only the return follows.
            commit_changes(1);
        } else {
            close_popup();
            // The content may have shrunk while the list was open, so the position is checked and
            // the cell read afresh before its value is set. The list is closed beforehand because
            // set_nth_cell may delete the table.
            if (content && popup_col < content->get_num_columns() && popup_row < content->get_num_rows()) {
                pnl_cell_content cell;
                content->get_nth_cell(popup_col, popup_row, cell);
                cell.int_value = index;
                content->set_nth_cell(popup_col, popup_row, cell);
            }
        }
        return true;
    }
    int b[4];
    get_bounds(b);
    const bool in_table = x >= float(b[0]) && x <= float(b[2]) && y >= float(b[1]) && y <= float(b[3]);
    // A press in the table may only move the caret in the edited text, so a completion list stays
    // open for it. A choice list closes on any press outside its lines.
    if (!filter_cb || !in_table) close_popup();
    return false;
}

void pnl_table::draw_popup(OGL_draw_context* ctx)
{
    if (!popup_open) return;
    const float* p = popup_rect;
    gui_plot_resource(ctx, "pop_list_surface.png", int(p[0]), int(p[1]), int(p[2]), int(p[3]), 0, 0, 1, 1, pos_caps,
                      pos_caps, false);
    const int v = popup_lines();
    int hovered = -1;
    if (hover_x >= p[0] && hover_x <= p[2] && hover_y >= p[1] + k_margin && hover_y <= p[3] - k_margin) {
        // The same mapping from height to line as in popup_click, so the highlighted line is the
        // one a press would pick.
        const int line = int((hover_y - p[1] - k_margin) / row_height);
        if (line >= 0 && line < v) hovered = line;
    }
    if (hovered >= 0) {
        const float lb = p[1] + k_margin + float(hovered) * row_height;
        gui_color_rect(ctx, 0, int(p[0] + k_margin), int(lb), int(p[2] - k_margin), int(lb + row_height));
    }
    ctx->stop_using_ctx();
    for (int i = 0; i < v; ++i) {
        const int index = popup_scroll + i;
        if (index < 0 || index >= int(popup_items.size())) continue;
        gui_set_color(i == hovered ? 2 : 3);
        OGL_string(gui_palette_slot, p[0] + k_margin, p[1] + k_margin + float(i) * row_height + 3,
                   popup_items[size_t(index)], (p[2] - p[0]) - k_margin, charset_std, just_left, 1);
    }
    ctx->start_using_ctx();
}

void pnl_table::hover(float x, float y)
{
    hover_x = x;
    hover_y = y;
    const float* p = popup_rect;
    const int v = popup_lines(), c = int(popup_items.size());
    if (!popup_open || x < p[0] || x > p[2] || y < p[1] || y > p[3] || v >= c) return;
    // The outer 24 units at the bottom and top scroll by one entry on each call, toward lower
    // entries at the bottom and higher ones at the top.
    const int d = y < p[1] + 2 * k_margin ? -1 : y > p[3] - 2 * k_margin ? 1 : 0;
    popup_scroll = std::clamp(popup_scroll + d, 0, c - v);
}

gui_event_result pnl_table::scroll_wheel(float x, float y, int steps)
{
    const float* p = popup_rect;
    const int v = popup_lines(), c = int(popup_items.size());
    // With all entries in view the wheel is passed on, so that something else can scroll.
    if (!popup_open || x < p[0] || x > p[2] || y < p[1] || y > p[3] || v >= c) return gui_pass_it_up;
    popup_scroll = std::clamp(popup_scroll + steps, 0, c - v);
    return gui_ate_it;
}

// ---------------------------------------------------------------------------
// [SECTION] drag and drop
void pnl_table::draw(OGL_draw_context* ctx, float x, float y, int)
{
    ctx->stop_using_ctx();
    OGL_setstate_HALDENBAD(ogl_fog_mode(1), 0, ogl_lit_mode(1), ogl_al_mode(1), ogl_deR_mode(1), ogl_deW_mode(1));
    OGL_Color4f(1, 1, 1, 0.5f);
    OGL_glBegin(GL_LINE_LOOP);
    // drag_rect holds offsets from the press point, so the outline keeps its place under the
    // pointer.
    OGL_Vertex2f(x + drag_rect[0], y + drag_rect[1]);
    OGL_Vertex2f(x + drag_rect[0], y + drag_rect[3]);
    OGL_Vertex2f(x + drag_rect[2], y + drag_rect[3]);
    OGL_Vertex2f(x + drag_rect[2], y + drag_rect[1]);
    OGL_glEnd();
    ctx->start_using_ctx();
}

int pnl_table::drop_position(float y) const
{
    int b[4];
    get_bounds(b);
    // Half a row is added to find the nearest gap between rows, not the row under the pointer.
    // With rows of 17, 40 above the bottom gives gap 2, and 44 gives gap 3.
    return find_row(y - float(b[1]) + row_height * 0.5f);
}

int pnl_table::drag_enter(float x, float y, gui_drag_data* data)
{
    drop_row = -1;
    // Only a drag that began in this same table is accepted, told by the address of its data.
    if (data != static_cast<gui_drag_data*>(this) || !content) return 0;
    // both axes: a drag straight along the column is no move of the row
    if (std::fabs(x - drag_x) < 5 || std::fabs(y - drag_y) < 5) return 0;
    const int position = drop_position(y);
    // The row count itself is a valid position: the gap above the top row.
    if (position < 0 || position > content->get_num_rows() || !content->can_drag_to(position)) return 0;
    drop_row = position;
    return 1;
}

int pnl_table::drag_within(float x, float y, gui_drag_data* data)
{
    return drag_enter(x, y, data);
}

void pnl_table::drag_leave(gui_drag_data*)
{
    drop_row = -1;
}

int pnl_table::drag_drop(float, float y, gui_drag_data* data)
{
    drop_row = -1;
    if (data != static_cast<gui_drag_data*>(this) || !content) return 0;
    // The position is worked out again from the release point and checked again, so the drop does
    // not rest on an earlier drag_within.
    const int position = drop_position(y);
    if (position < 0 || position > content->get_num_rows() || !content->can_drag_to(position)) return 0;
    content->do_drag_to(position);
    return 1;
}
