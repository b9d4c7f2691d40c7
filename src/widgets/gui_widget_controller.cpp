/*
 * Keeps a controller's root widget and the shared stack of root controllers. Replacing the root
 * deletes the old tree and puts the new one under the same host widget, while the stack's back
 * decides which controller and root widget count as being on top.
 */
#include "gui_widget_controller.h"

#include "gui_widget.h"

std::vector<gui_widget_controller*> gui_widget_controller::controller_stack;

gui_widget_controller::gui_widget_controller(std::string name) : gui_commander(nullptr), m_name(std::move(name))
{
}

gui_widget_controller::~gui_widget_controller() = default;

void gui_widget_controller::debug_get_all_children(std::vector<gui_commander*>& out)
{
    out.clear();
    if (m_root_widget) out.push_back(m_root_widget.get());
}

void gui_widget_controller::set_this_as_my_root_widget(gui_widget* w)
{
    gui_widget* host = nullptr;
    if (m_root_widget) {
        // The host must be read before the reset, since the old root is deleted there and its
        // parent could no longer be asked for.
        host = m_root_widget->get_parent();
        m_root_widget.reset();   // a hosted root leaves its host's list as it goes
    }
    m_root_widget.reset(w);
    if (!w) return;
    w->set_owning_controller(this);
    w->set_parent(host);
}

gui_widget_controller* gui_widget_controller::get_top()
{
    return controller_stack.empty() ? nullptr : controller_stack.back();
}

gui_widget* gui_widget_controller::get_top_widget()
{
    gui_widget_controller* top = get_top();
    // Covers both an empty stack and a null entry at its back.
    return top ? top->m_root_widget.get() : nullptr;
}

bool gui_widget_controller::translate_click(float*, float*)
{
    return get_top() != nullptr;
}
