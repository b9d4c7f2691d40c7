/*
 * Remembers where a press fell and, at the release, compares that point and the release point with
 * the widget's bounds to send one of two commands or none. The pressed flag only picks the art.
 */
#include "gui_swipe_rocker.h"

#include "gui_theme.h"

namespace {

constexpr float k_min_travel = 20;   // points from the press, beyond the end

} // namespace

gui_swipe_rocker::gui_swipe_rocker(gui_widget* parent, const std::string& art_res, int id, int command_forward,
                                   int command_back, gui_command_provider* provider, bool owns_provider,
                                   bool vertical)
    : gui_widget(id, parent, 0),
      art_res(art_res),
      vertical(vertical),
      command_forward(command_forward),
      command_back(command_back),
      provider(provider),
      owned(owns_provider ? provider : nullptr)
{
}

gui_event_result gui_swipe_rocker::click_down(float x, float y, int, int)
{
    down_x = x;
    down_y = y;
    pressed = true;
    return gui_ate_it;
}

void gui_swipe_rocker::click_up(float x, float y, int)
{
    int b[4];
    get_bounds(b);
    // along the axis: the release, the press, the far (forward) and near ends
    const float p = vertical ? y : x, down = vertical ? down_y : down_x;
    const float far_end = float(vertical ? b[3] : b[2]), near_end = float(vertical ? b[1] : b[0]);
    // Being past the end is not enough: the travel keeps a short slip near an end from counting.
    // With the right end at 200, a press at 190 released at 205 has moved 15 points and sends
    // nothing; released at 215 it sends forward.
    if (provider && p > far_end && p - down > k_min_travel)
        provider->btn_command_received(command_forward);
    else if (provider && p < near_end && down - p > k_min_travel)
        provider->btn_command_received(command_back);
    pressed = false;
}

void gui_swipe_rocker::draw(OGL_draw_context* ctx, int const* b, int const*)
{
    gui_plot_resource(ctx, art_res, b[0], b[1], b[2], b[3], 0, pressed ? 1 : 0, 1, 2, pos_caps, pos_caps, false, 69,
                      get_opacity());
}

void gui_swipe_rocker::minimum_width(int& out)
{
    out = gui_resource_x(art_res);
}

void gui_swipe_rocker::minimum_height(int, int& out)
{
    // The art stacks two states, so one state is half its height.
    out = gui_resource_y(art_res) / 2;
}
