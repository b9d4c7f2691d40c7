/*
 * Keeps controls and program variables in step through a list of live bindings. A value set
 * through a binding goes to the variable and the last seen copy together, so the frame poll finds
 * no difference; a write made elsewhere leaves the two apart, and the poll records it and sends
 * the postcards. Two bindings on one variable therefore notice each other's edits at the next
 * poll. The detent wrapper is not in the list: it sits between a slider and another provider and
 * holds its own shown value during a drag.
 */
#include "gui_2_way_binding.h"

#include "UTL_string.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::vector<abstract_2_way_binding_provider*> abstract_2_way_binding_provider::s_2_way_bindings;

namespace {

// A float held to [lo, hi]; values with no order (NaN) are left as they are.
float clamp_to(float v, float lo, float hi)
{
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// the binding base and its registry

abstract_2_way_binding_provider::abstract_2_way_binding_provider()
{
    s_2_way_bindings.push_back(this);
}

abstract_2_way_binding_provider::~abstract_2_way_binding_provider()
{
    // Ended first, so that a pass or notice now running finds its watched pointer empty and leaves
    // this binding alone.
    end_lifetime();
    std::erase(s_2_way_bindings, this);
}

void abstract_2_way_binding_provider::control_subscribe(int, UTL_listener* l, long msg, long param)
{
    // The id is dropped, as a binding has one variable. Control and text subscriptions share the
    // list, so a listener that makes both is sent two postcards for one change.
    m_postcards.emplace_back(l, msg, param);
}

void abstract_2_way_binding_provider::text_subscribe(int, UTL_listener* l, long msg, long param)
{
    m_postcards.emplace_back(l, msg, param);
}

void abstract_2_way_binding_provider::notify_subscribers()
{
    // by index: a subscriber may subscribe again while it is told, or destroy the binding
    gui_watched<abstract_2_way_binding_provider> self(this);
    // (a postcard moved by a new subscription ends its own send: the broadcaster's guard)
    for (size_t i = 0; self && i < m_postcards.size(); ++i) m_postcards[i].send();
}

void abstract_2_way_binding_provider::update_2_way_bindings_per_frame()
{
    std::vector<gui_watched<abstract_2_way_binding_provider>> pass(s_2_way_bindings.begin(), s_2_way_bindings.end());
    for (auto& b : pass) {
        // a subscriber told earlier in the pass may have destroyed it
        if (b && b->data_model_changed_since_last_frame()) b->notify_subscribers();
    }
}

// ---------------------------------------------------------------------------
// typed bindings

string_2_way_binding_provider::string_2_way_binding_provider(std::string* variable)
    : m_variable(variable), m_last(*variable)
{
}

void string_2_way_binding_provider::get_text(int, std::string& out)
{
    out = *m_variable;
}

bool string_2_way_binding_provider::set_text(int, std::string const& text)
{
    *m_variable = text;
    m_last = text;
    return true;
}

bool string_2_way_binding_provider::data_model_changed_since_last_frame()
{
    // Asking uses the change up: a second call before the next write returns false, so a caller
    // other than the frame pass would take the notice from the subscribers.
    if (*m_variable == m_last) return false;
    m_last = *m_variable;
    return true;
}

bool_2_way_binding_provider::bool_2_way_binding_provider(bool* variable) : m_variable(variable), m_last(*variable)
{
}

void bool_2_way_binding_provider::get_control_limits(int, float& min, float& max)
{
    min = 0.0f;
    max = 1.0f;
}

float bool_2_way_binding_provider::get_control_value(int)
{
    return *m_variable ? 1.0f : 0.0f;
}

// 0.5 rounds to 1 and sets true, 0.49 rounds to 0 and sets false; negative values and NaN also
// give false.
void bool_2_way_binding_provider::set_control_value(int, float v)
{
    *m_variable = std::round(v) > 0.0f;
    m_last = *m_variable;
}

void bool_2_way_binding_provider::get_text(int, std::string& out)
{
    out = *m_variable ? "True" : "False";
}

bool bool_2_way_binding_provider::data_model_changed_since_last_frame()
{
    if (*m_variable == m_last) return false;
    m_last = *m_variable;
    return true;
}

int_2_way_binding_provider::int_2_way_binding_provider(int* variable, int min, int max)
    : m_variable(variable), m_last(*variable), m_min(min), m_max(max)
{
}

void int_2_way_binding_provider::get_control_limits(int, float& min, float& max)
{
    min = float(m_min);
    max = float(m_max);
}

float int_2_way_binding_provider::get_control_value(int)
{
    return float(*m_variable);
}

void int_2_way_binding_provider::set_control_value(int, float v)
{
    // held in float first: a value beyond the int range must not reach the cast
    const float r = std::round(v);
    // The lower limit is the default, so NaN, which fails both tests, lands there too. With limits
    // 0 to 10, 12.4 rounds to 12 and is stored as 10.
    int stored = m_min;
    if (r >= float(m_max)) stored = m_max;
    else if (r > float(m_min)) stored = int(r);
    *m_variable = stored;
    m_last = stored;
}

void int_2_way_binding_provider::get_text(int, std::string& out)
{
    out = std::to_string(*m_variable);
}

bool int_2_way_binding_provider::set_text(int id, std::string const& text)
{
    // A text with no leading number reads as 0 and is still accepted, held to the limits: with 1
    // to 10, "abc" stores 1. The trip through float keeps every whole number exact only up to
    // 2^24.
    set_control_value(id, float(std::strtol(text.c_str(), nullptr, 10)));
    return true;
}

bool int_2_way_binding_provider::data_model_changed_since_last_frame()
{
    if (*m_variable == m_last) return false;
    m_last = *m_variable;
    return true;
}

template <typename T>
float_2_way_binding_provider<T>::float_2_way_binding_provider(T* variable, float min, float max, int digits,
                                                              float scale)
    : m_variable(variable), m_last(*variable), m_scale(scale), m_min(min), m_max(max), m_digits(digits)
{
}

template <typename T>
void float_2_way_binding_provider<T>::get_control_limits(int, float& min, float& max)
{
    min = float(m_min);
    max = float(m_max);
}

template <typename T>
float float_2_way_binding_provider<T>::get_control_value(int)
{
    return float(*m_variable);
}

template <typename T>
void float_2_way_binding_provider<T>::set_control_value(int, float v)
{
    *m_variable = T(clamp_to(v, float(m_min), float(m_max)));
    // Read back from the variable, not taken from v, so the copy holds the clamped value in the
    // variable's own type.
    m_last = *m_variable;
}

template <typename T>
void float_2_way_binding_provider<T>::get_text(int, std::string& out)
{
    // With a scale of 100 and 1 digit, 0.256 shows as 25.6; set_text divides by the same scale to
    // come back.
    const T shown = *m_variable * m_scale;
    out = stl_printf("%0.*f", m_digits, double(shown));
}

template <typename T>
bool float_2_way_binding_provider<T>::set_text(int id, std::string const& text)
{
    // "nan", "inf" or an overflow would be stored and then differ from itself at every poll
    const double shown = std::strtod(text.c_str(), nullptr) / double(m_scale);
    // A scale of 0 ends here too, since the division gives infinity or NaN. A text without a
    // number reads as 0 and passes.
    if (!std::isfinite(shown)) return false;
    this->set_control_value(id, float(shown));
    return true;
}

template <typename T>
bool float_2_way_binding_provider<T>::data_model_changed_since_last_frame()
{
    if (*m_variable == m_last) return false;
    m_last = *m_variable;
    return true;
}

// The member bodies are out of reach of code that includes the header, so each type declared
// extern there needs its line here; a further type would not link without one.
template class float_2_way_binding_provider<float>;
template class float_2_way_binding_provider<double>;

// The limits are in percent while the variable holds 0 to 1, so the value methods are overridden
// to convert; the inherited ones would store 25 for 25%.
template <typename T>
ratio_2_way_binding_provider<T>::ratio_2_way_binding_provider(T* variable)
    : float_2_way_binding_provider<T>(variable, 0.0f, 100.0f, 1, 1.0f)
{
}

template <typename T>
float ratio_2_way_binding_provider<T>::get_control_value(int)
{
    return float(T(100) * *this->m_variable);
}

template <typename T>
void ratio_2_way_binding_provider<T>::set_control_value(int, float v)
{
    // Clamped while still a percentage, as the limits are: 130 becomes 100 and is stored as 1.
    const float percent = clamp_to(v, float(this->m_min), float(this->m_max));
    *this->m_variable = T(percent) / T(100);
    this->m_last = *this->m_variable;
}

template <typename T>
void ratio_2_way_binding_provider<T>::get_text(int, std::string& out)
{
    out = stl_printf("%0.0f%%", double(T(100) * *this->m_variable));
}

template <typename T>
bool ratio_2_way_binding_provider<T>::set_text(int id, std::string const& text)
{
    const double percent = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(percent)) return false;   // as the float kind
    set_control_value(id, float(percent));
    return true;
}

template class ratio_2_way_binding_provider<float>;

// ---------------------------------------------------------------------------
// detent wrapper

gui_detent_slider_provider_wrapper::gui_detent_slider_provider_wrapper(gui_controls_provider* wrapped, float spacing,
                                                                       float tolerance)
    : m_wrapped(wrapped), m_spacing(spacing), m_tolerance(tolerance)
{
}

void gui_detent_slider_provider_wrapper::get_control_limits(int id, float& min, float& max)
{
    m_wrapped->get_control_limits(id, min, max);
}

float gui_detent_slider_provider_wrapper::get_control_value(int id)
{
    // During a drag the model may hold a detent while the thumb is elsewhere; reading it then
    // would pull the thumb back.
    if (!m_editing) m_cached = m_wrapped->get_control_value(id);
    return m_cached;
}

void gui_detent_slider_provider_wrapper::set_control_value(int id, float v)
{
    // A spacing of 0 means no detents, and one that is no number (or so
    // small the steps overflow) snaps nothing either: the value passes as it is.
    const bool snaps = m_spacing != 0 && std::isfinite(m_spacing);
    // With spacing 10 and tolerance 2, 18.5 snaps to 20 and takes thumb and model there; 16 is 4
    // away, so the thumb stays at 16 while a model at 10 is sent 20.
    const float snapped = snaps ? std::round(v / m_spacing) * m_spacing : v;
    if (!snaps || !std::isfinite(snapped)) {
        m_cached = v;
        m_wrapped->set_control_value(id, v);
        return;
    }
    const int current = UTL_whole_int(m_wrapped->get_control_value(id));
    // Outside a drag the tolerance does not count and a value snaps however far it is from a
    // detent; end_control_edit relies on this.
    if (!m_editing || std::fabs(v - snapped) <= m_tolerance) {
        m_cached = snapped;
        if (snapped != float(current)) m_wrapped->set_control_value(id, snapped);
        return;
    }
    // between detents the thumb follows the pointer; the model moves only
    // once the pointer is more than a unit away from it
    m_cached = v;
    if (std::fabs(float(current) - v) <= 1.0f) return;
    if (v != float(current)) m_wrapped->set_control_value(id, snapped);
}

bool gui_detent_slider_provider_wrapper::is_control_enabled(int id)
{
    return m_wrapped->is_control_enabled(id);
}

void gui_detent_slider_provider_wrapper::begin_control_edit(int id)
{
    // m_cached is not refreshed here: until the first set of the drag the thumb stays at the value
    // last read or set.
    m_editing = true;
    m_wrapped->begin_control_edit(id);
}

void gui_detent_slider_provider_wrapper::end_control_edit(int id)
{
    // Cleared before the set, or a last position between detents would leave the thumb unsnapped.
    // The wrapped provider gets the final value before its edit ends.
    m_editing = false;
    set_control_value(id, m_cached);
    m_wrapped->end_control_edit(id);
}

void gui_detent_slider_provider_wrapper::control_subscribe(int id, UTL_listener* l, long msg, long param)
{
    m_wrapped->control_subscribe(id, l, msg, param);
}
