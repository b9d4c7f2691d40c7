// ZAZOVO_loading: the loading screen. While start-up and long loads run no
// frame loop draws, so ZAZOVO_show_init paints one whole frame by itself: a
// translucent band along the bottom of the window with a status text and a
// progress bar, then the buffer swap. Until the first screen switch there is
// no window layout, and it draws nothing.
// Main thread only.
#pragma once

#include <string>

// Set by the first wins_class::start_win; the loading screen draws only then.
extern int plot_init_lights;

// progress: a fraction 0..1 (clamped to 0.02..1), or null for the running
// count: 1 % more with each such call, starting at 0.
void ZAZOVO_show_init(const std::string& text, const float* progress);

// Tests: the running count back to 0.
void ZAZOVO_reset_show_init_count();
