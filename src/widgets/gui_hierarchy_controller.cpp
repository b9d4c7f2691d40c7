/*
 * Builds an editor for a hierarchy held in contents: five command buttons along the bottom and a
 * table in a vertically scrolling pane over the rest. The buttons report to this controller by
 * command id, and it passes both questions, may this run now and run it, on to contents. The table
 * reads the same contents, so the buttons and the rows work on one state. The constructor fills
 * contents first, then assembles the widgets and makes the packer the root widget.
 */
#include "gui_hierarchy_controller.h"

#include "gui_button.h"
#include "gui_packer.h"
#include "gui_row_col.h"
#include "gui_scroller.h"
#include "gui_theme.h"
#include "pnl_table.h"

namespace {

// The push button's rows of the action stack, as the screen builder sets them.
int k_action_stack[6] = {2, 3, 4, 5, 0, 1};

void add_button(gui_widget* row, gui_hierarchy_controller* c, const char* label, int id)
{
    gui_font_style_info style(0, 93);
    auto* b = new gui_action_button(row, "dg_pushbutton.png", g_pln_theme.get_focus_res(), id, true, true, c, false,
                                    style, false);
    // The row table is passed directly and is not const, because reset_image_stack takes its rows
    // writable; all five buttons share it.
    b->reset_image_stack(6, k_action_stack, 0);
    b->set_width_minima(50, 10);
    b->set_all_label(label);
    // Follows set_all_label so that phase 4 ends up with the same text in its own colour, 69.
    b->set_phase_label(4, label, 69);
}

} // namespace

gui_hierarchy_controller::gui_hierarchy_controller(gui_hierarchy_register_fn register_types, void* register_ref,
                                                   void* root, typeinfo_t const* root_type,
                                                   UTL_listener* sel_listener, long sel_msg,
                                                   UTL_broadcaster* tree_changed, UTL_postcard const& before_edit,
                                                   UTL_postcard const& after_edit, UTL_postcard const& third_card)
    : gui_layout_widget_controller("hierarchy"),
      contents(root, root_type, sel_msg, before_edit, after_edit, third_card)
{
    // Registration comes before rebuild_cache, so the cache is built with whatever the callback
    // has added to contents. The callback and both notification partners may be null.
    if (register_types) register_types(&contents, register_ref);
    contents.rebuild_cache();
    if (sel_listener) contents.AddListener(sel_listener);
    if (tree_changed) tree_changed->AddListener(this);

    auto* packer = new gui_packer("", bkgnd_stretch, nullptr, "packer");
    packer->set_cur_pack_position(gui_packer::pack_bottom);
    auto* row = new gui_row_col(packer, gui_horizontal, gui_row_col::fill_natural, gui_row_col::align_left,
                                gui_row_col::align_v_center, "btns");
    add_button(row, this, "+", cmd_add);
    add_button(row, this, "-", cmd_delete);
    add_button(row, this, "+", cmd_dupe);
    add_button(row, this, "^", cmd_up);
    add_button(row, this, "V", cmd_down);
    // The pack position applies to what is added next: the button row took the bottom edge, and
    // the pane now gets what is left.
    packer->set_cur_pack_position(gui_packer::pack_fill);
    auto* pane = new gui_scroll_controller(0, 1, 0, "", packer, &g_pln_theme);
    auto* table = new pnl_table(&contents, 18, nullptr, true, 0);
    table->set_column_width(0, 15, 0);
    table->set_column_width(1, 100, 0);
    // The table goes into the pane's content area, not the pane itself, because the content area
    // is the part that scrolls.
    table->set_parent(pane->get_content_area());
    set_this_as_my_root_widget(packer);
}

// contents is a member of this class, so it is destroyed before the base class deletes the widget
// tree; the table outlives the content it was given.
gui_hierarchy_controller::~gui_hierarchy_controller() = default;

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

// Handles the same five ids as is_button_enabled. A new command needs a case in both: without one
// there its button always counts as enabled, and without one here pressing it does nothing.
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
