/*
 * Routes controller input through a tree of nodes that each remember at most one focused child.
 * The links followed from the root form the focus chain, and its last node is the command focus;
 * links in other branches are only remembered and come alive when the chain reaches them. The old
 * focus is told before links change, and as that call may delete or move nodes, the code that goes
 * on to write links checks again first.
 */
#include "gui_commander.h"

#include <cstdio>

gui_commander* gui_commander::s_root = nullptr;

gui_commander::gui_commander(gui_commander* parent) : m_parent(parent)
{
}

gui_commander::~gui_commander()
{
    end_lifetime();
    if (s_root == this) {
        s_root = nullptr;   // no one is told
    } else {
        drop_focus_from_parent(get_command_focus() != this);   // a dying node is never called back
    }
    m_parent = nullptr;
}

bool gui_commander::recursive_dispatch_controller_input(controller_button button, int flags)
{
    // The deepest focused node is asked first, and a parent gets only what its child refused.
    if (m_focused_child && m_focused_child->recursive_dispatch_controller_input(button, flags)) return true;
    return handle_controller_input(button, flags);
}

void gui_commander::set_command_parent(gui_commander* p)
{
    if (p == m_parent) return;
    // Done before m_parent changes, as the drop needs the old parent to find the links to clear.
    drop_focus_from_parent(true);
    m_parent = p;   // our own focused child stays: the branch's latent focus
}

void gui_commander::drop_focus_from_parent(bool tell_focus)
{
    if (!m_parent || m_parent->m_focused_child != this) return;
    if (is_in_focus_chain()) {
        gui_commander* focus = get_command_focus();
        const bool dying = lifetime_ended();   // from the destructor: never called back, nothing to watch
        gui_watched<gui_commander> self(this);
        if (tell_focus && focus) focus->will_lose_focus();
        if ((!dying && !self) || !m_parent || m_parent->m_focused_child != this) return;   // the notice changed the chain
        clear_links_upward(m_parent);
    } else {
        // The live focus does not hang on this link, so nobody is told and the links further up
        // stay.
        m_parent->m_focused_child = nullptr;
    }
}

void gui_commander::clear_links_upward(gui_commander* from)
{
    // Links go one by one until a node that can take focus is left as the chain's end. From a
    // panel that cannot, under a root that can, both links go and the root has the focus.
    for (gui_commander* n = from; n; n = n->m_parent) {
        n->m_focused_child = nullptr;
        if (n->can_take_focus()) return;
    }
}

bool gui_commander::focus_path_allowed() const
{
    const gui_commander* top = this;
    for (gui_commander* n = m_parent; n; n = n->m_parent) {
        if (!n->can_be_in_focus_chain()) return false;
        top = n;
    }
    // A detached branch ends at some other top and is refused, as is every node while there is no
    // root.
    return top == s_root;
}

bool gui_commander::take_focus_along_path()
{
    // The old focus's notice is outside code: it may delete this node or its path.
    gui_watched<gui_commander> self(this);
    if (gui_commander* focus = get_command_focus()) focus->will_lose_focus();
    if (!self || !focus_path_allowed()) return false;
    // Links are set from this node up to the root, then its own is cleared, so the chain ends here
    // and not in a child remembered from before.
    for (gui_commander* n = this; n->m_parent; n = n->m_parent) n->m_parent->m_focused_child = n;
    m_focused_child = nullptr;
    return true;
}

bool gui_commander::try_take_focus()
{
    if (get_command_focus() == this) return true;
    if (!can_take_focus() || !focus_path_allowed()) return false;
    return take_focus_along_path();
}

void gui_commander::give_up_focus()
{
    gui_watched<gui_commander> self(this);
    if (gui_commander* focus = get_command_focus()) focus->will_lose_focus();
    // This node keeps its own focused child, so the branch remembers where its focus was.
    if (self) clear_links_upward(m_parent);
}

bool gui_commander::move_my_focus_to(gui_commander* target)
{
    if (target == m_focused_child) return true;
    if (!is_in_focus_chain()) {
        m_focused_child = target;   // only the latent focus changes
        return true;
    }
    // Starts at the deepest remembered node under target, so going back to a panel restores its
    // last focus, then climbs to the first node that can take it; reaching this node means
    // failure.
    gui_commander* cand = target->get_latent_focus();
    if (cand == this) return false;
    for (;;) {
        if (cand == get_command_focus()) return true;
        if (cand->can_take_focus() && cand->focus_path_allowed()) break;
        cand = cand->m_parent;
        if (cand == this || !cand) return false;
    }
    return cand->take_focus_along_path();
}

void gui_commander::set_latent_focus_to(gui_commander* target)
{
    if (is_in_focus_chain()) {
        if (!target || target == get_command_focus()) return;
        if (target->can_take_focus() && target->focus_path_allowed()) target->take_focus_along_path();
        return;
    }
    if (!target || target == this) return;
    gui_commander* n = target;
    while (n->m_parent && n->m_parent != this) n = n->m_parent;
    if (n->m_parent != this) return;   // outside the subtree
    // Target is known to be below this node, so the walk ends here. Target's own remembered child
    // stays, and the latent focus may thus lie deeper than target.
    for (n = target; n != this; n = n->m_parent) n->m_parent->m_focused_child = n;
}

bool gui_commander::is_in_focus_chain() const
{
    const gui_commander* n = this;
    for (; n->m_parent; n = n->m_parent)
        if (n->m_parent->m_focused_child != n) return false;
    return n == s_root;
}

bool gui_commander::has_focus() const
{
    return !m_focused_child && is_in_focus_chain();
}

gui_commander* gui_commander::get_latent_focus()
{
    gui_commander* n = this;
    while (n->m_focused_child) n = n->m_focused_child;
    return n;
}

gui_commander* gui_commander::get_command_focus()
{
    return s_root ? s_root->get_latent_focus() : nullptr;
}

void gui_commander::set_root(gui_commander* p)
{
    if (p == s_root) return;
    if (s_root) get_command_focus()->will_lose_focus();
    // The links remembered under the new root become the chain at once; its focus gets no call
    // here.
    s_root = p;
}

bool gui_commander::dispatch_controller_input(controller_button button, int flags)
{
    return s_root ? s_root->recursive_dispatch_controller_input(button, flags) : false;
}

void gui_commander::debug_dump_command_hierarchy()
{
    if (s_root) s_root->debug_dump_command_hierarchy_recursive(0, true, true);
}

void gui_commander::debug_dump_command_hierarchy_recursive(int indent, bool on_chain, bool is_focused_child)
{
    // A star marks the live chain, a plus a remembered link off it, and a blank a node its parent
    // does not point to.
    const char* mark = (on_chain && is_focused_child) ? "*" : is_focused_child ? "+" : " ";
    std::printf("%*s%s%s\n", indent, "", mark, command_debug_name().c_str());
    std::vector<gui_commander*> children;
    debug_get_all_children(children);
    for (gui_commander* c : children) {
        bool focused = c == m_focused_child;
        c->debug_dump_command_hierarchy_recursive(indent + 3, on_chain && focused, focused);
    }
}

void gui_commander::validate()
{
    if (s_root) s_root->validate_recursive();
}

void gui_commander::validate_recursive()
{
    std::vector<gui_commander*> children;
    debug_get_all_children(children);
    for (gui_commander* c : children) c->validate_recursive();
}
