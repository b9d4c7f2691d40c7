// Window input and playback of recorded input. A window replays the events
// of its own source that are due each frame; a press always ends a frame's
// replay, so the frame sees it before the release.
// The six input handlers are stand-ins that drop the event until the window
// input (pointer conversion, menus, keys) is built here.
#include "window_mgr.h"

#include "xtim.h"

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
    std::printf("\n");
    std::printf("Avg. delta t: %f\n", average);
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
            mouse_down(this, p[0], p[1], p[2]);
            end_frame = true;   // never another replayed event in the press's frame
            break;
        case 1: mouse_up(this, p[0], p[1], p[2]); break;
        case 2: mouse_move_internal(this, p[0], p[1], true); break;
        case 3: mouse_wheel(this, p[0], p[1], p[2], p[3]); break;
        case 4: key_press_down(this, p[0], p[1], p[2]); break;
        case 5: key_press_up(this, p[0], p[1], p[2]); break;
        default: std::printf("Unknown interaction type: %d", event.type); break;
        }
        if (end_frame) break;
    }
    if (played > 2) std::printf("Played %d interactions this frame.\n", played);
}

void halden_window::mouse_down(void*, int, int, int) {}
void halden_window::mouse_up(void*, int, int, int) {}
void halden_window::mouse_move(void*, int, int) {}
void halden_window::mouse_wheel(void*, int, int, int, int) {}
void halden_window::key_press_down(void*, int, int, int) {}
void halden_window::key_press_up(void*, int, int, int) {}
void halden_window::mouse_move_internal(void*, int, int, bool) {}
