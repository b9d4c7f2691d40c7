/*
 * Keeps a stack of widgets under one root, where the order of the children is their depth: layers
 * enter at the front, and the last child is taken as the base. Adding a layer adopts its
 * controller, then places its widget, then moves the focus; removing takes the widget out,
 * detaches the controller and picks a new holder for the focus.
 */
#include "gui_layering_widget_controller.h"

#include "gui_containers.h"


gui_layering_widget_controller::gui_layering_widget_controller(std::string name)
    : gui_widget_controller(std::move(name)), m_layers(new gui_layering_widget(nullptr))
{
    set_this_as_my_root_widget(m_layers);   // owned as any root widget
}

bool gui_layering_widget_controller::add_layered_widget_controller(gui_widget_controller* c)
{
    gui_watched<gui_widget_controller> kept(c);
    if (!internal_add_child_widget_controller(c, true, m_layers)) return false;   // owned elsewhere: it stays there
    if (!kept) return false;   // its appear notice deleted it
    if (gui_widget* w = c->get_root_widget()) w->set_parent_front(m_layers);
    return c->get_default_focus_target()->try_take_focus();
}

bool gui_layering_widget_controller::remove_layered_widget_controller(gui_widget_controller* c)
{
    if (gui_widget* w = c->get_root_widget()) w->set_parent_front(nullptr);
    internal_remove_child_widget_controller(c, true, m_layers);
    // The focus goes to the last child controller still listed. With A, B and C added in turn,
    // removing C asks B, and removing B asks C. With no child controller left the base layer is
    // asked, and without a base the answer is false.
    gui_commander* latent = nullptr;
    if (!get_child_controllers().empty()) latent = get_child_controllers().back()->get_latent_focus();
    else if (gui_widget* base = m_layers->get_last_child()) latent = base->get_latent_focus();
    return latent ? latent->try_take_focus() : false;
}

void gui_layering_widget_controller::show_by_id(int id)
{
    set_opacity_by_id(id, 1);
}

void gui_layering_widget_controller::hide_by_id(int id)
{
    set_opacity_by_id(id, 0);
}

// A missing base or an unknown id changes nothing. Hiding is just opacity 0, so the widget keeps
// its place in the tree.
void gui_layering_widget_controller::set_opacity_by_id(int id, float a)
{
    gui_widget* base = m_layers->get_last_child();
    if (gui_widget* w = base ? base->findByID(id) : nullptr) w->set_opacity(a);
}

gui_widget* gui_layering_widget_controller::place_root_widget(gui_widget* w)
{
    if (w == m_layers || !get_root_widget()) return gui_widget_controller::place_root_widget(w);
    // The back child is the base layer, unless only layers of child
    // controllers stand there: those are their controllers'.
    gui_widget* old = m_layers->get_last_child();
    if (old && old->get_owning_controller() != this) old = nullptr;
    // Placing the current base again reports nothing replaced, so the caller does not dispose of a
    // tree still in use.
    if (old == w) return nullptr;
    if (old) old->set_parent(nullptr);
    if (w) w->set_parent(m_layers);
    return old;
}
