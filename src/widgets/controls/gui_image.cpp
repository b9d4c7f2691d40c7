#include "gui_image.h"

#include "UTL_whole_int.h"   // the picture's scale is a caller's float

gui_image::gui_image(int id, gui_image_provider* provider, gui_widget* parent, pos_t h_pos, pos_t v_pos,
                     bool keep_aspect, bool owns_provider)
    : gui_widget(id, parent, 0),
      h_pos(h_pos),
      v_pos(v_pos),
      keep_aspect(keep_aspect),
      owns_provider(owns_provider),
      provider(provider),
      m_owned(owns_provider ? provider : nullptr)
{
}

gui_image::gui_image(gui_image_provider* provider, gui_widget* parent, pos_t h_pos, pos_t v_pos, bool keep_aspect,
                     bool owns_provider)
    : gui_image(-1, provider, parent, h_pos, v_pos, keep_aspect, owns_provider)
{
}

std::string gui_image::art()
{
    std::string name;
    if (provider) provider->get_image(getID(), name);
    return name;
}

// No name (no provider, or one with nothing to show) is no picture: nothing
// to measure or draw, rather than a missing resource.
void gui_image::minimum_width(int& out)
{
    const std::string name = art();
    out = name.empty() ? 0 : gui_held_points(double(gui_resource_x(name)) * scale);
}

void gui_image::minimum_height(int width, int& out)
{
    const std::string name = art();
    if (name.empty()) {
        out = 0;
        return;
    }
    if (!keep_aspect) {
        out = gui_held_points(double(gui_resource_y(name)) * scale);
        return;
    }
    const int art_w = gui_resource_x(name);
    out = art_w > 0 ? width * gui_resource_y(name) / art_w : 0;   // a missing picture has no proportions
}

void gui_image::draw(OGL_draw_context* ctx, const int* bounds, const int*)
{
    const std::string name = art();
    if (name.empty()) return;
    gui_plot_resource(ctx, name, bounds[0], bounds[1], bounds[2], bounds[3], 0, 0, 1, 1, h_pos, v_pos, keep_aspect,
                      69, get_opacity());
}
