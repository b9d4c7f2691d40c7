#include "BTN_label.h"

namespace {

std::string after_marker(const std::string& label, size_t marker, size_t stop)
{
    size_t from = marker + 1;
    if (from < stop && label[from] == ' ') ++from;
    return label.substr(from, stop - from);
}

} // namespace

void BTN_expand_label(std::string label, std::string* text, std::string* second, std::string* tip)
{
    const size_t bar = label.rfind('|');
    size_t brace = label.rfind('{');
    // a '{' before the last '|' belongs to the text, not to a tip
    if (brace != std::string::npos && bar != std::string::npos && brace < bar) brace = std::string::npos;

    const size_t second_end = brace == std::string::npos ? label.size() : brace;
    std::string tip_part = brace == std::string::npos ? std::string() : after_marker(label, brace, label.size());
    std::string second_part = bar == std::string::npos ? std::string() : after_marker(label, bar, second_end);
    const size_t text_end = bar != std::string::npos ? bar : second_end;

    if (tip) *tip = std::move(tip_part);
    if (second) *second = std::move(second_part);
    if (text) *text = label.substr(0, text_end);
}
