// BTN_boxed_string: a labelled value box, the one text call that draws with
// the button toolkit: a field frame w wide centred at (x, y + 4), the label's
// text right-aligned before it and its second part left-aligned after it
// (label markup of BTN_label.h), and text centred at (x, y) in colour slot
// col.
// Main thread only.
#pragma once

#include "OGL_text.h"

#include <string>

void OGL_boxed_string(float x, float y, float w, const std::string& label, const std::string& text, charset_t cs,
                      int col);
