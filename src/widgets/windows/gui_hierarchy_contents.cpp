/*
 * Flattens the client's object tree into row_cache, serves the table's cells from that snapshot,
 * and turns user actions into calls on the registered callbacks. rebuild_cache walks the tree
 * through visit, and row numbers passed in refer to its latest result. Deleting, duplicating and
 * moving first resolve the selection to a parent, a child position and a copied handler through
 * find_sel_place, whereas adding works inside the selection itself. Structural edits send
 * before_edit, call the client, send after_edit, then bring selection and rows back in step.
 */
#include "gui_hierarchy_contents.h"

#include "WIN_x11_events.h"

#include <algorithm>
#include <utility>

gui_hierarchy_contents::gui_hierarchy_contents(void* root, typeinfo_t const* root_type, long sel_msg,
                                               UTL_postcard const& before_edit, UTL_postcard const& after_edit,
                                               UTL_postcard const& third_card)
    : root_item(root), root_type(root_type), sel_msg(sel_msg), before_edit(before_edit), after_edit(after_edit),
      third_card(third_card)
{
    // Objects start closed, so without this entry visit would stop at the root and there would be
    // no rows.
    open_states[root] = 1;
}

gui_hierarchy_contents::~gui_hierarchy_contents() = default;

void gui_hierarchy_contents::register_type(typeinfo_t const* type, gui_hierarchy_cbs const& cbs, void* user_data)
{
    type_handler_t& h = handlers[type];
    h.cbs = cbs;
    h.user_data = user_data;
}

// The pointer survives later registrations because map nodes do not move, but registering the same
// type again overwrites what it points to. Callers that go on to run client code therefore copy
// the handler first.
gui_hierarchy_contents::type_handler_t* gui_hierarchy_contents::get_handler(typeinfo_t const* type)
{
    auto it = handlers.find(type);
    return it == handlers.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// rows
void gui_hierarchy_contents::rebuild_cache()
{
    row_cache.clear();
    visiting_.clear();
    visit("", root_item, root_type, -1);
    // Reversed before the selection check, so a listener told of a cleared selection already sees
    // the rows in their final order.
    std::reverse(row_cache.begin(), row_cache.end());
    // Closing a branch or losing an object can leave the selection without a row; it is then
    // cleared and announced.
    if (sel_item) {
        const bool shown = std::any_of(row_cache.begin(), row_cache.end(),
                                       [this](const hierarchy_item_t& r) { return r.item == sel_item; });
        if (!shown) select(nullptr, nullptr);
    }
    notify_row_col_count_changed();
}

// Adds rows in pre-order, parent before children. The root comes in at depth -1 and gets no row,
// so its children stand at depth 0. An object of an unregistered type is left out together with
// everything below it. Only ancestors are barred from re-entry: an object reachable by two
// separate branches gets a row in each.
void gui_hierarchy_contents::visit(std::string name, void* item, typeinfo_t const* type, int depth)
{
    const type_handler_t* h = get_handler(type);
    if (!h) return;
    // an object that is its own ancestor in the client's tree is not entered again
    if (std::find(visiting_.begin(), visiting_.end(), item) != visiting_.end()) return;
    if (depth >= 0) row_cache.push_back({std::move(name), item, type, depth});
    if (!h->cbs.count_children || !open_state(item)) return;
    const gui_hierarchy_cbs cbs = h->cbs;   // a callback may register types: the map entry may change
    void* const ud = h->user_data;
    visiting_.push_back(item);
    const int n = cbs.count_children(item, ud);
    for (int i = 0; i < n; ++i) {
        std::string child_name = cbs.get_nth_child_name(item, i, ud);
        void* child = cbs.get_nth_child(item, i, ud);
        typeinfo_t const* child_type = cbs.get_nth_child_type(item, i, ud);
        visit(std::move(child_name), child, child_type, depth + 1);
    }
    visiting_.pop_back();
}

void gui_hierarchy_contents::get_nth_cell(int column, int row, pnl_cell_content& cell)
{
    // The incoming text outlives the reset, so an out-of-range row or a column 0 without a toggle
    // hands the caller's text back unchanged.
    std::string text = std::move(cell.text);
    cell = pnl_cell_content();
    cell.text = std::move(text);
    if (row < 0 || size_t(row) >= row_cache.size()) return;
    const hierarchy_item_t& r = row_cache[size_t(row)];
    const type_handler_t* h = get_handler(r.type);
    if (!h) return;
    if (column != 0) {
        cell.kind = cell_text;
        cell.text = r.name;
        cell.indent = r.depth;
        if (h->cbs.count_children) {
            cell.has_disclosure = 1;
            cell.can_disclose = 1;
            cell.disclosed = open_state(r.item);
        }
        cell.can_edit = h->cbs.rename_item ? 1 : 0;
        cell.can_select = 1;
    } else {
        if (!h->cbs.get_visible) return;
        cell.kind = cell_eyeball;
        cell.int_value = h->cbs.get_visible(r.item, h->user_data);
        cell.can_edit = 1;
    }
    cell.selected = r.item == sel_item ? 1 : 0;
}

void gui_hierarchy_contents::set_nth_cell(int column, int row, const pnl_cell_content& cell)
{
    if (row < 0 || size_t(row) >= row_cache.size()) return;
    void* const item = row_cache[size_t(row)].item;   // the postcards' listeners may rebuild the rows
    const type_handler_t* h = get_handler(row_cache[size_t(row)].type);
    if (!h) return;
    // Copied because the callback or a postcard listener may register types and overwrite the map
    // entry between the calls below.
    const type_handler_t handler = *h;
    if (column != 0) {
        if (!handler.cbs.rename_item) return;
        before_edit.send();
        handler.cbs.rename_item(item, cell.text, handler.user_data);
        after_edit.send();
        // Rows hold a copy of the name, so a rename needs a rebuild; visibility is read from the
        // client whenever a cell is fetched, so the toggle does not.
        rebuild_cache();
    } else {
        if (!handler.cbs.toggle_visible) return;
        before_edit.send();
        handler.cbs.toggle_visible(item, WIN_has_optionkey() ? 1 : 0, handler.user_data);
        after_edit.send();
    }
}

void gui_hierarchy_contents::disclose_cell(int, int row)
{
    if (row < 0 || size_t(row) >= row_cache.size()) return;
    int& open = open_state(row_cache[size_t(row)].item);
    open = 1 - open;
    rebuild_cache();
}

// ---------------------------------------------------------------------------
// selection
void gui_hierarchy_contents::select_cell(int, int row)
{
    if (row < 0 || size_t(row) >= row_cache.size()) return;
    select(row_cache[size_t(row)].item, row_cache[size_t(row)].type);
}

void gui_hierarchy_contents::set_sel(void* item, typeinfo_t const* type)
{
    select(item, type);
}

void gui_hierarchy_contents::select(void* item, typeinfo_t const* type)
{
    // Compares the object alone: selecting the same object under another type changes and sends
    // nothing.
    if (item == sel_item) return;
    sel_item = item;
    sel_type = item ? type : nullptr;
    hierarchy_selection_t record{sel_item, sel_type};
    BroadcastMessage(sel_msg, reinterpret_cast<long>(&record));
}

// Since the rows are reversed pre-order, a parent follows its descendants, and the first later row
// one level shallower is the parent. With A holding B and C, followed by sibling D, the rows are
// D, C, B, A; from C at row 1 the search passes B at depth 1 and stops at A, row 3. The result
// points into row_cache and dies with the next rebuild.
gui_hierarchy_contents::hierarchy_item_t* gui_hierarchy_contents::get_parent_for_item(void* item)
{
    auto at = std::find_if(row_cache.begin(), row_cache.end(), [item](const hierarchy_item_t& r) { return r.item == item; });
    if (at == row_cache.end() || at->depth == 0) return nullptr;
    const int want = at->depth - 1;
    auto parent = std::find_if(at + 1, row_cache.end(), [want](const hierarchy_item_t& r) { return r.depth == want; });
    return parent == row_cache.end() ? nullptr : &*parent;
}

int gui_hierarchy_contents::get_index_for_item(type_handler_t* handler, void* parent, void* item)
{
    if (!handler || !handler->cbs.count_children || !handler->cbs.get_nth_child) return -1;
    const int count = handler->cbs.count_children(parent, handler->user_data);
    for (int n = 0; n < count; ++n)
        if (handler->cbs.get_nth_child(parent, n, handler->user_data) == item) return n;
    return -1;
}

// ---------------------------------------------------------------------------
// structural edits
bool gui_hierarchy_contents::find_sel_place(sel_place& out, bool (*needs)(const gui_hierarchy_cbs&))
{
    if (!sel_item) return false;
    void* parent = root_item;
    typeinfo_t const* type = root_type;
    // No parent row means a top-level object or one without a row. The latter is looked up under
    // the root too, and fails with position -1 unless the root really holds it.
    if (hierarchy_item_t* p = get_parent_for_item(sel_item)) {
        parent = p->item;
        type = p->type;
    }
    type_handler_t* h = get_handler(type);
    if (!h || !h->cbs.count_children || !needs(h->cbs)) return false;
    out.parent = parent;
    out.handler = *h;
    out.count = h->cbs.count_children(parent, h->user_data);
    if (out.count <= 0) return false;
    out.position = get_index_for_item(&out.handler, parent, sel_item);
    return out.position >= 0;
}

namespace {
bool needs_add(const gui_hierarchy_cbs& c) { return c.add_child != nullptr; }
bool needs_delete(const gui_hierarchy_cbs& c) { return c.delete_child != nullptr; }
bool needs_swap(const gui_hierarchy_cbs& c) { return c.swap_children != nullptr; }
} // namespace

bool gui_hierarchy_contents::can_add_now()
{
    void* target = sel_item ? sel_item : root_item;
    const type_handler_t* h = get_handler(sel_item ? sel_type : root_type);
    if (!h || !h->cbs.add_child || !h->cbs.count_children) return false;
    const type_handler_t handler = *h;
    int query = 0;
    // An index equal to the child count asks for an append.
    handler.cbs.add_child(target, handler.cbs.count_children(target, handler.user_data), handler.user_data, &query);
    return query != 0;
}

bool gui_hierarchy_contents::can_delete_now()
{
    sel_place p;
    if (!find_sel_place(p, needs_delete)) return false;
    int query = 0;
    p.handler.cbs.delete_child(p.parent, p.position, p.handler.user_data, &query);
    return query != 0;
}

bool gui_hierarchy_contents::can_dupe_now()
{
    sel_place p;
    if (!find_sel_place(p, needs_add)) return false;
    int query = 0;
    // The selection's own position, rather than the child count, is what tells add_child to
    // duplicate instead of append.
    p.handler.cbs.add_child(p.parent, p.position, p.handler.user_data, &query);
    return query != 0;
}

bool gui_hierarchy_contents::can_move(int step)
{
    sel_place p;
    if (!find_sel_place(p, needs_swap)) return false;
    // Of 3 children, position 0 can only go down, position 2 only up, and position 1 both ways.
    return step < 0 ? p.position > 0 : p.position < p.count - 1;
}

bool gui_hierarchy_contents::can_up_now() { return can_move(-1); }
bool gui_hierarchy_contents::can_down_now() { return can_move(1); }

void gui_hierarchy_contents::do_add_now()
{
    void* target = sel_item ? sel_item : root_item;
    const type_handler_t* h = get_handler(sel_item ? sel_type : root_type);
    if (!h || !h->cbs.add_child || !h->cbs.count_children) return;
    const type_handler_t handler = *h;
    void* const ud = handler.user_data;
    const int n = handler.cbs.count_children(target, ud);
    before_edit.send();
    void* added = handler.cbs.add_child(target, handler.cbs.count_children(target, ud), ud, nullptr);
    after_edit.send();
    // the client appends: the new child stands at the old count
    typeinfo_t const* type = handler.cbs.get_nth_child_type ? handler.cbs.get_nth_child_type(target, n, ud) : nullptr;
    // Selected ahead of the rebuild, which then checks the new object against the fresh rows. A
    // null result from add_child clears the selection.
    select(added, type);
    rebuild_cache();
}

void gui_hierarchy_contents::do_dupe_now()
{
    sel_place p;
    if (!find_sel_place(p, needs_add)) return;
    void* const ud = p.handler.user_data;
    const int n = p.count;
    before_edit.send();
    // With 3 siblings and the second selected, add_child gets index 1 and the copy's type is read
    // at index 3.
    void* added = p.handler.cbs.add_child(p.parent, p.position, ud, nullptr);
    after_edit.send();
    // the copy too is expected at the end of the siblings
    typeinfo_t const* type = p.handler.cbs.get_nth_child_type ? p.handler.cbs.get_nth_child_type(p.parent, n, ud) : nullptr;
    select(added, type);
    rebuild_cache();
}

void gui_hierarchy_contents::do_delete_now()
{
    sel_place p;
    if (!find_sel_place(p, needs_delete)) return;
    before_edit.send();
    p.handler.cbs.delete_child(p.parent, p.position, p.handler.user_data, nullptr);
    after_edit.send();
    // Dropped before the rebuild so the deleted object's pointer is not matched against the new
    // rows.
    select(nullptr, nullptr);
    rebuild_cache();
}

void gui_hierarchy_contents::do_move(int step)
{
    sel_place p;
    if (!find_sel_place(p, needs_swap)) return;
    if (step < 0 ? p.position <= 0 : p.position >= p.count - 1) return;
    // swap_children takes the lower index first in both directions. From position 2, up swaps 1
    // and 2 and ends at 1; down swaps 2 and 3 and ends at 3.
    const int low = step < 0 ? p.position - 1 : p.position;
    const int moved_to = p.position + step;
    void* const ud = p.handler.user_data;
    before_edit.send();
    p.handler.cbs.swap_children(p.parent, low, low + 1, ud);
    after_edit.send();
    rebuild_cache();
    typeinfo_t const* type = p.handler.cbs.get_nth_child_type(p.parent, moved_to, ud);
    // Reads the object back from its new position; if it is still the selected pointer, nothing is
    // broadcast.
    select(p.handler.cbs.get_nth_child(p.parent, moved_to, ud), type);
}

void gui_hierarchy_contents::do_up_now() { do_move(-1); }
void gui_hierarchy_contents::do_down_now() { do_move(1); }
