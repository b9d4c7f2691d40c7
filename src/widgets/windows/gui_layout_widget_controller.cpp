/*
 * Joins child controllers to slots of this controller's widget tree, keeping two links in step:
 * the child's controller to this one, and its root widget to the slot. The slot is looked up by id
 * at each call and never remembered. The navigation page below adds stored titles and flags, with
 * virtual getters a page can override.
 */
#include "gui_layout_widget_controller.h"

#include "UTL_translate.h"
#include "gui_widget.h"

void gui_layout_widget_controller::add_sub_widget_controller(int slot_id, gui_widget_controller* c)
{
    gui_watched<gui_widget> slot(find_by_id(slot_id));
    gui_watched<gui_widget_controller> kept(c);
    if (!internal_add_child_widget_controller(c, true, slot.get())) return;   // owned elsewhere: it stays there
    // its appear notice may have deleted it, or the slot
    if (!kept || !slot) return;
    if (gui_widget* w = c->get_root_widget()) w->set_parent_front(slot.get());
}

void gui_layout_widget_controller::remove_sub_widget_controller(int slot_id, gui_widget_controller* c)
{
    if (gui_widget* w = c->get_root_widget()) w->set_parent_front(nullptr);
    // A controller without a parent has nothing to detach, though its widget has already been
    // taken out of whatever held it.
    if (!c->get_parent_controller()) return;
    internal_remove_child_widget_controller(c, true, find_by_id(slot_id));
}

bool gui_layout_widget_controller::is_sub_widget_attached(int slot_id, gui_widget_controller* c)
{
    gui_widget* slot = find_by_id(slot_id);
    // The middle test matters for an empty slot and a controller without a root widget: both sides
    // would be null and compare equal.
    return slot && slot->get_last_child() && slot->get_last_child() == c->get_root_widget();
}

bool gui_layout_widget_controller::is_sub_widget_attached(int slot_id)
{
    gui_widget* slot = find_by_id(slot_id);
    return slot && slot->count_children() > 0;
}

gui_abstract_nav_page::gui_abstract_nav_page(std::string nav_name, std::string name, std::string help_url,
                                             bool has_done_btn, bool has_dismiss_btn)
    : gui_layout_widget_controller_with_subscreens(std::move(name)),
      m_nav_name(std::move(nav_name)),
      m_help_url(std::move(help_url)),
      m_has_done_btn(has_done_btn),
      m_has_dismiss_btn(has_dismiss_btn)
{
}

// Translated at each call, not stored with the page's other strings.
std::string gui_abstract_nav_page::get_done_button_text() const
{
    return UTL_translate_string("DONE", 0);
}

std::string gui_abstract_nav_page::get_dismiss_button_text() const
{
    return UTL_translate_string("DISMISS", 0);
}
