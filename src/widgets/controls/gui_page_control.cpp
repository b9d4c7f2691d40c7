/*
 * Draws and measures a page indicator straight from the provider's limits and value. page_count
 * feeds both minimum methods and draw, and each compares its result with dot_limit, so the
 * measured size fits the form that is drawn.
 */
#include "gui_page_control.h"

#include "gui_theme.h"

#include <algorithm>
#include <climits>

gui_page_control::gui_page_control(int id, gui_controls_provider* provider, gui_widget* parent,
                                   const std::string& dot_res, const std::string& track_res,
                                   const std::string& thumb_res)
    : gui_widget(id, parent, 0), provider(provider), dot_res(dot_res), track_res(track_res), thumb_res(thumb_res)
{
}

// Without a provider there are no pages: limits 0 and -1.
int gui_page_control::page_count(float& lo, float& hi)
{
    lo = 0;
    hi = -1;
    if (provider) provider->get_control_limits(getID(), lo, hi);
    return std::max(0, UTL_whole_int(hi - lo + 1));   // none when hi < lo
}

void gui_page_control::minimum_width(int& out)
{
    float lo, hi;
    const int n = page_count(lo, hi);
    // Dots stand one dot width apart, so n of them span 2n - 1 widths: 5 dots of 10 points need
    // 90. No pages would give a negative width, hence the floor of 0.
    out = n < dot_limit ? std::max(0, (2 * n - 1) * gui_resource_x(dot_res)) : gui_resource_x(track_res);
}

void gui_page_control::minimum_height(int, int& out)
{
    float lo, hi;
    out = page_count(lo, hi) < dot_limit ? gui_resource_y(dot_res) / 2 : gui_resource_y(track_res);
}

void gui_page_control::draw(OGL_draw_context* ctx, const int* bounds, const int*)
{
    float lo, hi;
    const int n = page_count(lo, hi);
    const float v = provider ? provider->get_control_value(getID()) : 0.0f;
    const int l = bounds[0], b = bounds[1], r = bounds[2], t = bounds[3];
    if (n >= dot_limit) {
        // With 12 pages on 250 points seg is 20: page 11 starts at 220 and stretches to 250. At
        // least 1 keeps a thumb on a very short track.
        const int seg = std::max(1, (r - l) / n);
        gui_plot_resource(ctx, track_res, l, b, r, t, 0, 0, 1, 1, pos_caps, pos_center, false);
        const int x0 = UTL_whole_int(float(l) + float(seg) * v);
        // the last page takes the division's remainder
        const int x1 = v == hi ? r : int(std::min<long long>(INT_MAX, (long long)x0 + seg));
        gui_plot_resource(ctx, thumb_res, x0, b, x1, t, 0, 0, 1, 1, pos_caps, pos_center, false);
        return;
    }
    if (hi < lo) return;
    const int d = gui_resource_x(dot_res);
    const int x = int(double(l) + double((r - l) - (2 * n - 1) * d) / 2.0);
    for (int i = 0; float(i) <= hi - lo; ++i) {
        const int at = x + 2 * i * d;
        // The comparison is exact, so a value between two pages lights no dot.
        gui_plot_resource(ctx, dot_res, at, b, at + d, t, 0, v == float(i) ? 1 : 0, 1, 2, pos_start, pos_center,
                          false);
    }
}
