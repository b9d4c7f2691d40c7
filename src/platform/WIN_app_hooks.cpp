/*
 * Keeps one hook table, replaced whole on each set and read by reference.
 */
#include "WIN_app_hooks.h"

namespace {
WIN_app_hooks g_hooks;
} // namespace

void WIN_set_app_hooks(const WIN_app_hooks& hooks)
{
    g_hooks = hooks;
}

const WIN_app_hooks& WIN_get_app_hooks()
{
    return g_hooks;
}
