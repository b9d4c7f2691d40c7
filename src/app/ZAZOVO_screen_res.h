// ZAZOVO_screen_res: the window configuration settings (windowed size,
// full-screen size and rate, the full-screen flag, a second console, the
// antialiasing and vsync requests) as the preferences load and save them,
// and the list of monitor modes a settings screen can offer. The values are
// in ZAZOVO_window_settings; full screen is applied to the consoles by the
// window manager (ZAZOVO_go_full_screen).
// Main thread only.
#pragma once

#include "ZAZOVO_window_settings.h"

#include <string>
#include <vector>

struct v10_window_config_prefs {
    int x_res_wind, y_res_wind, x_res_full, y_res_full, is_full_screen, hz_full, sec_mon_inuse,
        use_vsync, alias_req;
};

struct monitor_res_struct {
    int width = 0, height = 0, bpp = 0, hz = 0;
    std::string label;
};

int ZAZOVO_is_full_screen();
// The default entry, then every mode of monitor 0 a settings screen may offer.
void ZAZOVO_find_monitor_modes(std::vector<monitor_res_struct>& modes);
int ZAZOVO_get_picked_mode(const std::vector<monitor_res_struct>& modes);   // size when none
void ZAZOVO_set_picked_mode(int index, const std::vector<monitor_res_struct>& modes);
void ZAZOVO_set_custom_monitor_res(int width, int height);
void ZAZOVO_get_custom_monitor_res(int* width, int* height);
void ZAZOVO_preload_prefs_for_init(const v10_window_config_prefs& prefs);
void ZAZOVO_get_prefs_for_current_config(v10_window_config_prefs* prefs);
void ZAZOVO_set_fsaa(int level);   // takes effect at the next start of the window system
int ZAZOVO_get_fsaa();
int ZAZOVO_get_vsync_all();
