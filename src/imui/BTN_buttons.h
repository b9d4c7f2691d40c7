// BTN_buttons: push buttons, check boxes and radio buttons, the read-only
// number box and the sub-window panel of the immediate-mode toolkit. Each
// call draws its control for this frame, reads this frame's mouse (button 0
// of mnw) and returns what the user did with it in this frame. Labels carry
// the markup of BTN_label.h ("text|second{tip"). Positions are interface
// units of the current window, y up.
// Main thread only.
#pragma once

#include "BTN_label.h"
#include "OGL_text.h"

#include <string>

// What the buttons keep from frame to frame: the push button that the mouse
// went down on, known by its centre alone. The press sets it; the release
// (on the button or off it) clears it back to -1, -1 and 0.
struct BTN_buttons_state {
    float btn_x_center = -1, btn_y_center = -1;
    int btn_being_clicked = 0;

    void reset() { *this = BTN_buttons_state{}; }   // as at start-up
};
extern BTN_buttons_state btn_buttons;

// A button centred at (x, y); width 0 or less fits the text (+ 21). Looks:
// 1 push, 0 toggle, 2 toggle with highlighted text (on_state drives the
// toggles). 1 on the frame of the release that ends a press on it, with the
// pointer still on it and no menu open. side_note "-" draws none.
int BTN_action(float x, float y, float width, int on_state, int look, const std::string& label,
               const std::string& side_note);
// The width BTN_action gives the label at width 0.
float BTN_action_width(const std::string& label);
// The same button dimmed: no input, no tip.
void BTN_action_dead(float x, float y, float width, const std::string& label, const std::string& side_note);

// A check box (look 0) or the radio image (any other look) at (x, y); toggles
// *value (0 becomes 1, anything else 0) on the press. 1 when toggled.
int BTN_bool(float x, float y, int* value, const std::string& label, int look);
// A radio button: on while *value is own; a press sets *value to own. 1 when pressed.
int BTN_is_int(float x, float y, int* value, int own, const std::string& label);
// Check boxes over other types; as BTN_bool with look 0.
int BTN_xbyt(float x, float y, unsigned char* value, const std::string& label);
int BTN_xchr(float x, float y, char* value, const std::string& label);
int BTN_xbol(float x, float y, bool* value, const std::string& label);

// A framed number from x, digits cells wide; text left of it, second part right.
void BTN_display_number(float x, float y, float value, int digits, int decimals, const std::string& label,
                        charset_t cs);

// A panel of a BTN_frame2 style; a negative left or bottom is 10, a negative
// width or height fills the current window (keeping top_reserve free above).
// right and top (either may be null) receive the edges 10 units outside it.
void BTN_subwin(float top_reserve, int style, float left, float bottom, float width, float height,
                const std::string& caption, float* right, float* top);
