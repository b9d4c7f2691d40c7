// OGL_probe_hook: the GL capability probe, run once from the main window's
// constructor as soon as its context is current. The probe installs itself
// here at start-up; until then nothing is probed.
// Main thread only.
#pragma once

typedef void (*OGL_capability_probe_t)();
void OGL_set_capability_probe(OGL_capability_probe_t probe);   // null: no probe
void OGL_run_capability_probe();
