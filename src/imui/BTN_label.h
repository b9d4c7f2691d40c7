// BTN_label: the label drawer of the button toolkit; the markup splitter
// (BTN_expand_label) is shared with the translator in UTL_label.
#pragma once
#include "UTL_label.h"

#include <string>

// Label placements of BTN_util_draw_label.
enum : int { btn_label_right = 0, btn_label_centre = 1, btn_label_left = 2 };

// Draws a label's text (no markup) at (x, y): right-aligned ending at x,
// centred on x (one line only) or left-aligned from x. A label longer than 12
// characters that is not centred breaks into two lines at the blank, '-' or
// '/' that balances their widths best; a leading '-' is dropped and keeps the
// label on one line. Colour 102 with highlight, else 52.
void BTN_util_draw_label(float x, float y, int placement, const std::string& label, int highlight, float alpha);
