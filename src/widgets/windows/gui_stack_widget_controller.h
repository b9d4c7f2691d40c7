// gui_stack_widget_controller: a stack of page controllers shown one at a
// time in a gui_transition_container of the controller's own tree. A push
// brings the new page in with the transition asked for and keeps its
// reverse; a pop plays that reverse and brings the page below back. Only the
// top page is a child controller; covered pages stay owned by the stack.
// A page popped with delete goes at the end of the frame in which its
// widget has left the container. The navigation stack also lists its pages
// for a bar that shows the path.
// Main thread only.
#pragma once

#include "gui_layout_widget_controller.h"
#include "gui_transition_container.h"

#include <vector>

class gui_stack_widget_controller : public gui_widget_controller {
public:
    // container_id: the transition container of the tree given later.
    gui_stack_widget_controller(std::string name, int container_id)
        : gui_widget_controller(std::move(name)), m_container_id(container_id)
    {
    }
    // A popped page still shown leaving is settled first (back to its owner,
    // or free to go from the deletion list); the top page goes with the child
    // controllers; the covered ones are scheduled for deletion, bottom first.
    ~gui_stack_widget_controller() override;

    // A page has one owner at a time: one already on this or another stack,
    // or owned any other way, is refused with a debug line (false) and stays
    // where it is.
    bool push_sub_widget_controller(gui_widget_controller* page, xon_info_t const& info);
    // Both remove the top page, which page must name: a page that is not on
    // top (null, covered, or popped already and still sliding out) pops
    // nothing, with a debug line, and the answer is false. With delete the
    // page is given up.
    bool pop_sub_widget_controller(gui_widget_controller* page) { return internal_pop_sub_widget_controller(page, false); }
    bool pop_delete_sub_widget_controller(gui_widget_controller* page) { return internal_pop_sub_widget_controller(page, true); }
    // Between them several pushes and pops animate as one transition.
    void lock_transition();
    void unlock_transition();

    void bkgnd_erase_per_frame(int const* bounds) override;   // the top page's
    // Given up, it is laid out no more: what its container still plays ends
    // now, or a page popped with delete would wait for it on the deletion list.
    void will_be_deleted() override;

    const std::vector<gui_widget_controller*>& get_stack() const { return m_stack; }
    // A page deleted while on the stack (by its own appear or disappear
    // notice, say) leaves it; the pages below keep their places.
    void remove_dying_child_widget_controller(gui_widget_controller* c) override;

private:
    bool internal_pop_sub_widget_controller(gui_widget_controller* page, bool delete_it);
    gui_transition_container* container();
    static void delete_cb(gui_xon_pair p);

    int m_container_id;
    std::vector<gui_widget_controller*> m_stack;   // bottom first; owned
    std::vector<xon_info_t> m_return_xons;         // one per push: its reverse
};

class gui_nav_stack_widget_controller : public gui_stack_widget_controller {
public:
    using gui_stack_widget_controller::gui_stack_widget_controller;

    bool push_sub_widget_controller(gui_abstract_nav_page* page, xon_info_t info);
    void pop_sub_widget_controller(gui_abstract_nav_page* page);
    void pop_delete_sub_widget_controller(gui_abstract_nav_page* page);
    const std::vector<const gui_abstract_nav_page*>& get_stack_pages() const { return m_stack_pages; }

private:
    std::vector<const gui_abstract_nav_page*> m_stack_pages;   // always the pages on the stack
};
