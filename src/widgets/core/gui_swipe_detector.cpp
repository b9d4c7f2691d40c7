/*
 * Judges pointer movement from the samples a widget passes on. The flick detector compares the
 * velocity of each drag sample with the one before, and its verdict survives the release. The drag
 * detector waits until the pointer is far enough from the press, then fixes one angle, which its
 * queries accept only until the release or a cancel.
 */
#include "gui_swipe_detector.h"

#include "xtim.h"

#include <algorithm>
#include <cmath>

namespace {

// Zero counts as positive.
int sign(float v)
{
    return v < 0 ? -1 : 1;
}

// The angle brought into [-90, 90] by half turns, within the limit.
bool near_axis(float a, bool strict)
{
    while (a > 90.0f) a -= 180.0f;
    while (a < -90.0f) a += 180.0f;
    // At 45 degrees exactly both loose tests pass; strict leaves a gap, so 30 degrees is neither
    // vertical nor horizontal.
    return std::abs(a) <= (strict ? 22.5f : 45.0f);
}

} // namespace

void gui_swipe_gesture_detector::inform_click_down(float x, float y, int button, int)
{
    if (button != 0) return;
    m_last_x = x;
    m_last_y = y;
    m_verdict = 0;
}

void gui_swipe_gesture_detector::inform_click_drag(float x, float y, int button)
{
    if (button != 0) return;
    const float dt = xtim.frame_dt;
    const float vx = (x - m_last_x) / dt, vy = (y - m_last_y) / dt;
    const float ax = std::abs(vx), ay = std::abs(vy);
    // With vx 100, a vy of 40 passes (100 > 80) but 50 does not (100 > 100 is false).
    const bool one_axis = double(ax) > 2.0 * double(ay) || double(ay) > 2.0 * double(ax);
    if (!one_axis || std::max(ax, ay) < 10.0f) {
        // Verdict 2 sticks until the next press, since no branch below leaves it.
        m_verdict = 2;
    } else if (m_verdict == 0) {
        m_verdict = 1;
    } else if (m_verdict == 1) {
        const bool was_vertical = std::abs(m_vy) > std::abs(m_vx);
        const bool vertical = ay > ax;
        if (was_vertical != vertical) m_verdict = 2;
        else if (vertical ? sign(vy) != sign(m_vy) : sign(vx) != sign(m_vx)) m_verdict = 2;
    }
    m_last_x = x;
    m_last_y = y;
    m_vx = vx;
    m_vy = vy;
}

bool gui_swipe_gesture_detector::is_a_v_swipe() const
{
    return m_verdict == 1 && std::abs(m_vy) > std::abs(m_vx);
}

bool gui_swipe_gesture_detector::is_a_h_swipe() const
{
    return m_verdict == 1 && std::abs(m_vx) >= std::abs(m_vy);
}

int gui_swipe_gesture_detector::swipe_dir() const
{
    if (std::abs(m_vx) > std::abs(m_vy)) return sign(m_vx);
    return sign(m_vy);
}

void gui_swipe_drag_gesture_detector::inform_click_down(float x, float y, int, int)
{
    m_down_x = m_last_x = x;
    m_down_y = m_last_y = y;
    m_decided = false;
    m_down_time = xtim.real_time.load(std::memory_order_relaxed);
}

void gui_swipe_drag_gesture_detector::inform_click_drag(float x, float y, int)
{
    if (m_decided) return;
    m_last_x = x;
    m_last_y = y;
    const float dt = xtim.real_time.load(std::memory_order_relaxed) - m_down_time;
    // Ten points away is too little after 0.05 s but enough after 0.2 s.
    const float d = std::hypot(m_last_x - m_down_x, m_last_y - m_down_y);
    // a quick start needs a longer way; at exactly 0.1 s nothing is decided
    m_decided = (dt < 0.1f && d > 15.0f) || (dt > 0.1f && d > 5.0f);
    if (!m_decided) return;
    // Passing x before y measures clockwise from up: (10, 0) gives 90, and (-10, 0) gives -90,
    // brought to 270 below.
    m_angle = std::atan2(m_last_x - m_down_x, m_last_y - m_down_y) * 57.295776f;
    while (m_angle < 0) m_angle += 360.0f;
    while (m_angle > 360.0f) m_angle -= 360.0f;
}

bool gui_swipe_drag_gesture_detector::is_a_v_swipe(bool strict) const
{
    return m_decided && near_axis(m_angle, strict);
}

bool gui_swipe_drag_gesture_detector::is_a_h_swipe(bool strict) const
{
    return m_decided && near_axis(90.0f - m_angle, strict);
}
