/*
 * Builds the screen over one contents object and passes commands to it. The constructor registers
 * the client's types, fills the rows, connects the listeners and only then builds the widgets,
 * with the table reading straight from contents. After that a command id drives both directions:
 * the enabled query maps it to a can_ question on contents, the click maps it to the matching do_
 * edit. This class keeps no state of its own besides contents.
 */
#include "gui_hierarchy_controller.h"

#include "gui_builder.h"
#include "gui_theme.h"
#include "pnl_table.h"

gui_hierarchy_controller::gui_hierarchy_controller(gui_hierarchy_register_fn register_types, void* register_ref,
                                                   void* root, typeinfo_t const* root_type,
                                                   UTL_listener* sel_listener, long sel_msg,
                                                   UTL_broadcaster* tree_changed, UTL_postcard const& before_edit,
                                                   UTL_postcard const& after_edit, UTL_postcard const& third_card)
    : gui_layout_widget_controller("hierarchy"),
      contents(root, root_type, sel_msg, before_edit, after_edit, third_card)
{
    // Must come before rebuild_cache, so that the first build of the rows already finds the
    // client's types registered. A null function skips the registration.
    if (register_types) register_types(&contents, register_ref);
    contents.rebuild_cache();
    // Added after the first rebuild, so the listener hears nothing of that one.
    if (sel_listener) contents.AddListener(sel_listener);
    if (tree_changed) tree_changed->AddListener(this);

    gui_builder b(this, &g_pln_theme, 1.0f);
    b.START_packer("packer");
    // The button row is packed at the bottom before pack_fill hands the remaining space to the
    // scrolling table. Each START needs its END, innermost first, before finish.
    b.pack_bottom();
    b.START_row(gui_row_col::align_left, gui_row_col::align_v_center, "btns");
    b.ADD_action_button_std_text("+", cmd_add);
    b.ADD_action_button_std_text("-", cmd_delete);
    // Shares its label with the add button; only the command id tells the two apart.
    b.ADD_action_button_std_text("+", cmd_dupe);
    b.ADD_action_button_std_text("^", cmd_up);
    b.ADD_action_button_std_text("V", cmd_down);
    b.END_row();
    b.pack_fill();
    b.START_scroll_controller(0, 1, 0, "");
    auto* table = new pnl_table(&contents, 18, nullptr, true, 0);   // every column indented
    table->set_column_width(0, 15, 0);
    table->set_column_width(1, 100, 0);
    b.ADD_custom_widget(table);
    b.END_scroll_controller();
    b.END_packer();
    b.finish();
}

gui_hierarchy_controller::~gui_hierarchy_controller() = default;

// A new command needs a case here and in btn_command_received. With one only there, its button
// would stay enabled throughout; with one only here, its click would do nothing.
bool gui_hierarchy_controller::is_button_enabled(int id)
{
    switch (id) {
    case cmd_add: return contents.can_add_now();
    case cmd_delete: return contents.can_delete_now();
    case cmd_dupe: return contents.can_dupe_now();
    case cmd_up: return contents.can_up_now();
    case cmd_down: return contents.can_down_now();
    default: return true;
    }
}

void gui_hierarchy_controller::btn_command_received(int id)
{
    switch (id) {
    case cmd_add: contents.do_add_now(); break;
    case cmd_delete: contents.do_delete_now(); break;
    case cmd_dupe: contents.do_dupe_now(); break;
    case cmd_up: contents.do_up_now(); break;
    case cmd_down: contents.do_down_now(); break;
    default: break;
    }
}

// The arguments reach the constructor unchanged, so its null rules hold here too: register_types,
// sel_listener and tree_changed may each be null.
gui_hierarchy_controller* gui_make_hierarchy_editor(gui_hierarchy_register_fn register_types, void* register_ref,
                                                    void* root, typeinfo_t const* root_type,
                                                    UTL_listener* sel_listener, long sel_msg,
                                                    UTL_broadcaster* tree_changed, UTL_postcard const& before_edit,
                                                    UTL_postcard const& after_edit, UTL_postcard const& third_card)
{
    // new releases the memory when the constructor throws
    return new gui_hierarchy_controller(register_types, register_ref, root, root_type, sel_listener, sel_msg,
                                        tree_changed, before_edit, after_edit, third_card);
}
