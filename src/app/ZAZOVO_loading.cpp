/*
 * Paints one complete loading frame outside the frame loop: clear, band, text, bar frame, fill,
 * buffer swap. Calls that bring no fraction share one running count.
 */
#include "ZAZOVO_loading.h"

#include "OGL_2d.h"
#include "OGL_viewport.h"
#include "BTN_frames.h"
#include "OGL_text.h"
#include "wins.h"

#include <algorithm>

int plot_init_lights = 0;

namespace {
int counter_now = 0;
}

void ZAZOVO_show_init(const std::string& text, const float* progress)
{
    if (!plot_init_lights) return;
    OGL_plot_back_col();
    // the drawing calls add the panel origin; these put the band at the window's corner
    float ox = 0, oy = 0;
    if (wins.cur_id != -1) {
        ox = -wins.panel_x;
        oy = -wins.panel_y;
    }
    float f;
    if (progress) {
        f = *progress;
    } else {
        // The first counted call gives 0, which the clamp draws as 0.02. From the 101st on the bar
        // stays full while the count runs on.
        f = float(counter_now) / 100.0f;
        ++counter_now;
    }
    const float window_w = float(wins.window_w);
    OGL_fillrect(69, 0.7f, ox, oy + 25, window_w, 20);
    OGL_string(87, ox + 10, oy + 31, text, 9999, 0, 0, 1);
    const float left = ox + 8, right = ox + window_w - 8;
    BTN_frame1(5, (left + right) / 2, oy + 15, right - left, 69, 1);
    f = std::clamp(f, 0.02f, 1.0f);
    // With left 8, right 808 and f 0.5 the fill ends at 408: centre 208, width 400.
    const float fill = left + f * (right - left);
    BTN_frame1(6, (left + fill) / 2, oy + 15, fill - left, 69, 1);
    OGL_sbuff();
}

void ZAZOVO_reset_show_init_count()
{
    counter_now = 0;
}
