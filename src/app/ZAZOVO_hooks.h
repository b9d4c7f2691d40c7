// ZAZOVO_hooks: the application layer plugs itself into the floors below it,
// which declare what they need of it as hooks with working defaults: the
// window system's key, press, screen-switch and chooser hooks, the core
// floors' clock, the texture manager's loading line and the modal round.
// Start-up calls it first; calling it again changes nothing. Main thread.
#pragma once

void ZAZOVO_install_hooks();
