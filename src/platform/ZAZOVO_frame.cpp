/*
 * Runs one round of the main loop: the per-frame input flags are cleared, events come in, then
 * time, held keys, menus, the application's update, queued tasks, alerts and texture cleanup
 * follow in a fixed order. ZAZOVO_event_proc_once hands the halves before and after the events to
 * the window layer's loop, or calls them itself around a scripted round when one is set. The hooks
 * and the trace vector are shared by the whole file and start out null. StTimer reports a scope
 * that overruns its limit.
 */
#include "ZAZOVO_frame.h"

#include "BTN_focus.h"
#include "TEX_obj.h"
#include "UTL_app_info.h"
#include "UTL_interaction.h"
#include "UTL_runloop.h"
#include "WIN_app.h"
#include "WIN_say.h"
#include "colr.h"
#include "keys.h"
#include "mbar.h"
#include "mnw.h"
#include "prof.h"
#include "qtim.h"
#include "wins.h"
#include "xtim.h"

#include <cstdio>

struct mnw mnw;

namespace {
void (*g_app_update)() = nullptr;
void (*g_scripted_round)() = nullptr;
// Borrowed, not owned: the vector must stay alive until another one or null is set. Null turns
// tracing off.
std::vector<std::string>* g_trace = nullptr;

void trace(const char* step)
{
    if (g_trace) g_trace->push_back(step);
}
} // namespace

void APP_update()
{
    colr.col_assign(120, 1, 1, 1);
    if (g_app_update) g_app_update();
}

void APP_handlemenu(int)
{
}

void ZAZOVO_set_app_update(void (*update)())
{
    g_app_update = update;
}

void ZAZOVO_set_frame_trace(std::vector<std::string>* t)
{
    g_trace = t;
}

int ZAZOVO_pre_event_proc()
{
    // Cleared before the events arrive, because handle_key sets these and does not reset them; a
    // leftover 1 would read as a new press in the next round.
    mnw.return_pressed = 0;
    mnw.escape_pressed = 0;
    mnw.delete_pressed = 0;
    for (int b = 0; b < 2; ++b) {
        mnw.mouse_down_now[b] = 0;
        mnw.mouse_up_now[b] = 0;
    }
    mnw.key_down_now = 0;
    if (wins.cur_id == -1) wins.cur_id = 0;
    static bool started = false;
    if (!started) {
        started = true;
        wins.start_win(wins.cur_id);
    }
    interaction_recorder::instance()->per_frame();
    return 1;
}

void ZAZOVO_post_event_proc()
{
    prof.per_event("evt1", 0);
    mnw.cursor_type = 0;
    prof.per_event("evt2", 0);

    trace("time");
    xtim.xtim_update();
    trace("keys");
    keys.run_repeat_keys();
    if (mbar.mbar_in_any_menu()) {
        trace("menu click");
        mbar.mbar_select_an_item_click();
        mbar.popup_owner = 0;
    }
    trace("focus ring");
    BTN_begin_focus_ring();
    if (!wins_class::is_pseudo_window(wins.cur_id)) {
        trace("app update");
        APP_update();
        // Cleared only after an update has run, so the first update still sees the value it
        // started with; a pseudo-window that is up postpones this.
        xtim.first_frame = 0;
        // read again: the update may have opened a pseudo-window
        if (!wins_class::is_pseudo_window(wins.cur_id)) {
            trace("menu bar");
            mbar.mbar_draw_menu_bar();
        }
    }
    trace("menus");
    mbar.mbar_draw_menus();

    prof.per_event("evt3", 0);
    if (!g_scripted_round) {
        trace("movie");
        qtim.mov_per_frame();
    }
    prof.per_event("evt4", 0);
    prof.per_event("evt5", 0);

    {
        // Limits are in microseconds: 4000 for this whole block, 400 for the tasks alone. The
        // inner timer is destroyed first, so its message precedes the outer one.
        StTimer outer("UTL_runloop_run outer level", 4000);
        // while the alert is up nothing else may raise one: a second alert ends the program
        if (wins.cur_id != wins_alert_id) {
            trace("tasks");
            StTimer inner("UTL_runloop_run inner level", 400);
            UTL_runloop_run(10);
        }
    }
    // Alerts other threads handed over; alrt_per_frame waits while any
    // pseudo-window is up, since an alert raised under the alert ends the program.
    alrt.alrt_per_frame();

    prof.per_event("evt6", 0);
    trace("textures");
    TEX_obj::delete_some_texes();
}

void ZAZOVO_event_proc_once()
{
    if (g_scripted_round) {
        ZAZOVO_pre_event_proc();
        g_scripted_round();
        ZAZOVO_post_event_proc();
        return;
    }
    WIN_event_loop_once(ZAZOVO_pre_event_proc, ZAZOVO_post_event_proc);
}

void ZAZOVO_set_scripted_round(void (*script)())
{
    g_scripted_round = script;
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
