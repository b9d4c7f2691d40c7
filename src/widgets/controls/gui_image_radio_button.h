// gui_image_radio_button: a rectangular region of an image, one member of a
// group sharing one int: a release on it writes its widget id there, and
// the member whose id the int holds draws a selection frame. Nobody is
// told: whoever owns the int reads it. A press moved more than 5 points
// vertically is left to a vertical scroller. Main thread only.
#pragma once

#include "gui_widget.h"

#include <string>

class gui_image_radio_button : public gui_widget {
public:
    // selection: the group's int, not owned. The region is in image points.
    gui_image_radio_button(gui_widget* parent, const std::string& frame_res, int frame_color, int id, int* selection,
                           const std::string& image_res, int region_left, int region_bottom, int region_right,
                           int region_top);

    std::string debug_name() override { return "image radio button"; }
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    gui_event_result click_down(float, float, int, int) override { return gui_ate_it; }
    gui_event_result click_drag(float, float, int) override { return gui_ate_it; }
    void click_up(float x, float y, int button) override;
    void click_cancel(int) override {}
    // Half the region's size: the region is drawn at half its image points.
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    // What it was made with.
    const std::string& get_frame_res() const { return frame_res; }
    int get_frame_color() const { return frame_color; }
    int* get_selection() const { return selection; }
    const std::string& get_image_res() const { return image_res; }
    const int* get_image_region() const { return image_region; }

private:
    std::string frame_res;
    std::string image_res;
    int frame_color;   // colour slot of the frame
    int image_region[4];
    int* selection;
};
