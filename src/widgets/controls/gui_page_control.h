// gui_page_control: which page of a paged view is current. Fewer than 8
// pages show as a centred row of dots, one lit; 8 or more as a track with a
// thumb one page wide. The count comes from the control limits of the
// widget's id (hi - lo + 1), the current page from its value, counted from
// 0. Takes no input and keeps nothing between frames.
#pragma once

#include "gui_providers.h"
#include "gui_widget.h"

#include <string>

class gui_page_control : public gui_widget {
public:
    gui_page_control(int id, gui_controls_provider* provider, gui_widget* parent, const std::string& dot_res,
                     const std::string& track_res, const std::string& thumb_res);

    void draw(OGL_draw_context* ctx, const int* bounds, const int* visible) override;
    void minimum_width(int& out) override;   // never below 0, whatever the limits
    void minimum_height(int width, int& out) override;

    gui_controls_provider* provider;   // not owned
    std::string dot_res;     // one column of 2 cells: row 0 unlit, row 1 lit
    std::string track_res;
    std::string thumb_res;
    int dot_limit = 8;       // page count from which the track is used

private:
    int page_count(float& lo, float& hi);
};
