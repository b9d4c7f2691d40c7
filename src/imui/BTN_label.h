// BTN_label: the button toolkit's label rules. A label is "text|second{tip":
// the part after the last '|' is a second text, the part after the last '{'
// the help tip.
#pragma once
#include <string>

// Splits label into the text before the last '|' (before the last '{' when
// there is no '|', the whole label when there is neither), the part between
// that '|' and the last '{', and the part after the last '{'. One blank right
// after a '|' or a '{' is dropped. A missing part comes back empty; any
// out-pointer may be null.
void BTN_expand_label(std::string label, std::string* text, std::string* second, std::string* tip);

// Draws a label's text (no markup) at (x, y): placement 0 right-aligned
// ending at x, 1 centred on x, 2 left-aligned from x.
void BTN_util_draw_label(float x, float y, int placement, const std::string& label, int highlight, float alpha);
