// gui_gesture_recognizer: the common machinery of the gesture recognisers.
// A recogniser watches the pointer presses on one widget (the two pointer
// buttons being two fingers), moves through a fixed table of states, and
// tells its widget of each heard change, at once, or held back until the
// recognisers it depends on have failed. The dispatcher feeds it and asks
// it to step aside; the kinds themselves live in gui_gesture_kinds.h.
// A recogniser does not own its widget, delegate or dependencies; one that
// others require to fail is destroyed together with them or after them.
// Main thread only.
// [SECTION] types
// [SECTION] delegate
// [SECTION] recogniser
// [SECTION] arbitration
// [SECTION] helpers
#pragma once

#include "gui_click_event.h"
#include "gui_watch.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class gui_widget;

// ---------------------------------------------------------------------------
// [SECTION] types
enum gesture_type_t : int { gt_swipe = 0, gt_drag = 1, gt_pinch = 2, gt_rotation = 3, gt_tap = 4 };

enum gesture_state_t : int {
    gs_ready = 0,
    gs_possible = 1,
    gs_began = 2,
    gs_changed = 3,
    gs_ended = 4,
    gs_cancelled = 5,
    gs_failed = 6,
};

enum gesture_event_t : int { ge_began = 0, ge_changed = 1, ge_ended = 2, ge_recognized = 3 };

// Each kind fills its own group and finger_count; the rest stays zero.
struct gesture_metadata_t {
    float tap_x = 0, tap_y = 0;
    float swipe_start_x = 0, swipe_start_y = 0;
    float swipe_speed = 0;
    float drag_rel_dx = 0, drag_rel_dy = 0;
    float drag_abs_dx = 0, drag_abs_dy = 0;
    float drag_rel_vx = 0, drag_rel_vy = 0;
    float drag_abs_vx = 0, drag_abs_vy = 0;
    float drag_start_x = 0, drag_start_y = 0;
    float rotation_delta = 0;
    float rotation_total = 0;
    float rotation_velocity = 0;
    float rotation_avg_velocity = 0;
    float rotation_center_x = 0, rotation_center_y = 0;
    float pinch_delta = 0;
    float pinch_total = 0;
    float pinch_velocity = 0;
    float pinch_avg_velocity = 0;
    float pinch_center_x = 0, pinch_center_y = 0;
    int finger_count = 0;
};

struct gesture_internal_metadata_t : gesture_metadata_t {
    opaque_os_time time = 0;   // when the event was made
};

class gui_gesture_recognizer;

// ---------------------------------------------------------------------------
// [SECTION] delegate
// A widget may hand itself to a recogniser to veto or allow things.
class gui_gesture_delegate {
public:
    virtual bool delegate_says_gesture_can_begin(gui_gesture_recognizer const*) const { return true; }
    virtual bool delegate_says_gesture_should_receive_finger(gui_gesture_recognizer const*, click_event_info_t const&) const
    {
        return true;
    }
    virtual bool delegate_says_gesture_can_run_simultaneously(gui_gesture_recognizer const*,
                                                              gui_gesture_recognizer const* /*other*/) const
    {
        return false;
    }

protected:
    ~gui_gesture_delegate() = default;   // never deleted through this interface
};

// ---------------------------------------------------------------------------
// [SECTION] arbitration
// Whether a recogniser may begin is asked of whoever feeds it the presses:
// the event dispatcher, which stands above the recognisers, installs its
// arbitration with the program. Either member null: every recogniser may.
struct gui_gesture_arbiter {
    // r's widget and those in front of it under the press may veto.
    bool (*can_begin_in_hierarchy)(gui_gesture_recognizer const* r) = nullptr;
    // No other active candidate of r's buttons, unless a delegate tolerates it.
    bool (*is_first_or_can_run_simultaneously)(gui_gesture_recognizer const* r) = nullptr;
    // r's destructor began: whoever feeds it forgets it.
    void (*recognizer_is_dying)(gui_gesture_recognizer const* r) = nullptr;
};
void gui_set_gesture_arbiter(gui_gesture_arbiter const& arbiter);

// ---------------------------------------------------------------------------
// [SECTION] recogniser
class gui_gesture_recognizer : public gui_lifetime {
public:
    gui_gesture_recognizer(int id, gesture_type_t type, bool discrete, gui_widget* widget, std::string const& name);
    gui_gesture_recognizer(const gui_gesture_recognizer&) = delete;
    gui_gesture_recognizer& operator=(const gui_gesture_recognizer&) = delete;
    virtual ~gui_gesture_recognizer();

    virtual void inform_click_down(click_event_info_t const& e) = 0;
    virtual void inform_click_drag(click_event_info_t const& e) = 0;
    virtual void inform_click_up(click_event_info_t const& e) = 0;
    virtual void inform_click_cancel(click_event_info_t const& e) = 0;
    virtual bool derived_wants_finger_event(bool down, click_event_info_t const& e) const = 0;
    virtual void reset() = 0;
    virtual void require_recognizer_to_fail(gui_gesture_recognizer const* other);
    // Whether it may begin over another widget laid along one axis (vertical
    // tells which): only a kind bound to the crossing axis may not.
    virtual bool may_begin_over_linear_widget(bool /*vertical*/) const { return true; }

    void set_delegate(gui_gesture_delegate* d) { delegate = d; }
    bool is_active() const;
    bool is_failed() const { return state == gs_failed; }
    bool is_resettable() const;
    bool wants_finger_event(bool down, click_event_info_t const& e) const;
    // The widget hears of the change when this answers true.
    bool set_state(gesture_state_t to);

    void gesture_becoming_possible();
    void gesture_beginning(gesture_internal_metadata_t const& m);
    void gesture_changing(gesture_internal_metadata_t const& m);
    void gesture_ending(gesture_internal_metadata_t const& m);
    void gesture_recognized(gesture_internal_metadata_t const& m);
    void gesture_failing();
    void die_because_of_dependency();

    bool failure_dependencies_are_running() const;
    bool failure_dependencies_are_met() const;
    bool is_finally_free_of_dependencies() const;
    bool is_dead_because_of_dependencies() const;
    void fire_queued_events();
    void reset_internal();

    int id;
    gui_widget* widget;   // null once the widget went first
    gesture_type_t type;
    gesture_state_t state = gs_ready;
    bool discrete;
    std::set<gui_gesture_recognizer const*> failure_dependencies;
    std::string name;
    gui_gesture_delegate* delegate = nullptr;
    std::vector<std::pair<gesture_event_t, gesture_metadata_t>> queued_events;
    gesture_internal_metadata_t last_metadata;

    // The recognisers in play: from becoming possible until reset or destroyed.
    static std::set<gui_gesture_recognizer*> s_active_gestures;

private:
    void send(gesture_state_t to, gesture_event_t ev, gesture_internal_metadata_t const& m);
};

// ---------------------------------------------------------------------------
// [SECTION] helpers
class gui_gesture_utils {
public:
    static void compute_centroid(float const* points, int count, float* out);   // count >= 1
    static bool is_gesture_safe_for_any_widget() { return true; }
    // For widgets laid along one axis (vertical tells which).
    static bool is_gesture_safe_for_linear_widget(gui_widget const* w, bool vertical, gui_gesture_recognizer const* r);
    // For buttons: another widget's tap may not begin over it.
    static bool is_gesture_safe_for_clickable_widget(gui_widget const* w, gui_gesture_recognizer const* r);
    static void handle_failure(gui_gesture_recognizer* failed);
    static void handle_running(gui_gesture_recognizer* running);
    static void reset_resettable_gestures();
};
