/*
 * Cuts hyphen-separated list text into entries, and passes count changes and the content's own end
 * on to its subscribed views.
 */
#include "pnl_table_content.h"


#include <algorithm>

std::vector<std::string> pnl_list_entries(const std::string& text)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        const size_t dash = text.find('-', from);
        // Nothing is skipped: "a--b" gives "a", "" and "b", and an empty text gives one empty
        // entry.
        out.push_back(text.substr(from, dash == std::string::npos ? std::string::npos : dash - from));
        if (dash == std::string::npos) return out;
        from = dash + 1;
    }
}

std::string pnl_list_entry(const std::string& text, int index)
{
    size_t from = 0;
    // An index below 0 never enters the loop and so gives the first entry.
    for (int i = 0; i < index; ++i) {
        const size_t dash = text.find('-', from);
        if (dash == std::string::npos) break;   // past the last: the last
        from = dash + 1;
    }
    const size_t dash = text.find('-', from);
    return text.substr(from, dash == std::string::npos ? std::string::npos : dash - from);
}

pnl_table_content::~pnl_table_content()
{
    // A view must not unsubscribe inside this notice: that would erase the list node the loop
    // stands on.
    for (pnl_content_view* t : tables) t->notify_content_gone(this);
    for (pnl_content_view* h : headers) h->notify_content_gone(this);
}

void pnl_table_content::unsubscribe_table(pnl_content_view* t)
{
    auto it = std::find(tables.begin(), tables.end(), t);
    if (it != tables.end()) tables.erase(it);
}

void pnl_table_content::unsubscribe_header(pnl_content_view* h)
{
    auto it = std::find(headers.begin(), headers.end(), h);
    if (it != headers.end()) headers.erase(it);
}

void pnl_table_content::notify_row_col_count_changed()
{
    for (pnl_content_view* t : tables) t->notify_row_col_count_changed();
    for (pnl_content_view* h : headers) h->notify_row_col_count_changed();
}
