// gui_property_table_content: see the header.
// [SECTION] describing the rows (begin_spec to set_array_handlers)
// [SECTION] cells and selection
// [SECTION] texture catalogue
#include "gui_property_table_content.h"

#include "UTL_reflect.h"
#include "UTL_string.h"

#include <algorithm>

// Turns a run of describing calls into a flat list of helpers, each with a byte offset and a
// nesting depth, and serves table cells from it. rebuild_cache derives the visible rows from that
// list, so it has to run after the describing calls and after a group opens or closes. A cell
// resolves to a helper by its row and to an element by its column. The selection is kept as a
// helper and a column, not as a row number, so it survives rows shifting when other groups open or
// close. The texture functions serve the texture rows with names from a folder.
int dummy_array_count(void*, void*)
{
    return 1;
}

// Together with dummy_array_count this makes a plain object look like an array of one, so
// element() needs no special case for it.
void* dummy_array_index(void* data, int, void*)
{
    return data;
}

// ---------------------------------------------------------------------------
// [SECTION] describing the rows (begin_spec to set_array_handlers)

void gui_property_table_content::append(const char* label, const char* path, std::unique_ptr<gui_prop_helper> helper)
{
    // A null path gives offset 0, which is the element itself; group rows rely on this and so stay
    // selectable. Only a path that was given and not found leads to -1.
    helper->offset = path ? long(offset_from_path(spec_type, path)) : 0;
    add_helper_util(label, helper.release());
}

// The offset is left as the caller set it; append fills it in beforehand. Label and depth are set
// here, so a helper added directly takes its place in the group that is open at that moment.
void gui_property_table_content::add_helper_util(const char* label, gui_prop_helper* helper)
{
    helpers.emplace_back(helper);
    helper->label = label ? label : "";
    helper->depth = group_depth;
}

void gui_property_table_content::begin_spec(const typeinfo_t* type)
{
    // Paths of later rows are looked up in this type. Rows described earlier are kept, so a second
    // spec adds to them.
    spec_type = type;
    group_depth = 0;
}

void gui_property_table_content::end_spec()
{
    rebuild_cache();
}

void gui_property_table_content::begin_group(const char* label, int open)
{
    // The header row is added before the depth goes up: a group begun at depth 0 has its header at
    // 0 and its members at 1. rebuild_cache depends on that difference to find the members.
    append(label, nullptr, std::make_unique<gui_prop_helper_group>(open));
    ++group_depth;
}

void gui_property_table_content::end_group()
{
    // Must pair with a begin_group, or the rows that follow get the wrong depth.
    --group_depth;
}

void gui_property_table_content::add_bool_prop(const char* label, const char* path)
{
    append(label, path, std::make_unique<gui_prop_helper_check_box>());
}

void gui_property_table_content::add_visible_prop(const char* label, const char* path)
{
    append(label, path, std::make_unique<gui_prop_helper_eyeball>());
}

void gui_property_table_content::add_int_prop(const char* label, const char* path, int min, int max)
{
    append(label, path, std::make_unique<gui_prop_helper_int>(min, max));
}

void gui_property_table_content::add_float_prop(const char* label, const char* path, float min, float max, int digits)
{
    append(label, path, std::make_unique<gui_prop_helper_float>(min, max, digits));
}

void gui_property_table_content::add_string_prop(const char* label, const char* path)
{
    append(label, path, std::make_unique<gui_prop_helper_string>());
}

void gui_property_table_content::add_enum_prop(const char* label, const char* path)
{
    auto helper = std::make_unique<gui_prop_helper_enum>();
    const fieldinfo_t* f = fieldinfo_from_path(spec_type, path);
    // a field without an enum description gives a row without entries
    if (f && f->type && f->type->enum_values)
        for (size_t i = 0; i < f->type->enum_count; ++i)
            helper->add_entry(f->type->enum_values[i].name, f->type->enum_values[i].value);
    append(label, path, std::move(helper));
}

void gui_property_table_content::add_dynamic_enum_prop(const char* label, const char* path, prop_enum_source_fn source,
                                                       void* refcon)
{
    append(label, path, std::make_unique<gui_prop_helper_enum_dynamic>(source, refcon));
}

void gui_property_table_content::add_texture_prop(const char* label, const char* path, tex_filter_type filter)
{
    // The source carries the address of texture_dir rather than its text, so the folder may be
    // loaded after the row is described, as the controller does. The content is also the refcon of
    // both callbacks.
    append(label, path,
           std::make_unique<gui_prop_helper_texture>(gui_prop_texture_source{&texture_dir, &tex_filter_cb, &tex_complete_cb, this},
                                                     filter));
}

void gui_property_table_content::add_custom_prop(const char* label, const char* path)
{
    append(label, path, std::make_unique<gui_prop_helper_custom>());
}

void gui_property_table_content::set_factory(prop_factory_fn factory, void* refcon)
{
    if (gui_prop_helper* h = last_row()) {
        h->factory = factory;
        h->factory_refcon = refcon;
    }
}

void gui_property_table_content::set_summary(prop_summary_get_fn get, prop_summary_set_fn set, void* refcon)
{
    if (gui_prop_helper* h = last_row()) {
        h->summary_get = get;
        h->summary_set = set;
        h->summary_refcon = refcon;
    }
}

void gui_property_table_content::set_perma_field()
{
    if (helpers.empty()) return;
    // Kept as an index into helpers, not as a visible row, so closing a group around the field
    // does not lose it.
    perma_index = int(helpers.size()) - 1;
    perma_element = 0;
}

void gui_property_table_content::set_array_handlers(prop_array_count_fn count, prop_array_index_fn index, void* refcon)
{
    array_count = count;
    array_index = index;
    array_refcon = refcon;
}

// ---------------------------------------------------------------------------
// [SECTION] cells and selection

int gui_property_table_content::get_num_columns()
{
    // The extra column holds the names: three elements give four columns, and value column 3 shows
    // element 2.
    return data ? array_count(data, array_refcon) + 1 : 0;
}

// The row is not range-checked here, unlike in the writing and selecting methods, so it must be
// below get_num_rows().
void gui_property_table_content::get_nth_cell(int column, int row, pnl_cell_content& cell)
{
    // Every flag is reset first because a row without a field or an element returns early and
    // would otherwise keep the values of the cell drawn before.
    cell.kind = cell_empty;
    cell.selected = cell.has_disclosure = cell.disclosed = cell.indent = 0;
    cell.can_edit = cell.can_select = cell.can_disclose = cell.can_drag = 0;
    cell.text_color = pnl_keep_text_color;
    cell.help_tip.clear();

    gui_prop_helper* h = visible_rows[size_t(row)];
    cell.can_select = h->offset != -1;
    // A selected row is marked in two places, its name and the chosen value column; its other
    // value cells stay unmarked.
    cell.selected = h == sel_helper && (column == 0 || column == sel_column);
    if (column == 0) {
        cell.kind = cell_text;
        cell.text = h->label;
        cell.indent = h->depth;
        cell.has_disclosure = cell.can_disclose = h->can_open();
        cell.disclosed = h->is_open();
        return;
    }
    char* e = element(column - 1);
    if (!e || h->offset == -1) return;
    // A summary replaces the helper's own display. Without a setter the text is shown but cannot
    // be edited.
    if (h->summary_get) {
        cell.text = h->summary_get(e + h->offset, h->summary_refcon);
        cell.kind = cell_text;
        cell.can_edit = h->summary_set != nullptr;
        return;
    }
    h->get(e, column, cell);
}

void gui_property_table_content::set_nth_cell(int column, int row, const pnl_cell_content& cell)
{
    if (column < 1 || row < 0 || size_t(row) >= visible_rows.size()) return;
    gui_prop_helper* h = visible_rows[size_t(row)];
    char* e = element(column - 1);
    if (!e || h->offset == -1) return;
    // Sent before the write so that listeners can still read the old value. One of the two
    // messages below follows, so a refused value has had its will-change too.
    broadcast(ptm_will_change);
    const bool ok = h->summary_set ? h->summary_set(e + h->offset, h->summary_refcon, cell.text)
                                   : h->set(e, column, cell);
    broadcast(ok ? ptm_did_change : ptm_change_refused);
}

void gui_property_table_content::select_cell(int column, int row)
{
    if (row < 0 || size_t(row) >= visible_rows.size()) return;
    gui_prop_helper* h = visible_rows[size_t(row)];
    if (column <= 0) column = 1;
    // Selecting the same cell again sends nothing, which spares the controller a rebuild of its
    // panel.
    if (h == sel_helper && column == sel_column) return;
    // Both fields are stored before the message goes out, since a listener asks get_sel_info for
    // the new selection.
    sel_helper = h;
    sel_column = column;
    broadcast(ptm_selection_changed);
}

void gui_property_table_content::set_sel(gui_prop_helper* helper, int column)
{
    if (helper == sel_helper && column == sel_column) return;
    sel_helper = helper;
    sel_column = column;
    broadcast(ptm_selection_changed);
}

void gui_property_table_content::disclose_cell(int, int row)
{
    if (row < 0 || size_t(row) >= visible_rows.size()) return;
    visible_rows[size_t(row)]->toggle_open();
    // The rows must be worked out again at once; a selection inside a group that has just closed
    // is dropped there.
    rebuild_cache();
}

// All three out-pointers must be valid, unlike in get_perma_info. Factory and refcon may be filled
// even when the result is false, so callers have to test the result as well.
bool gui_property_table_content::get_sel_info(prop_factory_fn* factory, void** refcon, void** field)
{
    if (!sel_helper) return false;
    *factory = sel_helper->factory;
    *refcon = sel_helper->factory_refcon;
    // Value column 3 means element 2; a column of 0 or -1 falls back to element 0.
    char* e = element(std::max(sel_column - 1, 0));
    if (!e || sel_helper->offset == -1) return false;
    *field = e + sel_helper->offset;
    return true;
}

bool gui_property_table_content::get_perma_info(prop_factory_fn* factory, void** refcon, void** field)
{
    if (perma_index == -1) return false;
    gui_prop_helper* h = helpers[size_t(perma_index)].get();
    if (factory) *factory = h->factory;
    if (refcon) *refcon = h->factory_refcon;
    char* e = element(perma_element);
    if (!e || h->offset == -1) return false;
    if (field) *field = e + h->offset;
    return true;
}

bool gui_property_table_content::recheck_size_per_frame()
{
    const int n = array_count(data, array_refcon);
    if (n == cached_count) return false;
    cached_count = n;
    notify_row_col_count_changed();
    // sel_column n is the last value column: it goes too
    if (sel_column >= n && !(sel_helper == nullptr && sel_column == -1)) {
        sel_helper = nullptr;
        sel_column = -1;
        broadcast(ptm_selection_changed);
    }
    return true;
}

// Walks the helpers in described order and, after a row that is not open, skips the deeper ones
// following it. With depths 0, 1, 2, 0 and the first row closed, helpers 0 and 3 remain. An inner
// group keeps its own open state while an outer one is closed.
void gui_property_table_content::rebuild_cache()
{
    visible_rows.clear();
    bool found = false;
    size_t i = 0;
    while (i < helpers.size()) {
        gui_prop_helper* h = helpers[i].get();
        if (h == sel_helper) found = true;
        visible_rows.push_back(h);
        ++i;
        if (!h->is_open())
            while (i < helpers.size() && helpers[i]->depth > h->depth) ++i;
    }
    std::reverse(visible_rows.begin(), visible_rows.end());
    // sel_column starts at -1, so the first rebuild sends a message even though nothing was
    // selected. It then becomes 0, and later rebuilds without a selection stay silent.
    if (!found && (sel_helper || sel_column != 0)) {
        sel_helper = nullptr;
        sel_column = 0;
        broadcast(ptm_selection_changed);
    }
    notify_row_col_count_changed();
}

// ---------------------------------------------------------------------------
// [SECTION] texture catalogue

void gui_property_table_content::load_texture_names_from_dir(const std::string& dir)
{
    texture_dir = dir;
    if (!texture_dir.empty() && texture_dir.back() != '/') texture_dir += '/';
    texture_names.clear();
    rebuild_textures_recursive(texture_dir, "", texture_names);
}

void gui_property_table_content::tex_filter_cb(const std::string& text, std::vector<std::string>& out, void* refcon)
{
    auto* me = static_cast<gui_property_table_content*>(refcon);
    me->texture_names.clear();
    rebuild_textures_recursive(me->texture_dir, "", me->texture_names);   // the folder as it is now
    const std::vector<std::string> words = str_tokenize(text, " \t\n\v\f\r");
    out.clear();
    // A name must hold all the words, in any order: "wood oak" keeps "oak/dark_wood" but not
    // "wood/pine". Text without words keeps every name.
    for (const std::string& name : me->texture_names) {
        bool all = true;
        for (const std::string& w : words)
            if (!lo_case_find_str(w.c_str(), name.c_str())) {
                all = false;
                break;
            }
        if (all) out.push_back(name);
    }
}

int gui_property_table_content::tex_complete_cb(std::string& text, void* refcon)
{
    auto* me = static_cast<gui_property_table_content*>(refcon);
    // In sorted order the names sharing a prefix stand side by side, beginning at the lower bound,
    // so the loop can stop at the first one that differs. With "brick_a" and "brick_b" listed,
    // "bri" becomes "brick_". The names are those of the last listing; the folder is not read
    // again here.
    auto it = me->texture_names.lower_bound(text);
    if (it == me->texture_names.end() || !str_has_prefix(*it, text)) return 0;
    std::string common = *it;
    for (++it; it != me->texture_names.end() && str_has_prefix(*it, text); ++it) cut_to_match(common, *it);
    text = common;
    return 1;
}
