// UTL_monitor: the monitors of the X display. Geometry comes from Xinerama
// (the first screen stands for every index), screen modes and mode changes
// from XRandR on the default screen. A synthetic environment replaces the
// real monitors by a list of rectangles, and a stand-in can replace the X
// queries themselves, so layouts and mode lists can be tried on any display.
// Main thread only.
// [SECTION] the monitor layer
// [SECTION] the X queries
#pragma once

#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the monitor layer

int UTL_count_monitors();   // synthetic monitors, or 1
// Any out pointer may be null. A synthetic index at or beyond the count
// answers monitor 0's values.
void UTL_get_monitor_res(int monitor, int* x, int* y, int* width, int* height, int* bpp, int* hz);
// 1 when the screen now shows width x height at hz; 0 (nothing changed) otherwise.
int UTL_set_monitor_res(int monitor, int width, int height, int bpp, int hz);
// Back to the mode in force before the first change; nothing while none was saved.
void UTL_restore_monitor_res(int monitor);
typedef void (*UTL_monitor_mode_cb)(int width, int height, int bpp, int hz, void* context);
void UTL_get_all_monitor_modes(int monitor, UTL_monitor_mode_cb callback, void* context);
// count rectangles of {x, y, width, height}; 0 returns to the real display.
void UTL_set_synthetic_monitor_environment(int count, const int* rects);

// The mode saved by the first change; all 0 until then.
extern int original_width, original_height, original_hz, original_bpp;

// ---------------------------------------------------------------------------
// [SECTION] the X queries
struct UTL_randr_size {
    int width = 0, height = 0;
    std::vector<int> rates;
};

class UTL_monitor_queries {
public:
    virtual ~UTL_monitor_queries() = default;
    // The first Xinerama screen {x, y, width, height}; false without Xinerama or screens.
    virtual bool first_screen(int rect[4]) = 0;
    virtual void display_size(int* width, int* height, int* depth) = 0;
    virtual bool randr_present() = 0;   // the extension and its version answer
    // The sizes in order with their rates, and the current rate.
    virtual void randr_sizes(std::vector<UTL_randr_size>& sizes, int* current_rate) = 0;
    // Switches to size `index` at `rate`; false when the server refused.
    virtual bool randr_set(int index, int rate) = 0;
};
// Not owned; null returns to the X display's own answers.
void UTL_set_monitor_queries(UTL_monitor_queries* queries);

// Tests: the real display's queries, no synthetic monitors, no saved mode.
void UTL_monitor_reset();
