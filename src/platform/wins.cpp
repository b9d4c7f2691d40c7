/*
 * Switches the interface to another screen: looks up its title and size, centres its panel in the
 * visible part of the window and drops held mouse state. start_win calls screen_leaving before it
 * changes anything and screen_placed at the end, so the second hook sees the finished placement.
 * The core learns the current pseudo-window through a callback that reads the shared wins record.
 */
#include "wins.h"

#include "UTL_app_info.h"
#include "UTL_translate.h"
#include "WIN_app_hooks.h"
#include "mnw.h"

#include <cmath>

wins_class wins;

namespace {

struct pseudo_window {
    int id;
    const char* title;
    float w, h;
};

// Ids without a row, such as 991 or 1004, get the full window size and leave win_title as it was.
constexpr pseudo_window k_pseudo_windows[] = {
    {993, UTL_TRANSLATABLE("Version and Updates"), 600, 400},
    {994, UTL_TRANSLATABLE("BE ADVISED"), 420, 260},
    {995, UTL_TRANSLATABLE("SAY INTENTIONS"), 300, 166},
    {996, UTL_TRANSLATABLE("SAY INTENTIONS"), 750, 146},
    {997, UTL_TRANSLATABLE("SAY INTENTIONS"), 700, 206},
    {998, UTL_TRANSLATABLE("Prefs"), 700, 380},
    {999, UTL_TRANSLATABLE("Open"), 561, 474},
    {1000, "Save", 330, 474},
    {1001, UTL_TRANSLATABLE("Crash Reporter"), 550, 300},
    {1002, UTL_TRANSLATABLE("Update Available"), 550, 300},
    {1003, UTL_TRANSLATABLE("Joystick Quick-Config"), 500, 150},
    {1005, UTL_TRANSLATABLE("Send Feedback"), 550, 170},
    {1006, UTL_TRANSLATABLE("Missing Scenery"), 550, 300},
};

// (whole - size * s) / 2 in whole pixels, back in interface units; never negative
float centred(float whole, float size, float scale)
{
    // Rounds in pixels, then cuts to a whole unit: 1920 wide with size 1024 at scale 1.5 leaves
    // 192 pixels, so 128. The scale must not be 0.
    const float x = float(int(std::round((whole - size * scale) * 0.5f) / scale));
    return x < 0.0f ? 0.0f : x;
}

// the core's view of the current pseudo-window: 0 while none is up
int current_pseudo_window()
{
    return wins.cur_id < 0 ? 0 : wins.cur_id;
}

} // namespace

void wins_class::start_win(int id)
{
    const WIN_app_hooks& app = WIN_get_app_hooks();
    // Gets the id of the coming screen while cur_id still names the old one.
    if (app.screen_leaving) app.screen_leaving(id);
    panel_w = float(window_w);
    panel_h = float(window_h);
    for (const pseudo_window& p : k_pseudo_windows) {
        if (p.id != id) continue;
        mnw.win_title = UTL_translate_string(p.title);
        panel_w = p.w;
        panel_h = p.h;
    }
    if (id == -1) {
        panel_w = 1024;
        panel_h = 768;
    }
    cur_id = last_started_id = id;
    UTL_set_pseudo_window_source(current_pseudo_window);

    // a window larger than the screen: the panel goes where it can be seen
    const bool part = visible_w > 0 && visible_h > 0;
    float w = float(part ? visible_w : window_w);
    const float h = float(part ? visible_h : window_h);
    // For example, 2560 x 1024 is 2.5 times as wide as high and is treated as 1280 wide.
    if (w > 2 * h && w < 3 * h) w *= 0.5f; // two screens side by side: centre on the first
    panel_x = centred(w, panel_w, interface_scale);
    panel_y = centred(h, panel_h, interface_scale);
    if (part) {
        panel_x += float(visible_left) / interface_scale;
        panel_y += float(visible_bottom) / interface_scale;
    }

    // Presses and wheel steps meant for the old screen must not act on the new one.
    for (int b = 0; b < 2; ++b) {
        mnw.mouse_held[b] = 0;
        mnw.mouse_down_now[b] = 0;
    }
    mnw.wheel_clicks = 0;
    if (app.screen_placed) app.screen_placed(id);
}
