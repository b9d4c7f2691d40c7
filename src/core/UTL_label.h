// UTL_label: the label markup that the translator and the button toolkit
// share. A label is "text|second{tip"; the translator splits keys and
// translations the same way the controls do, and draws nothing.
#pragma once
#include <string>

// Splits label into the text before the last '|' (before the last '{' when
// there is no '|', the whole label when there is neither), the part between
// that '|' and the last '{', and the part after the last '{'. One blank on
// each side of every marker is dropped first (of a run of blanks, the rest
// stay). A missing part comes back empty; any out-pointer may be null.
void BTN_expand_label(std::string label, std::string* text, std::string* second, std::string* tip);
