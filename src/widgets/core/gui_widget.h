// gui_widget: the base of every retained-mode widget. A widget is a node of
// the widget tree (a parent and an ordered list of owned children, index 0
// front-most) and, through gui_commander, of the command and focus tree.
// Rectangles are int[4] {left, bottom, right, top} in interface points, y up.
// Every operation a derived widget overrides has a default a plain widget can
// live with. Main thread only.
// [SECTION] event results, flags and repack bits
// [SECTION] numbers at the entry points
// [SECTION] the death listener
// [SECTION] the widget
#pragma once

#include "gui_commander.h"
#include "gui_drag_data.h"
#include "gui_decorator.h"
#include "mouse_cursor.h"

#include "UTL_whole_int.h"

#include <memory>
#include <string>
#include <vector>

class OGL_draw_context;
class OGL_framebuffer;
class gui_gesture_recognizer;
class gui_widget;
class gui_widget_controller;
class gui_widget_owner;
enum gesture_event_t : int;   // defined with the gesture recognisers
struct gesture_metadata_t;

// ---------------------------------------------------------------------------
// [SECTION] event results, flags and repack bits
struct gui_event_result {
    int taken = 0;
    int handled = 0;
    friend bool operator==(const gui_event_result&, const gui_event_result&) = default;
};
inline constexpr gui_event_result gui_pass_it_up{0, 0};   // on to the next candidate widget
inline constexpr gui_event_result gui_ate_it{1, 1};

// Behaviour bits, fixed at construction; 0x008 and bits above 0x100 mean nothing.
using gui_widget_flags = unsigned;
constexpr gui_widget_flags gui_flag_drag_out_h = 0x001;      // a horizontal drag over 5 points goes to an ancestor
constexpr gui_widget_flags gui_flag_drag_out_v = 0x002;      // the same, vertical
constexpr gui_widget_flags gui_flag_take_drag = 0x004;       // takes a drag handed up by a descendant
constexpr gui_widget_flags gui_flag_clip = 0x010;            // clips its subtree to its bounds
constexpr gui_widget_flags gui_flag_flush_text = 0x020;      // flush text layers after each child
constexpr gui_widget_flags gui_flag_focus_barrier = 0x040;
constexpr gui_widget_flags gui_flag_focus_subspace = 0x080;
constexpr gui_widget_flags gui_flag_composite = 0x100;       // asks want_composite_child per child

// Layout dirtiness.
using gui_repack_bits = unsigned;
constexpr gui_repack_bits gui_repack_self = 1;        // its own repack must run
constexpr gui_repack_bits gui_repack_below = 2;       // some descendant has bit 1 or 2
constexpr gui_repack_bits gui_repack_min_width = 4;   // cached minimum width stale
constexpr gui_repack_bits gui_repack_min_height = 8;  // cached minimum height stale
constexpr gui_repack_bits gui_repack_all = 15;

// ---------------------------------------------------------------------------
// [SECTION] numbers at the entry points
// A public setter or builder call takes its numbers through one of these (or
// UTL_whole_int for whole ones), or refuses them, as they enter: nothing
// inside meets NaN, an infinity or a value no screen could hold.
inline constexpr double gui_coordinate_limit = 1 << 20;   // points, either way
inline constexpr double gui_seconds_limit = 86400;        // a day
// An offset, size or position; NaN is 0.
inline float gui_held_coordinate(double v)
{
    return float(UTL_held(v, -gui_coordinate_limit, gui_coordinate_limit, 0));
}
// The same in whole points: sums of a few of them never leave the int range.
inline int gui_held_points(double v)
{
    return UTL_whole_int(UTL_held(v, -gui_coordinate_limit, gui_coordinate_limit, 0));
}
// A ratio or gravity in [0, 1]; NaN is if_nan.
inline float gui_held_ratio(double v, double if_nan = 0)
{
    return float(UTL_held(v, 0, 1, if_nan));
}
// A duration; NaN, the infinities and anything not above 0 are none (at once).
inline float gui_held_seconds(double v)
{
    return std::isinf(v) ? 0.0f : float(UTL_held(v, 0, gui_seconds_limit, 0));
}

// ---------------------------------------------------------------------------
// [SECTION] the death listener
// Hears every widget as its destructor begins, while its children still hang
// below it, right after the widget's lifetime ended (gui_watch.h). A
// derived class's own members are gone by then: a member recogniser left
// the widget and the dispatcher's lists as it went. The widget stands below the event dispatcher, which installs its
// own with the program so that no press, drop, gesture candidate or popup
// focus outlives the widget it names. Default: nobody to tell.
using gui_widget_death_listener = void (*)(gui_widget* dying);
void gui_set_widget_death_listener(gui_widget_death_listener listener);   // null: nobody

// ---------------------------------------------------------------------------
// [SECTION] the widget
class gui_widget : public gui_commander {
public:
    // With a parent, the widget joins the back of its list.
    gui_widget(gui_widget* parent, gui_widget_flags flags);
    gui_widget(int id, gui_widget* parent, gui_widget_flags flags);
    // Tells the death listener, leaves the parent, deletes the decorators, then the
    // children; a child that is a controller's root widget is only let go.
    ~gui_widget() override;

    // gui_commander
    std::string command_debug_name() override { return debug_name(); }
    // Each child's owning controller when it has one, else the child.
    void debug_get_all_children(std::vector<gui_commander*>& out) override;
    bool handle_controller_input(controller_button, int) override { return false; }
    bool can_take_focus() override { return false; }
    bool can_be_in_focus_chain() override { return true; }
    void will_lose_focus() override {}

    virtual void setID(int id) { m_id = id; }
    virtual gui_widget* findByID(int id);   // this, else the first hit in child order
    virtual std::string debug_name();       // "Widget class <class>:<id>-<address>"
    // bounds: the widget's rectangle; visible: what the ancestors' clipping leaves of it.
    virtual void draw(OGL_draw_context*, int const* /*bounds*/, int const* /*visible*/) {}
    virtual void draw_popup(OGL_draw_context*) {}
    // 0 skip the child, 1 draw it, 2 through a borrowed framebuffer, 3 between pre and post.
    virtual int want_composite_child(int /*index*/, gui_widget*, int const* /*child_bounds*/) { return 1; }
    virtual void pre_composite_child(OGL_draw_context*, int, gui_widget*, int const*) {}
    virtual void do_composite_child(int, gui_widget*, OGL_framebuffer*, float const* /*uv*/, int const*) {}
    virtual void post_composite_child(OGL_draw_context*, int, gui_widget*, int const*) {}
    // clicks: the multi-click count, 1 for a single click.
    virtual gui_event_result click_down(float, float, int /*button*/, int /*clicks*/) { return gui_pass_it_up; }
    virtual gui_event_result click_drag(float, float, int /*button*/) { return gui_ate_it; }
    virtual void click_up(float, float, int /*button*/) {}
    virtual void click_cancel(int /*button*/) {}
    virtual void hover(float, float) {}
    virtual bool is_hovered();   // the mouse lies in the visible part of the bounds, edges included
    virtual gui_event_result scroll_wheel(float, float, int /*wheel*/) { return gui_pass_it_up; }
    virtual gui_event_result cursor_adjust(float, float, mouse_cursor_type*) { return gui_pass_it_up; }
    // Passes it up without a tip; else copies the tip.
    virtual gui_event_result get_help_tip(float x, float y, std::string* out);
    virtual int drag_enter(float, float, gui_drag_data*) { return 0; }   // non-zero: accepted
    virtual int drag_within(float, float, gui_drag_data*) { return 0; }
    virtual void drag_leave(gui_drag_data*) {}
    virtual int drag_drop(float, float, gui_drag_data*) { return 0; }
    virtual void repack() {}   // lays the children out inside the bounds
    virtual void lose_popup_focus() {}
    // The click candidates under the point: each child's first (index 0
    // first), then this widget; nothing at opacity 0 or outside the bounds.
    virtual void get_all_click_eligible_widgets_recursive(float x, float y, int, int, std::vector<gui_widget*>& out);
    // The widget that sets the cursor at the point: a child (index 0 first),
    // else this one when its cursor_adjust takes it; null for none.
    virtual gui_widget* try_cursor_recursive(float x, float y, mouse_cursor_type* cursor);
    virtual void on_gesture_event(int /*recognizer_id*/, gesture_event_t, gesture_metadata_t const&) {}
    virtual void on_gesture_cancelled(int /*recognizer_id*/) {}
    virtual bool gesture_can_begin(gui_gesture_recognizer const*) const { return true; }   // safe for any widget
    virtual void child_added(gui_widget*) {}     // on the new parent, after the child joined
    virtual void child_removed(gui_widget*) {}   // on the old parent, after the child left
    // false for a child on its way out that a new widget must not take the place of
    virtual bool child_stays(const gui_widget*) const { return true; }
    virtual void minimum_width(int& out) { out = 0; }
    virtual void minimum_height(int /*width*/, int& out) { out = 0; }

    int getID() const { return m_id; }
    void get_bounds(int* out) const;
    int count_children() const { return int(m_children.size()); }
    gui_widget* get_nth_child(int n) const;   // null out of range
    gui_widget* get_last_child() const;       // null without children
    gui_widget* get_parent() const { return m_parent; }
    gui_widget_flags get_flags() const { return m_flags; }
    bool is_focus_barrier() const { return m_flags & gui_flag_focus_barrier; }
    bool is_focus_subspace() const { return m_flags & gui_flag_focus_subspace; }
    void set_opacity(float opacity) { m_opacity = gui_held_ratio(opacity); }   // NaN: see-through
    float get_opacity() const;   // times the ancestors' opacities
    float get_own_opacity() const { return m_opacity; }
    // What the ancestors' bounds leave of the own bounds; false when that is
    // empty or the widget or an ancestor has opacity 0 or less.
    bool get_visible_bounds(int* out) const;
    bool contains_child(gui_widget* w) const;   // direct children only
    bool is_in_tree(gui_widget* w) const;       // w is this widget or an ancestor
    gui_widget_controller* get_owning_controller() const;   // own, else the nearest ancestor's
    gui_widget_owner* get_owner() const;                     // the same controller, as the widgets see it
    void set_owning_controller(gui_widget_owner* c);
    void add_decorator(gui_decorator* d);   // takes ownership
    int count_decorators() const { return int(m_decorators.size()); }
    gui_decorator* get_nth_decorator(int n) const { return m_decorators[size_t(n)].get(); }
    void add_gesture_recognizer(gui_gesture_recognizer* r);      // not owned
    void remove_gesture_recognizer(gui_gesture_recognizer* r);   // a recogniser that goes leaves by itself
    const std::vector<gui_gesture_recognizer*>& get_gesture_recognizers() const { return m_recognizers; }
    // Re-parent to the back (set_parent) or the front (set_parent_front) of p's
    // list. Into the widget's own subtree (itself included) it is refused with a debug line.
    void set_parent(gui_widget* p);
    void set_parent_front(gui_widget* p);
    // A pure move shifts the subtree; a size change marks the layout.
    void set_bounds(int const* bounds);
    void set_bounds(int left, int bottom, int right, int top);
    void parent_moved_by(int dx, int dy);
    void inval_repack(gui_repack_bits bits);   // newly set bits climb to the ancestors
    bool reval_repack(gui_repack_bits bits);   // true when any was set; clears them all
    gui_repack_bits get_repack_bits() const { return m_repack; }
    void get_minimum_width(int& out);              // cached until bit 4 is set again
    void get_minimum_height(int width, int& out);  // cached until bit 8 is set again
    void debug_dump(int indent);   // standard output

    std::string help_tip;   // empty: none

private:
    void reparent(gui_widget* p, bool front);

    int m_bounds[4] = {0, 0, 0, 0};
    float m_opacity = 1.0f;
    gui_repack_bits m_repack = gui_repack_all;
    int m_min_width = 0;
    int m_min_height_width = 0;   // the width the cached minimum height is for
    int m_min_height = 0;
    std::vector<gui_gesture_recognizer*> m_recognizers;   // not owned
    gui_widget_flags m_flags;
    gui_widget* m_parent = nullptr;
    gui_widget_owner* m_owning_controller = nullptr;
    std::vector<std::unique_ptr<gui_widget>> m_children;
    std::vector<std::unique_ptr<gui_decorator>> m_decorators;
    int m_id;
};
