// ins_prefs: the "General Preferences" panel that OPTIONS opens: the
// operating system whose files are installed, the interface language and
// the proxy host of every HTTP transfer. Every change takes effect at once
// in the shared value; there is no Cancel. Main thread only.
#pragma once

// The pseudo-window the panel is shown in.
constexpr int ins_prefs_win = 998;

// Shows the panel and runs the main loop's rounds until the user closes it
// (or the program is told to end).
void handle_prefs();

// One pass of the panel's drawing and controls, without the round.
void ins_prefs_pass();
