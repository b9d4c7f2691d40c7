// gui_physics_spring: one value (a scroll offset, a drawer's place) moving
// with momentum. Its velocity decays exponentially, so the value glides to
// rest at value + velocity / friction, the predicted resting value. At the
// edges of the allowed range the value either stops, or, with rubber-band
// edges, may pass them and is pulled back by a spring; a wrapping range is
// circular. The caller steps it once a frame with the range and the frame's
// time step. Main thread only.
#pragma once

#include <bit>
#include <string>

class gui_physics_spring {
public:
    gui_physics_spring(std::string const& name, int rubber_band_edges, int wrap);

    void set_spring_constants(float friction, float edge_rate, float edge_strength);

    float get_value_now() const { return m_value; }
    float get_predicted_resting_value() const { return m_value + m_velocity / m_friction; }

    bool jump_to_value_and_stop(float v);   // true when the value changed (a NaN always does)
    void animate_to_value(float target);    // comes to rest at target
    // The shorter way round a circle: with lo and hi minus and plus half the
    // period, the distance to the target is brought into [lo, hi] first.
    void animate_to_value_wrap(float target, float lo, float hi);
    void stop() { m_velocity = 0.0f; }
    // step 0: exactly v; otherwise the velocity nearest v that comes to rest
    // on a multiple of step.
    void set_velocity(float v, float step);
    // One step of dt seconds within [lo, hi]; true when the value moved.
    bool do_physics_per_frame(float lo, float hi, float dt);

    static constexpr float default_friction = std::bit_cast<float>(0x4044F75Cu);   // 3.0775976 per second

private:
    std::string m_name;   // for debugging
    float m_friction = default_friction;
    float m_edge_rate = 4.0f;       // per second: how fast the velocity turns to the edge's pull
    float m_edge_strength = 6.0f;   // pull per unit beyond an edge
    float m_value = 0.0f;
    float m_velocity = 0.0f;        // units per second
    int m_rubber_band_edges;
    int m_wrap;
};
