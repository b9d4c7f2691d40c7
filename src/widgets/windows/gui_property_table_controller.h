// gui_property_table_controller: the ready-made property editor. It owns a
// gui_property_table_content, lets the caller's describing function name the
// rows, points the content at the caller's data and texture folder, and
// shows a table on top with a slot (placeholder 1) below it for the panel
// that the selected row's factory makes (or the permanent field's panel).
// The content's change messages go out as copies of the caller's three
// postcards; once a frame it notices a change of the element count.
// A panel taken out of the slot is deleted at the end of the frame.
// Main thread only.
#pragma once

#include "UTL_broadcaster.h"
#include "gui_layout_widget_controller.h"
#include "gui_property_table_content.h"

#include <string>

class pnl_table;

class gui_property_table_controller : public gui_layout_widget_controller {
public:
    // texture_dir may be empty (no catalogue); one without its final "/" gets it.
    gui_property_table_controller(prop_spec_fn describe, void* describe_refcon, void* data, const std::string& texture_dir,
                                  const UTL_postcard& will_change, const UTL_postcard& did_change,
                                  const UTL_postcard& refused);
    ~gui_property_table_controller() override;

    void pre_per_frame() override;   // the element count check; the first frame always runs it
    void ReceiveMessage(long msg, long param) override;

    pnl_table* get_table() const { return table; }

    gui_property_table_content content;
    UTL_postcard will_change_card;
    UTL_postcard did_change_card;
    UTL_postcard refused_card;
    gui_widget_controller* panel_controller = nullptr;   // shown in placeholder 1, or null

private:
    void drop_panel();
    void show_panel(prop_factory_fn factory, void* refcon, void* field);
    void rebuild_selection_panel();   // message 1: an empty slot, then the selection's panel
    void rebuild_perma_panel();

    pnl_table* table = nullptr;   // in the root widget's tree
};

// The caller owns the result and places it like any other controller.
gui_widget_controller* gui_make_property_editor(prop_spec_fn describe, void* describe_refcon, void* data,
                                                const std::string& texture_dir, const UTL_postcard& will_change,
                                                const UTL_postcard& did_change, const UTL_postcard& refused);
