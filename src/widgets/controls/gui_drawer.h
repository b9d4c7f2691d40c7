// gui_drawer: a panel that slides in from one edge of its own bounds. Its
// content (the last child) moves along one axis with a handle strip on the
// content's trailing edge; a tap on the handle opens or closes it, a drag on
// the handle pulls it, and a released drag flings it under spring physics to
// rest open or closed. Open (any non-zero value) or closed (0) is the
// control value of its id: the drawer slides when that value changes, and
// writes it back whenever the content crosses the half-way point.
// The spring holds the only position: the coordinate of the content's
// trailing edge on the sliding axis. Main thread only.
#pragma once

#include "UTL_broadcaster.h"
#include "gui_gesture_kinds.h"
#include "gui_physics_spring.h"
#include "gui_providers.h"
#include "gui_widget.h"

#include <string>

class gui_drawer : public gui_widget, public gui_gesture_delegate, public UTL_listener {
public:
    // The edge the content slides in from.
    enum gui_drawer_pos_t : int { drawer_top = 0, drawer_bottom = 1, drawer_left = 2, drawer_right = 3 };

    // Handle art: a column of 4 cells for a vertical drawer, 2 x 2 cells for a
    // horizontal one; the strip is one cell row (or half the width) thick.
    // Subscribes to the provider; the value is first read when it changes.
    gui_drawer(int id, gui_controls_provider* provider, gui_widget* parent, gui_drawer_pos_t pos,
               const std::string& handle_res);

    std::string debug_name() override { return "drawer widget"; }
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    void repack() override;
    // The content is offered clicks only while nearly fully open.
    void get_all_click_eligible_widgets_recursive(float x, float y, int button, int clicks,
                                                  std::vector<gui_widget*>& out) override;
    void on_gesture_event(int recognizer_id, gesture_event_t ev, gesture_metadata_t const& md) override;
    void on_gesture_cancelled(int) override { dragging = false; }
    void child_added(gui_widget*) override {}
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // Fingers start a drag only on the handle strip's extent along the axis.
    bool delegate_says_gesture_should_receive_finger(gui_gesture_recognizer const*,
                                                     click_event_info_t const& e) const override;

    // Reads the value and lets the spring head for the matching position.
    void ReceiveMessage(long, long) override;

    float get_open_pos_bx() const;
    float get_closed_pos_bx() const;
    float get_grid() const;   // the travel length: width or height
    void get_handle_pos(int* rect) const;
    float get_open_rat() const;   // 0 closed .. 1 open
    void slide_by(int delta);
    int get_handle_size() const { return handle_size; }
    const gui_physics_spring& get_spring() const { return spring; }

private:
    bool horizontal() const { return drawer_pos == drawer_left || drawer_pos == drawer_right; }
    void do_physics_per_frame();
    void write_value(float v);

    gui_drawer_pos_t drawer_pos;
    int handle_size = 0;
    std::string handle_res;
    gui_physics_spring spring;
    gui_gesture_drag_recognizer drag;
    bool dragging = false;              // a drag gesture runs: the spring is not stepped
    gui_controls_provider* provider;    // not owned
    bool handle_pressed = false;        // set by a press on the handle, cleared by its release or cancel
    int handle_button = 0;
};
