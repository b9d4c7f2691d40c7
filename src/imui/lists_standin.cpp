// lists_standin: the drop-down list until the toolkit's lists land. It draws
// nothing, notes its call (standin_calls.h) and takes a pick only when a test
// scripts one. The lists replace this file.
#include "BTN_lists.h"

#include "standin_calls.h"

int BTN_textlist(float x, float y, int* selection, const std::string& items, const std::string& label,
                 char separator)
{
    standin_call("BTN_textlist %g %g %d %s %s %c", double(x), double(y), *selection, items.c_str(), label.c_str(),
                 separator);
    double v = 0;
    if (!standin_take_value(label, &v)) return 0;
    *selection = int(v);
    return 1;
}
