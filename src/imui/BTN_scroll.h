// BTN_scroll: scroll bars and sliders.
// Main thread only, while a frame is drawn.
#pragma once

int BTN_horz_scrollbar(float y, float left, float right, int maximum, int page, int* value);
int BTN_vert_scrollbar(float x, float bottom, float top, int maximum, int page, int* value);
int BTN_vert_slider(int index, float x, float bottom, float top, int minimum, int maximum, int* value);
