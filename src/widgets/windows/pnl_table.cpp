// pnl_table: construction, columns, row geometry and hit tests, minimum
// size, drawing, help tips and the cursor, and the text a cell shows.
// Clicks and editing are in pnl_table_edit.cpp, popup lists and drag and
// drop in pnl_table_popup.cpp.
// [SECTION] life
// [SECTION] columns
// [SECTION] rows and cells
// [SECTION] drawing
// [SECTION] help, cursor and shown text
#include "pnl_table.h"

#include "gui_event_dispatcher.h"
#include "gui_theme.h"

#include "OGL_draw_context.h"
#include "OGL_font.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_state.h"
#include "wins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int k_key_mask = 1023;   // every key class but "other": Tab and the clipboard keys included

// Null for every kind that is not a toggle. draw_cell relies on this twice, to find the picture
// and to choose the branch that draws it.
const char* toggle_art(int kind)
{
    switch (kind) {
    case cell_check_box: return "option_button.png";
    case cell_eyeball: return "show_hide.png";
    case cell_lock: return "lock.png";
    case cell_link: return "link.png";
    default: return nullptr;
    }
}

// Takes edges, while the scissor wants a corner and a size. Edges that cross give an empty clip,
// not a negative size: l = 50 with r = 40 becomes width 0.
void clip_to(float l, float b, float r, float t)
{
    OGL_scissors_mv(l, b, std::max(0.0f, r - l), std::max(0.0f, t - b));
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] life
pnl_table::pnl_table(pnl_table_content* content, float row_height, gui_widget* parent, bool indent_all_columns,
                     gui_font_style style)
    : gui_widget(parent, 0), gui_keyboard(k_key_mask), row_height(row_height), content(content),
      indent_all_columns(indent_all_columns)
{
    font_style_from_enum(style, &font_style);
    if (content) content->subscribe_table(this);
}

pnl_table::~pnl_table()
{
    gui_event_dispatcher::payload_is_dying(this);   // a row drag of ours may still be travelling
    if (content) content->unsubscribe_table(this);
}

// ---------------------------------------------------------------------------
// [SECTION] columns
void pnl_table::set_column_width(int i, float width, float flex)
{
    if (i < 0) return;
    width = float(UTL_held(width, 0, gui_coordinate_limit, 0));
    flex = float(UTL_held(flex, 0, gui_coordinate_limit, 0));
    // An index equal to the size appends, a smaller one overwrites and a larger one changes
    // nothing, which is why columns must be configured in order. The edge pushed to column_right
    // is the bare width and only holds the place: the running sums come from rebuild_columns, and
    // overwriting a column leaves its old edge until then.
    const auto at = size_t(i);
    if (at == column_right.size()) column_right.push_back(width);
    if (at == column_width.size()) column_width.push_back(width);
    else if (at < column_width.size()) column_width[at] = width;
    if (at == column_flex.size()) column_flex.push_back(flex);
    else if (at < column_flex.size()) column_flex[at] = flex;
}

// Only the width changes here. Hit tests go on using the old edges until the next draw or
// rebuild_columns.
void pnl_table::change_column_width(int i, float width)
{
    if (i >= 0 && size_t(i) < column_width.size()) column_width[size_t(i)] = width;
}

// Width left over after the fixed widths is handed out by flex. With widths 100 and 50, flex 0 and
// 1 and a total of 200, the spare is 50 and the edges are 100 and 200. Flex is a plain factor, so
// two columns of flex 1 would each take the whole spare and run past the total. With too little
// room the columns keep their fixed widths and overflow on the right.
void pnl_table::rebuild_columns(float total)
{
    float fixed = 0;
    for (float w : column_width) fixed += w;
    float spare = total - fixed;
    if (!(spare > 0)) spare = 0;   // NaN too
    const size_t n = std::min(column_width.size(), column_flex.size());
    column_right.resize(n);
    float running = 0;
    for (size_t i = 0; i < n; ++i) {
        running += column_width[i] + column_flex[i] * spare;
        column_right[i] = running;
    }
}

// Columns past the configured ones repeat the width of the last. With edges 100 and 150, column 3
// ends at 150 + 2 x 50 = 250. With no columns configured, each edge is 10 after the one before. i
// must not be negative; get_column_left answers 0 itself rather than pass one on.
float pnl_table::get_column_right(int i) const
{
    const int n = int(column_right.size());
    if (n == 0) return float(i) * 10;
    if (i < n) return column_right[size_t(i)];
    const float last = column_right[size_t(n - 1)];
    const float w = last - (n >= 2 ? column_right[size_t(n - 2)] : 0);
    return last + float(i - n + 1) * w;
}

float pnl_table::get_column_left(int i) const
{
    return i <= 0 ? 0 : get_column_right(i - 1);
}

int pnl_table::find_column(float x) const
{
    const int c = content ? content->get_num_columns() : 0;
    const int n = int(column_right.size());
    int col;
    if (n == 0) {
        // edges at i x 10: column 0 has no width, an x on an edge belongs to the next
        col = x < 0 ? 0 : int(std::floor(x / 10)) + 1;
    } else {
        // Finds the first edge at or right of x. An x exactly on an edge moves on one column, so a
        // column owns its left edge but not its right one.
        auto it = std::lower_bound(column_right.begin(), column_right.end(), x);
        if (it != column_right.end()) {
            col = int(it - column_right.begin());
            if (*it == x) ++col;
        } else {
            // Right of the last edge, columns are counted in steps of the last width, cut to whole
            // units. With edges 100 and 150, x = 260 gives int(110 / 50) + 2 = 4, matching the
            // repeated widths of get_column_right.
            const int w = int(column_right[size_t(n - 1)] - (n >= 2 ? column_right[size_t(n - 2)] : 0));
            if (w <= 0) return std::max(0, std::min(c, n) - 1);   // repeated zero widths: no column further on
            col = int((x - column_right[size_t(n - 1)]) / float(w)) + n;
        }
    }
    // The column count itself is a possible answer, meaning right of the last column, so callers
    // that go on to ask the content for a cell clamp once more to c - 1.
    return std::clamp(col, 0, std::max(0, c));
}

// ---------------------------------------------------------------------------
// [SECTION] rows and cells
float pnl_table::gap_for(const int* bounds, int rows) const
{
    // The space under row 0 when the rows don't fill the bounds: 5 rows of 20 in a height of 200
    // leave 100. When the rows are taller than the bounds it is 0 and they extend past the top.
    return std::max(0.0f, float(bounds[3] - bounds[1]) - float(rows) * row_height);
}

// Callers make sure beforehand that rows and row_height are above 0; with no rows the answer would
// be -1.
int pnl_table::row_at(float y, float gap, int rows) const
{
    const float v = (y - gap) / row_height;
    // Written as a negation so that NaN, as well as a y inside the gap, ends at row 0.
    if (!(v >= 0)) return 0;
    // Compared as floats before the conversion, because turning a float too large for int into one
    // is undefined.
    return std::min(v >= float(rows) ? rows : int(v), rows - 1);
}

int pnl_table::find_row(float y) const
{
    const int r = content ? content->get_num_rows() : 0;
    if (row_height <= 0) return 0;
    int b[4];
    get_bounds(b);
    // Unlike row_at this may answer r, the boundary above the top row, so the result is not always
    // a row that can be asked for.
    const float v = (y - gap_for(b, r)) / row_height;
    if (!(v >= 0)) return 0;
    return v >= float(r) ? r : int(v);
}

void pnl_table::get_cell_bounds(int row, int column, const int* bounds, float gap, float* out) const
{
    if (gap <= 0) gap = gap_for(bounds, content ? content->get_num_rows() : 0);
    out[0] = float(bounds[0]) + get_column_left(column);
    out[2] = float(bounds[0]) + get_column_right(column);
    out[1] = float(bounds[1]) + gap + float(row) * row_height;
    out[3] = out[1] + row_height;
}

void pnl_table::get_cell_bounds(int row, int column, float* out) const
{
    int b[4];
    get_bounds(b);
    get_cell_bounds(row, column, b, 0, out);
}

bool pnl_table::get_hovered_cell(float x, float y, int& row, int& column, float* out)
{
    if (!content || row_height <= 0) return false;
    const int c = content->get_num_columns(), r = content->get_num_rows();
    if (c <= 0 || r <= 0) return false;
    int b[4];
    get_bounds(b);
    // Row and column are the nearest ones and are written before the hit is decided. A point in
    // the gap below the rows yields row 0 and then fails the y test at the end.
    column = std::clamp(find_column(x - float(b[0])), 0, c - 1);
    row = row_at(y - float(b[1]), gap_for(b, r), r);
    // This is the virtual overload, so the rectangles of a derived class decide the hit.
    get_cell_bounds(row, column, out);
    return out[0] <= x && x <= out[2] && out[1] <= y && y <= out[3];
}

// One column with flex is enough to ask for the whole window width, since it can use any spare
// room.
void pnl_table::minimum_width(int& w)
{
    for (float f : column_flex)
        if (f > 0) {
            w = wins.window_w;
            return;
        }
    int sum = 0;
    // The sum is cut to whole units at every step, not once at the end: two columns of 10.6 give
    // 10, then 20.
    for (float cw : column_width) sum = int(float(sum) + cw);
    w = sum;
}

void pnl_table::minimum_height(int, int& h)
{
    h = content ? std::max(0, int(float(content->get_num_rows()) * row_height)) : 0;
}

float pnl_table::content_start(const pnl_cell_content& cell, float left) const
{
    float x0 = left + float(cell.indent) * 10;
    // The picture holds two triangles side by side, so one takes half its width; draw_cell counts
    // it the same way.
    if (cell.has_disclosure) x0 += float(gui_resource_x("disclose.png")) / 2;
    return x0;
}

// ---------------------------------------------------------------------------
// [SECTION] drawing
void pnl_table::draw(OGL_draw_context* ctx, int const* bounds, int const* visible)
{
    if (!content) return;
    // Has to come first: find_column and the cell rectangles below read the edges computed here.
    rebuild_columns(float(visible[2] - visible[0]));
    const int c = content->get_num_columns(), r = content->get_num_rows();
    if (c <= 0 || r <= 0 || row_height <= 0) return;

    // The batch is ended before the clip changes, so that what was queued earlier is not cut by
    // the table's clip.
    ctx->stop_using_ctx();
    clip_to(float(visible[0]), float(visible[1]), float(visible[2]), float(visible[3]));
    ctx->start_using_ctx();
    const float gap = gap_for(bounds, r);
    // Only cells touching the visible rectangle are asked for. With rows of 20 and no gap, a
    // visible part from 45 to 105 above the bottom draws rows 2 to 5.
    const int col0 = std::clamp(find_column(float(visible[0] - bounds[0])), 0, c - 1);
    const int col1 = std::clamp(find_column(float(visible[2] - bounds[0])), 0, c - 1);
    const int row0 = row_at(float(visible[1] - bounds[1]), gap, r);
    const int row1 = row_at(float(visible[3] - bounds[1]), gap, r);
    bool keys_delivered = false;
    // content is tested again before every cell, because draw_cell can deliver keys to the editor,
    // and what those keys set off may leave the pointer null.
    for (int j = col0; j <= col1; ++j)
        for (int k = row0; k <= row1 && content; ++k) {
            float cell[4];
            get_cell_bounds(k, j, bounds, gap, cell);
            draw_cell(ctx, j, k, cell, visible, keys_delivered);
        }
    ctx->stop_using_ctx();

    clip_to(float(visible[0]), float(visible[1]), float(visible[2]), float(visible[3]));
    // drop_row is a boundary, not a row: 3 marks the line between rows 2 and 3. The mark is drawn
    // in immediate mode, hence after the batch has ended, as two lines one unit apart.
    if (drop_row >= 0) {
        const float y = float(bounds[1]) + gap + float(drop_row) * row_height;
        OGL_setstate_HALDENBAD(ogl_fog_mode(1), 0, ogl_lit_mode(1), ogl_al_mode(1), ogl_deR_mode(1), ogl_deW_mode(1));
        OGL_Color4f(1, 1, 1, 1);
        OGL_glBegin(GL_LINES);
        OGL_Vertex2f(float(bounds[0]), y);
        OGL_Vertex2f(float(bounds[2]), y);
        OGL_Vertex2f(float(bounds[0]), y + 1);
        OGL_Vertex2f(float(bounds[2]), y + 1);
        OGL_glEnd();
    }
    // The caller handed over a running batch and gets one back.
    ctx->start_using_ctx();
}

// Called inside the table's batch, clipped to the visible rectangle. A cell
// whose drawing could leave its rectangle gets a clip of its own, and so a
// flush of the batch before and after it; cells that stay inside share one
// batch (the colour slot of the state colour is read when text is drawn, so
// a cell that draws in it is flushed at its end too).
void pnl_table::draw_cell(OGL_draw_context* ctx, int column, int row, const float* r, int const* visible,
                          bool& keys_delivered)
{
    pnl_cell_content cell;
    content->get_nth_cell(column, row, cell);
    const int x0 = int(r[0]), y0 = int(r[1]), x1 = int(r[2]), y1 = int(r[3]);
    float x = r[0];
    if (column == 0 || indent_all_columns) x += float(cell.indent) * 10;
    const float disclose_w = cell.has_disclosure ? float(gui_resource_x("disclose.png")) / 2 : 0;
    const char* art = toggle_art(cell.kind);
    // art may point into cell.text, so the text must stay unchanged until the last picture is
    // plotted. Whenever art is set, shown is empty, and the two never compete for the cell.
    if (!art && cell.kind == cell_button && !cell.text.empty()) art = cell.text.c_str();
    const std::string shown = art ? std::string() : format_content(cell);
    const bool edited = editing && column == edit_col && row == edit_row;

    float reach = x + disclose_w;   // the right end of what the cell draws
    float tallest = cell.has_disclosure ? float(gui_resource_y("disclose.png")) / 2 : 0;
    if (art) {
        // The pictures of a sheet are stacked, so one is a quarter or half of its height: a button
        // sheet 64 high needs a row of at least 16 to do without a clip of its own.
        const int rows = cell.kind == cell_button ? 4 : 2;
        reach += 1 + float(gui_resource_x(art));
        tallest = std::max(tallest, float(gui_resource_y(art)) / float(rows));
    } else if (!shown.empty()) {
        OGL_font* font = font_style.get_main_font();
        const auto* b = reinterpret_cast<const unsigned char*>(shown.data());
        // Without a font the width can't be measured; 9999 makes the text count as too wide, so
        // the cell is clipped.
        reach += 3 + (font ? font->measure_range(b, b + shown.size()) : 9999.0f);
        // the baseline 6 above the cell's bottom: the line's ends must stay inside too
        if (font && (font->get_line_descent() > 6 || font->get_line_ascent() > row_height - 6)) reach = 1e9f;
    }
    // An edited cell must be in this list: the editor is drawn after the early return that cells
    // without their own clip take.
    const bool own_clip = edited || reach > r[2] || tallest > row_height || cell.text_color == gui_palette_slot ||
                          r[0] < float(visible[0]) || r[1] < float(visible[1]) || r[2] > float(visible[2]) ||
                          r[3] > float(visible[3]);
    if (own_clip) {
        ctx->stop_using_ctx();
        // The cell's rectangle cut down to the visible one, so a half-scrolled cell can't draw
        // outside the table's view.
        clip_to(std::max(r[0], float(visible[0])), std::max(r[1], float(visible[1])),
                std::min(r[2], float(visible[2])), std::min(r[3], float(visible[3])));
        ctx->start_using_ctx();
    }

    if (cell.selected) {
        gui_color_rect(ctx, 0, x0, y0, x1, y1);
        gui_set_color(2);
    } else {
        gui_set_color(cell.can_edit ? 3 : 7);
    }
    if (cell.has_disclosure) {
        gui_plot_resource(ctx, "disclose.png", int(x), y0, x1, y1, cell.disclosed ? 1 : 0, cell.selected ? 1 : 0, 2, 2,
                          pos_start, pos_center, false);
        x += disclose_w;
    }
    const int xi = int(x);
    if (toggle_art(cell.kind)) {
        gui_plot_resource(ctx, art, xi + 1, y0, x1, y1, 0, cell.int_value ? 1 : 0, 1, 2, pos_start, pos_center, false);
    } else if (cell.kind == cell_button) {
        int state = 0;
        if (cell.can_edit) {
            // The area starts at x, after the indent and triangle, so pointing at the triangle
            // doesn't light the button. The pressed picture needs the pointer over the button too:
            // moving off while holding shows the normal one again.
            const bool under = hover_x >= x && hover_x <= r[2] && hover_y >= r[1] && hover_y <= r[3];
            state = !under ? 1 : pressed ? 3 : 2;
        }
        if (art) gui_plot_resource(ctx, art, xi + 1, y0, x1, y1, 0, state, 1, 4, pos_start, pos_center, false);
    } else if (cell.kind != cell_empty) {
        if (cell.can_edit && !cell.selected && !cell.can_select)
            gui_plot_resource(ctx, "fill_box.png", xi, y0, x1, y1, 0, 1, 1, 2, pos_stretch, pos_stretch, false);
        if (!shown.empty()) {
            // A copy, so that one cell's colour doesn't carry over to the cells drawn after it.
            gui_font_style_info style = font_style;
            if (cell.text_color != pnl_keep_text_color) style.main_col = cell.text_color;
            const auto* b = reinterpret_cast<const unsigned char*>(shown.data());
            gui_draw_styled_text(ctx, &style, x + 3, r[1] + 6, b, b + shown.size(), 0, 9999, just_left, 1);
        }
    }
    if (!own_clip) return;
    ctx->stop_using_ctx();   // this cell's pictures and text are drawn inside its own clip

    if (edited) {
        // Keys are handed over at most once per draw, even if one of them moves the edit to a cell
        // that is drawn later in the same pass.
        if (!keys_delivered) {
            keys_delivered = true;
            key_per_draw();
        }
        // Asked again because the keys just delivered may have ended the edit. The box covers the
        // cell's old content before the editor draws its own text over it.
        if (editing && has_key_focus()) {
            ctx->start_using_ctx();
            gui_plot_resource(ctx, "fill_box.png", xi, y0, x1, y1, 0, 0, 1, 2, pos_stretch, pos_stretch, false);
            ctx->stop_using_ctx();
            Draw(1);
        }
    }
    // Back to the table's clip, which the following cells that share a batch count on.
    clip_to(float(visible[0]), float(visible[1]), float(visible[2]), float(visible[3]));
    ctx->start_using_ctx();
}

// ---------------------------------------------------------------------------
// [SECTION] help, cursor and shown text
gui_event_result pnl_table::get_help_tip(float x, float y, std::string* tip)
{
    if (!content || row_height <= 0) return gui_pass_it_up;
    const int c = content->get_num_columns(), r = content->get_num_rows();
    if (c <= 0 || r <= 0) return gui_pass_it_up;
    int b[4];
    get_bounds(b);
    const int column = std::clamp(find_column(x - float(b[0])), 0, c - 1);
    const float gap = gap_for(b, r);
    const int row = row_at(y - float(b[1]), gap, r);
    const float bottom = float(b[1]) + gap + float(row) * row_height;
    // The clamps above always find some cell, so a point beside the columns or in the gap is
    // turned away only here and in the next test.
    if (x < float(b[0]) + get_column_left(column) || x > float(b[0]) + get_column_right(column)) return gui_pass_it_up;
    if (y < bottom || y > bottom + row_height) return gui_pass_it_up;
    pnl_cell_content cell;
    content->get_nth_cell(column, row, cell);
    if (cell.help_tip.empty()) return gui_pass_it_up;
    *tip = cell.help_tip;
    return gui_ate_it;
}

gui_event_result pnl_table::cursor_adjust(float x, float y, mouse_cursor_type* cursor)
{
    int row = 0, column = 0;
    float r[4];
    // The rectangle and cell are not used; only whether the pointer is over a cell counts,
    // whatever its kind.
    if (!get_hovered_cell(x, y, row, column, r)) return gui_pass_it_up;
    *cursor = mc_button;
    return gui_ate_it;
}

std::string pnl_table::format_content(const pnl_cell_content& cell) const
{
    switch (cell.kind) {
    case cell_text:
    case cell_completion: return cell.text;
    case cell_int: return std::to_string(cell.int_value);
    case cell_float: {
        // a count outside 0..20 would build a broken or overlong format
        const int digits = std::clamp(cell.digits, 0, 20);
        // Room for the longest case: a sign, 39 digits of the largest float, the point, 20
        // decimals and the end mark make 62.
        char buf[80];
        std::snprintf(buf, sizeof buf, "%.*f", digits, double(cell.float_value));
        return buf;
    }
    case cell_list: return pnl_list_entry(cell.text, cell.int_value);
    // Toggles, buttons and empty cells have no text form.
    default: return {};
    }
}
