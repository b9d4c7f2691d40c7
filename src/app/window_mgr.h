// window_mgr: the program's operating-system windows. Each halden_window is
// one X11/GLX window with the GL state record that drawing into it uses, its
// rectangle on the screen (OS bounds {left, top, right, bottom}, y down) and
// on the global desktop (global bounds {left, bottom, right, top}, y up),
// and the handlers the event translation calls. Windows are reached as
// consoles (cons: console 0 is the main window, console 1 a second one to its
// right) or through the wmgr_ interface of popped-out floating windows.
// Every window is an interaction recording source (source 3): it registers
// when made and unregisters when destroyed.
// Main thread only; ZAZOVO_cons_make_loader runs on the thread that starts a
// worker, which is the main thread.
// [SECTION] windows
// [SECTION] the wmgr_ interface
// [SECTION] consoles
#pragma once

#include "UTL_interaction.h"
#include "WIN_ogl_window.h"

#include <list>
#include <memory>

class OGL_context;

// ---------------------------------------------------------------------------
// [SECTION] windows
enum wmgr_mode {
    wmgr_mode_windowed = 0,     // window_bounds, normal style
    wmgr_mode_fullscreen = 1,   // the whole of monitor full_screen_monitor, full-screen style
    wmgr_mode_arbitrary = 2,    // arbitrary_bounds, full-screen style
};

constexpr recording_source_t window_input_source = 3;

class halden_window : public interaction_recording_source {
public:
    // Makes the native window and its GL context (shared with share_with's
    // when given); a window with no native window ends the program in order.
    halden_window(int legacy_index, const int* window_bounds, int monitor,
                  const int* arbitrary_bounds, wmgr_mode mode, halden_window* share_with);
    ~halden_window() override;

    // Playback of recorded input (times already in the clock of real_time).
    void start_playback(std::list<interaction> events) override;
    void stop_playback() override;
    void playback_per_frame() override;
    bool has_pending_playback() const override;

    void set_window_position(const int* os_bounds);
    void set_arbitrary_bounds(const int* os_bounds);
    void set_monitor_for_fullscreen(int monitor);   // -1 re-fits to the stored monitor
    void set_fullscreen_mode(wmgr_mode m);
    void get_os_bounds(int* out) const;   // the OS rectangle of the current mode
    void set_hint_and_floating(void* hint, int floating_window);
    void get_hint_and_floating(void** hint, int* floating_window) const;   // either may be null

    // Delegate handlers; user is the window.
    static void repaint(void* user);
    static void reshaped(void* user, int x, int y, int width, int height);
    static void mouse_down(void* user, int x, int y, int button);
    static void mouse_up(void* user, int x, int y, int button);
    static void mouse_move(void* user, int x, int y);
    static void mouse_wheel(void* user, int x, int y, int axis, int clicks);
    static void key_press_down(void* user, int character, int virtual_key, int flags);
    static void key_press_up(void* user, int character, int virtual_key, int flags);
    // A move without recording; unless replaying, nothing while a playback runs.
    static void mouse_move_internal(void* user, int x, int y, bool replaying);

    WIN_ogl_window_delegate delegate;
    int legacy_index = -1;            // console 0 or 1; -1 for wmgr_create_new_window's
    int window_bounds[4] = {};        // OS bounds while windowed; follows reshaped
    int full_screen_monitor = 0;
    int arbitrary_bounds[4] = {};     // OS bounds in arbitrary mode
    wmgr_mode mode = wmgr_mode_windowed;
    int drawable_width = 0, drawable_height = 0;
    int global_bounds[4] = {};        // only wmgr_recalculate_desktop writes it
    void* owner_hint = nullptr;
    int floating = 0;                 // hosts a popped-out floating window
    WIN_ogl_window* native_window = nullptr;   // owned
    OGL_context* gl_context = nullptr;         // console 0: g_gl; others: owned_gl_context
    std::unique_ptr<OGL_context> owned_gl_context;
    std::list<interaction> pending_interactions;
    float playback_lateness_total = 0.0f;
    int playback_count = 0;

private:
    void move_native(const int* os_bounds);
    void delete_queries();
};

// ---------------------------------------------------------------------------
// [SECTION] the wmgr_ interface
int wmgr_count_windows();
halden_window* wmgr_get_nth_window(int n);   // null out of range
halden_window* wmgr_get_main_window();       // null without windows
halden_window* wmgr_create_new_window(wmgr_mode mode, const int* bounds, int monitor, void* hint,
                                      int floating);
void wmgr_window_destroy(halden_window* w);   // null is ignored
void wmgr_window_begin_render(halden_window* w, int reset_state);
void wmgr_window_end_render(halden_window* w, int return_to_main);
void wmgr_window_get_global_bounds(halden_window* w, int* out);
void wmgr_get_global_desktop(int* out);   // {0, 0, 0, 0} without windows
// A rectangle that overlaps no window maps through the main window.
void wmgr_map_global_to_os_bounds(const int* global, int* os);
void wmgr_recalculate_desktop();
void wmgr_window_set_window_position(halden_window* w, const int* os_bounds);
void wmgr_window_set_arbitrary_bounds(halden_window* w, const int* os_bounds);
void wmgr_window_set_monitor_for_fullscreen(halden_window* w, int monitor);
void wmgr_window_set_fullscreen_mode(halden_window* w, wmgr_mode m);
void wmgr_window_set_hint_and_floating(halden_window* w, void* hint, int floating);
void wmgr_window_get_hint_and_floating(halden_window* w, void** hint, int* floating);
int wmgr_window_get_legacy_index(halden_window* w);
// Destroys what wmgr_create_new_window made and the consoles, and forgets
// every window: the state of a fresh process, for test fixtures.
void wmgr_reset();
// In a forked child: every window on record belongs to the parent's X
// connection; forgets them all (and the connection) without a call to X or GL.
void wmgr_forget_after_fork();

// ---------------------------------------------------------------------------
// [SECTION] consoles
class cons_class {
public:
    void cons_make(int n);   // makes console n and the current console index n
    void cons_nuke(int n);
    void switch_to(int n);
    void set_num_cons(int n);   // 1 or 2
    int get_num_cons() const;
    void set_vsync_all(int on);
    GLXContext cons_make_loader();   // a worker context sharing console 0's objects, or null

    std::unique_ptr<halden_window> window[2];
    int cur = 0;   // the current console
};
extern cons_class cons;

// Start (once, at start-up): the display, the application delegate, console 0
// (and console 1 when the setting asks), the worker-context operations.
// Stop (shut-down and fatal alerts): the consoles go, the monitor mode is
// restored; copes with consoles that were never made.
void ZAZOVO_setres(int start);
void ZAZOVO_switch_to(int n);
int ZAZOVO_get_ios_sec_mon();
void ZAZOVO_set_ios_sec_mon(int on);
void ZAZOVO_set_vsync_all(int on);
// The monitor mode of the settings (ZAZOVO_window_settings), then every
// console windowed or full screen: 0 off, 1 on, 2 on and apply again.
void ZAZOVO_go_full_screen(int mode);
GLXContext ZAZOVO_cons_make_loader();
WIN_ogl_window* ZAZOVO_get_cur_win();    // null without consoles
WIN_ogl_window* ZAZOVO_get_main_win();
void ZAZOVO_get_window_size(int* w, int* h);   // the windowed size setting
