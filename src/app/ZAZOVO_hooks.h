// ZAZOVO_hooks: the application layer plugs itself into the floors below it,
// which declare what they need of it as hooks with working defaults: the
// window system's key, press, screen-switch and chooser hooks, the core
// floors' clock, the texture manager's loading line, the modal round and the
// floating windows' OS window calls.
// Start-up calls it first; calling it again changes nothing. Main thread.
#pragma once

struct gui_os_windows;

void ZAZOVO_install_hooks();
// The window manager's calls as the floating windows make them.
gui_os_windows ZAZOVO_os_windows();
