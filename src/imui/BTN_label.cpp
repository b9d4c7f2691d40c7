/*
 * Draws one label beside or on a control, keeping nothing between calls. The text is first reduced
 * to one or two strings by measuring each possible break, then the placement picks the alignment.
 */
#include "BTN_label.h"

#include "OGL_text.h"

#include <cmath>
#include <cstdlib>

void BTN_util_draw_label(float x, float y, int placement, const std::string& label, int highlight, float alpha)
{
    if (label.empty()) return;
    std::string first = label, second;
    bool two_lines = false;
    if (label[0] == '-') {
        first = label.substr(1);
    } else if (placement != btn_label_centre && label.size() > 12) {
        int best = 999;
        for (size_t i = 0; i < label.size(); ++i) {
            const char c = label[i];
            if (c != ' ' && c != '-' && c != '/') continue;
            std::string a = label.substr(0, c == ' ' ? i : i + 1);
            std::string b = label.substr(i + 1);
            // Ties keep the earliest break. A blank is dropped at the break, while '-' or '/'
            // stays at the end of the first line.
            const int diff = std::abs(int(OGL_measure_string(a) - OGL_measure_string(b)));
            if (diff < best) {
                best = diff;
                first = std::move(a);
                second = std::move(b);
                two_lines = true;
            }
        }
    }
    // Two lines land at y + 4 and y - 6, so their mean is the single line's y - 1.
    if (two_lines) y += 5;
    const int col = highlight ? 102 : 52;
    switch (placement) {
    case btn_label_centre: OGL_string(col, x, y - 1, first, 9999, charset_std, just_center, alpha); break;
    case btn_label_right:
    case btn_label_left: {
        const just_t just = placement == btn_label_right ? just_right : just_left;
        OGL_string(col, x, y - 1, first, 9999, charset_std, just, alpha);
        if (two_lines) OGL_string(col, x, y - 11, second, 9999, charset_std, just, alpha);
        break;
    }
    default: break;
    }
}
