// platform_standin: the least of the platform Parts not built yet that the
// frame and the screen switcher call: the per-screen help reset (help
// tips). It goes when its own module lands.
#pragma once

class help_class {
public:
    void mouse_help_per_wind(int) {}
};
extern help_class help;
