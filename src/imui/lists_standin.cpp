// lists_standin: the toolkit calls the lists, the message alert and the
// chooser draw with, until their own modules land. Each notes its call
// (standin_calls.h) and does the least its callers rely on.
#include "BTN_buttons.h"
#include "BTN_fields.h"
#include "BTN_scroll.h"
#include "lists_standin.h"
#include "standin_calls.h"

namespace {
bool g_typing = false;
std::string g_typed;   // what the next field takes
} // namespace

void BTN_standin_type(const std::string& text)
{
    g_typing = true;
    g_typed = text;
}

void BTN_util_draw_label(float x, float y, int placement, const std::string& label, int highlight, float alpha)
{
    if (label.empty()) return;
    standin_call("BTN_util_draw_label %g %g %d %s %d %g", double(x), double(y), placement, label.c_str(), highlight,
                 double(alpha));
}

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

int BTN_enterstring(float x, float y, std::string* text, int max_length, const std::string& label, float width,
                    int auto_focus)
{
    standin_call("BTN_enterstring %g %g %s %d %s %g %d", double(x), double(y), text->c_str(), max_length,
                 label.c_str(), double(width), auto_focus);
    if (!g_typing) return 0;
    g_typing = false;
    *text = g_typed;
    return 1;
}

