// ZAZOVO_frame: the steps of one round of the main loop. The pre-event step
// clears the per-frame input flags, starts the first screen and plays back
// recorded interactions; the post-event step is the frame: time, key repeat,
// menus, the installer's update (skipped while a pseudo-window is up), menu
// drawing, the movie step that ends the frame, at most 10 main-thread tasks
// and the alerts other threads handed over (both wait while the alert is
// up), and the release of textures.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

int ZAZOVO_pre_event_proc();    // always 1
void ZAZOVO_post_event_proc();
// Exactly one round of the main loop; start-up installs it as the round
// that ZAZOVO_event_proc_once runs.
void ZAZOVO_frame_round();

// Tests: a scripted round in place of the real one, so modal screens can be
// driven frame by frame without a display. While set, each round runs the
// pre-event step, then script (the next frame's input: pointer, buttons,
// keys through keys.handle_key), then the frame step without the movie step
// (no capture, no swap). Null restores the real round.
void ZAZOVO_set_scripted_round(void (*script)());

// The installer's per-frame update. The engine cannot name the installer's
// own function, so the installer hands it over at start-up; null: nothing.
// Every frame it first sets colour slot 120 to white.
void APP_update();
void ZAZOVO_set_app_update(void (*update)());

// Tests: each frame step appends its name ("time", "keys", "menu click",
// "focus ring", "app update", "menu bar", "menus", "movie", "tasks",
// "textures"); null stops the trace.
void ZAZOVO_set_frame_trace(std::vector<std::string>* trace);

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
