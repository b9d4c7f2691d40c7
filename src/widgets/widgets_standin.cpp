/*
 * Answers the dispatcher's events without any widgets: presses, releases and wheel turns return 1,
 * not taken, and moves and drags are dropped. Only the tip and cursor queries can give something
 * back, namely what gui_standin_offer last stored in the two globals.
 */
#include "widgets_standin.h"

namespace {
std::string g_offered_tip;
int g_claimed_cursor = -1;
} // namespace

void gui_standin_offer(const std::string& tip, int cursor_type)
{
    g_offered_tip = tip;
    g_claimed_cursor = cursor_type;
}

int gui_event_dispatcher::event_mouse_down(const click_event_info_t&, int)
{
    return 1;
}

int gui_event_dispatcher::event_mouse_up(const click_event_info_t&)
{
    return 1;
}

void gui_event_dispatcher::event_mouse_move(float, float)
{
}

void gui_event_dispatcher::event_mouse_drag(const click_event_info_t&)
{
}

int gui_event_dispatcher::event_mouse_wheel(float, float, int)
{
    return 1;
}

void gui_event_dispatcher::event_help_tip(float, float, std::string& text)
{
    if (!g_offered_tip.empty()) text = g_offered_tip;
}

void gui_event_dispatcher::event_cursor_adjust(float, float, mouse_cursor_type* type)
{
    // Cursor type 0 is a valid claim; only negative values leave *type as the caller set it.
    if (g_claimed_cursor >= 0) *type = mouse_cursor_type(g_claimed_cursor);
}

void gui_event_dispatcher::widget_is_dying(gui_widget*)
{
}
