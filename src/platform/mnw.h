// mnw: the per-frame input record, the one place where the pointer, the
// mouse buttons, the keys and a few interface switches of the current frame
// meet. Per-button pairs: index 0 the left button, index 1 the right one.
// Main thread only. The pre-event step clears the "this frame" flags.
#pragma once

#include <string>

struct mnw {
    std::string win_title;        // current screen's panel title, translated (screen switcher)
    float mouse_x = 0, mouse_y = 0;               // interface units, relative to the panel
    float mouse_whole_x = 0, mouse_whole_y = 0;   // whole units, desktop values
    float press_x = 0, press_y = 0;   // last press on a menu or a drop-down list
    int mouse_down_now[2] = {};       // pressed this frame (window input)
    int mouse_click[2] = {};          // released within 0.25 s of the press (time keeping)
    int mouse_double_click[2] = {};   // pressed within the double-click time of the last press
    int mouse_up_now[2] = {};         // released this frame (window input)
    int mouse_held[2] = {};           // held since its press
    int mouse_held_quarter[2] = {};   // held more than 0.25 s
    int mouse_held_second[2] = {};    // held more than 1 s
    float mouse_down_time[2] = {};    // real time of the last press
    float last_mouse_activity = 0;    // real time of the last press or move over half a unit
    int wheel_clicks = 0;             // wheel steps not yet used
    int cursor_type = 0;              // cursor shape asked for in this frame
    int new_disc = 0;                 // a disc may have been mounted; wizard steps clear it
    int new_input_device = 0;         // an input device appeared
    int key_down_now = 0;
    int typed_char = 0;               // last typed character, 1..127
    int key_held = 0;
    unsigned char return_pressed = 0;   // Return or Enter this frame
    unsigned char escape_pressed = 0;
    unsigned char delete_pressed = 0;   // Backspace or Delete
    int keylist_up = 1;               // kept in the preferences
    int profile_frames = 0;           // the frame profiler records only while set
    int dump_untranslated = 0;        // write untranslated strings out
};

extern struct mnw mnw;
