/*
 * Forwards pointer events and gesture questions to a provider, while otherwise acting as a plain
 * container around its content. The provider may be null, and each forwarding method then has its
 * own fallback.
 */
#include "gui_mouse_catcher.h"

#include "gui_gesture_recognizer.h"

#include <algorithm>

bool gui_mouse_catcher_provider::mc_gesture_can_begin(gui_gesture_recognizer const*) const
{
    return gui_gesture_utils::is_gesture_safe_for_any_widget();
}

gui_mouse_catcher::gui_mouse_catcher(gui_mouse_catcher_provider* provider_, gui_widget* parent)
    : gui_widget(parent, 0), provider(provider_)
{
}

gui_event_result gui_mouse_catcher::click_down(float x, float y, int button, int clicks)
{
    // Without a provider the press is passed up, so the catcher does not swallow it.
    return provider ? provider->mc_click_down(x, y, button, clicks) : gui_pass_it_up;
}

gui_event_result gui_mouse_catcher::click_drag(float x, float y, int button)
{
    return provider ? provider->mc_click_drag(x, y, button) : gui_pass_it_up;
}

void gui_mouse_catcher::click_up(float x, float y, int button)
{
    if (provider) provider->mc_click_up(x, y, button);
}

void gui_mouse_catcher::click_cancel(int button)
{
    if (provider) provider->mc_click_cancel(button);
}

gui_event_result gui_mouse_catcher::cursor_adjust(float, float, mouse_cursor_type* cursor)
{
    if (!is_hovered()) return gui_pass_it_up;
    *cursor = mc_default;
    return gui_ate_it;
}

void gui_mouse_catcher::repack()
{
    int b[4];
    get_bounds(b);
    // Only the first child is placed, filling the whole catcher; having no children is allowed.
    if (gui_widget* first = get_nth_child(0)) first->set_bounds(b);
}

bool gui_mouse_catcher::gesture_can_begin(gui_gesture_recognizer const* r) const
{
    // With no provider, gestures may begin; the provider's default instead asks gui_gesture_utils.
    return provider ? provider->mc_gesture_can_begin(r) : true;
}

void gui_mouse_catcher::minimum_width(int& out)
{
    // Sizes are the largest over all children, not a sum, and 0 when there are none.
    out = 0;
    for (int i = 0; i < count_children(); ++i) {
        int w = 0;
        get_nth_child(i)->get_minimum_width(w);
        out = std::max(out, w);
    }
}

void gui_mouse_catcher::minimum_height(int width, int& out)
{
    out = 0;
    for (int i = 0; i < count_children(); ++i) {
        int h = 0;
        get_nth_child(i)->get_minimum_height(width, h);
        out = std::max(out, h);
    }
}
