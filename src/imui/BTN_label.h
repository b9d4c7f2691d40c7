// BTN_label: the button toolkit's label rules. A label is "text|second{tip":
// the part after the last '|' is a second text, the part after the last '{'
// the help tip. The translator splits labels the same way (no drawing).
#pragma once
#include <string>

// Splits label into the text before the last '|' (before the last '{' when
// there is no '|', the whole label when there is neither), the part between
// that '|' and the last '{', and the part after the last '{'. One blank on
// each side of every marker is dropped first (of a run of blanks, the rest
// stay). A missing part comes back empty; any out-pointer may be null.
void BTN_expand_label(std::string label, std::string* text, std::string* second, std::string* tip);

// Label placements of BTN_util_draw_label.
enum : int { btn_label_right = 0, btn_label_centre = 1, btn_label_left = 2 };

// Draws a label's text (no markup) at (x, y): right-aligned ending at x,
// centred on x (one line only) or left-aligned from x. A label longer than 12
// characters that is not centred breaks into two lines at the blank, '-' or
// '/' that balances their widths best; a leading '-' is dropped and keeps the
// label on one line. Colour 102 with highlight, else 52.
void BTN_util_draw_label(float x, float y, int placement, const std::string& label, int highlight, float alpha);
