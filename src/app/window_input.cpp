// Window input and playback of recorded input. The handlers record the
// event while a recording runs, turn window pixels into interface units,
// offer pointer events to the widget toolkit first and otherwise hand them to
// the per-frame input record, the menu bar and the close boxes; keys go to
// the key bindings. A window replays the events of its own source that are
// due each frame, through its delegate entries as the event translation would
// call them; a press always ends a frame's replay, so the frame sees it
// before the release.
#include "WIN_say.h"
#include "window_mgr.h"

#include "OGL_viewport.h"
#include "UTL_app_info.h"
#include "BTN_focus.h"
#include "mbar.h"
#include "keys.h"
#include "mnw.h"
#include "gui_event_dispatcher.h"
#include "window_input.h"
#include "wins.h"
#include "xtim.h"

#include <cmath>
#include <cstdio>

void halden_window::start_playback(std::list<interaction> events)
{
    pending_interactions = std::move(events);
    playback_lateness_total = 0.0f;
    playback_count = 0;
}

void halden_window::stop_playback()
{
    pending_interactions.clear();
    // with nothing played there is no lateness to average
    float average = playback_count ? playback_lateness_total / float(playback_count) : 0.0f;
    WIN_say("\nAvg. delta t: %f\n", average);
}

void halden_window::playback_per_frame()
{
    const double now = xtim.real_time.load(std::memory_order_relaxed);
    int played = 0;
    while (!pending_interactions.empty()) {
        const interaction& next = pending_interactions.front();
        if (now < double(next.time) - 0.01) break;
        playback_lateness_total += float(double(next.time) - now);
        ++playback_count;
        interaction event = next;
        pending_interactions.pop_front();
        ++played;

        int p[4] = {};
        for (size_t i = 0; i < 4 && i < event.params.size(); ++i) p[i] = int(event.params[i]);
        bool end_frame = false;
        switch (event.type) {
        case 0:
            delegate.mouse_down(delegate.user, p[0], p[1], p[2]);
            end_frame = true;   // never another replayed event in the press's frame
            break;
        case 1: delegate.mouse_up(delegate.user, p[0], p[1], p[2]); break;
        case 2: mouse_move_internal(this, p[0], p[1], true); break;
        case 3: delegate.mouse_wheel(delegate.user, p[0], p[1], p[2], p[3]); break;
        case 4: delegate.key_press_down(delegate.user, p[0], p[1], p[2]); break;
        case 5: delegate.key_press_up(delegate.user, p[0], p[1], p[2]); break;
        default: WIN_say("Unknown interaction type: %d", event.type); break;
        }
        if (end_frame) break;
    }
    if (played > 2) WIN_say("Played %d interactions this frame.\n", played);
}

bool halden_window::has_pending_playback() const
{
    return !pending_interactions.empty();
}

namespace {

bool recording()
{
    return interaction_recorder::instance()->recording_in_progress();
}

// Window pixels to interface units (mnw); ex, ey are the whole desktop units
// the dispatcher receives.
void convert(halden_window* w, int x, int y, int* ex, int* ey)
{
    const int* g = w->global_bounds;   // left, bottom, right, top
    const float gx = w->drawable_width
                         ? float(x) * (float(g[2] - g[0]) / float(w->drawable_width)) + float(g[0])
                         : float(g[0] + g[2]) * 0.5f;
    const float gy = w->drawable_height
                         ? float(y) * (float(g[1] - g[3]) / float(w->drawable_height)) + float(g[3])
                         : float(g[1] + g[3]) * 0.5f;
    mnw.mouse_x = gx;
    mnw.mouse_y = gy;
    mnw.mouse_whole_x = std::trunc(gx);
    mnw.mouse_whole_y = std::trunc(gy);
    *ex = int(gx);
    *ey = int(gy);
    if (cons.window[0] && cons.window[1] && w == cons.window[1].get()) {
        wins.pointer_screen = 0;
        mnw.mouse_whole_x -= float(wins.window_w);
        *ex -= wins.window_w;
    } else {
        wins.pointer_screen = wins.last_started_id;
        if (w == cons.window[0].get()) {
            mnw.mouse_x -= wins.panel_x;
            mnw.mouse_y -= wins.panel_y;
        }
    }
}

click_event_info_t click_info(int ex, int ey, int button)
{
    click_event_info_t info;
    info.x = float(ex);
    info.y = float(ey);
    info.button = button;
    info.commit = 1;
    info.time = double(xtim.real_time.load(std::memory_order_relaxed));
    return info;
}

// the per-button entries of mnw hold the left and the right button only
bool known_button(int button)
{
    return button == 0 || button == 1;
}

bool in_box(float x, float y, float left, float right)
{
    return x >= left && x <= right && y >= wins.panel_h - 20 && y <= wins.panel_h;
}

} // namespace

void halden_window::mouse_down(void* user, int x, int y, int button)
{
    auto* w = static_cast<halden_window*>(user);
    if (recording()) w->record_interaction(0, {float(x), float(y), float(button)});
    int ex, ey;
    convert(w, x, y, &ex, &ey);
    // The widgets decide first. What they pass (the open menu, the main
    // screen's menu strip, or no widget under the press) is the menu bar's
    // and the close boxes', and reaches the menu bar here, once.
    if (gui_event_dispatcher::event_mouse_down(click_info(ex, ey, button), 1) == gui_dispatch_result::taken) return;
    if (!known_button(button)) return;
    mnw.mouse_down_now[button] = 1;
    ZAZOVO_handle_click(button);
}

void halden_window::mouse_up(void* user, int x, int y, int button)
{
    auto* w = static_cast<halden_window*>(user);
    if (recording()) w->record_interaction(1, {float(x), float(y), float(button)});
    int ex, ey;
    convert(w, x, y, &ex, &ey);
    if (gui_event_dispatcher::event_mouse_up(click_info(ex, ey, button)) == gui_dispatch_result::taken) return;
    if (!known_button(button)) return;
    mnw.mouse_up_now[button] = 1;
    ZAZOVO_handle_release(button);
}

void halden_window::mouse_move(void* user, int x, int y)
{
    auto* w = static_cast<halden_window*>(user);
    if (recording()) w->record_interaction(2, {float(x), float(y)});
    mouse_move_internal(user, x, y, false);
}

void halden_window::mouse_move_internal(void* user, int x, int y, bool replaying)
{
    // live moves would fight the replayed pointer
    if (!replaying && interaction_recorder::instance()->playback_in_progress()) return;
    auto* w = static_cast<halden_window*>(user);
    int ex, ey;
    convert(w, x, y, &ex, &ey);
    gui_event_dispatcher::event_mouse_move(float(ex), float(ey));
    gui_event_dispatcher::event_mouse_drag(click_info(ex, ey, 0));
    gui_event_dispatcher::event_mouse_drag(click_info(ex, ey, 1));
}

void halden_window::mouse_wheel(void* user, int x, int y, int axis, int clicks)
{
    auto* w = static_cast<halden_window*>(user);
    if (recording()) w->record_interaction(3, {float(x), float(y), float(axis), float(clicks)});
    int ex, ey;
    convert(w, x, y, &ex, &ey);
    if (gui_event_dispatcher::event_mouse_wheel(float(ex), float(ey), clicks) == gui_dispatch_result::passed)
        mnw.wheel_clicks += clicks;
}

void halden_window::key_press_down(void* user, int character, int virtual_key, int flags)
{
    auto* w = static_cast<halden_window*>(user);
    if (recording()) w->record_interaction(4, {float(character), float(virtual_key), float(flags)});
    keys.handle_key(character, virtual_key, flags);
    mnw.key_down_now = 1;
    mnw.key_held = 1;
}

void halden_window::key_press_up(void* user, int character, int virtual_key, int flags)
{
    auto* w = static_cast<halden_window*>(user);
    if (recording()) w->record_interaction(5, {float(character), float(virtual_key), float(flags)});
    keys.handle_key(character, virtual_key, flags);
    mnw.key_held = 0;
}

void ZAZOVO_handle_click(int)
{
    mbar.mbar_select_an_item_click();
    mbar.popup_owner = 0;
    if (!can_zap()) return;
    const float x = mnw.mouse_x, y = mnw.mouse_y;
    if (in_box(x, y, 0, 25) || in_box(x, y, wins.panel_w - 25, wins.panel_w)) ZAZOVO_close_win();
}

void ZAZOVO_handle_release(int button)
{
    if (!known_button(button)) return;
    // a quick click leaves an open menu open
    if (double(mnw.mouse_down_time[button]) + 1.0 > double(xtim.real_time.load(std::memory_order_relaxed)) &&
        std::fabs(mnw.mouse_x - mnw.press_x) < 3.0f && std::fabs(mnw.mouse_y - mnw.press_y) < 3.0f)
        return;
    mbar.mbar_select_an_item_release();
}

void ZAZOVO_close_win()
{
    BTN_zap_boxes(1);
    OGL_sbuff();
    mnw.return_pressed = 0;
    mnw.escape_pressed = 0;
    wins.start_win(0);
}

void ZAZOVO_movemouse(int x, int y, int console)
{
    const bool both = cons.window[0] && cons.window[1];
    mnw.mouse_x = float(both ? x + wins.window_w : x);
    mnw.mouse_y = float(y);
    halden_window* w = console == 0 || console == 1 ? cons.window[console].get() : nullptr;
    WIN_ogl_window_move_mouse(w ? w->native_window : nullptr, x, wins.window_h - y);
}
