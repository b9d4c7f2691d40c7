// gui_2_way_binding: a control tied straight to a variable of the program,
// with no controller between them. A binding answers as both a controls
// provider and a text provider over a pointer to the variable: edits from the
// control are written into the variable at once, and changes the program
// makes are noticed by comparing the variable with the value last seen, once
// a frame, and sent to every subscriber. A value set through the binding is
// also recorded as seen, so the control that set it is not told again.
// The detent wrapper snaps the values of any controls provider while a
// slider is dragged.
// Main thread only. The program keeps the variable alive while its binding
// lives; subscriptions last as long as the binding.
// [SECTION] the binding base and its registry
// [SECTION] typed bindings
// [SECTION] detent wrapper
#pragma once

#include "UTL_broadcaster.h"
#include "gui_providers.h"
#include "gui_watch.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the binding base and its registry

class abstract_2_way_binding_provider : public gui_controls_provider, public gui_text_provider, public gui_lifetime {
public:
    abstract_2_way_binding_provider();   // joins the registry
    abstract_2_way_binding_provider(const abstract_2_way_binding_provider&) = delete;
    abstract_2_way_binding_provider& operator=(const abstract_2_way_binding_provider&) = delete;
    ~abstract_2_way_binding_provider() override;   // leaves it; the postcards go with it

    // gui_controls_provider
    void get_control_limits(int, float&, float&) override {}
    float get_control_value(int) override { return 0.0f; }
    void set_control_value(int, float) override {}
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int) override {}
    void end_control_edit(int) override {}
    float get_control_detent_spacing(int) override { return 0.0f; }
    void control_subscribe(int id, UTL_listener* l, long msg, long param) override;

    // True when the variable differs from the value last seen, which it then becomes.
    virtual bool data_model_changed_since_last_frame() = 0;

    // gui_text_provider
    void get_text(int, std::string&) override {}
    bool set_text(int, std::string const&) override { return false; }
    bool can_edit(int) override { return true; }
    void text_subscribe(int id, UTL_listener* l, long msg, long param) override;

    // Every subscriber hears its own message, in subscription order. A
    // subscriber may destroy the binding; the rest are then not told.
    void notify_subscribers();

    // Once a frame, before the widgets are repacked and drawn: tells the
    // subscribers of each binding whose variable the program changed, in
    // order of construction. Bindings made or destroyed by a subscriber
    // meanwhile are left out of this pass.
    static void update_2_way_bindings_per_frame();

    // Every live binding, in order of construction.
    static std::vector<abstract_2_way_binding_provider*> s_2_way_bindings;

private:
    std::vector<UTL_postcard> m_postcards;   // both kinds of subscription, as made
};

// ---------------------------------------------------------------------------
// [SECTION] typed bindings

// The variable's text; any text is taken. A change is any difference in bytes.
class string_2_way_binding_provider : public abstract_2_way_binding_provider {
public:
    explicit string_2_way_binding_provider(std::string* variable);

    void get_text(int, std::string& out) override;
    bool set_text(int, std::string const& text) override;
    bool data_model_changed_since_last_frame() override;

private:
    std::string* m_variable;
    std::string m_last;
};

// A switch: 0 or 1. Texts "True" and "False" are shown but never taken.
class bool_2_way_binding_provider : public abstract_2_way_binding_provider {
public:
    explicit bool_2_way_binding_provider(bool* variable);

    void get_control_limits(int, float& min, float& max) override;
    float get_control_value(int) override;
    void set_control_value(int, float v) override;   // rounded half away from zero; above 0 is true
    float get_control_detent_spacing(int) override { return 1.0f; }
    void get_text(int, std::string& out) override;
    bool data_model_changed_since_last_frame() override;

private:
    bool* m_variable;
    bool m_last;
};

// Values are rounded half away from zero, then held to [min, max]; texts are
// read as base-10 integers up to the first character that is not one.
class int_2_way_binding_provider : public abstract_2_way_binding_provider {
public:
    int_2_way_binding_provider(int* variable, int min, int max);

    void get_control_limits(int, float& min, float& max) override;
    float get_control_value(int) override;
    void set_control_value(int, float v) override;
    float get_control_detent_spacing(int) override { return 1.0f; }
    void get_text(int, std::string& out) override;
    bool set_text(int, std::string const& text) override;
    bool data_model_changed_since_last_frame() override;

private:
    int* m_variable;
    int m_last;
    int m_min, m_max;
};

// A float or double variable held to [min, max]. Its text shows the value
// times scale with the given number of digits after the point; a text is read
// up to the first character that is not part of the number and divided by
// scale; a number that is not finite ("nan", "inf", "1e999") is refused and
// changes nothing. For a double the value travels as a float: limits, slider values and
// parsed texts are all in float precision. A NaN variable reports a change
// every frame, as it never equals what was seen.
template <typename T>
class float_2_way_binding_provider : public abstract_2_way_binding_provider {
public:
    float_2_way_binding_provider(T* variable, float min, float max, int digits, float scale);

    void get_control_limits(int, float& min, float& max) override;
    float get_control_value(int) override;
    void set_control_value(int, float v) override;
    void get_text(int, std::string& out) override;
    bool set_text(int, std::string const& text) override;
    bool data_model_changed_since_last_frame() override;

protected:
    T* m_variable;
    T m_last;
    T m_scale, m_min, m_max;
    int m_digits;
};

extern template class float_2_way_binding_provider<float>;
extern template class float_2_way_binding_provider<double>;

// A ratio 0..1 shown and edited as a percentage 0..100 ("25%"); a text's
// number is the percentage, whatever follows it.
template <typename T>
class ratio_2_way_binding_provider : public float_2_way_binding_provider<T> {
public:
    explicit ratio_2_way_binding_provider(T* variable);

    float get_control_value(int) override;
    void set_control_value(int, float v) override;
    void get_text(int, std::string& out) override;
    bool set_text(int, std::string const& text) override;
};

extern template class ratio_2_way_binding_provider<float>;

// ---------------------------------------------------------------------------
// [SECTION] detent wrapper

// While a slider is dragged the thumb follows the pointer except near a
// detent, where it snaps; the wrapped provider only ever sees detent values.
// At the end of the drag the last position is snapped and sent. A spacing
// of 0 (no detents) or one that is no number snaps nothing: values pass as
// they are.
class gui_detent_slider_provider_wrapper : public gui_controls_provider {
public:
    // The wrapped provider is borrowed and must outlive the wrapper.
    gui_detent_slider_provider_wrapper(gui_controls_provider* wrapped, float spacing, float tolerance);

    void get_control_limits(int id, float& min, float& max) override;
    float get_control_value(int id) override;   // while dragging, the thumb's place
    void set_control_value(int id, float v) override;
    bool is_control_enabled(int id) override;
    void begin_control_edit(int id) override;
    void end_control_edit(int id) override;
    float get_control_detent_spacing(int) override { return m_spacing; }
    void control_subscribe(int id, UTL_listener* l, long msg, long param) override;

private:
    gui_controls_provider* m_wrapped;
    float m_spacing;
    float m_tolerance;
    bool m_editing = false;
    float m_cached = 0.0f;   // the value the control shows
};
