/*
 * Draws a needle over a face and turns drags and controller presses into values for the provider.
 * The heading is not kept in the dial: each draw asks the provider for it by the widget's id and
 * input writes it back there. The only thing events change in the dial itself is the drag flag,
 * which picks the needle's image row.
 */
#include "gui_wind_dial.h"

#include "gui_theme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float k_degrees = 180.0f / std::numbers::pi_v<float>;

} // namespace

gui_wind_dial::gui_wind_dial(int id, const std::string& face_res, const std::string& needle_res,
                             const std::string& focus_res, gui_controls_provider* provider, gui_widget* parent)
    : gui_widget(id, parent, 0), face_res(face_res), needle_res(needle_res), focus_res(focus_res), provider(provider)
{
}

void gui_wind_dial::centre(float& x, float& y) const
{
    int b[4];
    get_bounds(b);
    x = float(b[0] + b[2]) / 2;
    y = float(b[1] + b[3]) / 2;
}

// One remainder, not steps of 360: a float past 2^24 no longer moves by
// adding 360, and a step loop would never end.
float gui_wind_dial::needle_angle(float heading)
{
    if (!std::isfinite(heading)) heading = 0;
    // The unturned needle points down, so heading 0 needs half a turn; headings grow clockwise and
    // the turn counter-clockwise, hence the minus. Heading 90 gives 90; heading 270 gives -90,
    // then 270.
    float a = std::fmod(180 - heading, 360.0f);
    if (a < 0) a += 360;
    return a >= 360 ? 0 : a;   // a remainder just below 0 rounds up to 360
}

void gui_wind_dial::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    const float v = provider ? provider->get_control_value(getID()) : 0.0f;
    gui_plot_resource(ctx, face_res, b[0], b[1], b[2], b[3], 0, 0, 1, 1, pos_center, pos_center, false);
    const float a = needle_angle(v);
    const float c = std::cos(a / k_degrees), s = std::sin(a / k_degrees);
    const int w = gui_resource_x(needle_res), h = gui_resource_y(needle_res) / 2;
    float cx, cy;
    centre(cx, cy);
    const float hw = float(w) / 2, hh = float(h) / 2;
    // Corners are measured from the needle's middle, so it turns about its own centre before it is
    // moved to the dial's.
    const float corner[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    float p[4][2];
    for (int i = 0; i < 4; ++i) {
        p[i][0] = cx + corner[i][0] * c - corner[i][1] * s;
        p[i][1] = cy + corner[i][0] * s + corner[i][1] * c;
    }
    const int row = dragging ? h : 0;
    gui_plot_resource_region(ctx, needle_res, p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], p[3][0], p[3][1],
                             0, row, w, row + h);
    gui_draw_focus_if_necessary(ctx, this, focus_res);
}

gui_event_result gui_wind_dial::click_down(float, float, int, int)
{
    dragging = true;
    return gui_ate_it;
}

// Steps of 359, not 360: every angle lands in 1 to 360, never on 0.
gui_event_result gui_wind_dial::click_drag(float x, float y, int)
{
    float cx, cy;
    centre(cx, cy);
    // x comes first, so the angle starts at straight up and grows clockwise: a pointer to the
    // right gives 90, one straight below 180.
    float angle = std::atan2(x - cx, y - cy) * k_degrees;
    while (angle < 1) angle += 359;
    while (angle > 360) angle -= 359;
    if (provider) provider->set_control_value(getID(), angle);
    return gui_ate_it;
}

bool gui_wind_dial::handle_controller_input(controller_button button, int flags)
{
    // Without a provider the press is refused rather than swallowed.
    if ((flags & cb_flag_released) || (button != cb_up && button != cb_down) || !provider) return false;
    const float step = (flags & cb_flag_pressed) ? 1.0f : 5.0f;
    const float v = provider->get_control_value(getID());
    provider->set_control_value(getID(), button == cb_up ? v + step : v - step);
    return true;
}

gui_event_result gui_wind_dial::cursor_adjust(float, float, mouse_cursor_type* cursor)
{
    if (!is_hovered()) return gui_pass_it_up;
    *cursor = mc_handle;
    return gui_ate_it;
}

void gui_wind_dial::minimum_width(int& out)
{
    // A turning needle can lie flat, so the height of one image row bounds the width as well as
    // the height: an image 120 high asks for at least 60.
    out = std::max(gui_resource_x(face_res), int(float(gui_resource_y(needle_res)) * 0.5f));
}

void gui_wind_dial::minimum_height(int, int& out)
{
    out = std::max(gui_resource_y(face_res), int(float(gui_resource_y(needle_res)) * 0.5f));
}
