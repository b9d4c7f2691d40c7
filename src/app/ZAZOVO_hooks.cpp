/*
 * Connects the application's modules at start-up by handing functions to the clock, window,
 * loading-screen, help and widget code, which then call back through pointers. Nothing is drawn
 * here; the small handlers run later, when a screen is left or placed or loading text is to be
 * shown. The widget toolkit is started last, after its table of window functions has been set.
 */
#include "ZAZOVO_hooks.h"

#include "BTN_chooser.h"
#include "BTN_focus.h"
#include "OGL_viewport.h"
#include "UTL_clock.h"
#include "WIN_app.h"
#include "WIN_app_hooks.h"
#include "ZAZOVO_frame.h"
#include "ZAZOVO_loading.h"
#include "help.h"
#include "mbar.h"
#include "tman.h"
#include "gui_event_dispatcher.h"
#include "gui_floating_window.h"
#include "gui_widget_controller.h"
#include "window_input.h"
#include "window_mgr.h"
#include "xtim.h"

namespace {

// Drops what belongs to the old screen, such as the button focus and the open menu, so that it
// does not carry over to the next.
void screen_leaving(int id)
{
    BTN_begin_focus_ring();
    plot_init_lights = 1;
    help.mouse_help_per_wind(id);
    OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1);
    BTN_unfocus_any();
    mbar.open_menu = -1;
}

void screen_placed(int)
{
    mbar.mbar_init_popup();
}

void show_on_loading_screen(const std::string& text)
{
    ZAZOVO_show_init(text, nullptr);
}

} // namespace

void ZAZOVO_install_hooks()
{
    // The relaxed load needs only a whole value of the time and orders no other memory.
    UTL_set_app_clock([] { return xtim.real_time.load(std::memory_order_relaxed); },
                      [] { return xtim.frame_dt; });
    WIN_app_hooks app;
    app.dispatch_to_focus = BTN_dispatch_to_focus;
    app.close_win = ZAZOVO_close_win;
    app.unfocus_any = BTN_unfocus_any;
    app.screen_leaving = screen_leaving;
    app.screen_placed = screen_placed;
    app.folder_chooser = LIN_WIN_installer_folder_chooser;
    WIN_set_app_hooks(app);
    WIN_set_round(ZAZOVO_frame_round);
    TEX_set_loading_screen(show_on_loading_screen);
    help_widget_queries widgets;
    widgets.help_tip = gui_event_dispatcher::event_help_tip;
    widgets.cursor_adjust = gui_event_dispatcher::event_cursor_adjust;
    help_set_widget_queries(widgets);
    gui_set_os_windows(ZAZOVO_os_windows());
    gui_toolkit_init();   // the window hands its pointer to the widget toolkit from now on
}

gui_os_windows ZAZOVO_os_windows()
{
    // Zeroed first, so an entry not assigned below is null rather than garbage.
    gui_os_windows t{};
    t.count_windows = wmgr_count_windows;
    t.get_nth_window = wmgr_get_nth_window;
    // The table passes the mode as a plain int, so this one needs a wrapper to convert it to
    // wmgr_mode.
    t.create_new_window = [](int mode, const int* os_bounds, int monitor, void* hint, int floating) {
        return wmgr_create_new_window(wmgr_mode(mode), os_bounds, monitor, hint, floating);
    };
    t.window_destroy = wmgr_window_destroy;
    t.window_get_global_bounds = wmgr_window_get_global_bounds;
    t.get_global_desktop = wmgr_get_global_desktop;
    t.map_global_to_os_bounds = wmgr_map_global_to_os_bounds;
    t.window_get_hint_and_floating = wmgr_window_get_hint_and_floating;
    return t;
}
