#include "gui_stack_widget_controller.h"

#include "gui_widget.h"

#include "UTL_log.h"

gui_stack_widget_controller::~gui_stack_widget_controller()
{
    // A popped page may still be shown leaving: it goes back to its owner (or
    // its wait on the deletion list ends) before the container goes.
    if (gui_transition_container* box = container()) box->settle_xons();
    if (m_stack.empty()) return;
    m_stack.pop_back();   // still a child controller: it goes with them
    for (gui_widget_controller* page : m_stack) {
        if (!page) continue;
        if (gui_widget* w = page->get_root_widget(); w && w->get_parent()) w->set_parent(nullptr);
        page->set_command_parent(nullptr);
        page->kept_by = nullptr;
        page->schedule_delete();
    }
}

void gui_stack_widget_controller::remove_dying_child_widget_controller(gui_widget_controller* c)
{
    gui_widget_controller::remove_dying_child_widget_controller(c);
    for (std::size_t i = m_stack.size(); i-- > 0;) {
        if (m_stack[i] != c) continue;
        m_stack.erase(m_stack.begin() + std::ptrdiff_t(i));
        m_return_xons.erase(m_return_xons.begin() + std::ptrdiff_t(i));
    }
    c->kept_by = nullptr;
}

void gui_stack_widget_controller::will_be_deleted()
{
    if (gui_transition_container* box = container()) box->settle_xons();
}

gui_transition_container* gui_stack_widget_controller::container()
{
    return dynamic_cast<gui_transition_container*>(find_by_id(m_container_id));
}

void gui_stack_widget_controller::delete_cb(gui_xon_pair p)
{
    if (p.second) --p.second->pending_xon_count;
}

bool gui_stack_widget_controller::push_sub_widget_controller(gui_widget_controller* page, xon_info_t const& info)
{
    // One owner at a time: a page already here, on another stack or owned
    // any other way stays where it is.
    if (page && page->kept_by == this) {
        halden_log_write(halden_log_debug, "GUI", "controller %s: push_sub_widget_controller with a page already on it, ignored",
                         get_name().c_str());
        return false;
    }
    if (!may_adopt(page, "push_sub_widget_controller")) return false;
    gui_transition_container* box = container();
    gui_widget_controller* previous = m_stack.empty() ? nullptr : m_stack.back();
    const bool first = m_stack.empty();
    m_stack.push_back(page);
    m_return_xons.push_back(create_xon_antonym(info));
    page->kept_by = this;
    gui_watched<gui_widget_controller> kept(page);
    internal_add_child_widget_controller(page, true, box);
    if (!kept) return true;   // its appear notice deleted it: it left the stack as it went
    if (box) {
        if (first) box->init_contents({page->get_root_widget(), page});
        else box->queue_xon({page->get_root_widget(), page}, info, nullptr);
    }
    if (previous) internal_remove_child_widget_controller(previous, false, nullptr);
    return true;
}

bool gui_stack_widget_controller::internal_pop_sub_widget_controller(gui_widget_controller* page, bool delete_it)
{
    if (m_stack.empty()) return false;
    // A pop names the page it takes away: one that is no longer on top (its
    // own Back pressed again while it slides out) pops nothing else.
    if (!page || page != m_stack.back()) {
        halden_log_write(halden_log_debug, "GUI", "controller %s: pop of a page that is not on top, ignored",
                         get_name().c_str());
        return false;
    }
    gui_transition_container* box = container();
    ++page->pending_xon_count;
    if (delete_it) page->schedule_delete();
    gui_widget_controller* popped = m_stack.back();
    m_stack.pop_back();
    if (popped) popped->kept_by = nullptr;   // back to its owner, or given up
    const xon_info_t back = m_return_xons.back();
    m_return_xons.pop_back();
    gui_widget_controller* top = m_stack.empty() ? nullptr : m_stack.back();
    if (top) {
        internal_add_child_widget_controller(top, false, box);
        if (box) box->queue_xon({top->get_root_widget(), top}, back, delete_cb);
    }
    if (!top || !box) {
        // No transition takes the widget out: out now, and nothing waits for it.
        // Requests held by a lock may still bring it in: they play first.
        if (box) box->apply_xon_queue();
        if (gui_widget* w = popped->get_root_widget(); w && box && w->get_parent() == box) w->set_parent(nullptr);
        --page->pending_xon_count;
    }
    internal_remove_child_widget_controller(popped, true, nullptr);
    // a page whose widget never came in (pushed and popped behind a lock) has no leaving to clear its link
    gui_widget* w = popped->get_root_widget();
    if (box && popped->get_command_parent() == box && (!w || w->get_parent() != box)) popped->set_command_parent(nullptr);
    return true;
}

void gui_stack_widget_controller::lock_transition()
{
    if (gui_transition_container* box = container()) box->lock_xon();
}

void gui_stack_widget_controller::unlock_transition()
{
    if (gui_transition_container* box = container()) box->unlock_xon();
}

void gui_stack_widget_controller::bkgnd_erase_per_frame(int const* bounds)
{
    if (!m_stack.empty() && m_stack.back()) m_stack.back()->bkgnd_erase_per_frame(bounds);
    else gui_widget_controller::bkgnd_erase_per_frame(bounds);
}

// ---------------------------------------------------------------------------
// the navigation stack

bool gui_nav_stack_widget_controller::push_sub_widget_controller(gui_abstract_nav_page* page, xon_info_t info)
{
    m_stack_pages.push_back(page);
    if (gui_stack_widget_controller::push_sub_widget_controller(page, info)) return true;
    m_stack_pages.pop_back();
    return false;
}

void gui_nav_stack_widget_controller::pop_sub_widget_controller(gui_abstract_nav_page* page)
{
    if (gui_stack_widget_controller::pop_sub_widget_controller(page) && !m_stack_pages.empty()) m_stack_pages.pop_back();
}

void gui_nav_stack_widget_controller::pop_delete_sub_widget_controller(gui_abstract_nav_page* page)
{
    if (gui_stack_widget_controller::pop_delete_sub_widget_controller(page) && !m_stack_pages.empty())
        m_stack_pages.pop_back();
}
