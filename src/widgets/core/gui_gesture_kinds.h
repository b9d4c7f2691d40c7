// gui_gesture_kinds: finger tracking and the five recognisers built on it.
// gui_gesture_helper turns the dispatcher's events into two finger tracks
// (finger i is button i): where each went down, where it was and is, when,
// and the centroid of the fingers down. The kinds read the tracks and
// decide when a tap, drag, pinch, rotation or swipe begins, changes, ends,
// is recognised or fails. Times are the events' stamps. The tuning members
// are public for the creating widget. Main thread only; the tap's timer
// fires from the per-frame timer pass.
// [SECTION] finger tracking
// [SECTION] kinds
#pragma once

#include "gui_gesture_recognizer.h"
#include "gui_timer.h"

#include "UTL_whole_int.h"

#include <limits>

// ---------------------------------------------------------------------------
// [SECTION] finger tracking
class gui_gesture_helper : public gui_gesture_recognizer {
public:
    gui_gesture_helper(int id, gesture_type_t type, bool discrete, gui_widget* widget, std::string const& name);

    void inform_click_down(click_event_info_t const& e) override;
    void inform_click_drag(click_event_info_t const& e) override;
    void inform_click_up(click_event_info_t const& e) override;
    void inform_click_cancel(click_event_info_t const& e) override;
    bool derived_wants_finger_event(bool down, click_event_info_t const& e) const override;
    void reset() override;

    virtual void finger_down(click_event_info_t const&) {}
    virtual void finger_move(opaque_os_time const&) {}
    virtual void finger_up(click_event_info_t const&) {}
    virtual void finger_cancel(click_event_info_t const&) {}
    virtual void gesture_reset() {}

    void set_blend_ratio(float r) { m_blend_ratio = float(UTL_held(r, 0, 1, 1)); }   // NaN: no smoothing
    void get_curr_finger_loc(int finger, float* out) const;
    void get_prev_finger_loc(int finger, float* out) const;
    void get_init_finger_loc(int finger, float* out) const;
    opaque_os_time const& get_curr_finger_timestamp(int finger) const { return m_curr_ftime[finger]; }
    opaque_os_time const& get_prev_finger_timestamp(int finger) const { return m_prev_ftime[finger]; }
    opaque_os_time const& get_init_finger_timestamp(int finger) const { return m_init_ftime[finger]; }
    opaque_os_time const& get_curr_timestamp() const { return m_curr_time; }
    opaque_os_time const& get_prev_timestamp() const { return m_prev_time; }
    opaque_os_time const& get_init_timestamp() const { return m_init_time; }
    void get_curr_centroid(float* out) const;
    void get_prev_centroid(float* out) const;
    void get_init_centroid(float* out) const;
    void get_abs_centroid_vector(float* out) const;
    void get_rel_centroid_vector(float* out) const;
    void get_abs_centroid_velocity(float* out) const;
    void get_rel_centroid_velocity(float* out) const;
    int get_finger_count() const;
    void get_finger_status(char* out) const;
    void compute_centroid(float* out) const;   // untouched when no finger is down
    void reset_all_centroids();

protected:
    bool finger_is_down(int f) const { return f >= 0 && f < 2 && m_status[f]; }

private:
    float m_curr_loc[2][2] = {};
    float m_prev_loc[2][2] = {};
    float m_init_loc[2][2] = {};
    opaque_os_time m_curr_ftime[2] = {};
    opaque_os_time m_prev_ftime[2] = {};
    opaque_os_time m_init_ftime[2] = {};
    opaque_os_time m_curr_time = 0;
    opaque_os_time m_prev_time = 0;
    opaque_os_time m_init_time = 0;
    float m_curr_centroid[2] = {};
    float m_prev_centroid[2] = {};
    float m_init_centroid[2] = {};
    char m_status[2] = {};
    float m_blend_ratio = 1.0f;
};

// ---------------------------------------------------------------------------
// [SECTION] kinds

// Discrete: recognised at the release that completes required_taps.
class gui_gesture_tap_recognizer : public gui_gesture_helper, public gui_timer {
public:
    gui_gesture_tap_recognizer(int id, gui_widget* widget);
    void finger_down(click_event_info_t const& e) override;
    void finger_move(opaque_os_time const& t) override;
    void finger_up(click_event_info_t const& e) override;
    void finger_cancel(click_event_info_t const&) override {}
    void gesture_reset() override;
    void timer_fired() override;

    int max_fingers = 1;
    int required_taps = 1;
    int tap_count = 0;
    float slop = 8.0f;   // points from where each finger went down
};

// Continuous; directions: 1 horizontal, 2 vertical.
class gui_gesture_drag_recognizer : public gui_gesture_helper {
public:
    gui_gesture_drag_recognizer(int id, gui_widget* widget);
    void finger_down(click_event_info_t const& e) override;
    void finger_move(opaque_os_time const& t) override;
    void finger_up(click_event_info_t const& e) override;
    void finger_cancel(click_event_info_t const& e) override;
    void clean_vector_for_direction(float* v) const;
    bool may_begin_over_linear_widget(bool vertical) const override;

    int directions = 1;
    int min_fingers = 1;
    int max_fingers = 9999;
    float begin_threshold = 5.0f;
    float velocity_hold = 1.0f;
};

// Continuous, both fingers down.
class gui_gesture_pinch_recognizer : public gui_gesture_helper {
public:
    gui_gesture_pinch_recognizer(int id, gui_widget* widget);
    bool derived_wants_finger_event(bool down, click_event_info_t const& e) const override;
    void finger_down(click_event_info_t const& e) override;
    void finger_move(opaque_os_time const& t) override;
    void finger_up(click_event_info_t const& e) override;
    void finger_cancel(click_event_info_t const& e) override;
    void gesture_reset() override;

    float distance = 0;
    float scale = 1.0f;
    float begin_threshold = 5.0f;
    float velocity_hold = 0.1f;

private:
    float finger_distance() const;
};

// Continuous, both fingers down; angles in degrees.
class gui_gesture_rotation_recognizer : public gui_gesture_helper {
public:
    gui_gesture_rotation_recognizer(int id, gui_widget* widget);
    bool derived_wants_finger_event(bool down, click_event_info_t const& e) const override;
    void finger_down(click_event_info_t const& e) override;
    void finger_move(opaque_os_time const& t) override;
    void finger_up(click_event_info_t const& e) override;
    void finger_cancel(click_event_info_t const& e) override;
    void gesture_reset() override;

    float rotation = 0;
    float angles[4] = {};
    int angle_count = 0;
    float begin_threshold = 5.0f;
    float velocity_hold = 0.1f;

private:
    float finger_angle() const;
    float ring_mean() const;
    void push_angle(float a);
    float m_possible_angle = 0;   // the finger line's angle at the previous sample while possible
};

// Discrete: recognised during the movement. directions: 1 right, 2 left, 4 up, 8 down.
class gui_gesture_swipe_recognizer : public gui_gesture_helper {
public:
    gui_gesture_swipe_recognizer(int id, gui_widget* widget);
    void finger_move(opaque_os_time const& t) override;
    void finger_up(click_event_info_t const& e) override;
    bool may_begin_over_linear_widget(bool vertical) const override;

    int directions = 3;
    float max_duration = 0.5f;
    float min_distance = 25.0f;
    float max_distance = std::numeric_limits<float>::max();
    float min_cross = 0;
    float max_cross = 25.0f;
};
