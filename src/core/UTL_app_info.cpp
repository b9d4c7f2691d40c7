// UTL_app_info: the two process-wide records and the pseudo-window close and
// undo hooks.
// [SECTION] app_info
// [SECTION] system_info
// [SECTION] pseudo-window close test and undo hook
#include "UTL_app_info.h"

#include <atomic>

// ---------------------------------------------------------------------------
// [SECTION] app_info
// ---------------------------------------------------------------------------

app_info::app_info()
    : app_name("Halden"),
      app_version_long(app_name + " 10.50a1"),
      app_version_short(app_name + " 10.50"),
      app_version_number(105000),
      app_folder(),
      custom_data_folder("Custom Data/"),
      aircraft_folder("Aircraft/"),
      weapons_folder("Weapons/"),
      resource_prefix("RESOURCE:"),
      output_folder("Output/"),
      preferences_folder("Output/preferences/"),
      caches_folder("Output/caches/"),
      regions_folder("Output/regions/"),
      resources_folder("Resources/"),
      bitmaps_folder("Resources/bitmaps/"),
      sounds_folder("Resources/sounds/"),
      default_data_folder("Resources/default data/")
{
}

app_info* app_info::writable()
{
    // never destroyed: paths may be made full during static destruction
    static app_info* const the_one = new app_info();
    return the_one;
}

const app_info* app_info::instance()
{
    return writable();
}

// ---------------------------------------------------------------------------
// [SECTION] system_info
// ---------------------------------------------------------------------------

constinit struct system_info system_info_writable;
const struct system_info* const system_info = &system_info_writable;

// ---------------------------------------------------------------------------
// [SECTION] pseudo-window close test and undo hook
// ---------------------------------------------------------------------------

namespace {
std::atomic<int (*)()> g_pseudo_window_source{nullptr};
}

void UTL_set_pseudo_window_source(int (*current_id)())
{
    g_pseudo_window_source.store(current_id);
}

int UTL_current_pseudo_window()
{
    int (*source)() = g_pseudo_window_source.load();
    return source ? source() : 0;
}

bool can_zap_id(int id)
{
    if (id == 0) return false;
    if (id >= 994 && id <= 997) return false;
    if (id >= 999 && id <= 1006) return false;
    return true;
}

bool can_zap()
{
    return can_zap_id(UTL_current_pseudo_window());
}

void UNDO_BeginCommand(const char* /*name*/)
{
}
