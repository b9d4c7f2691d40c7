/*
 * Notes each toolkit call through standin_call and draws nothing; a label armed by
 * BTN_standin_click stays in one shared string until the first button with that exact label
 * consumes it.
 */
#include "imui_standin.h"

#include "standin_calls.h"
#include "wins.h"

float wx1 = 0, wy1 = 0;

namespace {
std::string g_click;   // the label of the next button a test clicks

int clicked(const std::string& label)
{
    // An empty string means no click is armed, so a button without a label is never clicked.
    // Clearing it on a match makes the click count once.
    if (g_click.empty() || g_click != label) return 0;
    g_click.clear();
    return 1;
}
} // namespace

void BTN_subwin(float top_reserve, int style, float left, float bottom, float width, float height,
                const std::string& caption, float* right, float* top)
{
    standin_call("BTN_subwin %g %d %g %g %g %g \"%s\"", double(top_reserve), style, double(left),
                 double(bottom), double(width), double(height), caption.c_str());
    if (right) *right = wins.panel_w;
    if (top) *top = wins.panel_h;
}

int BTN_action(float x, float y, float width, int on_state, int look, const std::string& label,
               const std::string& side_note)
{
    standin_call("BTN_action %g %g %g %d %d %s %s", double(x), double(y), double(width), on_state, look,
                 label.c_str(), side_note.c_str());
    return clicked(label);
}

int BTN_is_int(float x, float y, int* value, int own, const std::string& label)
{
    // Noted before the choice is applied, so the record shows the old value.
    standin_call("BTN_is_int %g %g %d %d %s", double(x), double(y), *value, own, label.c_str());
    if (!clicked(label)) return 0;
    *value = own;
    return 1;
}

void BTN_standin_click(const std::string& label)
{
    g_click = label;
}
