// ZAZOVO_screen_res: the window configuration settings (windowed size,
// full-screen size and rate, the full-screen flag, a second console, the
// antialiasing and vsync requests), full screen applied to the consoles, and
// the list of monitor modes a settings screen can offer.
// Main thread only.
#pragma once

#include <string>
#include <vector>

extern int wins_x_res_wind, wins_y_res_wind;   // windowed size, 800 x 600
extern int wins_x_res_full, wins_y_res_full;   // 0: the monitor's current size
extern int wins_hz_full;                       // -1: custom size, no mode change
extern int wins_is_full_screen;
extern int cons_int_for_prefs_only;            // a second console is wanted
extern int reno_alias_req;                     // antialiasing level for WIN_initialize
extern int reno_use_vsync;

struct v10_window_config_prefs {
    int x_res_wind, y_res_wind, x_res_full, y_res_full, is_full_screen, hz_full, sec_mon_inuse,
        use_vsync, alias_req;
};

struct monitor_res_struct {
    int width = 0, height = 0, bpp = 0, hz = 0;
    std::string label;
};

void ZAZOVO_go_full_screen(int mode);   // 0 off, 1 on, 2 on and apply again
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
