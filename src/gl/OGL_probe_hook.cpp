/*
 * Keeps one replaceable function pointer, initially glExt's own initialisation, and calls it on
 * request unless it is null.
 */
#include "OGL_probe_hook.h"

#include "OGL_extensions.h"

namespace {

void probe_main_window()
{
    glExt.init_extensions();
}

OGL_capability_probe_t g_probe = &probe_main_window;

} // namespace

void OGL_set_capability_probe(OGL_capability_probe_t probe)
{
    g_probe = probe;
}

OGL_capability_probe_t OGL_default_capability_probe()
{
    return &probe_main_window;
}

void OGL_run_capability_probe()
{
    if (g_probe) g_probe();
}
