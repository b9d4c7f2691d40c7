// gui_wind_dial: shows and sets a compass direction in degrees, the control
// value of its id: 0 up the screen, growing clockwise. A needle over a dial
// face turns with the value; dragging around the centre points it (always
// 1 to 360); the controller's up and down buttons step it by 1 on a press
// and 5 on each repeat, without wrapping. Main thread only.
#pragma once

#include "gui_providers.h"
#include "gui_widget.h"

#include <string>

class gui_wind_dial : public gui_widget {
public:
    // needle_res: two rows, 0 idle and 1 dragging. provider is not owned;
    // without one the dial shows 0 and its drags and steps go nowhere.
    gui_wind_dial(int id, const std::string& face_res, const std::string& needle_res, const std::string& focus_res,
                  gui_controls_provider* provider, gui_widget* parent);

    std::string debug_name() override { return "wind dial"; }
    bool handle_controller_input(controller_button button, int flags) override;
    bool can_take_focus() override { return true; }
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    gui_event_result click_down(float, float, int, int) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float, float, int) override { dragging = false; }
    void click_cancel(int) override { dragging = false; }
    gui_event_result cursor_adjust(float x, float y, mouse_cursor_type* cursor) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // The needle's counter-clockwise turn in degrees, 0 to under 360, for a
    // heading of any size; NaN and the infinities turn it as 0 does.
    static float needle_angle(float heading);

private:
    void centre(float& x, float& y) const;

    std::string face_res;
    std::string needle_res;
    std::string focus_res;
    gui_controls_provider* provider;
    bool dragging = false;
};
