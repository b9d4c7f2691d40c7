// imui_standin: the least of the immediate-mode toolkit's buttons that the
// platform calls before they are built: the sub-window panel, the push
// buttons and the radio buttons of the alert and the save question, which
// draw nothing and note each call (standin_calls.h).
// A button is clicked only when a test says so (BTN_standin_click).
// The toolkit's own modules replace this file.
// Main thread only.
#pragma once

#include <string>

// A sub-window panel; negative placement values take the defaults. The
// right and top edges (either may be null) receive the panel's inner edges,
// here the whole panel's.
void BTN_subwin(float top_reserve, int style, float left, float bottom, float width, float height,
                const std::string& caption, float* right, float* top);
// The toolkit's layout globals that BTN_subwin callers pass for the edges.
extern float wx1, wy1;
// A push button centred at (x, y); 1 in the frame it was clicked.
int BTN_action(float x, float y, float width, int on_state, int look, const std::string& label,
               const std::string& side_note);
// A radio button, on while *value is own; choosing it sets *value. 1 when chosen.
int BTN_is_int(float x, float y, int* value, int own, const std::string& label);

// Tests: the next BTN_action or BTN_is_int drawn with this label is clicked.
void BTN_standin_click(const std::string& label);
