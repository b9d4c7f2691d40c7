// ZAZOVO_window_settings: the window configuration the preferences load and
// save, read by the window manager as it makes the consoles and by the
// screen-resolution module as it switches modes. Only values live here;
// applying them is the consoles' (window_mgr) and the mode list's
// (ZAZOVO_screen_res).
// Main thread only.
#pragma once

extern int wins_x_res_wind, wins_y_res_wind;   // windowed size, 800 x 600
extern int wins_x_res_full, wins_y_res_full;   // 0: the monitor's current size
extern int wins_hz_full;                       // wins_hz_custom: custom size, no mode change
extern int wins_is_full_screen;
extern int cons_int_for_prefs_only;            // a second console is wanted
extern int reno_alias_req;                     // antialiasing level for WIN_initialize
extern int reno_use_vsync;

constexpr int wins_hz_custom = -1;
