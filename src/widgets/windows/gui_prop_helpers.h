// gui_prop_helpers: the rows of the property editor. Each row is a helper
// that knows its label, its group depth and the byte offset of its field
// inside one element, fills a value cell from the field and writes the field
// back from an edited cell. The content hands a helper the address of one
// element; the helper works at that address plus its offset. Also the
// texture name catalogue's folder walk.
// A helper writes user input into program memory, so every write checks it
// first: list indexes against the entries, numbers against the row's limits,
// texture names against leaving the texture folder.
// Main thread only.
// [SECTION] callbacks of the protocol
// [SECTION] the base
// [SECTION] the kinds
// [SECTION] texture folder walk
#pragma once

#include "TEX_field.h"
#include "pnl_table_content.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class UTL_postcard;
class gui_widget_controller;
class gui_property_table_interface;

// ---------------------------------------------------------------------------
// [SECTION] callbacks of the protocol
// Plain functions with a refcon handed back unchanged, never owned.

using prop_spec_fn = void (*)(gui_property_table_interface* rows, void* refcon);
using prop_array_count_fn = int (*)(void* data, void* refcon);
using prop_array_index_fn = void* (*)(void* data, int index, void* refcon);   // null: no such element
// Builds a row's own editing panel; may return null. The postcards announce the panel's edits.
using prop_factory_fn = gui_widget_controller* (*)(void* field, void* refcon, const UTL_postcard& will_change,
                                                   const UTL_postcard& did_change, const UTL_postcard& refused);
using prop_summary_get_fn = std::string (*)(const void* field, void* refcon);
using prop_summary_set_fn = bool (*)(void* field, void* refcon, const std::string& text);   // false refuses
using prop_enum_entries = std::vector<std::pair<int, std::string>>;   // value, label
using prop_enum_source_fn = void (*)(prop_enum_entries& entries, void* refcon);

// ---------------------------------------------------------------------------
// [SECTION] the base
class gui_prop_helper {
public:
    gui_prop_helper() = default;
    gui_prop_helper(const gui_prop_helper&) = delete;
    gui_prop_helper& operator=(const gui_prop_helper&) = delete;
    virtual ~gui_prop_helper() = default;

    // Fills a value cell from the field at element + offset.
    virtual void get(char* element, int column, pnl_cell_content& cell) = 0;
    // Writes the field at element + offset from the cell. False: the cell's
    // value was refused and the field left as it was.
    virtual bool set(char* element, int column, const pnl_cell_content& cell) = 0;
    virtual bool is_open() { return true; }
    virtual bool can_open() { return false; }
    virtual void toggle_open() {}

    std::string label;
    int depth = 0;                 // group nesting when the row was added
    long offset = 0;               // -1: the path named no field, never read or written
    prop_factory_fn factory = nullptr;
    void* factory_refcon = nullptr;
    prop_summary_get_fn summary_get = nullptr;
    prop_summary_set_fn summary_set = nullptr;
    void* summary_refcon = nullptr;
};

// ---------------------------------------------------------------------------
// [SECTION] the kinds

class gui_prop_helper_group : public gui_prop_helper {
public:
    explicit gui_prop_helper_group(int open) : is_group_open(open) {}
    void get(char*, int, pnl_cell_content&) override {}
    bool set(char*, int, const pnl_cell_content&) override { return true; }
    bool is_open() override { return is_group_open != 0; }
    bool can_open() override { return true; }
    void toggle_open() override { is_group_open = 1 - is_group_open; }

    int is_group_open;
};

class gui_prop_helper_check_box : public gui_prop_helper {
public:
    void get(char* element, int column, pnl_cell_content& cell) override;
    bool set(char* element, int column, const pnl_cell_content& cell) override;
};

class gui_prop_helper_eyeball : public gui_prop_helper {
public:
    void get(char* element, int column, pnl_cell_content& cell) override;
    bool set(char* element, int column, const pnl_cell_content& cell) override;
};

// Writes clamp to min..max (no clamp when min > max).
class gui_prop_helper_int : public gui_prop_helper {
public:
    gui_prop_helper_int(int min, int max) : min_value(min), max_value(max) {}
    void get(char* element, int column, pnl_cell_content& cell) override;
    bool set(char* element, int column, const pnl_cell_content& cell) override;

    int min_value, max_value;
};

// Writes clamp to min..max (no clamp when min > max); a NaN becomes min.
class gui_prop_helper_float : public gui_prop_helper {
public:
    gui_prop_helper_float(float min, float max, int digits) : min_value(min), max_value(max), digits(float(digits)) {}
    void get(char* element, int column, pnl_cell_content& cell) override;
    bool set(char* element, int column, const pnl_cell_content& cell) override;

    float min_value, max_value;
    float digits;
};

class gui_prop_helper_string : public gui_prop_helper {
public:
    void get(char* element, int column, pnl_cell_content& cell) override;
    bool set(char* element, int column, const pnl_cell_content& cell) override;
};

// Entries from the field's enum description; names must not hold "-".
class gui_prop_helper_enum : public gui_prop_helper {
public:
    gui_prop_helper_enum() = default;
    // Appends one entry; a later entry with an equal value takes the value's index.
    void add_entry(const char* name, int value);
    // A value no entry has is entered with index 0, so the cell shows the first entry.
    void get(char* element, int column, pnl_cell_content& cell) override;
    bool set(char* element, int column, const pnl_cell_content& cell) override;   // false: index out of range

    std::string labels;                  // entry names joined by "-"
    std::map<int, int> index_of_value;
    std::vector<int> value_of_index;
};

// Entries asked from source at every read and write.
class gui_prop_helper_enum_dynamic : public gui_prop_helper {
public:
    gui_prop_helper_enum_dynamic(prop_enum_source_fn source, void* refcon) : source(source), source_refcon(refcon) {}
    void get(char* element, int column, pnl_cell_content& cell) override;   // the last equal entry wins
    bool set(char* element, int column, const pnl_cell_content& cell) override;   // false: index out of range

    prop_enum_source_fn source;
    void* source_refcon;
};

// Where a texture row's names come from: the editor's texture folder, which
// the names are relative to, and its completion of a typed name.
struct gui_prop_texture_source {
    const std::string* dir = nullptr;   // ends with "/" (or is empty); not owned
    pnl_filter_cb filter_cb = nullptr;
    pnl_complete_cb complete_cb = nullptr;
    void* ref = nullptr;                // handed to both
};

// A TEX_field named relative to the source's texture folder, typed with completion.
class gui_prop_helper_texture : public gui_prop_helper {
public:
    gui_prop_helper_texture(gui_prop_texture_source const& source, tex_filter_type filter) : source(source), filter(filter) {}
    void get(char* element, int column, pnl_cell_content& cell) override;
    // Refuses an absolute name or one with a ".." step: a typed name never
    // loads from outside the texture folder.
    bool set(char* element, int column, const pnl_cell_content& cell) override;

    gui_prop_texture_source source;
    tex_filter_type filter;
};

// Shown and edited only through a summary pair and a factory panel.
class gui_prop_helper_custom : public gui_prop_helper {
public:
    void get(char*, int, pnl_cell_content&) override {}
    bool set(char*, int, const pnl_cell_content&) override { return true; }
};

// True when a typed texture name stays inside the texture folder: not
// absolute and without a ".." step.
bool prop_texture_name_is_inside(const std::string& name);

// ---------------------------------------------------------------------------
// [SECTION] texture folder walk
// Adds to names every bmp, png or dds file (any letter case; a name without
// "." is its own extension) under root + relative, as relative paths with
// "/" between folders, depth first. A folder already on the walk's current
// path (same device and inode, a link to a parent say) is not entered again.
// A root without its final "/" is given one.
void rebuild_textures_recursive(const std::string& root, const std::string& relative, std::set<std::string>& names);
