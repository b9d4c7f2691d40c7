// ZAZOVO_frame: the steps of one round of the main loop. The pre-event step
// clears the per-frame input flags, starts the first screen and plays back
// recorded interactions; the post-event step is the frame: time, key repeat,
// menus, the installer's update (skipped while a pseudo-window is up, when
// the frame paces itself instead), menu
// drawing, the movie step that ends the frame, at most 10 main-thread tasks
// and the alerts other threads handed over (both wait while the alert is
// up), and the release of textures.
// Main thread only.
#pragma once

#include <cstdint>

int ZAZOVO_pre_event_proc();    // always 1
void ZAZOVO_post_event_proc();
// Exactly one round of the main loop; start-up installs it as the round
// that ZAZOVO_event_proc_once runs.
void ZAZOVO_frame_round();
// Tests: back to a process that has run no round and has no update.
void ZAZOVO_frame_reset();

// The pause of a frame paced to about 30 frames a second: ms on sleep_ms
// (null: UTL_sleep) while anything moves; once nothing has for 2 s
// (WIN_quiet_us), up to half a second on wait_ms (null: WIN_wait_for_events),
// which the first event ends. The milliseconds it paused.
int ZAZOVO_frame_pause(int ms, void (*sleep_ms)(int), void (*wait_ms)(int));

// The installer's per-frame update. The engine cannot name the installer's
// own function, so the installer hands it over at start-up; null: nothing.
// Every frame it first sets colour slot 120 to white.
void APP_update();
void ZAZOVO_set_app_update(void (*update)());

// Prints "<name>: <n> usec" to standard output when its life took longer
// than the limit.
class StTimer {
public:
    StTimer(const char* name, std::uint64_t limit_us);
    ~StTimer();
    StTimer(const StTimer&) = delete;
    StTimer& operator=(const StTimer&) = delete;

private:
    const char* name;
    std::uint64_t start;
    std::uint64_t limit;
};
