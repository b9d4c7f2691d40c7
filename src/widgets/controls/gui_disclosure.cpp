/*
 * Folds a stack of children away under a clickable header. The provider's value decides both how
 * much room the section asks for and where compute_child_area puts the children, so a change of
 * state needs a new layout and a new measure together; click_down and ReceiveMessage request both
 * through k_relayout. The y axis points up: b[1] is the bottom edge and b[3] the top, so the
 * header band hangs from b[3] while the stack grows from b[1].
 */
#include "gui_disclosure.h"

#include "OGL_draw_context.h"

#include <algorithm>

namespace {

constexpr int k_header_gap = 17;       // the children's region ends this far below the top
constexpr int k_triangle_inset = 5;
constexpr int k_label_gap = 10;        // from the left edge, past the triangle
constexpr int k_label_drop = 12;       // the label's baseline below the top
constexpr int k_label_colour = 3;      // palette entry

constexpr gui_repack_bits k_relayout = gui_repack_self | gui_repack_min_width | gui_repack_min_height;

} // namespace

gui_disclosure::gui_disclosure(const std::string& label, const std::string& bkgnd_res, bkgnd_mode_t bkgnd_mode,
                               int id, gui_widget* parent, gui_theme* theme, OGL_font* font,
                               gui_controls_provider* provider)
    : gui_container(parent, label.empty() ? gui_flag_clip : 0),
      provider(provider),
      font(font),
      theme(theme),
      label(label),
      bkgnd_res(bkgnd_res),
      bkgnd_mode(bkgnd_mode)
{
    // gui_container hands gui_widget an id of -1, so the real one is set here; the later reads and
    // writes of the control value go by getID().
    setID(id);
    if (provider) provider->control_subscribe(id, this, 0, 0);
}

bool gui_disclosure::is_open()
{
    return provider && provider->get_control_value(getID()) != 0.0f;
}

std::string gui_disclosure::triangle_res() const
{
    return gui_scale_res_path(theme->section_disclosure, theme->get_scale());
}

void gui_disclosure::minimum_width(int& out)
{
    // Closed, the section asks for no width; open, the widest child decides. The label is not
    // measured in either case, so a long one does not widen the section.
    out = 0;
    if (!is_open()) return;
    for (int i = 0, n = count_children(); i < n; ++i) {
        int w;
        get_nth_child(i)->get_minimum_width(w);
        out = std::max(out, w);
    }
}

void gui_disclosure::minimum_height(int width, int& out)
{
    out = gui_resource_y(bkgnd_res);
    if (!is_open()) return;
    for (int i = 0, n = count_children(); i < n; ++i) {
        int h;
        get_nth_child(i)->get_minimum_height(width, h);
        out += h;
    }
}

void gui_disclosure::compute_child_area(const int* b, int index, int* out)
{
    std::copy(b, b + 4, out);
    out[3] = b[3] - k_header_gap;
    if (!is_open()) {
        out[1] = out[3];   // zero high, just under the header: not seen
        return;
    }
    // With b[1] = 100 and children 20, 30 and 25 high, child 2 starts at 100 + 20 + 30 = 150 and
    // ends at 175.
    const int width = b[2] - b[0];
    int below = 0;
    for (int i = 0; i < index; ++i) {
        int h;
        get_nth_child(i)->get_minimum_height(width, h);
        below += h;
    }
    int h;
    get_nth_child(index)->get_minimum_height(width, h);
    out[1] = b[1] + below;
    out[3] = out[1] + h;
}

// Only the triangle reacts: the header around it and the children pass.
gui_event_result gui_disclosure::click_down(float x, float y, int, int)
{
    int b[4];
    get_bounds(b);
    const std::string tri = triangle_res();
    const float left = float(b[0] + k_triangle_inset);
    // The target is as wide as the triangle's art but as high as the whole header band; points
    // exactly on its edges miss.
    if (x > left && x < left + float(gui_resource_x(tri)) && y > float(b[3] - gui_resource_y(bkgnd_res)) &&
        y < float(b[3])) {
        if (provider) provider->set_control_value(getID(), 1.0f - provider->get_control_value(getID()));
        inval_repack(k_relayout);
        pressed = 1;
        return gui_ate_it;
    }
    pressed = 0;
    return gui_pass_it_up;
}

void gui_disclosure::ReceiveMessage(long, long)
{
    inval_repack(k_relayout);
}

void gui_disclosure::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    const int h = gui_resource_y(bkgnd_res);
    gui_plot_bkgnd(ctx, bkgnd_res, bkgnd_mode, b[0], b[3] - h, b[2], b[3], get_opacity());
    const std::string tri = triangle_res();
    // pressed picks the second cell of the open or closed pair: closed and pressed gives row 2 + 1
    // = 3.
    const int row = (is_open() ? 0 : 2) + pressed;
    gui_plot_resource(ctx, tri, b[0] + k_triangle_inset, b[3] - h, b[2], b[3], 0, row, 1, 4, pos_start, pos_center,
                      false);
    gui_set_color(k_label_colour);
    const auto* text = reinterpret_cast<const unsigned char*>(label.c_str());
    ctx->draw_string(1, font, gui_palette_slot, gui_palette_slot, float(b[0] + k_label_gap + gui_resource_x(tri)),
                     float(b[3] - k_label_drop), text, text + label.size(), 0, float(b[2] - b[0] - 3), just_left,
                     1.0f);
}
