// label_standin: the label drawer until the buttons land; it notes its call.
#include "BTN_label.h"

#include "standin_calls.h"

void BTN_util_draw_label(float x, float y, int placement, const std::string& label, int highlight, float alpha)
{
    if (label.empty()) return;
    standin_call("BTN_util_draw_label %g %g %d %s %d %g", double(x), double(y), placement, label.c_str(), highlight,
                 double(alpha));
}
