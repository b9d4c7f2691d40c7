/*
 * Runs the program's screens as a stack of root controllers, each owning its child controllers and
 * a root widget tree. A frame calls begin, monitor and end in that order: timers, bindings, hooks,
 * pushes and layout first, then drawing of the top or of a running transition, then the closing
 * hooks, deferred work and deletions. Hooks and listeners may change the stack or delete the
 * controller that called them, so the walks hold a watch and look again afterwards. Replaced root
 * trees and controllers given up are therefore deleted late, at the end of a frame.
 */
#include "gui_widget_controller.h"

#include "gui_2_way_binding.h"
#include "gui_defer.h"
#include "gui_event_dispatcher.h"
#include "gui_fbo_cache.h"
#include "gui_focus_map.h"
#include "gui_theme.h"
#include "gui_timer.h"
#include "gui_widget.h"
#include "gui_widget_controller_transition.h"
#include "gui_widget_tree.h"

#include "OGL_context.h"
#include "OGL_state.h"
#include "UTL_log.h"
#include "xtim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

// The back is the top of the stack. A controller deleted while it stands here leaves a null entry,
// so readers must test for null.
std::vector<gui_widget_controller*> gui_widget_controller::controller_stack;
// Runs parallel to controller_stack: an entry is the transition to play when the controller at the
// same index is popped, null or the marker for none. It owns its transitions. Code that reads the
// back first checks that both stacks have the same length.
std::vector<gui_widget_controller_transition*> gui_widget_controller::return_stack;
gui_widget_controller_transition* gui_widget_controller::current_transition = nullptr;
// The controller shown leaving. While it is named here, end_widgets_per_frame puts off its
// deletion.
gui_widget_controller* gui_widget_controller::current_transition_prev = nullptr;
float gui_widget_controller::current_transition_start_time = 0;
// Set by lock_transition_OBSOLETE and used up by unlock_transition_OBSOLETE, which starts its
// transition from this controller.
gui_widget_controller* gui_widget_controller::lock_prev_controller = nullptr;
gui_widget_controller_transition* gui_widget_controller::lock_return_transition = nullptr;
std::vector<gui_widget_controller*> gui_widget_controller::delete_worklist;

// A replaced root tree. Its widgets may be in the middle of the very call that
// replaced it (a button's command, a field's text, a key, a timer), so the tree
// goes with the frame's deferred work, never at once; until then it hangs
// nowhere and its controller still answers for it.
class gui_retired_root : public gui_defer {
public:
    gui_retired_root(gui_widget* tree, gui_widget_controller* by) : m_tree(tree), m_by(by)
    {
        // The controller lists the item so that its destructor can drop the tree early.
        m_by->m_retired.push_back(this);
    }
    ~gui_retired_root() override
    {
        // This runs before the members are destroyed, so the item is off the list by the time the
        // tree's widgets go.
        if (m_by) std::erase(m_by->m_retired, this);
    }
    void do_deferred_work() override {}   // the tree goes with the item
    // Its controller is going: the tree, whose widgets borrow it as their
    // provider, goes now with it, as its root does, and so does the item.
    void drop_with_controller()
    {
        // Cleared first so that the destructor leaves the controller's list alone; the controller
        // has already emptied it.
        m_by = nullptr;
        gui_defer::withdraw(this);
        delete this;
    }

private:
    std::unique_ptr<gui_widget> m_tree;
    gui_widget_controller* m_by;
};

namespace {

// The marker and null are never deleted.
void discard(gui_widget_controller_transition* t)
{
    if (t && t != gui_no_transition) delete t;
}

void discard_current()
{
    discard(gui_widget_controller::current_transition);
    gui_widget_controller::current_transition = nullptr;
    gui_widget_controller::current_transition_prev = nullptr;   // else it would block the deletions
}

// A null transition means the screen changes at once. The leaving controller is then not recorded,
// since a name without a transition to end it would hold up that controller's deletion.
void start_transition(gui_widget_controller_transition* t, gui_widget_controller* from)
{
    gui_widget_controller::current_transition = t;
    gui_widget_controller::current_transition_prev = t ? from : nullptr;
    gui_widget_controller::current_transition_start_time = xtim.real_time;
}

// Takes the top's return transition out of its stack; the marker counts as none.
gui_widget_controller_transition* take_return_transition()
{
    auto& rs = gui_widget_controller::return_stack;
    if (rs.size() != gui_widget_controller::controller_stack.size() || rs.empty()) return nullptr;
    gui_widget_controller_transition* t = rs.back();
    // Ownership passes to the caller. The emptied slot keeps pop_both_stacks from deleting a
    // transition that is about to play.
    rs.back() = nullptr;
    return t == gui_no_transition ? nullptr : t;
}

// Needs a non-empty controller stack. The return entry goes first, while the lengths still match;
// after popping the controller the comparison would fail.
void pop_both_stacks()
{
    auto& rs = gui_widget_controller::return_stack;
    if (rs.size() == gui_widget_controller::controller_stack.size() && !rs.empty()) {
        discard(rs.back());
        rs.pop_back();
    }
    gui_widget_controller::controller_stack.pop_back();
}

// Each child still c's when its turn comes; the walk ends where c itself went.
template <class F>
void walk_children(gui_widget_controller* c, F&& f)
{
    gui_watched<gui_widget_controller> self(c);
    // Walks a copy because f may change the list. A child that was removed meanwhile is missing
    // from the live list and is skipped without being touched; one added meanwhile is not visited
    // in this walk.
    const std::vector<gui_widget_controller*> kids = c->get_child_controllers();
    for (gui_widget_controller* k : kids) {
        if (!self) return;
        const auto& live = c->get_child_controllers();
        if (std::find(live.begin(), live.end(), k) != live.end()) f(k);
    }
}

} // namespace

void gui_toolkit_init()
{
    // Repeated at each root change, push and frame, so the calls made here have to bear being
    // repeated.
    gui_event_dispatcher::install_hooks();
    // The dispatcher stands below the controllers: it routes into the top of the stack through this.
    gui_event_dispatcher::set_screen({&gui_widget_controller::translate_click, &gui_widget_controller::get_top_widget});
}

// Each character adds to five times the sum so far: "ab" gives 5 * 97 + 98 = 583, and an empty
// text gives 0. Going through signed char makes the result the same whether plain char is signed
// or not.
std::int64_t gui_text_push_hash(std::string_view s)
{
    std::uint64_t h = 0;   // unsigned: the wrap is the hash's, not an overflow
    for (char c : s) h = 5 * h + std::uint64_t(std::int64_t(static_cast<signed char>(c)));
    return std::int64_t(h);
}

// ---------------------------------------------------------------------------
// the controller

gui_widget_controller::gui_widget_controller(std::string name) : gui_widget_owner(nullptr), m_name(std::move(name))
{
}

gui_widget_controller::~gui_widget_controller()
{
    end_lifetime();   // watches held across calls into it read null from here
    // The list is taken out of the member first, so the loop runs over its own copy while the
    // items delete themselves.
    for (gui_retired_root* r : std::exchange(m_retired, {})) r->drop_with_controller();
    // Whoever still names it must not reach it again: the transition that
    // shows it leaving draws on without it, the lock and the lists forget it.
    if (current_transition_prev == this) current_transition_prev = nullptr;
    if (lock_prev_controller == this) lock_prev_controller = nullptr;
    std::erase(delete_worklist, this);
    // The entry is nulled, not removed, so the indexes of return_stack still match.
    std::replace(controller_stack.begin(), controller_stack.end(), this, static_cast<gui_widget_controller*>(nullptr));
    if (m_parent) m_parent->remove_dying_child_widget_controller(this);
    if (kept_by) kept_by->remove_dying_child_widget_controller(this);   // a covered page its stack keeps
    // The children are taken off the list and lose their parent before they are deleted, so a
    // child's destructor does not call back into a list being walked.
    const std::vector<gui_widget_controller*> kids = std::move(m_children);
    m_children.clear();
    for (gui_widget_controller* k : kids) {
        k->m_parent = nullptr;
        delete k;
    }
    // Comes after the child controllers, whose root widgets may hang inside this tree and have
    // then already left it.
    m_root_widget.reset();   // a hosted root leaves its host's list as it goes
}

void gui_widget_controller::debug_get_all_children(std::vector<gui_commander*>& out)
{
    out.clear();
    if (m_root_widget) out.push_back(m_root_widget.get());
}

bool gui_widget_controller::handle_controller_input(controller_button button, int flags)
{
    // A controller that is not a navigation root declines the input. For one that is, the three
    // senders let it and the controllers below it add focus targets and edit them before and after
    // linking.
    if (!is_navigation_root()) return false;
    return gui_focus_map_std_nav_handler(button, flags, this, m_root_widget.get(), get_default_focus_target(),
                                         send_add_explicit_focus_targets_recursive,
                                         send_edit_focus_targets_before_linking_recursive,
                                         send_edit_focus_targets_after_linking_recursive);
}

void gui_widget_controller::bkgnd_erase_per_frame(int const*)
{
    OGL_context* gl = OGL_current_ctx();
    OGL_set_cached_cap(gl->depth_test_enabled, true, GL_DEPTH_TEST);
    // Clearing the depth buffer obeys the depth mask, so writing must be enabled first.
    OGL_set_depth_write(true);
    OGL_clear_color_and_depth(0, 0, 0, 0);
}

void gui_widget_controller::control_subscribe(int id, UTL_listener* l, long msg, long param)
{
    auto it = std::find_if(m_control_subs.begin(), m_control_subs.end(), [id](auto& p) { return p.id == id; });
    // One entry per id, with a postcard for each subscription. New entries go to the end, which
    // poll_and_push_providers relies on when a subscription arrives during its walk.
    if (it == m_control_subs.end()) it = m_control_subs.insert(m_control_subs.end(), control_push_info(id));
    it->postcards.push_back(std::make_unique<UTL_postcard>(l, msg, param));
}

void gui_widget_controller::text_subscribe(int id, UTL_listener* l, long msg, long param)
{
    auto it = std::find_if(m_text_subs.begin(), m_text_subs.end(), [id](auto& p) { return p.id == id; });
    if (it == m_text_subs.end()) it = m_text_subs.insert(m_text_subs.end(), text_push_info(id));
    it->postcards.push_back(std::make_unique<UTL_postcard>(l, msg, param));
}

// Records v as already pushed and sends nothing itself. The next poll pushes only if
// get_control_value answers something else, so a value set this way is not echoed to the
// listeners.
void gui_widget_controller::set_control_value(int id, float v)
{
    for (auto& p : m_control_subs)
        if (p.id == id) p.last_value = v;
}

namespace {

// Sends each postcard of the subscription to id, dropping those whose
// listener is gone. A listener may subscribe anew (the lists grow and move:
// the entry is found again by id after every send) or delete the controller
// (the watch ends the walk). False when the controller went.
template <class V>
bool push_to(gui_widget_controller* c, V& subs, int id)
{
    gui_watched<gui_widget_controller> self(c);
    auto find = [&subs, id] { return std::find_if(subs.begin(), subs.end(), [id](auto& p) { return p.id == id; }); };
    for (std::size_t i = 0;;) {
        auto it = find();
        if (it == subs.end() || i >= it->postcards.size()) return true;
        UTL_postcard* card = it->postcards[i].get();
        card->send();
        if (!self) return false;
        it = find();
        if (it == subs.end()) return true;
        // The pointer is compared before the card is used, since the send may have changed the
        // list. After an erase the index stays: with the second of three cards dead, the third
        // moves to index 1 and is sent next.
        if (i < it->postcards.size() && it->postcards[i].get() == card && card->dead())
            it->postcards.erase(it->postcards.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

} // namespace

// Returns -1 when the controller was deleted on the way, 0 when the entry has no postcards left
// and can go, and 1 when it stays.
int gui_widget_controller::poll_control(std::size_t index)
{
    if (m_control_subs[index].postcards.empty()) return 0;
    const int id = m_control_subs[index].id;
    gui_watched<gui_widget_controller> self(this);
    const float v = get_control_value(id);   // the subclass's answer may subscribe or delete
    if (!self) return -1;
    // Looked up only after the subclass answered, because a subscription made there may have moved
    // the vector's elements.
    control_push_info& p = m_control_subs[index];
    if (!(v == p.last_value)) {   // NaN is always a change
        // Stored before the sends, so a listener that calls set_control_value has the last word.
        p.last_value = v;
        if (!push_to(this, m_control_subs, id)) return -1;
    }
    return 1;
}

// Returns the same three answers as poll_control, but remembers a hash of the last text instead of
// the text.
int gui_widget_controller::poll_text(std::size_t index)
{
    if (m_text_subs[index].postcards.empty()) return 0;
    const int id = m_text_subs[index].id;
    gui_watched<gui_widget_controller> self(this);
    std::string s;
    get_text(id, s);
    if (!self) return -1;
    text_push_info& p = m_text_subs[index];
    const std::int64_t h = gui_text_push_hash(s);
    if (h != p.last_hash) {
        p.last_hash = h;
        if (!push_to(this, m_text_subs, id)) return -1;
    }
    return 1;
}

// False means the controller no longer exists, and the caller must not touch it again.
bool gui_widget_controller::poll_and_push_providers()
{
    // Index loops: entries are only ever added behind the walk while it runs.
    for (std::size_t i = 0; i < m_control_subs.size();) {
        const int r = poll_control(i);
        if (r < 0) return false;
        // An entry whose last postcard was dropped by a push still counts as 1 in that frame; the
        // next frame's poll finds it empty, answers 0, and it is erased here without advancing the
        // index.
        if (r > 0) ++i;
        else m_control_subs.erase(m_control_subs.begin() + std::ptrdiff_t(i));
    }
    for (std::size_t i = 0; i < m_text_subs.size();) {
        const int r = poll_text(i);
        if (r < 0) return false;
        if (r > 0) ++i;
        else m_text_subs.erase(m_text_subs.begin() + std::ptrdiff_t(i));
    }
    return true;
}

// Without a root widget out is left as it was, so the caller has to preset it.
void gui_widget_controller::get_bounds(int* out)
{
    if (m_root_widget) m_root_widget->get_bounds(out);
}

gui_widget* gui_widget_controller::find_by_id(int id)
{
    return m_root_widget ? m_root_widget->findByID(id) : nullptr;
}

void gui_widget_controller::show_by_id(int id)
{
    set_opacity_by_id(id, 1);
}

// Hiding just sets the opacity to 0: the widget stays in the tree and no layout bit is set. An
// unknown id does nothing.
void gui_widget_controller::hide_by_id(int id)
{
    set_opacity_by_id(id, 0);
}

void gui_widget_controller::set_opacity_by_id(int id, float a)
{
    if (gui_widget* w = find_by_id(id)) w->set_opacity(a);
}

void gui_widget_controller::set_this_as_my_root_widget(gui_widget* w)
{
    if (!w || w != m_root_widget.get()) {   // the same widget again is kept as it stands
        gui_widget* old = place_root_widget(w);
        if (old && old != w) {
            old->set_parent(nullptr);
            // No pointer is kept here because the item registers itself with this controller.
            new gui_retired_root(old, this);
        }
    }
    // Also runs when the same widget is set again, which moves the latent focus back to the
    // default target. A controller that names itself as the target leaves the focus as it is.
    gui_commander* target = get_default_focus_target();
    if (target != this) set_latent_focus_to(target);
}

// Swaps the root in the place where the old one hung and returns the old tree, which nobody owns
// from then on; the caller has to take it.
gui_widget* gui_widget_controller::place_root_widget(gui_widget* w)
{
    gui_widget* host = nullptr;
    gui_widget* old = nullptr;
    if (m_root_widget) {
        host = m_root_widget->get_parent();
        // a root on its way out of a transition is not replaced there
        if (host && !host->child_stays(m_root_widget.get())) host = nullptr;
        // Must come before the release: it finds the old tree through m_root_widget and needs the
        // children's slots still linked to it.
        rehost_child_widgets(w);
        // Released, not reset, because a reset would delete widgets that may still be running the
        // call that led here.
        old = m_root_widget.release();
        old->set_parent(nullptr);
    }
    m_root_widget.reset(w);
    if (w) {
        // The owner is set before the parent, so reparent keeps the controller as command parent
        // and not the host. With a host, the host's child list also holds the widget; gui_widget's
        // destructor lets go of such an entry without deleting it.
        w->set_owning_controller(this);
        w->set_parent(host);
    }
    return old;
}

// Moves the child controllers' root widgets out of the old tree before it is retired. A child
// hosted in a slot with id 12 goes to the front of the widget with id 12 in the new tree. If the
// slot has no id or the new tree has no match, the child stays a child but its widget hangs
// nowhere.
void gui_widget_controller::rehost_child_widgets(gui_widget* new_root)
{
    gui_widget* old_root = m_root_widget.get();
    for (gui_widget_controller* k : m_children) {
        gui_widget* kw = k->get_root_widget();
        gui_widget* slot = kw ? kw->get_parent() : nullptr;
        // Children shown nowhere, or hosted outside the old tree, are left as they are.
        if (!slot || !slot->is_in_tree(old_root)) continue;
        gui_widget* same = (new_root && slot->getID() != -1) ? new_root->findByID(slot->getID()) : nullptr;
        if (same) {
            kw->set_parent_front(same);
            k->set_command_parent(same);
        } else {
            kw->set_parent(nullptr);
            k->set_command_parent(nullptr);
        }
    }
}

// Called from the child's destructor, so no hooks are sent. It also serves a keeper that does not
// list the child, where the erase finds nothing.
void gui_widget_controller::remove_dying_child_widget_controller(gui_widget_controller* c)
{
    c->m_parent = nullptr;
    m_children.erase(std::remove(m_children.begin(), m_children.end(), c), m_children.end());
}

// Guards single ownership: a controller deletes its children, so one with two owners would be
// deleted twice, and an ancestor taken as a child would make the upward walks loop. The null test
// comes first because later tests read c. The first reason found ends up in the log, with call
// naming the refused operation.
bool gui_widget_controller::may_adopt(gui_widget_controller* c, const char* call) const
{
    const char* why = nullptr;
    if (!c) why = "no controller";
    else if (c == this) why = "itself";
    else if (c->m_parent) why = "a controller that already has a parent";
    else if (c->kept_by && c->kept_by != this) why = "a page another stack keeps";
    else if (std::find(controller_stack.begin(), controller_stack.end(), c) != controller_stack.end())
        why = "a controller on the root stack";
    else if (std::find(delete_worklist.begin(), delete_worklist.end(), c) != delete_worklist.end())
        why = "a controller given up";
    for (const gui_widget_controller* a = m_parent; a && !why; a = a->m_parent)
        if (a == c) why = "its own ancestor";
    if (!why) return true;
    halden_log_write(halden_log_debug, "GUI", "controller %s: %s with %s, ignored", m_name.c_str(), call, why);
    return false;
}

// On success this controller owns c; when refused, nothing has changed and c stays with the
// caller. The host becomes the command parent, but hanging c's root widget into it is left to the
// caller.
bool gui_widget_controller::internal_add_child_widget_controller(gui_widget_controller* c, bool flag,
                                                                 gui_widget* host)
{
    if (!may_adopt(c, "adding a child")) return false;
    c->m_parent = this;
    m_children.push_back(c);
    c->set_command_parent(host);
    // Sent after c is linked, so c already counts as active inside its own hook. Under an inactive
    // parent nothing is sent; the walk that later activates the parent reaches c.
    if (is_active()) internal_send_will_become_active_recursive(c, flag);
    return true;
}

// Unlinks c without deleting it, so ownership goes back to the caller.
void gui_widget_controller::internal_remove_child_widget_controller(gui_widget_controller* c, bool flag,
                                                                    gui_widget* host)
{
    // The dispatcher hears of the detaching while the controller is still linked to its parent.
    if (c->m_root_widget) gui_event_dispatcher::widget_is_detaching(c->m_root_widget.get());
    // Sent before the unlinking, so c can still reach its parent from the hook.
    if (is_active()) internal_send_did_become_inactive_recursive(c, flag);
    c->m_parent = nullptr;
    if (host) c->set_command_parent(nullptr);
    m_children.erase(std::remove(m_children.begin(), m_children.end(), c), m_children.end());
}

bool gui_widget_controller::contains_widget(gui_widget* w) const
{
    if (!w || !m_root_widget) return false;
    return w->is_in_tree(m_root_widget.get());
}

bool gui_widget_controller::is_active() const
{
    gui_widget_controller* top = get_top();
    if (!top) return false;
    for (const gui_widget_controller* c = this; c; c = c->m_parent)
        if (c == top) return true;
    return false;
}

// Compares just the outermost ancestor with the top, where is_active accepts a match at any level
// of the chain.
bool gui_widget_controller::is_on_screen() const
{
    const gui_widget_controller* c = this;
    while (c->m_parent) c = c->m_parent;
    return get_top() && c == get_top();
}

bool gui_widget_controller::has_child(gui_widget_controller* c) const
{
    return std::find(m_children.begin(), m_children.end(), c) != m_children.end();
}

// The deletion itself happens in end_widgets_per_frame, possibly some frames later if the
// controller is still shown. From here on may_adopt refuses it. Being listed twice does no harm,
// as the destructor erases each entry that names it.
void gui_widget_controller::schedule_delete()
{
    will_be_deleted();
    delete_worklist.push_back(this);
}

void gui_widget_controller::debug_dump()
{
    if (m_root_widget) m_root_widget->debug_dump(0);
}

// ---------------------------------------------------------------------------
// the walks

void gui_widget_controller::pre_per_frame_recursive(gui_widget_controller* c)
{
    gui_watched<gui_widget_controller> self(c);   // its hook and its listeners may delete it
    c->pre_per_frame();
    // The controller's own hook and pushes come before its children's, so the children run with
    // what the parent has just updated.
    if (!self || !c->poll_and_push_providers()) return;
    walk_children(c, pre_per_frame_recursive);
}

void gui_widget_controller::post_per_frame_recursive(gui_widget_controller* c)
{
    gui_watched<gui_widget_controller> self(c);
    c->post_per_frame();
    if (self) walk_children(c, post_per_frame_recursive);
}

void gui_widget_controller::internal_send_will_become_active_recursive(gui_widget_controller* c, bool flag)
{
    gui_watched<gui_widget_controller> self(c);
    // A child added inside the hook hears of the activation from
    // internal_add_child_widget_controller, as c already counts as active. Walking the list as it
    // stands after the hook would tell it twice.
    const std::vector<gui_widget_controller*> kids = c->m_children;   // before the call, as the walk promises
    c->will_become_active(flag);
    for (gui_widget_controller* k : kids)
        if (self && c->has_child(k)) internal_send_will_become_active_recursive(k, flag);
}

void gui_widget_controller::internal_send_did_become_inactive_recursive(gui_widget_controller* c, bool flag)
{
    gui_watched<gui_widget_controller> self(c);
    c->did_become_inactive(flag);
    if (self)
        walk_children(c, [flag](gui_widget_controller* k) { internal_send_did_become_inactive_recursive(k, flag); });
}

void gui_widget_controller::send_add_explicit_focus_targets_recursive(gui_widget_controller* c, gui_focus_map& m)
{
    gui_watched<gui_widget_controller> self(c);
    c->add_explicit_focus_targets(m);
    // Reads the live list by index, so targets of children added during the walk are included. The
    // watch is tested first because c's list is gone once c is.
    for (std::size_t i = 0; self && i < c->m_children.size(); ++i) send_add_explicit_focus_targets_recursive(c->m_children[i], m);
}

void gui_widget_controller::send_edit_focus_targets_before_linking_recursive(gui_widget_controller* c,
                                                                             gui_focus_map& m)
{
    gui_watched<gui_widget_controller> self(c);
    c->edit_focus_targets_before_linking(m);
    for (std::size_t i = 0; self && i < c->m_children.size(); ++i)
        send_edit_focus_targets_before_linking_recursive(c->m_children[i], m);
}

void gui_widget_controller::send_edit_focus_targets_after_linking_recursive(gui_widget_controller* c,
                                                                            gui_focus_map& m)
{
    gui_watched<gui_widget_controller> self(c);
    c->edit_focus_targets_after_linking(m);
    for (std::size_t i = 0; self && i < c->m_children.size(); ++i)
        send_edit_focus_targets_after_linking_recursive(c->m_children[i], m);
}

// ---------------------------------------------------------------------------
// the stack of root controllers

void gui_widget_controller::set_root_controller(gui_widget_controller* c)
{
    gui_toolkit_init();   // a screen never runs without the hooks
    if (!controller_stack.empty()) {
        // Already the sole controller: no hooks are sent and a running transition goes on.
        if (controller_stack.size() == 1 && controller_stack.back() == c) return;
        // Just the top entry is replaced: on a stack of A and B, setting C leaves A and C. A is
        // told it becomes active and then, as C covers it, inactive.
        if (gui_widget_controller* top = controller_stack.back()) {
            discard_current();
            start_transition(take_return_transition(), top);
            internal_send_did_become_inactive_recursive(top, true);
            pop_both_stacks();
            if (gui_widget_controller* now = get_top()) internal_send_will_become_active_recursive(now, false);
        }
    }
    // With null the call is a plain pop: the return transition taken above keeps playing.
    if (!c) return;
    // The first controller on an empty stack becomes the root of the command tree.
    if (controller_stack.empty()) gui_commander::set_root(c);
    discard_current();   // the pop's transition never plays: c replaces the screen at once
    start_transition(nullptr, nullptr);
    if (gui_widget_controller* top = get_top()) internal_send_did_become_inactive_recursive(top, false);
    controller_stack.push_back(c);
    // A null entry keeps both stacks the same length.
    return_stack.push_back(nullptr);
    internal_send_will_become_active_recursive(c, true);
}

void gui_widget_controller::push_widget_controller_OBSOLETE(gui_widget_controller* c,
                                                            gui_widget_controller_transition* in,
                                                            gui_widget_controller_transition* back)
{
    gui_toolkit_init();   // a screen never runs without the hooks
    if (controller_stack.empty()) gui_commander::set_root(c);
    // Has to run before the next line turns the marker into null. Without a given way back,
    // popping plays the opposite of the way in; passing the marker as back prevents that and makes
    // the pop immediate.
    if (!back && in && in != gui_no_transition) back = in->create_opposite();
    if (in == gui_no_transition) in = nullptr;
    discard_current();
    // Started before the push, while get_top still names the controller that is leaving.
    start_transition(in, get_top());
    if (gui_widget_controller* top = get_top()) internal_send_did_become_inactive_recursive(top, false);
    controller_stack.push_back(c);
    return_stack.push_back(back);
    internal_send_will_become_active_recursive(c, true);
}

// Pops the top whatever controller is passed. A given transition belongs to this call: it replaces
// the stored return transition, and the marker makes the change immediate.
void gui_widget_controller::pop_widget_controller_OBSOLETE(gui_widget_controller*,
                                                           gui_widget_controller_transition* t)
{
    if (controller_stack.empty()) {
        // Nothing to pop, but the transition was handed over and has to be deleted.
        discard(t);
        return;
    }
    discard_current();
    gui_widget_controller_transition* chosen = take_return_transition();
    if (t) {
        discard(chosen);
        chosen = t == gui_no_transition ? nullptr : t;
    }
    gui_widget_controller* top = controller_stack.back();
    start_transition(chosen, top);
    if (top) internal_send_did_become_inactive_recursive(top, true);
    pop_both_stacks();
    if (gui_widget_controller* now = get_top()) internal_send_will_become_active_recursive(now, false);
}

// Remembers the top and takes its return transition. However the stack changes before the unlock,
// the unlock drops the transition running by then and plays one from this controller to the new
// top.
void gui_widget_controller::lock_transition_OBSOLETE()
{
    if (controller_stack.empty()) return;
    lock_prev_controller = controller_stack.back();
    if (return_stack.size() == controller_stack.size()) std::swap(lock_return_transition, return_stack.back());
}

void gui_widget_controller::unlock_transition_OBSOLETE(gui_widget_controller_transition* t)
{
    discard_current();
    // A given transition wins over the remembered one, and the marker means none. With neither,
    // the new top simply appears.
    if (t) {
        discard(lock_return_transition);
        if (t != gui_no_transition) start_transition(t, lock_prev_controller);
    } else if (lock_return_transition && lock_return_transition != gui_no_transition) {
        start_transition(lock_return_transition, lock_prev_controller);
    }
    // By now the remembered transition is either the current one or deleted, so these must not
    // name it any longer.
    lock_prev_controller = nullptr;
    lock_return_transition = nullptr;
}

// Null for an empty stack and also when the top controller was deleted in place.
gui_widget_controller* gui_widget_controller::get_top()
{
    return controller_stack.empty() ? nullptr : controller_stack.back();
}

gui_widget* gui_widget_controller::get_top_widget()
{
    gui_widget_controller* top = get_top();
    return top ? top->m_root_widget.get() : nullptr;
}

// Leaves the coordinates unchanged and just answers whether there is a screen to receive the
// click.
bool gui_widget_controller::translate_click(float*, float*)
{
    return get_top() != nullptr;
}

void gui_widget_controller::print_stack()
{
    if (controller_stack.empty()) {
        std::printf("===Widget Stack is Empty===\n");
        return;
    }
    std::printf("===Stack Top===\n");
    for (auto it = controller_stack.rbegin(); it != controller_stack.rend(); ++it)
        std::printf("%s\n", *it ? (*it)->m_name.c_str() : "(null)");
    std::printf("===============\n");
}

// Deletes the transitions, which the statics own, but merely forgets the controllers.
void gui_widget_controller::reset_statics()
{
    controller_stack.clear();
    for (auto* t : return_stack) discard(t);
    return_stack.clear();
    discard_current();
    current_transition_prev = nullptr;
    current_transition_start_time = 0;
    lock_prev_controller = nullptr;
    discard(lock_return_transition);
    lock_return_transition = nullptr;
    delete_worklist.clear();
}

// ---------------------------------------------------------------------------
// the frame

void gui_widget_controller::begin_widgets_per_frame(int const* bounds)
{
    gui_toolkit_init();   // a screen never runs without the hooks
    // Timers run even when no controller is on the stack.
    gui_timer::timers_per_frame();
    gui_mark_frame();
    if (!get_top()) return;
    abstract_2_way_binding_provider::update_2_way_bindings_per_frame();
    // a binding's subscriber may have changed the stack or deleted its top: read it again
    if (gui_widget_controller* top = get_top()) pre_per_frame_recursive(top);
    // Layout comes last, so changes made by timers, bindings, hooks and pushes show in the same
    // frame. The top is read again because those may have replaced it.
    if (gui_widget* root = get_top_widget()) gui_repack_recursive(root, bounds);
}

void gui_widget_controller::monitor_widgets_per_frame(int const* bounds, int const* xon_bounds)
{
    gui_widget_controller* top = get_top();
    if (!top) return;
    top->bkgnd_erase_per_frame(bounds);
    if (!current_transition) {
        gui_event_dispatcher::draw_loop(top->get_root_widget(), bounds, xon_bounds, true);
        return;
    }
    const float elapsed = xtim.real_time - current_transition_start_time;
    // A transition started at 10.0 gets 0.25 at time 10.25. The leaving controller may be null if
    // it was deleted meanwhile. Once draw answers false the transition is dropped, and the next
    // frame draws the top directly.
    if (!current_transition->draw(elapsed, xon_bounds, current_transition_prev, top)) {
        discard_current();
        current_transition_prev = nullptr;
    }
}

void gui_widget_controller::end_widgets_per_frame()
{
    if (gui_widget_controller* top = get_top()) post_per_frame_recursive(top);
    // Retired root trees are deleted here, when no widget call of this frame is still running in
    // them.
    gui_defer::do_all_deferred_work();
    gui_purge_unused();
    gui_clean_fbo_cache_per_frame();
    // One still shown waits; the others go, so no wait blocks the list. A
    // deletion may take others off the list (a controller's children).
    const std::vector<gui_widget_controller*> given_up = delete_worklist;
    for (gui_widget_controller* c : given_up) {
        // Looked up in the live list again, since an earlier deletion in this loop may have taken
        // c with it; the pointer is not followed before that.
        auto it = std::find(delete_worklist.begin(), delete_worklist.end(), c);
        if (it == delete_worklist.end()) continue;
        // Stays on the list and is tried again at the end of the next frame.
        if (c == current_transition_prev || c->pending_xon_count > 0) continue;
        delete_worklist.erase(it);
        delete c;
    }
}

// Runs a whole frame in one call, with the screen's bounds for both layout and drawing.
void gui_widget_controller::LEGACY_do_widgets_per_frame()
{
    int b[4];
    gui_get_screen_bounds(b);
    begin_widgets_per_frame(b);
    monitor_widgets_per_frame(b, b);
    end_widgets_per_frame();
}
