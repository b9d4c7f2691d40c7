// gui_hierarchy_controller: the hierarchy editor, a ready-made screen over
// a tree of the client's objects: a vertically scrolling table of the tree
// (its rows from the gui_hierarchy_contents it owns) above a row of five
// buttons: "+" adds a child under the selection (or at the end of the top
// level), "-" deletes, the second "+" duplicates, "^" and "V" move the
// selection among its siblings. Edits made here rebuild the rows; any other
// change of the client's tree is announced by a message from tree_changed,
// which rebuilds them too.
// Main thread only: tree_changed must broadcast on it.
#pragma once

#include "gui_hierarchy_contents.h"
#include "gui_layout_widget_controller.h"

#include "UTL_broadcaster.h"
#include "UTL_reflect.h"

using gui_hierarchy_register_fn = void (*)(gui_hierarchy_table_interface*, void*);

class gui_hierarchy_controller : public gui_layout_widget_controller {
public:
    // Command ids of the five buttons.
    enum : int { cmd_delete = 1, cmd_add = 2, cmd_dupe = 3, cmd_up = 4, cmd_down = 5 };

    // register_types is called once, here, with register_ref. sel_listener
    // (may be null) hears sel_msg with the address of a
    // hierarchy_selection_t; tree_changed (may be null) makes this
    // controller rebuild the rows on any message.
    gui_hierarchy_controller(gui_hierarchy_register_fn register_types, void* register_ref, void* root,
                             typeinfo_t const* root_type, UTL_listener* sel_listener, long sel_msg,
                             UTL_broadcaster* tree_changed, UTL_postcard const& before_edit,
                             UTL_postcard const& after_edit, UTL_postcard const& third_card);
    ~gui_hierarchy_controller() override;   // the contents (detaching the table) before the tree

    void btn_command_received(int id) override;   // unknown ids do nothing
    bool is_cmnd_btn_enabled(int id) override { return is_button_enabled(id); }
    void ReceiveMessage(long, long) override { contents.rebuild_cache(); }
    virtual bool is_button_enabled(int id);   // unknown ids answer true

    gui_hierarchy_contents contents;
};

// The caller owns the controller.
gui_hierarchy_controller* gui_make_hierarchy_editor(gui_hierarchy_register_fn register_types, void* register_ref,
                                                    void* root, typeinfo_t const* root_type,
                                                    UTL_listener* sel_listener, long sel_msg,
                                                    UTL_broadcaster* tree_changed, UTL_postcard const& before_edit,
                                                    UTL_postcard const& after_edit, UTL_postcard const& third_card);
