// gui_swipe_rocker: turns a drag released beyond one of its ends into a
// command: forward past the right (or top) end, back past the left (or
// bottom) end, each only after more than 20 points of travel from the
// press. A release inside sends nothing. The command provider is asked
// nothing else: not even whether the command is enabled. Main thread only.
#pragma once

#include "gui_providers.h"
#include "gui_widget.h"

#include <memory>
#include <string>

class gui_swipe_rocker : public gui_widget {
public:
    // art_res: two rows, 0 idle and 1 pressed. With owns_provider the rocker
    // deletes the provider.
    gui_swipe_rocker(gui_widget* parent, const std::string& art_res, int id, int command_forward, int command_back,
                     gui_command_provider* provider, bool owns_provider, bool vertical);

    std::string debug_name() override { return "swipe rocker"; }
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float, float, int) override { return gui_ate_it; }
    void click_up(float x, float y, int button) override;
    void click_cancel(int) override { pressed = false; }
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

private:
    std::string art_res;
    bool vertical;
    bool pressed = false;
    float down_x = 0, down_y = 0;   // the press point
    int command_forward;
    int command_back;
    gui_command_provider* provider;
    std::unique_ptr<gui_command_provider> owned;   // the provider, when the rocker owns it
};
