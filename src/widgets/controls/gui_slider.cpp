/*
 * Shows a provider's value as a thumb's place on a track and turns presses, drags and direction
 * buttons back into values, with a two-state switch built on top. Drawing and hit tests work the
 * geometry out afresh from the bounds, the art sizes and the provider's limits, so little more
 * than the state of the current press is kept between events. A press has to come before its
 * drags, since it sets the grab offset they are measured with. The switch stands between the
 * slider and an outer provider, holding a live value during a press and passing on a rounded one
 * at release.
 */
#include "gui_slider.h"

#include "gui_gesture_recognizer.h"
#include "gui_theme.h"

#include "UTL_whole_int.h"   // the minimum length is the builder's float, NaN or huge included

#include <algorithm>
#include <cmath>

namespace {

// Empty art stands for none: no size, nothing drawn, no missing-art alert.
int art_x(const std::string& res)
{
    return res.empty() ? 0 : gui_resource_x(res);
}

int art_y(const std::string& res)
{
    return res.empty() ? 0 : gui_resource_y(res);
}

// Points on the edges count as inside; a NaN coordinate fails the comparisons and is outside.
bool inside(float x, float y, int const* r)
{
    return x >= float(r[0]) && x <= float(r[2]) && y >= float(r[1]) && y <= float(r[3]);
}

constexpr float k_step_fraction = 0.1f;   // of the range, per controller press without detents

} // namespace

// ---------------------------------------------------------------------------
// slider

gui_slider::gui_slider(int id, gui_controls_provider* provider, const std::string& thumb_res,
                       const std::string& track_res, const std::string& fill_res, const std::string& focus_res,
                       bool vertical, float min_length, float thumb_overhang, bool swipe_aware, gui_widget* parent,
                       bool owns_provider)
    : gui_widget(id, parent, 0),
      thumb_res(thumb_res),
      track_res(track_res),
      fill_res(fill_res),
      focus_res(focus_res),
      vertical(vertical),
      swipe_aware(swipe_aware),
      provider(provider),
      min_length(min_length),
      owns_provider(owns_provider),
      thumb_overhang(thumb_overhang)
{
}

gui_slider::~gui_slider()
{
    // gui_switch hands itself in as the provider with owns_provider false; otherwise this would
    // delete the object already being destroyed.
    if (owns_provider && provider) {
        delete provider;
        provider = nullptr;
    }
}

// Without a provider both limits are 0, and equal limits mean there is nothing to adjust. That is
// what keeps get_thumb_bounds and click_down from reaching a null provider.
void gui_slider::limits(float& lo, float& hi)
{
    lo = hi = 0;
    if (provider) provider->get_control_limits(getID(), lo, hi);
}

// The track is drawn in at both ends by the overhanging share of the thumb, so the thumb stays
// within the widget at its extremes. A thumb 20 long with an overhang of 0.5 in a widget from 0 to
// 200 leaves a track from 10 to 190. Across the axis the track keeps its art's size, centred.
void gui_slider::get_track_bounds(int* out) const
{
    int b[4];
    get_bounds(b);
    const float W = float(art_x(thumb_res)), H = float(art_y(thumb_res));
    if (!vertical) {
        const float e = W * thumb_overhang;
        const float th = float(art_y(track_res));
        out[0] = int(float(b[0]) + e);
        out[2] = int(float(b[2]) - e);
        out[1] = int(float(b[1]) + float(int(float(b[3] - b[1]) - th)) * 0.5f);
        out[3] = int(float(out[1]) + th);
    } else {
        const float e = H / 2 * thumb_overhang;
        const float tw = float(art_x(track_res));
        out[1] = int(float(b[1]) + e);
        out[3] = int(float(b[3]) - e);
        out[0] = int(float(b[0]) + float(int(float(b[2] - b[0]) - tw)) * 0.5f);
        out[2] = int(float(out[0]) + tw);
    }
}

// Gives the range of the thumb's left or bottom edge. A track from 10 to 190 and a thumb 20 long
// with an overhang of 0.5 give 0 to 180, so at either limit the thumb's centre sits on the track's
// end. With an overhang of 0 the same track gives 10 to 170 and the thumb stops flush.
gui_slider::travel gui_slider::thumb_travel() const
{
    int t[4];
    get_track_bounds(t);
    const float len = vertical ? float(art_y(thumb_res)) / 2 : float(art_x(thumb_res));
    const float start = float(vertical ? t[1] : t[0]), end = float(vertical ? t[3] : t[2]);
    return {start - thumb_overhang * len, end - (1 - thumb_overhang) * len};
}

void gui_slider::get_thumb_bounds(int* out)
{
    float lo, hi;
    limits(lo, hi);
    const travel tr = thumb_travel();
    float p;
    // Equal limits would divide by zero below, so the thumb is put in the middle of its travel.
    if (lo == hi) {
        p = (tr.p_min + tr.p_max) / 2;
    } else {
        const float v = provider->get_control_value(getID());
        // Limits 0 to 1, a value of 0.25 and a travel of 0 to 180 put the edge at 45.
        p = tr.p_min + (v - lo) * (tr.p_max - tr.p_min) / (hi - lo);
        // This has to come before the clamp: std::clamp hands NaN back unchanged, and converting
        // it to int is undefined.
        if (std::isnan(p)) p = tr.p_min;   // a value that is no number rests at the low end
        // On a very short track the travel can run backwards, hence min and max: std::clamp needs
        // a low bound that is not above the high one.
        p = std::clamp(p, std::min(tr.p_min, tr.p_max), std::max(tr.p_min, tr.p_max));
    }
    int t[4];
    get_track_bounds(t);
    const float W = float(art_x(thumb_res)), half_h = float(art_y(thumb_res)) / 2;
    if (!vertical) {
        out[0] = int(p);
        out[2] = int(float(out[0]) + W);
        out[1] = int(float(t[1] + t[3]) * 0.5f - half_h * 0.5f);
        out[3] = int(float(out[1]) + half_h);
    } else {
        out[1] = int(p);
        out[3] = int(float(out[1]) + half_h);
        out[0] = int(float(t[0] + t[2]) * 0.5f - W * 0.5f);
        out[2] = int(float(out[0]) + W);
    }
}

void gui_slider::set_value_by_mouse(float x, float y)
{
    if (!provider) return;
    float lo, hi;
    limits(lo, hi);
    const travel tr = thumb_travel();
    // Taking off the grab offset turns the pointer into the thumb's leading edge, so this undoes
    // get_thumb_bounds: pointer 55 with offset 10 is 45, which on a travel of 0 to 180 and limits
    // 0 to 1 is 0.25 again.
    const float q = gui_held_coordinate(vertical ? y : x) - grab_offset;
    float value;
    if (tr.p_max == tr.p_min) {
        value = (lo + hi) / 2;
    } else {
        value = lo + (q - tr.p_min) * (hi - lo) / (tr.p_max - tr.p_min);
        // A pointer beyond the travel gives the nearer limit; min and max keep this valid when the
        // limits run downward.
        value = std::clamp(value, std::min(lo, hi), std::max(lo, hi));
    }
    provider->set_control_value(getID(), value);
}

void gui_slider::minimum_width(int& out)
{
    const float W = float(art_x(thumb_res));
    // The two overhangs come on top of the length, so the track itself keeps at least min_length:
    // a thumb of 20, an overhang of 0.5 and a min_length of 100 ask for 120.
    if (!vertical) out = gui_held_points(2 * thumb_overhang * W + std::max(min_length, W));
    else out = int(std::max(W, float(art_x(track_res))));
}

void gui_slider::minimum_height(int, int& out)
{
    const float half_h = float(art_y(thumb_res)) / 2;
    if (!vertical) out = int(std::max(half_h, float(art_y(track_res))));
    else out = gui_held_points(2 * thumb_overhang * half_h + std::max(min_length, half_h));
}

void gui_slider::draw(OGL_draw_context* ctx, int const*, int const*)
{
    const pos_t along = pos_caps, across = pos_center;
    const pos_t h = vertical ? across : along, v = vertical ? along : across;
    int t[4], th[4];
    get_track_bounds(t);
    get_thumb_bounds(th);
    if (!track_res.empty()) gui_plot_resource(ctx, track_res, t[0], t[1], t[2], t[3], 0, 0, 1, 1, h, v, false);
    // The fill runs from the track's low end to the thumb's centre, and the thumb is drawn after
    // it to cover the fill's end.
    if (!fill_res.empty()) {
        if (!vertical) {
            const int end = int(std::floor(float(th[0] + th[2]) * 0.5f));
            gui_plot_resource(ctx, fill_res, t[0], t[1], end, t[3], 0, 0, 1, 1, h, v, false);
        } else {
            const int end = int(std::floor(float(th[1] + th[3]) * 0.5f));
            gui_plot_resource(ctx, fill_res, t[0], t[1], t[2], end, 0, 0, 1, 1, h, v, false);
        }
    }
    float lo, hi;
    limits(lo, hi);
    // With equal limits no thumb is shown, in step with click_down, which then declines the press.
    if (lo != hi && !thumb_res.empty())
        gui_plot_resource(ctx, thumb_res, th[0], th[1], th[2], th[3], 0, dragging ? 1 : 0, 1, 2, pos_center,
                          pos_center, false);
    gui_draw_focus_if_necessary(ctx, this, focus_res);
}

bool gui_slider::on_thumb(float x, float y)
{
    int th[4];
    get_thumb_bounds(th);
    return inside(x, y, th);
}

gui_event_result gui_slider::click_down(float x, float y, int button, int clicks)
{
    // The detector hears of the press before any early return, so a later drag is judged from
    // where the press began.
    if (swipe_aware) swipe_detector.inform_click_down(x, y, button, clicks);
    float lo, hi;
    limits(lo, hi);
    if (lo == hi) return gui_pass_it_up;
    int th[4], t[4];
    get_thumb_bounds(th);
    get_track_bounds(t);
    // The thumb is tested before the track it lies on; otherwise grabbing it off centre would make
    // the value jump.
    if (inside(x, y, th)) {
        provider->begin_control_edit(getID());
        dragging = true;
        grab_offset = vertical ? y - float(th[1]) : x - float(th[0]);
        return gui_ate_it;
    }
    if (inside(x, y, t)) {
        provider->begin_control_edit(getID());
        dragging = true;
        // The offset must be in place before the value is set: a press at 100 with a thumb 20 long
        // asks for a leading edge at 90, which centres the thumb on the pointer.
        grab_offset = vertical ? float(th[3] - th[1]) / 2 : float(th[2] - th[0]) / 2;
        set_value_by_mouse(x, y);
        provider->end_control_edit(getID());
        return gui_ate_it;
    }
    return gui_pass_it_up;
}

gui_event_result gui_slider::click_drag(float x, float y, int button)
{
    if (!swipe_aware) {
        set_value_by_mouse(x, y);
        return gui_ate_it;
    }
    swipe_detector.inform_click_drag(x, y, button);
    const bool decided = swipe_detector.is_a_h_swipe(false) || swipe_detector.is_a_v_swipe(false);
    if (!decided) return gui_ate_it;   // still within the detector's slop
    // A swipe along the slider's own axis moves the value; up to that decision the drags were
    // taken without changing it.
    if (vertical ? swipe_detector.is_a_v_swipe(true) : swipe_detector.is_a_h_swipe(true)) {
        set_value_by_mouse(x, y);
        return gui_ate_it;
    }
    // Handed up: the ancestor hears the rest and this slider no release, so
    // the edit a thumb press opened is closed here.
    dragging = false;
    swipe_detector.cancel_gesture();
    if (provider) provider->end_control_edit(getID());
    return gui_pass_it_up;
}

void gui_slider::click_up(float x, float y, int button)
{
    if (swipe_aware) swipe_detector.inform_click_up(x, y, button);
    if (provider) provider->end_control_edit(getID());
    dragging = false;
    grab_offset = 0;
}

void gui_slider::click_cancel(int button)
{
    if (swipe_aware) swipe_detector.inform_click_cancel(button);
    if (provider) provider->end_control_edit(getID());
    dragging = false;
    grab_offset = 0;
}

bool gui_slider::handle_controller_input(controller_button button, int flags)
{
    if ((flags & cb_flag_released) || button < cb_left || button > cb_down || !provider) return false;
    const bool mine = vertical ? (button == cb_up || button == cb_down) : (button == cb_left || button == cb_right);
    // Direction buttons across the slider's axis are reported as unhandled, which leaves them to
    // the caller.
    if (!mine) return false;
    const float direction = button == cb_right || button == cb_up ? 1.0f : -1.0f;
    float lo, hi;
    limits(lo, hi);
    float step = provider->get_control_detent_spacing(getID());
    // With limits 0 to 200 this makes the step 20. A NaN or infinite spacing is caught too, as it
    // would spoil the value or throw it to a limit.
    if (step == 0 || !std::isfinite(step)) step = (hi - lo) * k_step_fraction;   // no detents
    provider->begin_control_edit(getID());
    float value = provider->get_control_value(getID()) + direction * step;
    // At a limit the value stays there, and the press still counts as handled.
    if (value < lo) value = lo;
    else if (value > hi) value = hi;
    provider->set_control_value(getID(), value);
    provider->end_control_edit(getID());
    return true;
}

bool gui_slider::can_take_focus()
{
    return provider && provider->is_control_enabled(getID());
}

gui_event_result gui_slider::cursor_adjust(float x, float y, mouse_cursor_type* c)
{
    if (!is_hovered() || !on_thumb(x, y)) return gui_pass_it_up;
    *c = mc_handle;
    return gui_ate_it;
}

bool gui_slider::gesture_can_begin(gui_gesture_recognizer const* r) const
{
    return gui_gesture_utils::is_gesture_safe_for_linear_widget(this, vertical, r);
}

// ---------------------------------------------------------------------------
// switch

gui_switch::gui_switch(const std::string& thumb_res, gui_controls_provider* value_provider, float min_length,
                       gui_widget* parent, OGL_font*)
    : gui_slider(-1, this, thumb_res, "", "", "", false, min_length, 0, false, parent, false),
      value_provider(value_provider)
{
}

// The thumb can rest anywhere from 0 to 1 while it is dragged; the choice between the two states
// is left to click_up.
void gui_switch::get_control_limits(int, float& lo, float& hi)
{
    lo = 0;
    hi = 1;
}

float gui_switch::get_control_value(int id)
{
    // The slider reads the thumb's place through here for drawing and hit tests, so during a press
    // it must get the live value or the thumb would not follow the pointer.
    if (in_drag) return live_value;
    return value_provider ? value_provider->get_control_value(id) : 0.0f;
}

// The value stays inside the switch; the outer provider hears nothing of a drag until click_up.
void gui_switch::set_control_value(int, float v)
{
    live_value = v;
}

bool gui_switch::is_control_enabled(int id)
{
    return value_provider && value_provider->is_control_enabled(id);
}

gui_event_result gui_switch::click_down(float x, float y, int button, int clicks)
{
    const float v = value_provider ? value_provider->get_control_value(getID()) : 0.0f;
    // Both fields are set before the slider handles the press, because it locates the thumb
    // through get_control_value. A stored value other than 0 counts as on, so 0.3 starts at 1. The
    // slider part is not swipe aware and hands no drag up, so an accepted press ends in click_up
    // or click_cancel.
    in_drag = 1;
    live_value = v == 0 ? 0.0f : 1.0f;
    const gui_event_result r = gui_slider::click_down(x, y, button, clicks);
    // a press left to others brings no release here: show the provider's value again
    if (r == gui_pass_it_up) in_drag = 0;
    return r;
}

void gui_switch::click_up(float x, float y, int button)
{
    gui_slider::click_up(x, y, button);
    // Halfway counts as on: 0.49 becomes 0 and 0.5 becomes 1. in_drag is cleared last, so a read
    // of the switch while the outer provider is being set still gets the live value.
    const float v = live_value < 0.5f ? 0.0f : 1.0f;
    if (value_provider) value_provider->set_control_value(getID(), v);
    live_value = v;
    in_drag = 0;
}

// Nothing is written out: once in_drag is cleared the switch shows the outer provider's value
// again, which the drag left alone.
void gui_switch::click_cancel(int button)
{
    gui_slider::click_cancel(button);
    in_drag = 0;
}
