// lists_standin: the scroll bars and the slider the lists draw with, until
// their own module lands. Each notes its call (standin_calls.h) and leaves
// the value alone.
#include "BTN_scroll.h"
#include "standin_calls.h"

int BTN_horz_scrollbar(float y, float left, float right, int maximum, int page, int* value)
{
    standin_call("BTN_horz_scrollbar %g %g %g %d %d %d", double(y), double(left), double(right), maximum, page,
                 *value);
    return 0;
}

int BTN_vert_scrollbar(float x, float bottom, float top, int maximum, int page, int* value)
{
    standin_call("BTN_vert_scrollbar %g %g %g %d %d %d", double(x), double(bottom), double(top), maximum, page,
                 *value);
    return 0;
}

int BTN_vert_slider(int index, float x, float bottom, float top, int minimum, int maximum, int* value)
{
    standin_call("BTN_vert_slider %d %g %g %g %d %d %d", index, double(x), double(bottom), double(top), minimum,
                 maximum, *value);
    return 0;
}
