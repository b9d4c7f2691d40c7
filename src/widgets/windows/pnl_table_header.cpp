/*
 * Draws column titles from two sources: the content supplies the text and the table the column
 * edges, so no layout is kept here. Both are looked up at each draw, and only columns under the
 * visible rectangle are visited. Once the content is gone, draw does nothing and minimum_width
 * reports 0.
 */
#include "pnl_table_header.h"

#include "gui_theme.h"
#include "pnl_table.h"
#include "pnl_table_content.h"

#include "OGL_text.h"

#include <algorithm>
#include <string>

pnl_table_header::pnl_table_header(pnl_table_content* content, gui_widget* parent, pnl_table* table,
                                   gui_font_style style)
    : gui_widget(parent, 0), content(content), table(table)
{
    font_style_from_enum(style, &font_style);
    if (content) content->subscribe_header(this);
}

pnl_table_header::~pnl_table_header()
{
    if (content) content->unsubscribe_header(this);
}

pnl_table_header* pnl_table_header_make(pnl_table_content* content, pnl_table* table, gui_font_style style)
{
    return new pnl_table_header(content, nullptr, table, style);
}

void pnl_table_header::minimum_width(int& w)
{
    w = content && table ? int(table->get_column_right(content->get_num_columns())) : 0;
}

void pnl_table_header::draw(OGL_draw_context* ctx, int const* bounds, int const* visible)
{
    if (!content || !table) return;
    const int n = content->get_num_columns();
    if (n <= 0) return;
    // The visible rectangle may reach past the columns on either side, so both ends are held to
    // real column numbers.
    const int first = std::clamp(table->find_column(float(visible[0] - bounds[0])), 0, n - 1);
    const int last = std::clamp(table->find_column(float(visible[2] - bounds[0])), 0, n - 1);
    for (int j = first; j <= last; ++j) {
        const std::string title = content->get_nth_header(j);
        if (title.empty()) continue;
        const auto* b = reinterpret_cast<const unsigned char*>(title.data());
        const float width = table->get_column_right(j) - table->get_column_left(j);
        // Only whole characters that fit the column are passed on, which keeps a long title out of
        // its neighbour.
        const unsigned char* e = OGL_fit_forward(b, b + title.size(), width);
        gui_draw_styled_text(ctx, &font_style, float(int(float(bounds[0]) + table->get_column_left(j) + 3)),
                             float(bounds[1] + 3), b, e, 0, 9999, just_left, 1);
    }
}
