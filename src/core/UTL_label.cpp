#include "UTL_label.h"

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
    const size_t brace = label.rfind('{');
    const size_t tip_start = brace == std::string::npos ? label.size() : brace;
    const size_t text_end = bar == std::string::npos ? tip_start : bar;
    // a '|' inside the tip ("tip{with|bar") leaves the second part empty
    if (tip) *tip = brace == std::string::npos ? std::string() : label.substr(brace + 1);
    if (second)
        *second = bar == std::string::npos || bar > tip_start ? std::string()
                                                               : label.substr(bar + 1, tip_start - bar - 1);
    if (text) *text = label.substr(0, text_end);
}
