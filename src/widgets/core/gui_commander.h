// gui_commander: the command tree, through which the focus and the game
// controller's input travel. Each node knows its command parent and one
// child, its focused child; following those links down from the root gives
// the focus chain, whose last node is the command focus. Links below a node
// off the chain are kept as that branch's latent focus, which becomes the
// real focus again when the branch rejoins the chain. Nodes never register
// with their parent: the children are asked for through
// debug_get_all_children. Main thread only.
// [SECTION] controller buttons
// [SECTION] the node
#pragma once

#include "gui_watch.h"

#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] controller buttons
// Travels with an int of event flags: 0x08 pressed, 0x10 released.
enum controller_button : int {
    cb_none = 0,
    cb_left = 1,
    cb_right = 2,
    cb_up = 3,
    cb_down = 4,
    cb_activate = 11,
    cb_back = 12,
    cb_menu = 16,
};

constexpr int cb_flag_pressed = 0x08;
constexpr int cb_flag_released = 0x10;

// ---------------------------------------------------------------------------
// [SECTION] the node
class gui_commander : public gui_lifetime {
public:
    explicit gui_commander(gui_commander* parent);   // not entered in any list
    virtual ~gui_commander();
    gui_commander(const gui_commander&) = delete;
    gui_commander& operator=(const gui_commander&) = delete;

    virtual std::string command_debug_name() = 0;   // one line for the hierarchy dump
    virtual void debug_get_all_children(std::vector<gui_commander*>& out) = 0;
    virtual bool handle_controller_input(controller_button button, int flags) = 0;   // true: handled
    virtual bool can_take_focus() = 0;
    virtual bool can_be_in_focus_chain() = 0;   // may the focus pass through to a descendant
    virtual void will_lose_focus() = 0;         // told to the command focus before it moves
    // The focused child first; the node itself when that one does not handle it.
    virtual bool recursive_dispatch_controller_input(controller_button button, int flags);

    void set_command_parent(gui_commander* p);
    gui_commander* get_command_parent() const { return m_parent; }
    gui_commander* get_focused_child() const { return m_focused_child; }

    bool try_take_focus();   // false: this node or an ancestor refuses, or it is not under the root
    void give_up_focus();    // to the nearest ancestor that can take it
    bool move_my_focus_to(gui_commander* target);   // target lies below this node
    void set_latent_focus_to(gui_commander* target);
    bool has_focus() const;
    bool is_in_focus_chain() const;
    gui_commander* get_latent_focus();   // this node when it has no focused child

    static gui_commander* get_command_focus();   // null without a root
    static void set_root(gui_commander* p);
    static bool dispatch_controller_input(controller_button button, int flags);   // false without a root
    static void debug_dump_command_hierarchy();   // standard output
    void debug_dump_command_hierarchy_recursive(int indent, bool on_chain, bool is_focused_child);
    static void validate();
    void validate_recursive();

    static gui_commander* s_root;   // written only by set_root

private:
    // Can this node become the command focus where it stands?
    bool focus_path_allowed() const;
    // Tells the focus it goes away, then links the path from the root down to this node.
    bool take_focus_along_path();   // false when the old focus's notice took this node away
    // From `from` upward: clear the focused-child links until a node that can
    // take the focus (or the top) is reached.
    static void clear_links_upward(gui_commander* from);
    // The focus leaves the chain at this node (destruction and re-parenting).
    void drop_focus_from_parent(bool tell_focus);

    gui_commander* m_parent = nullptr;
    gui_commander* m_focused_child = nullptr;
};
