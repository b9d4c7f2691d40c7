// BTN_scroll: the controls that turn drags and clicks into a number: the two
// scroll bars, the vertical slider of the lists, the horizontal value slider
// and the tab. The caller passes the bound value every frame; what must last
// while the button is held (the pressed bar and part, a grabbed thumb) lives
// in the process-wide records below. Positions are interface units of the
// current window, y up.
// Main thread only.
#pragma once

#include <string>

// One record per orientation. sel_id: the key of the pressed bar
// ((int)y + (int)left * 8192 across, (int)bottom + (int)x * 8192 upright),
// -1 for none; sel_part: 0 arrow toward 0, 1 page toward 0, 2 thumb, 3 page
// toward the maximum, 4 arrow toward the maximum; slop: pointer minus thumb
// start at the press.
struct BTN_bar_record {
    int sel_id = -1;
    int sel_part = -1;
    float slop = 0;
};
// What the scroll controls keep while the button is held.
struct BTN_scroll_state {
    BTN_bar_record btn_horz_bar, btn_vert_bar;
    int slider_grabbed[4] = {};   // 1 while that vertical slider's thumb is dragged; sliders 0 to 3

    void reset() { *this = BTN_scroll_state{}; }   // as at start-up
};
extern BTN_scroll_state btn_scroll;

// Value 0 .. maximum, a page of page; 1 when the value changed. A maximum
// below 1 draws the trough alone.
int BTN_horz_scrollbar(float y, float left, float right, int maximum, int page, int* value);
int BTN_vert_scrollbar(float x, float bottom, float top, int maximum, int page, int* value);
// Minimum at the top, maximum at the bottom; x must be whole. 1 while the
// thumb is grabbed. An index outside 0..3 is a fatal assertion.
int BTN_vert_slider(int index, float x, float bottom, float top, int minimum, int maximum, int* value);
// A value between start and end (either way round) with a fill in the fill
// colour slot (93: none) from start; interactive 0 draws it without knob or
// input. 1 when a drag set the value.
int BTN_horz_slider(float left, float y, float width, int fill_colour, float start, float end, float* value,
                    int interactive, std::string label, std::string caption);
// A tab of the top rows of the current window; a press selects own value.
// 1 on the frame it was pressed.
int BTN_tab(int column, int row, int* selected, int own, std::string label);

// base to the power, signed: -((-base) ^ power) below 0, and 0 for 0 or NaN.
float xpow(float base, float power);
