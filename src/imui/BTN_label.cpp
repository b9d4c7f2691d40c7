#include "BTN_label.h"

#include "OGL_text.h"

#include <cmath>
#include <cstdlib>

namespace {

// One pass over the label: drops the blank on one side of each marker.
void drop_blanks(std::string& label, char marker, bool before)
{
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (before && label[i] == ' ' && label[i + 1] == marker)
            label.erase(i, 1);
        else if (!before && label[i] == marker && label[i + 1] == ' ')
            label.erase(i + 1, 1);
    }
}

} // namespace

void BTN_expand_label(std::string label, std::string* text, std::string* second, std::string* tip)
{
    if (label.size() > 1) {
        drop_blanks(label, '|', true);
        drop_blanks(label, '|', false);
        drop_blanks(label, '{', true);
        drop_blanks(label, '{', false);
    }
    const size_t bar = label.rfind('|');
    size_t brace = label.rfind('{');
    // a '{' before the last '|' belongs to the text, not to a tip
    if (brace != std::string::npos && bar != std::string::npos && brace < bar) brace = std::string::npos;

    const size_t second_end = brace == std::string::npos ? label.size() : brace;
    const size_t text_end = bar != std::string::npos ? bar : second_end;
    if (tip) *tip = brace == std::string::npos ? std::string() : label.substr(brace + 1);
    if (second) *second = bar == std::string::npos ? std::string() : label.substr(bar + 1, second_end - bar - 1);
    if (text) *text = label.substr(0, text_end);
}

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
            const int diff = std::abs(int(OGL_measure_string(a) - OGL_measure_string(b)));
            if (diff < best) {
                best = diff;
                first = std::move(a);
                second = std::move(b);
                two_lines = true;
            }
        }
    }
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
