/*
 * Draws a frame with a label part on either side and the text centred in it.
 */
#include "BTN_boxed_string.h"

#include "BTN_frames.h"
#include "BTN_label.h"

void OGL_boxed_string(float x, float y, float w, const std::string& label, const std::string& text, charset_t cs,
                      int col)
{
    std::string first, second;
    BTN_expand_label(label, &first, &second, nullptr);
    BTN_frame1(9, x, y + 4, w, 69, 1);
    // With w 100, both labels are anchored 58 units from x.
    BTN_util_draw_label(x - w * 0.5f - 8, y, btn_label_right, first, 0, 1);
    BTN_util_draw_label(x + w * 0.5f + 8, y, btn_label_left, second, 0, 1);
    if (!text.empty()) OGL_string(col, x, y, text, 9999, cs, just_center, 1);
}
