// UTL_translate: the translation of user-visible English texts.
#pragma once
#include <string>

// The translation of text; dictionary is 0 for ordinary texts, 1 only from the
// plural choice. Safe on any thread.
std::string UTL_translate_string(const std::string& text, int dictionary = 0);
