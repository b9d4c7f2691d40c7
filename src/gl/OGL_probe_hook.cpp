#include "OGL_probe_hook.h"

namespace {
OGL_capability_probe_t g_probe = nullptr;
}

void OGL_set_capability_probe(OGL_capability_probe_t probe)
{
    g_probe = probe;
}

void OGL_run_capability_probe()
{
    if (g_probe) g_probe();
}
