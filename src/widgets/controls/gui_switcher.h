// gui_switcher: a page container. Its children lie side by side, one
// switcher width apart, and it shows the one whose widget id is the control
// value of its own id. A swipable switcher lets the pages follow horizontal
// drags (and drags its children give up), turns to the neighbouring page on
// a release past a threshold, and glides to the chosen page frame by frame;
// a navigating one turns pages with the controller's left and right.
// The value lives in the provider; only the shown position is the switcher's.
// Main thread only.
#pragma once

#include "UTL_broadcaster.h"
#include "gui_providers.h"
#include "gui_widget.h"

class gui_switcher : public gui_widget, private UTL_listener {
public:
    // Subscribes to the provider for its id.
    gui_switcher(int id, gui_controls_provider* provider, gui_widget* parent, bool swipable, bool navigate);

    // Left and right step the value by one, within the children's count.
    bool handle_controller_input(controller_button button, int flags) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float x, float y, int button) override;
    void click_up(float x, float y, int button) override;
    void click_cancel(int button) override;
    // Places the pages; while gliding it asks for the next frame's repack.
    void repack() override;
    void child_added(gui_widget*) override {}
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // The index of the first child whose id is the value; the child count when none is.
    int get_current_child();
    float get_scroll_pos() const { return scroll_pos; }

private:
    void ReceiveMessage(long, long) override { inval_repack(gui_repack_self); }
    float value();
    int width() const;

    gui_controls_provider* provider;
    bool swipable;
    bool navigate;
    float scroll_pos = 0;   // in pages: 1.5 shows half of child 1 and half of child 2
    int page_drag = 0;      // set by a taken press, cleared by its release or cancel
    float last_x = 0;       // pointer x at the press or the previous drag step
    float last_dx = 0;      // x motion of the last drag step
};
