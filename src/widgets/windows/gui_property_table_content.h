// gui_property_table_content: the property editor's table content. A
// program describes the fields of one of its structs once, as calls on
// gui_property_table_interface (a row description); the content turns them into rows
// (one helper each, gui_prop_helpers.h) and columns: column 0 the names,
// indented by group depth, then one value column per element (one element,
// the object itself, unless array functions are given).
// Fields are found by dotted path through the struct's typeinfo_t; a row
// whose path names no field keeps offset -1 and never touches memory.
// The content broadcasts prop_table_msg codes (parameter 0): the selection
// changed, before and after each value write, and a refused write.
// It owns its helpers; never the data, the elements, the refcons or the
// listeners.
// Main thread only.
// [SECTION] describing the rows (begin_spec to set_array_handlers)
// [SECTION] the content
#pragma once

#include "UTL_broadcaster.h"
#include "gui_prop_helpers.h"
#include "pnl_table_content.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

struct typeinfo_t;

enum prop_table_msg : long {
    ptm_selection_changed = 1,   // the selected row or column changed, or the selection was dropped
    ptm_will_change = 2,         // before every value write from a cell
    ptm_did_change = 3,          // after the field was written
    ptm_change_refused = 4,      // the value was refused; the field keeps what the setter left
};

// ---------------------------------------------------------------------------
// [SECTION] describing the rows (begin_spec to set_array_handlers)
// begin_spec comes first. set_factory, set_summary and set_perma_field
// address the last row appended, of whatever kind; before any row they do
// nothing.
class gui_property_table_interface {
public:
    virtual void begin_spec(const typeinfo_t* type) = 0;
    virtual void end_spec() = 0;
    virtual void begin_group(const char* label, int open) = 0;   // open: 1 open, 0 closed
    virtual void end_group() = 0;
    virtual void add_bool_prop(const char* label, const char* path) = 0;
    virtual void add_visible_prop(const char* label, const char* path) = 0;
    virtual void add_int_prop(const char* label, const char* path, int min, int max) = 0;
    virtual void add_float_prop(const char* label, const char* path, float min, float max, int digits) = 0;
    virtual void add_string_prop(const char* label, const char* path) = 0;
    // Entries read now from the field's enum description; none without one.
    virtual void add_enum_prop(const char* label, const char* path) = 0;
    virtual void add_dynamic_enum_prop(const char* label, const char* path, prop_enum_source_fn source,
                                       void* refcon) = 0;
    virtual void add_texture_prop(const char* label, const char* path, tex_filter_type filter) = 0;
    virtual void add_custom_prop(const char* label, const char* path) = 0;
    virtual void set_factory(prop_factory_fn factory, void* refcon) = 0;
    virtual void set_summary(prop_summary_get_fn get, prop_summary_set_fn set, void* refcon) = 0;
    virtual void set_perma_field() = 0;
    virtual void set_array_handlers(prop_array_count_fn count, prop_array_index_fn index, void* refcon) = 0;

protected:
    ~gui_property_table_interface() = default;
};

int dummy_array_count(void* data, void* refcon);            // 1
void* dummy_array_index(void* data, int index, void* refcon);   // data itself

// ---------------------------------------------------------------------------
// [SECTION] the content
class gui_property_table_content : public gui_property_table_interface,
                                   public pnl_table_content,
                                   public UTL_broadcaster {
public:
    gui_property_table_content() = default;
    ~gui_property_table_content() override = default;

    // describing the rows
    void begin_spec(const typeinfo_t* type) override;
    void end_spec() override;   // builds the row cache
    void begin_group(const char* label, int open) override;
    void end_group() override;
    void add_bool_prop(const char* label, const char* path) override;
    void add_visible_prop(const char* label, const char* path) override;
    void add_int_prop(const char* label, const char* path, int min, int max) override;
    void add_float_prop(const char* label, const char* path, float min, float max, int digits) override;
    void add_string_prop(const char* label, const char* path) override;
    void add_enum_prop(const char* label, const char* path) override;
    void add_dynamic_enum_prop(const char* label, const char* path, prop_enum_source_fn source, void* refcon) override;
    void add_texture_prop(const char* label, const char* path, tex_filter_type filter) override;
    void add_custom_prop(const char* label, const char* path) override;
    void set_factory(prop_factory_fn factory, void* refcon) override;
    void set_summary(prop_summary_get_fn get, prop_summary_set_fn set, void* refcon) override;
    void set_perma_field() override;
    void set_array_handlers(prop_array_count_fn count, prop_array_index_fn index, void* refcon) override;

    // pnl_table_content: rows are visible_rows, columns 0 (names) and 1 up to the element count.
    int get_num_columns() override;   // 0 without data
    int get_num_rows() override { return int(visible_rows.size()); }
    void get_nth_cell(int column, int row, pnl_cell_content& cell) override;
    void set_nth_cell(int column, int row, const pnl_cell_content& cell) override;
    void select_cell(int column, int row) override;   // a column of 0 or less becomes 1
    void disclose_cell(int column, int row) override;
    std::string get_nth_header(int column) override { return column == 0 ? "Name" : "Value"; }
    int can_drag_to(int) override { return 0; }
    void do_drag_to(int) override {}
    int external_drag(int, int, float, float, float*, int) override { return 0; }

    void set_data(void* d) { data = d; }   // nothing rebuilt or told
    // As select_cell, with the helper given and the column as it is.
    void set_sel(gui_prop_helper* helper, int column);
    // The selected row's factory, its refcon and its field in the selected
    // column's element; false without a selection, an element or a field.
    bool get_sel_info(prop_factory_fn* factory, void** refcon, void** field);
    // The same for the permanent field; null out-pointers are skipped.
    bool get_perma_info(prop_factory_fn* factory, void** refcon, void** field);
    // Whether the element count changed since the last call; a selection in
    // a column the new count lacks, the last value column included, is dropped.
    bool recheck_size_per_frame();
    void rebuild_cache();
    void add_helper_util(const char* label, gui_prop_helper* helper);   // takes helper

    // The texture catalogue. dir gets a final "/" when it lacks one.
    void load_texture_names_from_dir(const std::string& dir);
    // refcon: the content. Lists the folder again, then keeps the names
    // holding every white-space separated word of text, ignoring case.
    static void tex_filter_cb(const std::string& text, std::vector<std::string>& out, void* refcon);
    // refcon: the content. 1 when some name begins with text, which becomes
    // their longest common prefix; 0 (text unchanged) when none does.
    static int tex_complete_cb(std::string& text, void* refcon);

    // The element at index, or null.
    char* element(int index) { return static_cast<char*>(array_index(data, index, array_refcon)); }

    std::set<std::string> texture_names;   // relative to texture_dir, byte-wise order
    std::string texture_dir;               // ends with "/" (or is empty)
    std::vector<gui_prop_helper*> visible_rows;   // row 0 is the last visible helper
    std::vector<std::unique_ptr<gui_prop_helper>> helpers;   // in the order the rows were described
    const typeinfo_t* spec_type = nullptr;
    void* data = nullptr;                  // null: no columns
    int group_depth = 0;
    gui_prop_helper* sel_helper = nullptr;
    int sel_column = -1;                   // 1 and up when selected; -1 or 0 for none
    prop_array_count_fn array_count = dummy_array_count;
    prop_array_index_fn array_index = dummy_array_index;
    void* array_refcon = nullptr;
    int cached_count = -1;                 // the count the last check saw
    int perma_index = -1;                  // index in helpers of the permanent field
    int perma_element = 0;

private:
    void append(const char* label, const char* path, std::unique_ptr<gui_prop_helper> helper);
    gui_prop_helper* last_row() { return helpers.empty() ? nullptr : helpers.back().get(); }
    void broadcast(long msg) { BroadcastMessage(msg, 0); }
};
