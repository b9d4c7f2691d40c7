// platform_standin: the least of the platform Parts not built yet that the
// frame and the screen switcher call: the per-screen help reset (help tips)
// and the loading screen's switch. Each goes when its own module lands.
#pragma once

class help_class {
public:
    void mouse_help_per_wind(int) {}
};
extern help_class help;

// Set by the first screen switch: from then on the loading screen may draw.
extern int plot_init_lights;
