// gui_slider: a thumb travelling along a track, showing a control value and
// changing it by thumb drags, track presses (the thumb's centre jumps to the
// pointer and the drag goes on from there) and the controller's direction
// buttons. Limits, value, enabled state, detents and the bracketing of
// interactive edits all come from the provider by the widget id. A swipe
// aware slider hands a drag that sets off across its axis up to the
// scroller or switcher around it.
// gui_switch: an on/off control on a horizontal slider whose provider is the
// switch itself: while pressed it shows a live value, and the release writes
// exactly 0 or 1 to the outer value provider. Abstract: a concrete switch
// supplies the edit bracketing, detents and subscription its slider asks it for.
// Art: the thumb is two rows (idle, dragging); an empty art name draws
// nothing and measures 0. Main thread only.
// [SECTION] slider
// [SECTION] switch
#pragma once

#include "OGL_font.h"
#include "gui_providers.h"
#include "gui_swipe_detector.h"
#include "gui_widget.h"

#include <string>

// ---------------------------------------------------------------------------
// [SECTION] slider
class gui_slider : public gui_widget {
public:
    // thumb_overhang: the fraction of the thumb's length that may pass each
    // end of the track. owns_provider: the destructor deletes the provider.
    gui_slider(int id, gui_controls_provider* provider, const std::string& thumb_res, const std::string& track_res,
               const std::string& fill_res, const std::string& focus_res, bool vertical, float min_length,
               float thumb_overhang, bool swipe_aware, gui_widget* parent, bool owns_provider);
    ~gui_slider() override;

    // Left and right (up and down when vertical) step by the detent, else a tenth of the range.
    bool handle_controller_input(controller_button button, int flags) override;
    bool can_take_focus() override;
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    gui_event_result cursor_adjust(float x, float y, mouse_cursor_type* c) override;
    bool gesture_can_begin(gui_gesture_recognizer const* r) const override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    void set_focus_res(const std::string& res) { focus_res = res; }
    void get_track_bounds(int* out) const;
    void get_thumb_bounds(int* out);
    // Maps the pointer (less the grab offset) to a value and sets it; opens no edit.
    void set_value_by_mouse(float x, float y);
    bool is_dragging() const { return dragging; }
    // What it was made with.
    gui_controls_provider* get_provider() const { return provider; }
    bool get_owns_provider() const { return owns_provider; }
    float get_min_length() const { return min_length; }
    float get_thumb_overhang() const { return thumb_overhang; }
    bool is_swipe_aware() const { return swipe_aware; }
    bool is_vertical() const { return vertical; }
    const std::string& get_thumb_res() const { return thumb_res; }
    const std::string& get_track_res() const { return track_res; }
    const std::string& get_fill_res() const { return fill_res; }
    const std::string& get_focus_res() const { return focus_res; }

protected:
    std::string thumb_res;
    std::string track_res;
    std::string fill_res;
    std::string focus_res;
    bool vertical;
    bool dragging = false;   // a press on the thumb or the track is held
    bool swipe_aware;
    gui_controls_provider* provider;
    float min_length;
    bool owns_provider;
    float grab_offset = 0;   // pointer minus the thumb's leading edge along the axis, while dragging
    float thumb_overhang;
    gui_swipe_drag_gesture_detector swipe_detector;

private:
    struct travel {
        float p_min, p_max;
    };
    travel thumb_travel() const;
    void limits(float& lo, float& hi);
    bool on_thumb(float x, float y);
};

// ---------------------------------------------------------------------------
// [SECTION] switch
class gui_switch : public gui_slider, public gui_controls_provider {
public:
    // The slider part has id -1 (setID changes it) and no track, fill or focus
    // art; value_provider is not owned. The font is not used.
    gui_switch(const std::string& thumb_res, gui_controls_provider* value_provider, float min_length,
               gui_widget* parent, OGL_font* font);

    gui_event_result click_down(float x, float y, int button, int clicks) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;

    // What the slider part reads and writes: limits 0..1, the live value while
    // pressed, else the value provider's.
    void get_control_limits(int id, float& lo, float& hi) override;
    float get_control_value(int id) override;
    void set_control_value(int id, float v) override;
    bool is_control_enabled(int id) override;

protected:
    gui_controls_provider* value_provider;
    float live_value = 0;   // shown while in_drag
    int in_drag = 0;        // set by a press, cleared by its release or cancel
};
