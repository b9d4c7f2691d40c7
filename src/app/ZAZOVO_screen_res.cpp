/*
 * Moves the window configuration between the preferences, a settings screen and the shared
 * variables. A mode list is built by a callback, and a pick is stored first and then applied to
 * the consoles, but only while full screen is on. In windowed mode a changed full-screen size just
 * waits in the variables.
 */
#include "ZAZOVO_screen_res.h"

#include "UTL_monitor.h"
#include "UTL_translate.h"
#include "window_mgr.h"

#include <algorithm>
#include <cstdio>

namespace {

// Runs once for each mode reported; context is the caller's vector, so it must outlive the
// enumeration.
void add_mode_if_needed(int width, int height, int bpp, int hz, void* context)
{
    auto& modes = *static_cast<std::vector<monitor_res_struct>*>(context);
    char label[1024];
    if (hz <= 1)
        std::snprintf(label, sizeof label, "%d x %d, %d bit", width, height, bpp);
    else
        std::snprintf(label, sizeof label, "%d x %d, %d bit (%d hz)", width, height, bpp, hz);
    static const int k_rates[] = {0, 60, 70, 72, 75, 80, 85, 90, 100, 140};
    if (width < 1024 || height < 720 || bpp != 32) return;
    if (std::find(std::begin(k_rates), std::end(k_rates), hz) == std::end(k_rates)) return;
    // The label holds size, depth and rate, so equal labels mean a mode is already listed.
    for (const monitor_res_struct& m : modes)
        if (m.label == label) return;
    modes.push_back({width, height, bpp, hz, label});
}

} // namespace

int ZAZOVO_is_full_screen()
{
    return wins_is_full_screen;
}

void ZAZOVO_find_monitor_modes(std::vector<monitor_res_struct>& modes)
{
    modes.clear();
    modes.push_back({0, 0, 0, 0, UTL_translate_string("Default Monitor Settings")});
    UTL_get_all_monitor_modes(0, add_mode_if_needed, &modes);
}

// A custom size has rate -1, which no listed mode carries, so it ends in the "none" result. The
// values 0, 0, 0 pick the default entry.
int ZAZOVO_get_picked_mode(const std::vector<monitor_res_struct>& modes)
{
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].width == wins_x_res_full && modes[i].height == wins_y_res_full &&
            modes[i].hz == wins_hz_full)
            return int(i);
    return int(modes.size());
}

void ZAZOVO_set_picked_mode(int index, const std::vector<monitor_res_struct>& modes)
{
    // The "none" result of ZAZOVO_get_picked_mode equals the list's size and is ignored here,
    // leaving the settings as they are.
    if (index < 0 || index >= int(modes.size())) return;
    const monitor_res_struct& m = modes[size_t(index)];
    // Compared before the assignments below, which would make the two sides equal.
    bool changed = m.width != wins_x_res_full || m.height != wins_y_res_full || m.hz != wins_hz_full;
    wins_x_res_full = m.width;
    wins_y_res_full = m.height;
    wins_hz_full = m.hz;
    if (changed && wins_is_full_screen) ZAZOVO_go_full_screen(2);
}

void ZAZOVO_set_custom_monitor_res(int width, int height)
{
    if (width == wins_x_res_full && height == wins_y_res_full && wins_hz_full == wins_hz_custom) return;
    wins_x_res_full = width;
    wins_y_res_full = height;
    wins_hz_full = wins_hz_custom;
    if (wins_is_full_screen) ZAZOVO_go_full_screen(2);
}

void ZAZOVO_get_custom_monitor_res(int* width, int* height)
{
    *width = wins_x_res_full;
    *height = wins_y_res_full;
}

void ZAZOVO_preload_prefs_for_init(const v10_window_config_prefs& p)
{
    wins_x_res_wind = p.x_res_wind;
    wins_y_res_wind = p.y_res_wind;
    wins_x_res_full = p.x_res_full;
    wins_y_res_full = p.y_res_full;
    wins_is_full_screen = p.is_full_screen;
    wins_hz_full = p.hz_full;
    cons_int_for_prefs_only = p.sec_mon_inuse;
    reno_use_vsync = p.use_vsync;
    reno_alias_req = p.alias_req;
    // Each axis is mended by itself: a stored 500 x 900 becomes 1024 x 900.
    if (wins_x_res_wind < 600 || wins_x_res_wind > 9999) wins_x_res_wind = 1024;
    if (wins_y_res_wind < 600 || wins_y_res_wind > 9999) wins_y_res_wind = 768;
}

void ZAZOVO_get_prefs_for_current_config(v10_window_config_prefs* p)
{
    p->x_res_wind = wins_x_res_wind;
    p->y_res_wind = wins_y_res_wind;
    p->x_res_full = wins_x_res_full;
    p->y_res_full = wins_y_res_full;
    p->is_full_screen = wins_is_full_screen;
    p->hz_full = wins_hz_full;
    p->sec_mon_inuse = ZAZOVO_get_ios_sec_mon();
    p->use_vsync = reno_use_vsync;
    p->alias_req = reno_alias_req;
}

void ZAZOVO_set_fsaa(int level)
{
    reno_alias_req = level;
}

int ZAZOVO_get_fsaa()
{
    return reno_alias_req;
}

int ZAZOVO_get_vsync_all()
{
    return reno_use_vsync;
}
