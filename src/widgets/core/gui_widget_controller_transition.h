// gui_widget_controller_transition: what the stack of root controllers asks
// of a full-screen transition. Each frame the stack hands it the time since
// it started, the controller leaving and the one arriving; the transition
// draws both trees itself and answers false once it is over. The kinds
// (gui_controller_transition.h) stand on the controllers they draw; the stack
// stands only on this.
// Main thread only, inside the frame's GL context.
#pragma once

class gui_widget_controller;

class gui_widget_controller_transition {
public:
    virtual ~gui_widget_controller_transition() = default;
    // Draws the state at elapsed seconds inside bounds {l, b, r, t}; true while it runs.
    virtual bool draw(float elapsed, int const* bounds, gui_widget_controller* from, gui_widget_controller* to) = 0;
    // Maps a click point through the transition; false: it cannot be mapped.
    virtual bool map_click(float elapsed, int const* bounds, float* x, float* y) = 0;
    virtual gui_widget_controller_transition* create_opposite() = 0;   // owned by the caller
};
