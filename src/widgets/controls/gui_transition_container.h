// gui_transition_container: a widget that shows one child at a time and
// animates the change to the next with a slide, a push or a semantic zoom.
// Callers queue requests (the incoming child, its controller, the kind of
// animation, a callback); a strategy places both children each frame, and
// when the animation ends the outgoing child leaves at the end of the frame
// (deferred work), after which the callbacks run. Each request's callback
// runs exactly once, with the child that request replaced. The container
// never deletes a child that leaves it.
// Main thread only.
// [SECTION] the request and its kinds
// [SECTION] strategies
// [SECTION] the container
#pragma once

#include "gui_defer.h"
#include "gui_widget.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class gui_widget_controller;

// ---------------------------------------------------------------------------
// [SECTION] the request and its kinds

// kind: 0 at once; slides with the incoming child in front moving 1 left,
// 2 right, 3 down, 4 up; slides with the outgoing child in front moving
// 5 left, 6 right, 7 down, 8 up; pushes 9 left, 10 right, 11 down, 12 up;
// 13 zoom in and 14 zoom out about zoom_rect (the container's coordinates).
struct xon_info_t {
    int kind = 0;
    float duration = 0;   // seconds; positive for kinds 1 to 14
    float zoom_rect[4] = {0, 0, 0, 0};
};

// What a request is played as: a kind outside 0..14 or a duration that is 0,
// negative, infinite or no number becomes kind 0 (at once), one past a day
// lasts a day; the zoom rectangle is held to gui_coordinate_limit, NaN as 0.
xon_info_t gui_safe_xon_info(xon_info_t const& info);
// The transition that undoes info: the same duration and rectangle.
xon_info_t create_xon_antonym(xon_info_t const& info);

using gui_xon_pair = std::pair<gui_widget*, gui_widget_controller*>;
using gui_xon_callback = void (*)(gui_xon_pair);

// ---------------------------------------------------------------------------
// [SECTION] strategies
// Directions of motion: 0 left, 1 right, 2 up, 3 down.

class gui_xon_strategy {
public:
    virtual ~gui_xon_strategy() = default;
    virtual int get_outgoing_idx() = 0;
    virtual void calc_child_location(int index, float ratio, gui_widget* child, int const* bounds, int* out) = 0;
    // The draw walk's compositing answers: 0 skip, 1 draw, 2 through a framebuffer, 3 wrapped.
    virtual int want_composite_child(float /*ratio*/, int /*index*/) { return 1; }
    virtual void pre_composite_child(float, int const*, int, gui_widget*, int const*) {}
    virtual void do_composite_child(float, int const*, int, gui_widget*, OGL_framebuffer*, float const*, int const*) {}
    virtual void post_composite_child(float, int const*, int, gui_widget*, int const*) {}
};

// Only the front child (index 0) moves; the other keeps the container's bounds.
class gui_xon_slide : public gui_xon_strategy {
public:
    gui_xon_slide(int direction, bool incoming_in_front) : m_direction(direction), m_incoming_in_front(incoming_in_front) {}
    int get_outgoing_idx() override { return m_incoming_in_front ? 1 : 0; }
    void calc_child_location(int index, float ratio, gui_widget* child, int const* bounds, int* out) override;

private:
    int m_direction;
    bool m_incoming_in_front;
};

// Both move, the incoming child one span behind the outgoing one.
class gui_xon_push : public gui_xon_strategy {
public:
    explicit gui_xon_push(int direction) : m_direction(direction) {}
    int get_outgoing_idx() override { return 1; }
    void calc_child_location(int index, float ratio, gui_widget* child, int const* bounds, int* out) override;

private:
    int m_direction;
};

// Zoom in: the outgoing child is magnified about the zoom rectangle and
// fades out while the incoming one grows from the rectangle and fades in;
// zoom out plays it backward. Both are drawn through framebuffers.
class gui_xon_semantic_zoom : public gui_xon_strategy {
public:
    enum direction_t : int { zoom_in = 0, zoom_out = 1 };
    gui_xon_semantic_zoom(direction_t direction, float const* rect);
    int get_outgoing_idx() override { return m_direction == zoom_in ? 1 : 0; }
    void calc_child_location(int index, float ratio, gui_widget* child, int const* bounds, int* out) override;
    int want_composite_child(float ratio, int index) override;
    void do_composite_child(float ratio, int const* bounds, int index, gui_widget* child, OGL_framebuffer* fbo,
                            float const* uv, int const* child_bounds) override;

    // The quad do_composite_child draws for the child at index: corners
    // {l, b, r, t} and texture window {ul, vb, ur, vt}; alpha its fade.
    struct quad {
        float rect[4];
        float uv[4];
        float alpha;
    };
    quad composite_quad(float ratio, int const* bounds, int index, float const* uv, int const* child_bounds) const;

private:
    float progress(float ratio) const { return m_direction == zoom_in ? ratio : 1 - ratio; }

    direction_t m_direction;
    float m_zoom_rect[4];
};

// ---------------------------------------------------------------------------
// [SECTION] the container

// A pair held past the moment it was given: reads null for what was deleted since.
struct gui_xon_watched_pair {
    explicit gui_xon_watched_pair(gui_xon_pair p);
    gui_xon_pair get() const;
    gui_watched<gui_widget> widget;
    gui_watched<gui_widget_controller> controller;
};

using gui_xon_pending = std::vector<std::pair<gui_xon_watched_pair, gui_xon_callback>>;

class gui_transition_container;

// Takes the outgoing child out of from at the end of the frame (unless it has
// left already, or come back as the current child), then runs the callbacks.
// A widget or controller gone meanwhile reaches them as null.
class finalize_xon : public gui_defer {
public:
    finalize_xon(gui_xon_pair outgoing, gui_xon_callback cb, gui_xon_pending const& pending,
                 gui_transition_container* from);
    void do_deferred_work() override;

private:
    gui_xon_watched_pair m_outgoing;
    gui_xon_callback m_cb;
    gui_xon_pending m_pending;
    gui_watched<gui_transition_container> m_from;
};

class gui_transition_container : public gui_widget {
public:
    struct transition_req {
        gui_xon_pair child;
        xon_info_t info;
        gui_xon_callback cb;
        // a widget or controller deleted while its request waits behind a lock reads null
        gui_watched<gui_widget> widget_alive;
        gui_watched<gui_widget_controller> controller_alive;
    };

    gui_transition_container(int id, gui_widget* parent);   // clips, flushes text, composites
    // Runs none of the callbacks it still holds; deletes the children attached
    // (a controller's root widget is only let go).
    ~gui_transition_container() override;

    // The first child, without a transition; its controller takes the focus.
    void init_contents(gui_xon_pair p);
    // Needs a current child. Applied at once unless locked.
    void queue_xon(gui_xon_pair p, xon_info_t const& info, gui_xon_callback cb);
    // Between lock and unlock only the last request is animated; the others'
    // widgets are never shown, their callbacks run when it ends.
    void lock_xon() { m_locked = true; }
    void unlock_xon();
    void apply_xon_queue();
    gui_xon_pair get_child();   // the current, or the incoming while one plays
    bool child_stays(const gui_widget* child) const override;
    float get_xon_ratio();      // 0 to 1; 0.5 when start and end coincide
    bool is_playing() const { return m_strategy != nullptr; }
    // Ends everything in flight at once (queued requests applied, a playing
    // transition finished, a child awaiting its deferred end taken out), so
    // that only the current child is left; the deferred callbacks still run.
    void settle_xons();
    // The deferred end of a transition: w leaves if it still awaits it.
    void end_departure(gui_widget* w);
    int get_outgoing_idx() const { return m_outgoing_idx; }

    int want_composite_child(int index, gui_widget* child, int const* child_bounds) override;
    void pre_composite_child(OGL_draw_context*, int index, gui_widget* child, int const* child_bounds) override;
    void do_composite_child(int index, gui_widget* child, OGL_framebuffer* fbo, float const* uv,
                            int const* child_bounds) override;
    void post_composite_child(OGL_draw_context*, int index, gui_widget* child, int const* child_bounds) override;
    void repack() override;   // places both children; ends a transition whose ratio reached 1
    // The outgoing child of a playing transition is not offered clicks.
    void get_all_click_eligible_widgets_recursive(float x, float y, int a, int b, std::vector<gui_widget*>& out) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    // A child that leaves while a transition plays ends it.
    void child_removed(gui_widget* w) override;
    // A child put here directly (a controller's new root in its old one's place) is its controller's.
    void child_added(gui_widget* w) override;

private:
    void finish_playing_now();   // the outgoing child out and its callbacks run
    void take_departing_out();
    gui_widget* current_child() const;   // the first child not awaiting its deferred end
    // Without a strategy: the current child's; with one, glides from the outgoing's to the incoming's.
    int blend_minimum(int out_value, int in_value);
    gui_widget_controller* controller_of(gui_widget* w);   // recorded as null when unknown
    void clear_transition();

    bool m_locked = false;
    std::vector<transition_req> m_queue;
    std::unique_ptr<gui_xon_strategy> m_strategy;
    gui_xon_callback m_completion_cb = nullptr;
    gui_xon_pending m_pending;
    int m_outgoing_idx = -1;
    float m_start_time = -1;
    float m_end_time = -1;
    std::map<gui_widget*, gui_widget_controller*> m_controllers;
    // Kept as pointers: once one of them leaves, the indexes shift.
    gui_widget* m_outgoing = nullptr;
    gui_widget* m_incoming = nullptr;
    gui_widget* m_departing = nullptr;   // ended, still attached until its deferred end
};
