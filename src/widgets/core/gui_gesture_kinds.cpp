/*
 * Turns the press, drag, release and cancel events of up to two fingers into tap, drag, pinch,
 * rotation and swipe gestures. gui_gesture_helper records locations, times and centroids first and
 * then calls the finger hooks, so a hook sees the updated finger count. The recognisers decide
 * from the shared state whether to fail, to report once (tap, swipe) or to begin, change and end
 * (drag, pinch, rotation). The continuous ones build their final event from last_metadata, so the
 * release repeats the last reported figures with the step set to zero.
 */
#include "gui_gesture_kinds.h"

#include <algorithm>
#include <cmath>

namespace {

void put(float& x, float& y, float const* v)
{
    x = v[0];
    y = v[1];
}

// 180 divided by pi.
constexpr float k_deg_per_rad = 57.295776f;

float span(opaque_os_time a, opaque_os_time b)
{
    // Subtracts in the clock's own type and converts the difference, rather than converting two
    // large times first.
    return float(a - b);
}

float over(float v, float dt)
{
    // Two events with the same time give a velocity of 0 instead of infinity or NaN.
    return dt != 0 ? v / dt : 0.0f;
}

// Into [-180, 180] around 0.
float unwrap(float a)
{
    while (a > 180.0f) a -= 360.0f;
    while (a < -180.0f) a += 360.0f;
    // Going from -179 to 179 gives 358, which has become -2 here; exactly 180 and -180 are left
    // alone.
    return a;
}

} // namespace

// ---------------------------------------------------------------------------
// finger tracking

gui_gesture_helper::gui_gesture_helper(int id, gesture_type_t type, bool discrete, gui_widget* widget,
                                       std::string const& name)
    : gui_gesture_recognizer(id, type, discrete, widget, name)
{
}

void gui_gesture_helper::inform_click_down(click_event_info_t const& e)
{
    const int f = e.button;
    // The button number serves as the finger's index into arrays of two, so other numbers must not
    // get past here.
    if (f < 0 || f > 1) return;
    if (state == gs_ready) gesture_becoming_possible();
    // Marked as down before the count and the centroid are taken, since both read m_status.
    m_status[f] = 1;
    m_curr_loc[f][0] = m_prev_loc[f][0] = m_init_loc[f][0] = e.x;
    m_curr_loc[f][1] = m_prev_loc[f][1] = m_init_loc[f][1] = e.y;
    m_curr_ftime[f] = m_prev_ftime[f] = m_init_ftime[f] = e.time;
    // This is the sole finger down, so the gesture's clock and its start centroid begin here.
    if (get_finger_count() == 1) {
        m_curr_time = m_prev_time = m_init_time = e.time;
        reset_all_centroids();
    } else {
        // A second finger shifts the centroid but leaves the start time and start centroid with
        // the first finger, so absolute distances and velocities still count from there.
        m_prev_time = m_curr_time;
        std::copy_n(m_curr_centroid, 2, m_prev_centroid);
        m_curr_time = e.time;
        compute_centroid(m_curr_centroid);
    }
    finger_down(e);
}

void gui_gesture_helper::inform_click_drag(click_event_info_t const& e)
{
    const int f = e.button;
    if (f < 0 || f > 1) return;
    std::copy_n(m_curr_loc[f], 2, m_prev_loc[f]);
    m_prev_ftime[f] = m_curr_ftime[f];
    const float r = m_blend_ratio;
    // Smooths the track: r is the weight of the new position. With r = 0.25, a finger held at 100
    // and reported at 140 moves to 110.
    m_curr_loc[f][0] = (1 - r) * m_curr_loc[f][0] + r * e.x;
    m_curr_loc[f][1] = (1 - r) * m_curr_loc[f][1] + r * e.y;
    // An uncommitted event moves the finger's blended location, but the centroid, the clock and
    // the hook wait for the next committed one.
    if (e.commit == 0) return;
    // The old time and centroid are saved before they are overwritten; relative velocity divides
    // the one difference by the other, so both must step together.
    m_prev_time = m_curr_time;
    std::copy_n(m_curr_centroid, 2, m_prev_centroid);
    m_curr_ftime[f] = m_curr_time = e.time;
    compute_centroid(m_curr_centroid);
    finger_move(e.time);
}

void gui_gesture_helper::inform_click_up(click_event_info_t const& e)
{
    const int f = e.button;
    if (f < 0 || f > 1) return;
    m_status[f] = 0;
    // Recomputed over the finger that stays. When none is left the last centroid is kept, and the
    // tap reports it as its position.
    if (get_finger_count() > 0) {
        std::copy_n(m_curr_centroid, 2, m_prev_centroid);
        compute_centroid(m_curr_centroid);
    }
    finger_up(e);
}

void gui_gesture_helper::inform_click_cancel(click_event_info_t const& e)
{
    const int f = e.button;
    if (f < 0 || f > 1) return;
    // Unlike a release, a cancel leaves the centroid as it was.
    m_status[f] = 0;
    finger_cancel(e);
}

bool gui_gesture_helper::derived_wants_finger_event(bool down, click_event_info_t const& e) const
{
    // A press is always wanted; other events matter only for a finger whose press was taken.
    return down || finger_is_down(e.button);
}

void gui_gesture_helper::reset()
{
    // Locations and times may stay, because the next press overwrites them before they are used.
    m_status[0] = m_status[1] = 0;
    gesture_reset();
}

// These copy two floats to out; f must be 0 or 1, as it is not checked.
void gui_gesture_helper::get_curr_finger_loc(int f, float* out) const { std::copy_n(m_curr_loc[f], 2, out); }
void gui_gesture_helper::get_prev_finger_loc(int f, float* out) const { std::copy_n(m_prev_loc[f], 2, out); }
void gui_gesture_helper::get_init_finger_loc(int f, float* out) const { std::copy_n(m_init_loc[f], 2, out); }
void gui_gesture_helper::get_curr_centroid(float* out) const { std::copy_n(m_curr_centroid, 2, out); }
void gui_gesture_helper::get_prev_centroid(float* out) const { std::copy_n(m_prev_centroid, 2, out); }
void gui_gesture_helper::get_init_centroid(float* out) const { std::copy_n(m_init_centroid, 2, out); }

void gui_gesture_helper::get_abs_centroid_vector(float* out) const
{
    // Measured from the start centroid, which reset_all_centroids moves up to the present one; a
    // drag uses that when it begins.
    out[0] = m_curr_centroid[0] - m_init_centroid[0];
    out[1] = m_curr_centroid[1] - m_init_centroid[1];
}

void gui_gesture_helper::get_rel_centroid_vector(float* out) const
{
    out[0] = m_curr_centroid[0] - m_prev_centroid[0];
    out[1] = m_curr_centroid[1] - m_prev_centroid[1];
}

void gui_gesture_helper::get_abs_centroid_velocity(float* out) const
{
    get_abs_centroid_vector(out);
    // An average over the whole time since the first finger landed, whereas the relative version
    // below covers the last step alone.
    const float dt = span(m_curr_time, m_init_time);
    out[0] = over(out[0], dt);
    out[1] = over(out[1], dt);
}

void gui_gesture_helper::get_rel_centroid_velocity(float* out) const
{
    get_rel_centroid_vector(out);
    const float dt = span(m_curr_time, m_prev_time);
    out[0] = over(out[0], dt);
    out[1] = over(out[1], dt);
}

int gui_gesture_helper::get_finger_count() const
{
    // Each status is 0 or 1, so the sum is the number of fingers down.
    return m_status[0] + m_status[1];
}

void gui_gesture_helper::get_finger_status(char* out) const
{
    out[0] = m_status[0];
    out[1] = m_status[1];
}

void gui_gesture_helper::compute_centroid(float* out) const
{
    float pts[4];
    int n = 0;
    for (int f = 0; f < 2; ++f)
        if (m_status[f]) {
            // Packed from the front: when only finger 1 is down, its location lands in the first
            // pair.
            pts[2 * n] = m_curr_loc[f][0];
            pts[2 * n + 1] = m_curr_loc[f][1];
            ++n;
        }
    // With no finger down, out keeps its former contents.
    if (n) gui_gesture_utils::compute_centroid(pts, n, out);
}

void gui_gesture_helper::reset_all_centroids()
{
    // Makes the absolute and relative vectors zero from here on; the times are not touched.
    compute_centroid(m_init_centroid);
    std::copy_n(m_init_centroid, 2, m_curr_centroid);
    std::copy_n(m_init_centroid, 2, m_prev_centroid);
}

namespace {

// The ended event of a continuous kind: the last delivered data, step values
// zeroed by the caller, time the release's.
gesture_internal_metadata_t ending_from(gesture_internal_metadata_t const& last, opaque_os_time t, float hold,
                                        bool* rested)
{
    // rested tells the caller that the fingers lay still before the release, so that the last
    // velocity is stale. With a hold of 0.1, a release 0.3 after the last report counts as rested,
    // one after 0.05 does not.
    gesture_internal_metadata_t m = last;
    *rested = span(t, last.time) > hold;
    m.time = t;
    return m;
}

bool running(gesture_state_t s)
{
    // Began has been reported and the end has not, so a release must deliver an ending and not a
    // failure.
    return s == gs_began || s == gs_changed;
}

} // namespace

// ---------------------------------------------------------------------------
// tap

gui_gesture_tap_recognizer::gui_gesture_tap_recognizer(int id, gui_widget* widget)
    : gui_gesture_helper(id, gt_tap, true, widget, "Tap Recognizer"), gui_timer(0.35f)
{
}

void gui_gesture_tap_recognizer::finger_down(click_event_info_t const&)
{
    // Stops the wait started by the previous release; the finger may now stay down without this
    // timer running out.
    timer_stop();
    if (get_finger_count() > max_fingers) gesture_failing();
}

void gui_gesture_tap_recognizer::finger_move(opaque_os_time const&)
{
    for (int f = 0; f < 2; ++f) {
        if (!finger_is_down(f)) continue;
        float c[2], i[2];
        get_curr_finger_loc(f, c);
        get_init_finger_loc(f, i);
        // Each finger is measured from its own landing point, so two fingers moving apart are
        // noticed although their centroid may stand still. With a slop of 10, a move of (6, 8) is
        // exactly 10 and still passes.
        if (std::hypot(c[0] - i[0], c[1] - i[1]) > slop) {
            timer_stop();
            gesture_failing();
            return;
        }
    }
}

void gui_gesture_tap_recognizer::finger_up(click_event_info_t const& e)
{
    // The count goes up only when the last finger rises, so a tap with two fingers counts once.
    // With two taps required, the first makes it 1 and starts the timer, the second makes it 2 and
    // is recognised.
    if (get_finger_count() == 0 && ++tap_count == required_taps) {
        timer_stop();
        gesture_internal_metadata_t m;
        float v[2];
        get_curr_centroid(v);   // the centroid before the last finger rose
        put(m.tap_x, m.tap_y, v);
        m.finger_count = 0;
        m.time = e.time;
        gesture_recognized(m);
        return;
    }
    // Either more taps are needed or another finger is still down; the next event has to come
    // before the timer fires.
    timer_start();
}

void gui_gesture_tap_recognizer::gesture_reset()
{
    tap_count = 0;
}

void gui_gesture_tap_recognizer::timer_fired()
{
    timer_stop();
    gesture_failing();   // last: the failure may let a waiting recogniser deliver, and its widget delete this
}

// ---------------------------------------------------------------------------
// drag

gui_gesture_drag_recognizer::gui_gesture_drag_recognizer(int id, gui_widget* widget)
    : gui_gesture_helper(id, gt_drag, false, widget, "Drag Recognizer")
{
}

void gui_gesture_drag_recognizer::finger_down(click_event_info_t const&)
{
    // Too many fingers fail the gesture here, while too few merely keep finger_move waiting.
    if (get_finger_count() > max_fingers) gesture_failing();
}

void gui_gesture_drag_recognizer::finger_cancel(click_event_info_t const&)
{
    // A cancel that leaves too few fingers fails even a running drag, whereas a release would end
    // it normally.
    if (get_finger_count() < min_fingers) gesture_failing();
}

bool gui_gesture_drag_recognizer::may_begin_over_linear_widget(bool vertical) const
{
    // Bit 1 allows movement in x and bit 2 in y. A drag limited to x may begin over a vertical
    // widget, as the two do not compete for the same movement; with both bits there is no
    // restriction.
    if (directions == 1) return vertical;
    if (directions == 2) return !vertical;
    return true;
}

void gui_gesture_drag_recognizer::clean_vector_for_direction(float* v) const
{
    // Removes the axis the drag may not use, so it reports neither distance nor velocity there.
    if (!(directions & 1)) v[0] = 0;
    if (!(directions & 2)) v[1] = 0;
}

void gui_gesture_drag_recognizer::finger_move(opaque_os_time const& t)
{
    const int n = get_finger_count();
    if (n < min_fingers || n > max_fingers) return;
    if (state == gs_possible) {
        float d[2];
        get_abs_centroid_vector(d);
        const float ax = std::abs(d[0]), ay = std::abs(d[1]);
        const bool start = ((directions & 1) && ax >= begin_threshold) || ((directions & 2) && ay >= begin_threshold);
        if (!start) return;
        // Runs once an allowed axis has reached the threshold, and fails if the forbidden axis has
        // passed it too. With x only and a threshold of 10, (12, 3) begins, (12, 11) fails and (3,
        // 40) keeps waiting.
        if ((!(directions & 1) && ax > begin_threshold) || (!(directions & 2) && ay > begin_threshold)) {
            gesture_failing();
            return;
        }
        // The travel spent on reaching the threshold is dropped: totals count from here, and the
        // reported start is this point and not the landing point.
        reset_all_centroids();
        gesture_internal_metadata_t m;
        float v[2];
        get_init_centroid(v);
        put(m.drag_start_x, m.drag_start_y, v);
        m.finger_count = n;
        m.time = t;
        gesture_beginning(m);
    } else if (running(state)) {
        gesture_internal_metadata_t m;
        float v[2];
        // The step since the last committed move, followed by the total since the drag began; both
        // pass through the axis filter, as do the velocities.
        get_rel_centroid_vector(v);
        clean_vector_for_direction(v);
        put(m.drag_rel_dx, m.drag_rel_dy, v);
        get_abs_centroid_vector(v);
        clean_vector_for_direction(v);
        put(m.drag_abs_dx, m.drag_abs_dy, v);
        get_rel_centroid_velocity(v);
        clean_vector_for_direction(v);
        put(m.drag_rel_vx, m.drag_rel_vy, v);
        get_abs_centroid_velocity(v);
        clean_vector_for_direction(v);
        put(m.drag_abs_vx, m.drag_abs_vy, v);
        get_init_centroid(v);
        put(m.drag_start_x, m.drag_start_y, v);
        m.finger_count = n;
        m.time = t;
        gesture_changing(m);
    }
}

void gui_gesture_drag_recognizer::finger_up(click_event_info_t const& e)
{
    // Enough fingers remain, so the drag goes on.
    if (get_finger_count() >= min_fingers) return;
    if (running(state)) {
        bool rested = false;
        gesture_internal_metadata_t m = ending_from(last_metadata, e.time, velocity_hold, &rested);
        // The release adds no movement. The total stays as last reported, and the velocity
        // survives unless the finger had come to rest.
        m.drag_rel_dx = m.drag_rel_dy = 0;
        if (rested) m.drag_rel_vx = m.drag_rel_vy = 0;
        gesture_ending(m);
    } else {
        gesture_failing();
    }
}

// ---------------------------------------------------------------------------
// pinch

namespace {

// A press only while at most one finger is down; other events for a finger that is down.
bool two_finger_wants(gui_gesture_helper const& g, bool down, click_event_info_t const& e)
{
    if (down) return g.get_finger_count() <= 1;
    // The qualified name bypasses virtual dispatch. The recognisers' overrides call this function,
    // so an ordinary call would come back here without end.
    return g.gui_gesture_helper::derived_wants_finger_event(false, e);
}

} // namespace

gui_gesture_pinch_recognizer::gui_gesture_pinch_recognizer(int id, gui_widget* widget)
    : gui_gesture_helper(id, gt_pinch, false, widget, "Pinch Recognizer")
{
}

bool gui_gesture_pinch_recognizer::derived_wants_finger_event(bool down, click_event_info_t const& e) const
{
    return two_finger_wants(*this, down, e);
}

float gui_gesture_pinch_recognizer::finger_distance() const
{
    float a[2], b[2];
    get_curr_finger_loc(0, a);
    get_curr_finger_loc(1, b);
    return std::hypot(b[0] - a[0], b[1] - a[1]);
}

void gui_gesture_pinch_recognizer::finger_down(click_event_info_t const&)
{
    // Taken anew whenever a second finger lands. If one finger lifts and returns during a pinch,
    // the next change is measured from the new spread and does not jump.
    if (get_finger_count() == 2) distance = finger_distance();
}

void gui_gesture_pinch_recognizer::finger_move(opaque_os_time const& t)
{
    if (get_finger_count() != 2) return;
    const float d = finger_distance();
    gesture_internal_metadata_t m;
    float v[2];
    get_curr_centroid(v);
    put(m.pinch_center_x, m.pinch_center_y, v);
    m.finger_count = 2;
    m.time = t;
    if (state == gs_possible) {
        // Either spreading or closing may start it, as long as the change since the second finger
        // landed exceeds the threshold.
        if (std::abs(d - distance) > begin_threshold) {
            // The first change is measured from the spread at the beginning, so the threshold is
            // not part of it.
            distance = d;
            gesture_beginning(m);
        }
    } else if (running(state)) {
        const float dt = span(get_curr_timestamp(), get_prev_timestamp());
        // Leaves distance as it is, so this movement is included in the next event that has a
        // later time.
        if (dt == 0) return;
        // A doubled spread gives 1 and a halved one -1, so steps can be added up: 100 to 200 and
        // back to 100 sums to 0.
        const float delta = std::log2(d / distance);
        scale += delta;
        m.pinch_delta = delta;
        m.pinch_total = scale;
        m.pinch_velocity = delta / dt;
        m.pinch_avg_velocity = over(scale, span(get_curr_timestamp(), get_init_timestamp()));
        gesture_changing(m);
        distance = d;
    }
}

void gui_gesture_pinch_recognizer::finger_up(click_event_info_t const& e)
{
    // With one finger left the pinch stays open, though finger_move ignores it until a second
    // finger is down again.
    if (get_finger_count() > 0) return;
    if (running(state)) {
        bool rested = false;
        gesture_internal_metadata_t m = ending_from(last_metadata, e.time, velocity_hold, &rested);
        m.pinch_delta = 0;
        if (rested) m.pinch_velocity = 0;
        gesture_ending(m);
    } else {
        gesture_failing();
    }
}

void gui_gesture_pinch_recognizer::finger_cancel(click_event_info_t const&)
{
    // Losing one finger to a cancel is tolerated in the same way; losing the last one fails the
    // gesture.
    if (get_finger_count() == 0) gesture_failing();
}

void gui_gesture_pinch_recognizer::gesture_reset()
{
    distance = 0;
    scale = 1.0f;
}

// ---------------------------------------------------------------------------
// rotation

gui_gesture_rotation_recognizer::gui_gesture_rotation_recognizer(int id, gui_widget* widget)
    : gui_gesture_helper(id, gt_rotation, false, widget, "Rotation Recognizer")
{
}

bool gui_gesture_rotation_recognizer::derived_wants_finger_event(bool down, click_event_info_t const& e) const
{
    return two_finger_wants(*this, down, e);
}

float gui_gesture_rotation_recognizer::finger_angle() const
{
    float a[2], b[2];
    get_curr_finger_loc(0, a);
    get_curr_finger_loc(1, b);
    // The direction from finger 0 to finger 1 in degrees, between -180 and 180. Finger 1 straight
    // along positive x gives 0, along positive y 90.
    return std::atan2(b[1] - a[1], b[0] - a[0]) * k_deg_per_rad;
}

float gui_gesture_rotation_recognizer::ring_mean() const
{
    // angle_count keeps growing with each push, so it is limited to the four slots that exist.
    const int n = std::min(angle_count, 4);
    if (n == 0) return 0;
    float sum = 0;
    for (int i = 0; i < n; ++i) sum += angles[i];
    return sum / float(n);
}

void gui_gesture_rotation_recognizer::push_angle(float a)
{
    // The fifth angle goes to slot 0 and replaces the oldest.
    angles[angle_count % 4] = a;
    ++angle_count;
}

void gui_gesture_rotation_recognizer::finger_down(click_event_info_t const&)
{
    if (get_finger_count() != 2) return;
    const float a = finger_angle();
    push_angle(a);
    // The reference for the next step while the gesture is still only possible; without it the
    // turn would be measured from an earlier pair of fingers.
    m_possible_angle = a;
}

void gui_gesture_rotation_recognizer::finger_move(opaque_os_time const& t)
{
    if (get_finger_count() != 2) return;
    float a = finger_angle();
    gesture_internal_metadata_t m;
    float v[2];
    get_curr_centroid(v);
    put(m.rotation_center_x, m.rotation_center_y, v);
    m.finger_count = 2;
    m.time = t;
    if (state == gs_possible) {
        // While possible, the unwrapped turn of the finger line since the
        // second finger went down, so a line crossing 180 degrees adds a small step.
        rotation += unwrap(a - m_possible_angle);
        m_possible_angle = a;
        if (std::abs(rotation) > begin_threshold) {
            // Starts over with the present angle as the single sample and a total of 0, so the
            // turn that met the threshold is not reported.
            angles[0] = a;
            rotation = 0;
            angle_count = 1;
            gesture_beginning(m);
        }
    } else if (running(state)) {
        const float dt = span(get_curr_timestamp(), get_prev_timestamp());
        if (dt == 0) return;
        const float mean = ring_mean();
        // Brings the new angle within 180 degrees of the mean, so that averaging works across the
        // seam. With a mean of 175 and a reading of -175, the difference -350 becomes 10 and the
        // angle 185.
        a = mean + unwrap(a - mean);
        push_angle(a);
        // The step is the change of the mean, not of the raw angle, which damps jitter. Four
        // samples of 10 followed by a 20 move the mean to 12.5, a step of 2.5.
        const float delta = ring_mean() - mean;
        rotation += delta;
        m.rotation_delta = delta;
        m.rotation_total = rotation;
        m.rotation_velocity = delta / dt;
        m.rotation_avg_velocity = over(rotation, span(get_curr_timestamp(), get_init_timestamp()));
        gesture_changing(m);
    }
}

void gui_gesture_rotation_recognizer::finger_up(click_event_info_t const& e)
{
    // One finger left keeps the rotation open, as in the pinch.
    if (get_finger_count() > 0) return;
    if (running(state)) {
        bool rested = false;
        gesture_internal_metadata_t m = ending_from(last_metadata, e.time, velocity_hold, &rested);
        m.rotation_delta = 0;
        if (rested) m.rotation_velocity = 0;
        gesture_ending(m);
    } else {
        gesture_failing();
    }
}

void gui_gesture_rotation_recognizer::finger_cancel(click_event_info_t const&)
{
    if (get_finger_count() == 0) gesture_failing();
}

void gui_gesture_rotation_recognizer::gesture_reset()
{
    // The ring of angles needs no clearing, because beginning a rotation sets it back to one
    // sample.
    rotation = 0;
}

// ---------------------------------------------------------------------------
// swipe

bool gui_gesture_swipe_recognizer::may_begin_over_linear_widget(bool vertical) const
{
    return (directions & 1) ? vertical : true;   // one that may go right would take a horizontal widget's drags
}

gui_gesture_swipe_recognizer::gui_gesture_swipe_recognizer(int id, gui_widget* widget)
    : gui_gesture_helper(id, gt_swipe, true, widget, "Swipe Recognizer")
{
}

void gui_gesture_swipe_recognizer::finger_move(opaque_os_time const& t)
{
    // Once the swipe is recognised, further moves are ignored.
    if (state != gs_possible) return;
    const float dt = span(t, get_init_timestamp());
    // Too slow to match any more, but the failure is left to the release of the last finger.
    if (dt > max_duration) return;
    float d[2];
    get_abs_centroid_vector(d);
    const float ax = std::abs(d[0]), ay = std::abs(d[1]);
    bool match = false;
    // Bits 1 and 2 allow positive and negative x, bits 4 and 8 positive and negative y. The
    // distance along the swipe and the drift across it must each lie within limits, ends included.
    if ((directions & 3) && min_distance <= ax && ax <= max_distance) {
        // With a minimum distance of 50 and a cross limit of 20, (60, 5) matches bit 1 and (-60,
        // 5) bit 2, while (60, 30) drifts too far and gives up on this event.
        match = min_cross <= ay && ay <= max_cross && (((directions & 2) && d[0] <= 0) || ((directions & 1) && d[0] >= 0));
        if (!match) return;   // a horizontal candidate that misses is not tried vertically
    } else if ((directions & 12) && min_distance <= ay && ay <= max_distance && min_cross <= ax && ax <= max_cross) {
        match = ((directions & 8) && d[1] <= 0) || ((directions & 4) && d[1] >= 0);
    }
    if (!match) return;
    gesture_internal_metadata_t m;
    float v[2];
    get_init_centroid(v);
    put(m.swipe_start_x, m.swipe_start_y, v);
    // The straight distance from the start centroid divided by the time since the first finger
    // landed; 0 if no time has passed.
    m.swipe_speed = over(std::hypot(d[0], d[1]), dt);
    m.finger_count = get_finger_count();
    m.time = t;
    gesture_recognized(m);
}

void gui_gesture_swipe_recognizer::finger_up(click_event_info_t const&)
{
    // A finger that stays down can still complete the swipe, so the attempt fails only when the
    // last one rises.
    if (get_finger_count() == 0) gesture_failing();
}
