/*
 * Keeps the widget tree: a parent's child list owns its children, while the parent and
 * owning-controller pointers merely point. Re-parenting moves the list entry from one list to the
 * other, sets the command parent to match and marks the layout of both parents. Dirty bits climb
 * through inval_repack until an ancestor already carries them; reval_repack and the minimum-size
 * getters clear them again. Bounds are absolute, so a move has to be passed down to the whole
 * subtree.
 */
#include "gui_widget.h"

#include "gui_widget_owner.h"

#include "UTL_log.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace {

// Falls back to the raw type name when demangling fails. The demangler allocates its result with
// malloc, so the text is copied into the string before the buffer is freed; freeing null is
// harmless.
std::string class_name_of(const std::type_info& type)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && readable) ? readable : type.name();
    std::free(readable);
    return name;
}

// One slot for the whole program: setting a new listener replaces the previous one.
gui_widget_death_listener death_listener = nullptr;

} // namespace

void gui_set_widget_death_listener(gui_widget_death_listener listener)
{
    death_listener = listener;
}

// -1 stands for no id: a controller that swaps its root tree does not match slots by it.
gui_widget::gui_widget(gui_widget* parent, gui_widget_flags flags) : gui_widget(-1, parent, flags)
{
}

gui_widget::gui_widget(int id, gui_widget* parent, gui_widget_flags flags)
    : gui_commander(parent), m_flags(flags), m_id(id)
{
    // Runs before a derived constructor's body, so the parent's child_added meets a widget that is
    // still a plain gui_widget.
    if (parent) set_parent(parent);
}

gui_widget::~gui_widget()
{
    end_lifetime();   // its watches read null from the moment the listener hears it
    if (death_listener) death_listener(this);
    // Takes the list entry back from the parent and releases it; otherwise the parent's list would
    // delete this widget a second time.
    set_parent(nullptr);
    for (auto& d : m_decorators) d.reset();
    for (auto& c : m_children) {
        c->m_parent = nullptr;   // so its own leaving does not touch this list
        gui_widget_owner* owner = c->m_owning_controller;
        if (owner && owner->owned_root_widget() == c.get()) {
            // a controller's root is its controller's: hosting it here only shows it
            (void)c.release();
            // The controller outlives this widget, so a command parent that names it has to be
            // cleared.
            if (owner->get_command_parent() == this) owner->set_command_parent(nullptr);
            continue;
        }
        c.reset();
    }
}

void gui_widget::debug_get_all_children(std::vector<gui_commander*>& out)
{
    out.clear();
    for (auto& c : m_children) {
        if (c->m_owning_controller) out.push_back(c->m_owning_controller);
        else out.push_back(c.get());
    }
}

// Depth first, so with duplicate ids the earliest in child order wins. Asking for -1 finds the
// first widget without an id.
gui_widget* gui_widget::findByID(int id)
{
    if (m_id == id) return this;
    for (auto& c : m_children)
        if (gui_widget* hit = c->findByID(id)) return hit;
    return nullptr;
}

std::string gui_widget::debug_name()
{
    // typeid reads the dynamic type, so a derived widget reports its own class; during this base's
    // constructor and destructor it reports gui_widget.
    std::string cls = class_name_of(typeid(*this));
    char buf[64];
    std::snprintf(buf, sizeof buf, ":%d-%p", m_id, static_cast<void*>(this));
    return "Widget class " + cls + buf;
}

gui_event_result gui_widget::get_help_tip(float, float, std::string* out)
{
    if (help_tip.empty()) return gui_pass_it_up;
    *out = help_tip;
    return gui_ate_it;
}

void gui_widget::get_bounds(int* out) const
{
    std::copy(m_bounds, m_bounds + 4, out);
}

gui_widget* gui_widget::get_nth_child(int n) const
{
    return (n >= 0 && n < count_children()) ? m_children[n].get() : nullptr;
}

gui_widget* gui_widget::get_last_child() const
{
    return m_children.empty() ? nullptr : m_children.back().get();
}

// Multiplies up the parent chain: 0.5 inside a parent of 0.5 inside a root of 1 gives 0.25.
float gui_widget::get_opacity() const
{
    float o = m_opacity;
    for (const gui_widget* w = m_parent; w; w = w->m_parent) o *= w->m_opacity;
    return o;
}

bool gui_widget::contains_child(gui_widget* w) const
{
    return std::any_of(m_children.begin(), m_children.end(), [w](auto& c) { return c.get() == w; });
}

// Climbs from this widget instead of searching downwards, so p->is_in_tree(this) asks whether p
// lies in this widget's subtree, which is how reparent uses it. Null is never found.
bool gui_widget::is_in_tree(gui_widget* w) const
{
    for (const gui_widget* n = this; n; n = n->m_parent)
        if (n == w) return true;
    return false;
}

gui_widget_controller* gui_widget::get_owning_controller() const
{
    gui_widget_owner* owner = get_owner();
    return owner ? owner->as_controller() : nullptr;
}

gui_widget_owner* gui_widget::get_owner() const
{
    for (const gui_widget* n = this; n; n = n->m_parent)
        if (n->m_owning_controller) return n->m_owning_controller;
    return nullptr;
}

// Keeps the same rule as reparent: the command parent is the owning controller if there is one,
// else the tree parent.
void gui_widget::set_owning_controller(gui_widget_owner* c)
{
    if (c == m_owning_controller) return;
    m_owning_controller = c;
    if (c) set_command_parent(c);
    else set_command_parent(m_parent);
}

void gui_widget::add_decorator(gui_decorator* d)
{
    m_decorators.emplace_back(d);
}

void gui_widget::add_gesture_recognizer(gui_gesture_recognizer* r)
{
    m_recognizers.push_back(r);
}

void gui_widget::remove_gesture_recognizer(gui_gesture_recognizer* r)
{
    std::erase(m_recognizers, r);
}

void gui_widget::set_parent(gui_widget* p)
{
    reparent(p, false);
}

void gui_widget::set_parent_front(gui_widget* p)
{
    reparent(p, true);
}

void gui_widget::reparent(gui_widget* p, bool front)
{
    // Into its own subtree (itself included) the widget would own itself: a
    // cycle every upward walk loops on.
    if (p && p->is_in_tree(this)) {
        halden_log_write(halden_log_debug, "GUI", "%s: set_parent into its own subtree, ignored", debug_name().c_str());
        return;
    }
    if (m_owning_controller) set_command_parent(m_owning_controller);
    else set_command_parent(p);

    // Ownership travels with the list entry: out of the old list, into the new.
    std::unique_ptr<gui_widget> self;
    if (gui_widget* old = m_parent) {
        auto it = std::find_if(old->m_children.begin(), old->m_children.end(),
                               [this](auto& c) { return c.get() == this; });
        if (it != old->m_children.end()) {
            self = std::move(*it);
            old->m_children.erase(it);
        }
        // The hook runs with the list entry already gone but m_parent still naming the old parent;
        // the local pointer owns the widget meanwhile.
        old->child_removed(this);
        old->inval_repack(gui_repack_self | gui_repack_min_width | gui_repack_min_height);
    }
    m_parent = p;
    if (!p) {
        (void)self.release();   // a widget without a parent belongs to whoever holds it
        return;
    }
    // A widget that had no parent becomes the list's property here, so its former holder must no
    // longer delete it.
    if (!self) self.reset(this);
    if (front) p->m_children.insert(p->m_children.begin(), std::move(self));
    else p->m_children.push_back(std::move(self));
    p->child_added(this);
    // A subtree with pending layout needs the parent's below bit too, or a walk guided by the bits
    // would not reach it. A new widget starts with all bits set and takes this branch.
    if (m_repack & (gui_repack_self | gui_repack_below)) p->inval_repack(gui_repack_all);
    else p->inval_repack(gui_repack_self | gui_repack_min_width | gui_repack_min_height);
}

void gui_widget::set_bounds(int left, int bottom, int right, int top)
{
    const int b[4] = {left, bottom, right, top};
    set_bounds(b);
}

void gui_widget::set_bounds(int const* b)
{
    if (std::equal(b, b + 4, m_bounds)) return;
    const int old_w = m_bounds[2] - m_bounds[0], old_h = m_bounds[3] - m_bounds[1];
    const int new_w = b[2] - b[0], new_h = b[3] - b[1];
    // Same size means a pure move. From {10,10,60,40} to {15,10,65,40} both are 50 by 30, so dx is
    // 5, dy is 0 and no layout bit is set. Each child's parent_moved_by comes back through here
    // and carries the shift further down.
    if (old_w == new_w && old_h == new_h) {
        const int dx = b[0] - m_bounds[0], dy = b[1] - m_bounds[1];
        std::copy(b, b + 4, m_bounds);
        for (auto& c : m_children) c->parent_moved_by(dx, dy);
        return;
    }
    inval_repack(gui_repack_self);
    // The minimum height depends on the width. A cached height computed for the new width still
    // holds, so it is marked stale only for another width.
    if (old_w != new_w && !(m_repack & gui_repack_min_height) && new_w != m_min_height_width)
        inval_repack(gui_repack_min_height);
    std::copy(b, b + 4, m_bounds);
}

void gui_widget::parent_moved_by(int dx, int dy)
{
    set_bounds(m_bounds[0] + dx, m_bounds[1] + dy, m_bounds[2] + dx, m_bounds[3] + dy);
}

void gui_widget::inval_repack(gui_repack_bits bits)
{
    for (gui_widget* w = this;;) {
        // Bits already set are dropped, and the climb ends once nothing new is left, as the
        // ancestors were told when those bits were first set.
        bits &= ~w->m_repack;
        if (!bits) return;
        w->m_repack |= bits;
        w = w->m_parent;
        if (!w) return;
        // The parent's own layout depends on its children's minimum sizes.
        gui_repack_bits up = bits & (gui_repack_min_width | gui_repack_min_height | gui_repack_below);
        // On clean ancestors, a stale minimum width (4) gives the parent 4 and 1, so 5; the
        // parent's own bit 1 then adds 2 for the grandparent, which gets 7.
        if (bits & gui_repack_self) up |= gui_repack_below;
        if (bits & (gui_repack_min_width | gui_repack_min_height)) up |= gui_repack_self;
        bits = up;
    }
}

bool gui_widget::reval_repack(gui_repack_bits bits)
{
    const bool any = m_repack & bits;
    m_repack &= ~bits;
    return any;
}

void gui_widget::get_minimum_width(int& out)
{
    if (m_repack & gui_repack_min_width) {
        // Cleared before the computation, so a mark set while minimum_width runs survives it and
        // forces a new one next time.
        m_repack &= ~gui_repack_min_width;
        minimum_width(m_min_width);
    }
    out = m_min_width;
}

void gui_widget::get_minimum_height(int width, int& out)
{
    if (m_repack & gui_repack_min_height) {
        m_repack &= ~gui_repack_min_height;
        minimum_height(width, m_min_height);
        // set_bounds compares later widths with this one to decide whether the cached height still
        // holds.
        m_min_height_width = width;
    }
    out = m_min_height;
}

void gui_widget::debug_dump(int indent)
{
    std::printf("%*sWidget %s (%d,%d to %d,%d) vis=%.1f, %zd children.\n", indent, "", debug_name().c_str(),
                m_bounds[0], m_bounds[1], m_bounds[2], m_bounds[3], double(m_opacity), m_children.size());
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        std::printf("%*s  child %d:\n", indent, "", int(i));
        m_children[i]->debug_dump(indent + 4);
    }
}
