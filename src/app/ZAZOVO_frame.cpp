#include "ZAZOVO_frame.h"

#include "BTN_focus.h"
#include "TEX_obj.h"
#include "UTL_app_info.h"
#include "UTL_interaction.h"
#include "UTL_runloop.h"
#include "UTL_thread.h"
#include "WIN_app.h"
#include "WIN_say.h"
#include "alrt.h"
#include "colr.h"
#include "keys.h"
#include "mbar.h"
#include "mnw.h"
#include "prof.h"
#include "qtim.h"
#include "wins.h"
#include "xtim.h"

#include <algorithm>
#include <cstdio>

struct mnw mnw;

namespace {
// What the frame keeps from round to round.
struct frame_state {
    void (*app_update)() = nullptr;   // the installer's, handed over at start-up
    bool started = false;             // the first round has started the current screen
    std::uint64_t modal_frame_us = 0; // when the last frame under a pseudo-window ended its pause
    int last_screen = -2;             // the screen the last frame showed
};
frame_state g_frame;
// Under a pseudo-window the installer's update, which paces the frame, is
// skipped: without a pause of its own a standing alert or chooser would redraw
// as fast as the driver swaps, hundreds of times a second.
void pace_modal_frame()
{
    constexpr std::uint64_t frame_us = 33000;
    const std::uint64_t since = xtim_class::monotonic_us() - g_frame.modal_frame_us;
    const int ms = g_frame.modal_frame_us != 0 && since < frame_us ? int((frame_us - since) / 1000) : 0;
    ZAZOVO_frame_pause(ms, nullptr, nullptr);
    g_frame.modal_frame_us = xtim_class::monotonic_us();
}
} // namespace

void ZAZOVO_frame_reset()
{
    g_frame = frame_state{};
    WIN_note_activity();
}

int ZAZOVO_frame_pause(int ms, void (*sleep_ms)(int), void (*wait_ms)(int))
{
    constexpr std::uint64_t quiet_after_us = 2000000;
    constexpr int quiet_wait_ms = 500;
    if (WIN_quiet_us() >= quiet_after_us) {
        const std::uint64_t t0 = xtim_class::monotonic_us();
        (wait_ms ? wait_ms : WIN_wait_for_events)(std::max(ms, quiet_wait_ms));
        return int((xtim_class::monotonic_us() - t0) / 1000);
    }
    if (ms > 0) (sleep_ms ? sleep_ms : UTL_sleep)(ms);
    return std::max(ms, 0);
}

void APP_update()
{
    colr.col_assign(120, 1, 1, 1);
    if (g_frame.app_update) g_frame.app_update();
}

void ZAZOVO_set_app_update(void (*update)())
{
    g_frame.app_update = update;
}

int ZAZOVO_pre_event_proc()
{
    mnw.return_pressed = 0;
    mnw.escape_pressed = 0;
    mnw.delete_pressed = 0;
    for (int b = 0; b < 2; ++b) {
        mnw.mouse_down_now[b] = 0;
        mnw.mouse_up_now[b] = 0;
    }
    mnw.key_down_now = 0;
    if (wins.cur_id == -1) wins.cur_id = 0;
    if (!g_frame.started) {
        g_frame.started = true;
        wins.start_win(wins.cur_id);
    }
    interaction_recorder* recorder = interaction_recorder::instance();
    recorder->per_frame();
    // a playback is timed by frames and the clock, not by the window's events
    if (recorder->playback_in_progress()) WIN_note_activity();
    return 1;
}

void ZAZOVO_post_event_proc()
{
    prof.per_event("evt1", 0);
    mnw.cursor_type = 0;
    prof.per_event("evt2", 0);

    xtim.xtim_update();
    keys.run_repeat_keys();
    if (mbar.mbar_in_any_menu()) {
        mbar.mbar_select_an_item_click();
        mbar.popup_owner = 0;
    }
    BTN_begin_focus_ring();
    if (wins.cur_id != g_frame.last_screen) {   // a panel opened or closed
        g_frame.last_screen = wins.cur_id;
        WIN_note_activity();
    }
    if (!wins_class::is_pseudo_window(wins.cur_id)) {
        APP_update();
        xtim.first_frame = 0;
        // read again: the update may have opened a pseudo-window
        if (!wins_class::is_pseudo_window(wins.cur_id)) mbar.mbar_draw_menu_bar();
    } else {
        pace_modal_frame();
    }
    mbar.mbar_draw_menus();

    prof.per_event("evt3", 0);
    qtim.mov_per_frame();
    prof.per_event("evt4", 0);
    prof.per_event("evt5", 0);

    {
        StTimer outer("UTL_runloop_run outer level", 4000);
        // while the alert is up nothing else may raise one: a second alert ends the program
        if (wins.cur_id != wins_alert_id) {
            StTimer inner("UTL_runloop_run inner level", 400);
            if (UTL_runloop_run(10) > 0) WIN_note_activity();
        }
    }
    // Alerts other threads handed over; alrt_per_frame waits while any
    // pseudo-window is up, since an alert raised under the alert ends the program.
    alrt.alrt_per_frame();

    prof.per_event("evt6", 0);
    TEX_obj::delete_some_texes();
}

void ZAZOVO_frame_round()
{
    WIN_event_loop_once(ZAZOVO_pre_event_proc, ZAZOVO_post_event_proc);
}

StTimer::StTimer(const char* n, std::uint64_t limit_us) : name(n), start(xtim_class::monotonic_us()), limit(limit_us)
{
}

StTimer::~StTimer()
{
    const std::uint64_t elapsed = xtim_class::monotonic_us() - start;
    if (elapsed > limit) {
        WIN_say("%s: %d usec\n", name, int(elapsed));
        std::fflush(stdout);
    }
}
