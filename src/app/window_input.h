// window_input: what the windows' input handlers do with an event that no
// widget took: menu clicks and releases, the close boxes of a pseudo-window,
// and pointer warps. The handlers themselves are halden_window's
// (window_mgr.h).
// Main thread only.
#pragma once

// A click no widget took: the menu bar, then the close boxes (top left and
// top right of the panel) of a screen that may be closed.
void ZAZOVO_handle_click(int button);
// A release no widget took picks the menu item under the pointer, unless it
// ends a quick click (within 1 s and 3 units of the press).
void ZAZOVO_handle_release(int button);
// Closes the current screen and returns to screen 0.
void ZAZOVO_close_win();
// Moves the pointer to interface point (x, y) of the console.
void ZAZOVO_movemouse(int x, int y, int console);
