// platform_standin: the least of the platform Parts not built yet that the
// frame and the screen switcher call: key repeat (key bindings), the per-screen
// help reset (help tips), the loading screen's switch and the window system's
// double-click time; and the least of the X event translation the window
// manager needs (LIN_handleevt, declared with the window layer): size and
// visibility reports reach the window's delegate and the desktop's close
// request ends the main loop, while pointer and key events are dropped.
// Each goes when its own module lands.
#pragma once

class keys_class {
public:
    void run_repeat_keys() {}
};
extern keys_class keys;

class help_class {
public:
    void mouse_help_per_wind(int) {}
};
extern help_class help;

// Set by the first screen switch: from then on the loading screen may draw.
extern int plot_init_lights;

float WIN_get_double_click_time();   // 0.25 s
