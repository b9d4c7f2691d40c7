// gui_hierarchy_contents: a tree of the client program's own objects as the
// rows of a two-column table (column 0 a show/hide toggle, column 1 the
// name, indented by depth, with a disclosure triangle). The contents owns
// none of the objects: it knows each as an untyped pointer tagged with a
// typeinfo_t used only as an identity, and reaches the tree through the
// callbacks the client registers per type. It keeps a snapshot of the
// visible rows (rebuilt after its own edits; the owner rebuilds after any
// other change of the tree), the open state of every object it has met
// (by pointer, never pruned: an object made at a freed address inherits the
// state) and the selection, announced to its listeners with the address of
// a hierarchy_selection_t that lives for the broadcast only. Every edit is
// bracketed by the before and after postcards.
// Main thread only: callbacks, postcards and broadcasts run inside the
// operation that causes them.
// [SECTION] the client's side
// [SECTION] the contents
#pragma once

#include "UTL_broadcaster.h"
#include "UTL_reflect.h"
#include "pnl_table_content.h"

#include <map>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the client's side

// The record a selection message points at; both null: nothing selected.
struct hierarchy_selection_t {
    void* item = nullptr;
    typeinfo_t const* type = nullptr;
};
// The message's parameter is the record's address.
static_assert(sizeof(long) >= sizeof(hierarchy_selection_t*), "a selection's address must fit the parameter");

// The callbacks of one type; user_data is the pointer registered with it.
// A null callback switches off what it serves; the three child readers must
// be set whenever count_children is. With a query pointer, add_child and
// delete_child change nothing and store non-zero when they could act.
struct gui_hierarchy_cbs {
    int (*count_children)(void* item, void* user_data) = nullptr;
    std::string (*get_nth_child_name)(void* item, int n, void* user_data) = nullptr;
    void* (*get_nth_child)(void* item, int n, void* user_data) = nullptr;
    typeinfo_t const* (*get_nth_child_type)(void* item, int n, void* user_data) = nullptr;
    void* (*add_child)(void* parent, int index, void* user_data, int* query) = nullptr;   // the new child
    void (*delete_child)(void* parent, int index, void* user_data, int* query) = nullptr;
    void (*rename_item)(void* item, std::string const& name, void* user_data) = nullptr;
    void (*swap_children)(void* parent, int a, int b, void* user_data) = nullptr;   // b is a + 1
    int (*get_visible)(void* item, void* user_data) = nullptr;   // 0 hidden
    void (*toggle_visible)(void* item, int option_key, void* user_data) = nullptr;   // option_key: Alt held
};

// What the client's registration code sees of the contents.
class gui_hierarchy_table_interface {
public:
    // Replaces an earlier registration of the same type; rebuilds nothing.
    virtual void register_type(typeinfo_t const* type, gui_hierarchy_cbs const& cbs, void* user_data) = 0;

protected:
    ~gui_hierarchy_table_interface() = default;
};

// ---------------------------------------------------------------------------
// [SECTION] the contents
class gui_hierarchy_contents : public pnl_table_content,
                               public gui_hierarchy_table_interface,
                               public UTL_broadcaster {
public:
    struct type_handler_t {
        gui_hierarchy_cbs cbs;
        void* user_data = nullptr;
    };
    struct hierarchy_item_t {
        std::string name;   // from the parent's get_nth_child_name
        void* item = nullptr;
        typeinfo_t const* type = nullptr;
        int depth = 0;      // 0 for the root's children
    };

    // No handlers, no rows, no selection; only the root open. The owner
    // registers the types, then calls rebuild_cache.
    gui_hierarchy_contents(void* root, typeinfo_t const* root_type, long sel_msg, UTL_postcard const& before_edit,
                           UTL_postcard const& after_edit, UTL_postcard const& third_card);
    ~gui_hierarchy_contents() override;

    // pnl_table_content; rows index row_cache.
    int get_num_columns() override { return 2; }
    int get_num_rows() override { return int(row_cache.size()); }
    // Resets the cell but its text, then column 0 the show/hide toggle (empty
    // without get_visible), any other the name.
    void get_nth_cell(int column, int row, pnl_cell_content& cell) override;
    // Column 0 toggles (no rebuild), any other renames (then rebuilds).
    void set_nth_cell(int column, int row, const pnl_cell_content& cell) override;
    void select_cell(int column, int row) override;
    void disclose_cell(int column, int row) override;
    std::string get_nth_header(int) override { return "Name"; }
    int can_drag_to(int) override { return 0; }
    void do_drag_to(int) override {}
    int external_drag(int, int, float, float, float*, int) override { return 0; }

    void register_type(typeinfo_t const* type, gui_hierarchy_cbs const& cbs, void* user_data) override;

    void rebuild_cache();
    // Broadcasts when item differs from the selection; checks no row.
    void set_sel(void* item, typeinfo_t const* type);

    // The add target is the selection, or the root without one.
    bool can_add_now();
    bool can_delete_now();
    bool can_dupe_now();
    bool can_up_now();
    bool can_down_now();
    // Each checks its conditions again (but asks no query) and does nothing when one fails.
    void do_add_now();
    void do_delete_now();
    void do_dupe_now();
    void do_up_now();
    void do_down_now();

    type_handler_t* get_handler(typeinfo_t const* type);   // null: not registered
    // The first position of item among parent's children; -1 for none.
    int get_index_for_item(type_handler_t* handler, void* parent, void* item);
    // The row of item's parent, from item's lowest row; null when the parent
    // is the root or item has no row.
    hierarchy_item_t* get_parent_for_item(void* item);

    std::map<typeinfo_t const*, type_handler_t> handlers;
    void* root_item;
    typeinfo_t const* root_type;
    std::vector<hierarchy_item_t> row_cache;   // row 0 the lowest on screen: the pre-order reversed
    std::map<void*, int> open_states;          // 1 open; never pruned
    void* sel_item = nullptr;
    typeinfo_t const* sel_type = nullptr;
    long sel_msg;
    UTL_postcard before_edit;
    UTL_postcard after_edit;
    UTL_postcard third_card;   // held for the contents' life; nothing here sends it

private:
    // The selection's parent (the root for a top-level or rowless selection)
    // and its position; false when there is no selection.
    struct sel_place {
        void* parent = nullptr;
        type_handler_t handler;   // a copy: callbacks may register types meanwhile
        int count = 0;
        int position = -1;
    };
    bool find_sel_place(sel_place& out, bool (*needs)(const gui_hierarchy_cbs&));
    bool can_move(int step);
    void do_move(int step);
    void visit(std::string name, void* item, typeinfo_t const* type, int depth);
    int& open_state(void* item) { return open_states.try_emplace(item, 0).first->second; }
    // Stores and broadcasts when item differs from the selection.
    void select(void* item, typeinfo_t const* type);

    std::vector<void*> visiting_;   // the path of the rebuild in progress, root first
};
