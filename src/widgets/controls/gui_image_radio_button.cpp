/*
 * Draws one choice of a group and records a pick by writing its id through a shared pointer.
 * Nothing is cached: each member compares the int with its own id at every draw, so a write by one
 * member moves the frame by the next draw.
 */
#include "gui_image_radio_button.h"

#include "gui_theme.h"

gui_image_radio_button::gui_image_radio_button(gui_widget* parent, const std::string& frame_res, int frame_color,
                                               int id, int* selection, const std::string& image_res,
                                               int region_left, int region_bottom, int region_right, int region_top)
    : gui_widget(id, parent, gui_flag_drag_out_v),
      frame_res(frame_res),
      image_res(image_res),
      frame_color(frame_color),
      image_region{region_left, region_bottom, region_right, region_top},
      selection(selection)
{
}

void gui_image_radio_button::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    gui_plot_resource_region(ctx, image_res, b[0], b[1], b[2], b[3], image_region[0], image_region[1],
                             image_region[2], image_region[3]);
    // The pointer is read without a test, so it must be non-null and outlive the button.
    if (*selection == getID())
        gui_plot_resource(ctx, frame_res, b[0], b[1], b[2], b[3], 0, 0, 1, 1, pos_caps, pos_caps, false, frame_color,
                          1.0f);
}

void gui_image_radio_button::click_up(float x, float y, int)
{
    int b[4];
    get_bounds(b);
    const int ix = int(x), iy = int(y);
    // A release outside the bounds leaves the choice as it was; the edges themselves count as
    // inside.
    if (ix >= b[0] && ix <= b[2] && iy >= b[1] && iy <= b[3]) *selection = getID();
}

void gui_image_radio_button::minimum_width(int& out)
{
    out = (image_region[2] - image_region[0]) / 2;
}

void gui_image_radio_button::minimum_height(int, int& out)
{
    out = (image_region[3] - image_region[1]) / 2;
}
