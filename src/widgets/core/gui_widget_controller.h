// gui_widget_controller: the controller half of the toolkit. A controller
// owns one tree of widgets (its root widget), answers its widgets' questions
// about values, texts, choices and commands by widget id, tells subscribers
// of a value or text once a frame when it changed, and hosts child
// controllers whose root widgets stand inside its own tree. Parents always
// hear before their children.
// The statics run a whole screen: the stack of root controllers (the top is
// on screen and walked every frame), the full-screen transition that plays
// when the stack changes, the per-frame driver (begin, monitor, end) and the
// end-of-frame deletion list.
// Main thread only.
// [SECTION] the controller
// [SECTION] the stack of root controllers and the frame
#pragma once

#include "UTL_broadcaster.h"
#include "gui_providers.h"
#include "gui_widget_owner.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class gui_focus_map;
class gui_widget;
class gui_widget_controller_transition;
class gui_retired_root;

// Where a transition is asked for, this value means "none, and drop the
// stored one"; it is compared, never drawn or deleted.
inline gui_widget_controller_transition* const gui_no_transition =
    reinterpret_cast<gui_widget_controller_transition*>(~std::uintptr_t(0));

// ---------------------------------------------------------------------------
// [SECTION] the controller
class gui_widget_controller : public gui_widget_owner,
                              public gui_text_provider,
                              public gui_controls_provider,
                              public gui_radio_button_provider,
                              public gui_dropdown_provider,
                              public gui_command_provider,
                              public UTL_listener {
public:
    explicit gui_widget_controller(std::string name);   // no command parent yet
    // Leaves its parent, deletes its child controllers, then its root widget.
    // Its owner takes it off the stack first; one deleted while the playing
    // transition, a lock, the deletion list or the stack still names it is
    // forgotten there (the transition draws on without it, a stack entry
    // becomes null), so nothing reaches it afterwards.
    ~gui_widget_controller() override;

    // gui_commander
    std::string command_debug_name() override { return "WC:" + m_name; }
    void debug_get_all_children(std::vector<gui_commander*>& out) override;   // the root widget
    bool handle_controller_input(controller_button button, int flags) override;   // the focus map, at a navigation root
    bool can_take_focus() override { return true; }
    bool can_be_in_focus_chain() override { return true; }
    void will_lose_focus() override {}

    virtual void will_be_deleted() {}   // as it goes onto the deletion list
    virtual void pre_per_frame() {}     // once a frame before layout, while walked from the top
    virtual void post_per_frame() {}    // once a frame after drawing
    // Clears colour and depth before the top controller is drawn.
    virtual void bkgnd_erase_per_frame(int const* bounds);
    // true: it is itself added or pushed; false: it is uncovered.
    virtual void will_become_active(bool) {}
    // true: it is itself removed or popped; false: it is covered.
    virtual void did_become_inactive(bool) {}
    // gui_widget_owner; control_mouse_down and control_mouse_up are heard there
    gui_widget_controller* as_controller() override { return this; }
    gui_widget* owned_root_widget() const override { return get_root_widget(); }

    // The providers' defaults; a derived controller overrides the ids it serves.
    int dd_get_num_items(int) override { return 0; }
    std::string dd_get_label_for_id(int, int) override { return {}; }
    int dd_get_nth_id(int, int) override { return -1; }
    void dd_set_id_selected(int, int) override {}
    int dd_get_id_selected(int) override { return -1; }
    void get_text(int, std::string& out) override { out.clear(); }
    bool set_text(int, std::string const&) override { return true; }
    bool can_edit(int) override { return false; }
    void text_subscribe(int id, UTL_listener* l, long msg, long param) override;
    void get_control_limits(int, float& min, float& max) override
    {
        min = 0;
        max = 1;
    }
    float get_control_value(int) override { return 0; }
    // The next poll does not push this value back to the subscribers.
    void set_control_value(int id, float v) override;
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int) override {}
    void end_control_edit(int) override {}
    float get_control_detent_spacing(int) override { return 0; }
    void control_subscribe(int id, UTL_listener* l, long msg, long param) override;
    bool is_rad_btn_enabled(int, int) override { return false; }
    void set_selected_rad_btn(int, int) override {}
    int get_selected_rad_btn(int) override { return -1; }
    void btn_command_received(int) override {}
    bool is_cmnd_btn_enabled(int) override { return true; }
    void ReceiveMessage(long, long) override {}

    virtual void get_bounds(int* out);   // the root widget's
    virtual void show_by_id(int id);     // the widgets below do nothing when the id is not found
    virtual void hide_by_id(int id);
    virtual void set_opacity_by_id(int id, float a);
    virtual gui_widget* find_by_id(int id);   // null without a root widget
    virtual gui_commander* get_default_focus_target() { return this; }
    virtual bool is_navigation_root() { return m_parent == nullptr; }
    // Hooks for the focus map a navigation root builds for each direction press.
    virtual void add_explicit_focus_targets(gui_focus_map&) {}
    virtual void edit_focus_targets_before_linking(gui_focus_map&) {}
    virtual void edit_focus_targets_after_linking(gui_focus_map&) {}
    // The new root takes the old one's place in a host widget. The old tree
    // leaves at once and is deleted with the frame's deferred work (or with
    // the controller, if that goes first), so a widget of it may rebuild the
    // screen from its own callback. The child
    // controllers' widgets hosted in the old tree are theirs: they move to the
    // widget of the same id in the new tree, or out of any tree.
    // Not virtual: every kind of controller retires a replaced tree this one
    // way; a kind chooses only where the tree goes (place_root_widget).
    void set_this_as_my_root_widget(gui_widget* w);
    // A child's destructor: unlinks it, tells nothing.
    virtual void remove_dying_child_widget_controller(gui_widget_controller* c);
    // Puts w where this kind shows its tree and answers the tree it replaces
    // (null for none), hanging where it was or not. It never deletes that
    // tree: set_this_as_my_root_widget takes it out and defers its deletion.
    virtual gui_widget* place_root_widget(gui_widget* w);

    // Attaching and detaching a child controller; host becomes (or stops
    // being) its command parent. The flag is passed to the activity calls,
    // which are made only while this controller is active. A controller has
    // one owner at a time: adding one that is owned already is refused (false).
    bool internal_add_child_widget_controller(gui_widget_controller* c, bool flag, gui_widget* host);
    // False, with a debug line naming call, for a controller owned elsewhere:
    // a child of any controller, a page another stack keeps, one on the root
    // stack or the deletion list, this controller itself or an ancestor of it.
    bool may_adopt(gui_widget_controller* c, const char* call) const;
    void internal_remove_child_widget_controller(gui_widget_controller* c, bool flag, gui_widget* host);
    bool contains_widget(gui_widget* w) const;   // the root widget or below it
    bool is_on_screen() const;                   // its outermost ancestor is the top
    // Gives the controller up: deleted at the end of this frame or, while a
    // transition still shows it, of a later one.
    void schedule_delete();
    // One poll of both subscription lists. A listener told may subscribe anew
    // or delete this controller: false when it did (nothing was touched after).
    bool poll_and_push_providers();
    void debug_dump();

    gui_widget* get_root_widget() const { return m_root_widget.get(); }
    gui_widget_controller* get_parent_controller() const { return m_parent; }
    const std::vector<gui_widget_controller*>& get_child_controllers() const { return m_children; }
    const std::string& get_name() const { return m_name; }

    // Widget transitions still showing this controller's widgets; deletion waits for 0.
    int pending_xon_count = 0;
    // The stack controller that owns this one as a page, covered or on top.
    gui_widget_controller* kept_by = nullptr;

    // -----------------------------------------------------------------------
    // [SECTION] the stack of root controllers and the frame

    // The back is the top, the controller on screen; an entry may be null.
    static std::vector<gui_widget_controller*> controller_stack;
    // Parallel to controller_stack: the transition that plays when the entry is popped. Owned.
    static std::vector<gui_widget_controller_transition*> return_stack;
    static gui_widget_controller_transition* current_transition;   // owned; null: none plays
    static gui_widget_controller* current_transition_prev;         // the controller leaving
    static float current_transition_start_time;
    static gui_widget_controller* lock_prev_controller;
    static gui_widget_controller_transition* lock_return_transition;   // owned while held
    static std::vector<gui_widget_controller*> delete_worklist;       // oldest first

    static void set_root_controller(gui_widget_controller* c);   // null: only pops
    // back null: the opposite of in is stored for the pop. Takes both.
    static void push_widget_controller_OBSOLETE(gui_widget_controller* c, gui_widget_controller_transition* in,
                                                gui_widget_controller_transition* back);
    // Pops the top, whatever c is. t null: the stored return transition plays;
    // gui_no_transition: none plays. Takes t.
    static void pop_widget_controller_OBSOLETE(gui_widget_controller* c, gui_widget_controller_transition* t);
    // Between lock and unlock, several stack changes play one transition.
    static void lock_transition_OBSOLETE();
    static void unlock_transition_OBSOLETE(gui_widget_controller_transition* t);   // takes t

    static gui_widget_controller* get_top();   // null when the stack is empty
    static gui_widget* get_top_widget();       // the top's root widget, or null
    // True when a controller is on top; the coordinates stay as they are.
    static bool translate_click(float* x, float* y);

    // The per-frame driver: begin (timers, the resource mark, bindings,
    // pre_per_frame, layout), monitor (erase, then the tree or the
    // transition), end (post_per_frame, deferred work, the caches' purge,
    // deletions); the legacy call does all three over the screen.
    static void begin_widgets_per_frame(int const* bounds);
    static void monitor_widgets_per_frame(int const* bounds, int const* xon_bounds);
    static void end_widgets_per_frame();
    static void LEGACY_do_widgets_per_frame();

    // Walks over a controller and its children, parents first, over a copy
    // of each child list: a child removed meanwhile is skipped, one added waits.
    static void pre_per_frame_recursive(gui_widget_controller* c);
    static void post_per_frame_recursive(gui_widget_controller* c);
    static void internal_send_will_become_active_recursive(gui_widget_controller* c, bool flag);
    static void internal_send_did_become_inactive_recursive(gui_widget_controller* c, bool flag);
    static void send_add_explicit_focus_targets_recursive(gui_widget_controller* c, gui_focus_map& m);
    static void send_edit_focus_targets_before_linking_recursive(gui_widget_controller* c, gui_focus_map& m);
    static void send_edit_focus_targets_after_linking_recursive(gui_widget_controller* c, gui_focus_map& m);

    static void print_stack();   // standard output, top first
    // Tests: forgets the stacks, the lock and the list, deleting the transitions only.
    static void reset_statics();

private:
    struct push_info {
        explicit push_info(int id) : id(id) {}
        int id;
        std::vector<std::unique_ptr<UTL_postcard>> postcards;   // a postcard is tied to its address
    };
    struct control_push_info : push_info {
        using push_info::push_info;
        float last_value = 0;
    };
    struct text_push_info : push_info {
        using push_info::push_info;
        std::int64_t last_hash = 0;
    };
    // Index-addressed: a call out may grow the lists. 0 empty, 1 polled, -1 the controller went.
    int poll_control(std::size_t index);
    int poll_text(std::size_t index);
    bool is_active() const;
    bool has_child(gui_widget_controller* c) const;
    void rehost_child_widgets(gui_widget* new_root);

    std::unique_ptr<gui_widget> m_root_widget;
    gui_widget_controller* m_parent = nullptr;
    std::vector<gui_widget_controller*> m_children;   // owned
    std::string m_name;
    std::vector<control_push_info> m_control_subs;
    std::vector<text_push_info> m_text_subs;
    friend class gui_retired_root;
    std::vector<gui_retired_root*> m_retired;   // replaced trees not yet deleted
};

// Installs the toolkit's hooks: the dispatcher hears of every widget's death
// and arbitrates the recognisers' gestures, and routes the pointer into the
// top of the controller stack. Whoever uses the widget toolkit calls it at
// start-up, before the first widget is made; putting a controller on the
// stack and the frame driver call it as well, so no screen ever runs without
// them. Calling it again installs the same hooks again.
void gui_toolkit_init();

// h = 5 h + c over the bytes as signed chars, in 64 bits; "" is 0.
std::int64_t gui_text_push_hash(std::string_view s);
