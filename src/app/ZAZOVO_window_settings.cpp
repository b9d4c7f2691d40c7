/*
 * Holds start values until the loaded preferences or a mode pick replace them.
 */
#include "ZAZOVO_window_settings.h"

int wins_x_res_wind = 800, wins_y_res_wind = 600;
int wins_x_res_full = 0, wins_y_res_full = 0;
int wins_hz_full = 0;
int wins_is_full_screen = 0;
int cons_int_for_prefs_only = 0;
int reno_alias_req = 0;
int reno_use_vsync = 0;
