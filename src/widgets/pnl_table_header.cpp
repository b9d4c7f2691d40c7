/*
 * Ties the header to its content's lifetime: it subscribes on construction and unsubscribes on
 * destruction, unless notify_content_gone has already cleared the pointer.
 */
#include "pnl_table_header.h"

#include "pnl_table_content.h"

pnl_table_header::pnl_table_header(pnl_table_content* content, gui_widget* parent, pnl_table* table,
                                   gui_font_style style)
    : gui_widget(parent, 0), content(content), table(table)
{
    font_style_from_enum(style, &font_style);
    if (content) content->subscribe(this);
}

pnl_table_header::~pnl_table_header()
{
    if (content) content->unsubscribe(this);
}
