#include "UTL_translate.h"

// No table is loaded yet: every text stands for itself.
std::string UTL_translate_string(const std::string& text, int /*dictionary*/)
{
    return text;
}
