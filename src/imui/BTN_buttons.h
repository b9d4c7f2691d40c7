// BTN_buttons: push buttons and labels.
// Main thread only, while a frame is drawn.
#pragma once

#include <string>

int BTN_action(float x, float y, float width, int on_state, int look, const std::string& label,
               const std::string& side_note);
// placement 0: right-aligned ending at x, 1: centred, 2: left-aligned from x.
void BTN_util_draw_label(float x, float y, int placement, const std::string& label, int highlight, float alpha);
