#include "gui_physics_spring.h"

#include <cmath>

namespace {

// Within [lo, hi] of a circle of period hi - lo: a value below lo comes out
// in [lo, hi), one above hi in (lo, hi]. Computed by remainder rather than
// by adding periods one at a time, which never ends for a value so large
// that a period no longer changes it.
float wrap_into(float x, float lo, float hi)
{
    const double range = double(hi) - double(lo);
    if (!(range > 0.0)) return x;
    if (x < lo) {
        const double m = std::fmod(double(lo) - double(x), range);
        return m == 0.0 ? lo : float(double(lo) + range - m);
    }
    if (x > hi) {
        const double m = std::fmod(double(x) - double(hi), range);
        return m == 0.0 ? hi : float(double(hi) - range + m);
    }
    return x;
}

} // namespace

gui_physics_spring::gui_physics_spring(std::string const& name, int rubber_band_edges, int wrap)
    : m_name(name), m_rubber_band_edges(rubber_band_edges), m_wrap(wrap)
{
}

void gui_physics_spring::set_spring_constants(float friction, float edge_rate, float edge_strength)
{
    m_friction = friction;
    m_edge_rate = edge_rate;
    m_edge_strength = edge_strength;
}

bool gui_physics_spring::jump_to_value_and_stop(float v)
{
    const bool changed = !(v == m_value);
    m_value = v;
    m_velocity = 0.0f;
    return changed;
}

void gui_physics_spring::animate_to_value(float target)
{
    m_velocity = (target - m_value) * m_friction;
}

void gui_physics_spring::animate_to_value_wrap(float target, float lo, float hi)
{
    m_velocity = wrap_into(target - m_value, lo, hi) * m_friction;
}

void gui_physics_spring::set_velocity(float v, float step)
{
    if (step == 0.0f) {
        m_velocity = v;
        return;
    }
    const float r = std::round((v / m_friction + m_value) / step);
    m_velocity = (r * step - m_value) * m_friction;
}

bool gui_physics_spring::do_physics_per_frame(float lo, float hi, float dt)
{
    const float start = m_value;
    if (m_wrap) m_value = lo == hi ? lo : wrap_into(m_value, lo, hi);

    const float below = lo - m_value > 0.0f ? lo - m_value : 0.0f;
    const float above = m_value - hi > 0.0f ? m_value - hi : 0.0f;
    // Past an edge by beyond: a hard edge, or a rubber band within a quarter
    // of a unit, holds the value on it; else the velocity is blended toward
    // a pull back in proportion to the distance.
    const auto meet_edge = [&](float beyond, float edge, float inward) {
        if (!(beyond > 0.0f)) return;
        if (!m_rubber_band_edges || beyond <= 0.25f) {
            m_value = edge;
            m_velocity = 0.0f;
            return;
        }
        const float e = std::exp(-m_edge_rate * dt);
        m_velocity = (1.0f - e) * m_velocity + inward * beyond * m_edge_strength * e;
    };
    meet_edge(below, lo, 1.0f);
    meet_edge(above, hi, -1.0f);

    // the exact glide of a velocity decaying at the friction rate over dt
    const float f = std::exp(-m_friction * dt);
    m_value = float(double(m_value) + double(m_velocity) * (1.0 - double(f)) / double(m_friction));
    m_velocity *= f;
    return m_value != start;
}
