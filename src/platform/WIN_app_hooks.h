// WIN_app_hooks: what the window system asks of the layers drawn above it
// (the toolkit's focus ring and menus, the screens, the in-window chooser).
// The window system sits below them and cannot name them, so each is a hook:
// the default works without them (no focus ring takes keys, nothing extra
// happens on a screen switch, no in-window chooser), and the application
// layer installs the real ones when it is linked in. Main thread only.
#pragma once

#include "FILE_listing.h"

#include <string>

struct WIN_app_hooks {
    // A key goes to the focused control first; non-zero: taken.
    int (*dispatch_to_focus)(int character, int key, int flags) = nullptr;
    // Return or Escape on a pseudo-window that may be closed.
    void (*close_win)() = nullptr;
    // A press anywhere takes the focus from every control.
    void (*unfocus_any)() = nullptr;
    // wins.start_win: before the new screen is placed (focus ring, help
    // tip, whole-window viewport, menus closed) and after (the popup).
    void (*screen_leaving)(int id) = nullptr;
    void (*screen_placed)(int id) = nullptr;
    // The folder choosers' fall-back without GTK; non-zero: a folder chosen.
    int (*folder_chooser)(int open_save, file_type_t type, std::string* path) = nullptr;
    // The X server went away: nothing can be drawn or asked any more. Stops
    // running work in order; the program then ends with status 1 (the hook
    // may end it itself).
    void (*display_lost)() = nullptr;
    // Another client destroyed the main window (xdotool windowclose, a dying
    // window manager): nothing can be drawn in it, but the connection lives.
    // Null: the main loop ends, as WIN_quit_app.
    void (*window_lost)() = nullptr;
    // The desktop asked to close the main window (its close box). Null: the
    // program ends, as WIN_quit_app.
    void (*desktop_close)() = nullptr;
};

void WIN_set_app_hooks(const WIN_app_hooks& hooks);
const WIN_app_hooks& WIN_get_app_hooks();
