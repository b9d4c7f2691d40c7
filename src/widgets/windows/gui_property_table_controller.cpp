// gui_property_table_controller: see the header.
#include "gui_property_table_controller.h"

#include "gui_builder.h"
#include "gui_theme.h"
#include "pnl_table.h"


namespace {

// The placeholder made by the builder and the calls that fill and empty it must use the same
// number.
constexpr int k_panel_slot = 1;

} // namespace

gui_property_table_controller::gui_property_table_controller(prop_spec_fn describe, void* describe_refcon, void* data,
                                                             const std::string& texture_dir,
                                                             const UTL_postcard& will_change,
                                                             const UTL_postcard& did_change,
                                                             const UTL_postcard& refused)
    : gui_layout_widget_controller("property table controller"),
      will_change_card(will_change),
      did_change_card(did_change),
      refused_card(refused)
{
    // The rows are described before the data is known and anyone listens:
    // the first end_spec's message reaches nobody.
    describe(&content, describe_refcon);
    // The data has to be set before the permanent panel is built below, because the field address
    // handed to its factory is computed from it.
    content.set_data(data);
    if (!texture_dir.empty()) content.load_texture_names_from_dir(texture_dir);
    content.AddListener(this);

    // The table packed to the top, the panel's slot filling the rest.
    gui_builder b(this, &g_pln_theme, 1.0f);
    b.START_packer(std::string(), bkgnd_mode_t(3), "packer");
    b.pack_top();
    table = new pnl_table(&content, 18.0f, nullptr, true, 0);
    b.ADD_custom_widget(table);
    table->set_column_width(0, 130.0f, 0.0f);
    // The test is on the function, not on the count it returns, so an array that happens to hold
    // one element still gets the array setting.
    if (content.array_count == dummy_array_count) table->set_column_width(1, 100.0f, 1.0f);
    else table->set_column_width(1, 150.0f, 0.0f);
    b.pack_fill();
    b.ADD_wc_placeholder(k_panel_slot);
    b.END_packer();
    b.finish();

    // Comes after the builder has finished, since the panel goes into the slot made there. Without
    // a permanent field this does nothing.
    rebuild_perma_panel();
}

gui_property_table_controller::~gui_property_table_controller() = default;

gui_widget_controller* gui_make_property_editor(prop_spec_fn describe, void* describe_refcon, void* data,
                                                const std::string& texture_dir, const UTL_postcard& will_change,
                                                const UTL_postcard& did_change, const UTL_postcard& refused)
{
    return new gui_property_table_controller(describe, describe_refcon, data, texture_dir, will_change, did_change, refused);
}

void gui_property_table_controller::drop_panel()
{
    if (!panel_controller) return;
    // The panel leaves the slot while its pointer is still held; clearing the pointer afterwards
    // makes a second drop harmless.
    remove_sub_widget_controller(k_panel_slot, panel_controller);
    // Its widgets may still be in use this frame (the press that changed the
    // selection, say): the toolkit deletes it at the frame's end.
    panel_controller->schedule_delete();
    panel_controller = nullptr;
}

// The slot must be empty and the factory non-null: panel_controller is overwritten without a look
// at the old panel. A factory may return null, which leaves the slot empty.
void gui_property_table_controller::show_panel(prop_factory_fn factory, void* refcon, void* field)
{
    panel_controller = factory(field, refcon, will_change_card, did_change_card, refused_card);
    if (panel_controller) add_sub_widget_controller(k_panel_slot, panel_controller);
}

void gui_property_table_controller::rebuild_selection_panel()
{
    prop_factory_fn factory = nullptr;
    void* refcon = nullptr;
    void* field = nullptr;
    const bool have = content.get_sel_info(&factory, &refcon, &field);
    drop_panel();
    // Both tests are needed: a selected row may have no factory, and a factory may be reported for
    // a row whose field cannot be reached.
    if (have && factory) show_panel(factory, refcon, field);
}

// Does not empty the slot itself; the constructor calls it with nothing shown yet, and
// pre_per_frame drops the old panel first.
void gui_property_table_controller::rebuild_perma_panel()
{
    prop_factory_fn factory = nullptr;
    void* refcon = nullptr;
    void* field = nullptr;
    if (content.get_perma_info(&factory, &refcon, &field) && factory) show_panel(factory, refcon, field);
}

void gui_property_table_controller::pre_per_frame()
{
    // cached_count starts at -1, so the first frame always gets here
    if (!content.recheck_size_per_frame()) return;
    // The old panel was given a field address inside an element, and a resized array may have
    // moved its elements, so the panel is made anew from a fresh address even when the selection
    // stayed the same.
    drop_panel();
    if (content.perma_index != -1) {
        rebuild_perma_panel();
    } else {
        prop_factory_fn factory = nullptr;
        void* refcon = nullptr;
        void* field = nullptr;
        if (content.get_sel_info(&factory, &refcon, &field) && factory) show_panel(factory, refcon, field);
    }
}

void gui_property_table_controller::ReceiveMessage(long msg, long)
{
    switch (msg) {
    case ptm_selection_changed:
        // With a permanent field the slot belongs to that field, and selecting other rows leaves
        // its panel alone.
        if (content.perma_index == -1) rebuild_selection_panel();
        break;
    case ptm_will_change: will_change_card.send(); break;
    case ptm_did_change: did_change_card.send(); break;
    case ptm_change_refused: refused_card.send(); break;
    default: break;
    }
}
