// OGL_probe_hook: the GL capability probe, run once from the main window's
// constructor as soon as its context is current. It is glExt's probe unless
// a test installs another (or null: nothing is probed).
// Main thread only.
#pragma once

typedef void (*OGL_capability_probe_t)();
void OGL_set_capability_probe(OGL_capability_probe_t probe);
OGL_capability_probe_t OGL_default_capability_probe();   // glExt.init_extensions
void OGL_run_capability_probe();
