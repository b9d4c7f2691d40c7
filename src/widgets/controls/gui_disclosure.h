// gui_disclosure: a section that folds open and closed under a header band
// with a triangle and a label. Open or closed is the control value of the
// widget's id in a provider (0 closed, anything else open), read again at
// every layout, measure, draw and press; a click on the triangle writes
// 1 minus the value, and any change the provider announces re-lays the
// section out, so the parents measure it again. Open, the children are
// stacked upward from the bottom edge, child 0 lowest, each at its minimum
// height over the full width. Main thread only.
#pragma once

#include "UTL_broadcaster.h"
#include "gui_containers.h"
#include "gui_theme.h"

#include <string>

class gui_disclosure : public gui_container, public UTL_listener {
public:
    // bkgnd_res: the header art, whose height is the header band's. An
    // empty label clips the children to the section. theme, font and
    // provider are not owned. Without a provider the section stays closed.
    gui_disclosure(const std::string& label, const std::string& bkgnd_res, bkgnd_mode_t bkgnd_mode, int id,
                   gui_widget* parent, gui_theme* theme, OGL_font* font, gui_controls_provider* provider);

    std::string debug_name() override { return "disclosure"; }
    void draw(OGL_draw_context* ctx, int const* bounds, int const* visible) override;
    gui_event_result click_down(float x, float y, int button, int clicks) override;
    gui_event_result click_drag(float, float, int) override { return gui_ate_it; }
    void click_up(float, float, int) override { pressed = 0; }
    void click_cancel(int) override { pressed = 0; }
    void lose_popup_focus() override {}
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void compute_child_area(const int* bounds, int index, int* out) override;
    void ReceiveMessage(long msg, long param) override;

private:
    bool is_open();
    std::string triangle_res() const;   // one column of four cells: open, open pressed, closed, closed pressed

    gui_controls_provider* provider;
    OGL_font* font;
    gui_theme* theme;
    std::string label;
    std::string bkgnd_res;
    bkgnd_mode_t bkgnd_mode;
    int pressed = 0;   // set by a press on the triangle, cleared by its release or cancel
};
