// UTL_app_info: the two process-wide records, the pseudo-window close and undo
// hooks, and the per-frame check that shows alerts queued by other threads.
// [SECTION] app_info
// [SECTION] system_info
// [SECTION] pseudo-window close test and undo hook
// [SECTION] per-frame alert check
#include "UTL_app_info.h"

#include "THREAD_layer.h"
#include "UTL_thread.h"
#include "ZAZOVO_alert.h"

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

// The local static is built by whichever call comes first, and the language makes that first
// construction happen once even if threads race for it. Later changes to the fields have no such
// protection.
app_info* app_info::writable()
{
    // never destroyed: paths may be made full during static destruction
    static app_info* const the_one = new app_info();
    return the_one;
}

const app_info* app_info::instance()
{
    // Readers get the same object as writers, seen as const, so a folder changed through
    // writable() shows up at once through pointers already held.
    return writable();
}

// ---------------------------------------------------------------------------
// [SECTION] system_info
// ---------------------------------------------------------------------------

constinit struct system_info system_info_writable;
// The address is a constant expression, so this pointer, like the record, is ready before dynamic
// initialisers in other files run.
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
    // One load serves both the test and the call, so a source replaced by null in between cannot
    // lead to a call through null.
    int (*source)() = g_pseudo_window_source.load();
    return source ? source() : 0;
}

// Ids outside the two ranges and other than 0 may be closed: 993, 998 and 1007 give true, 994 and
// 1006 give false.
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

// ---------------------------------------------------------------------------
// [SECTION] per-frame alert check
// ---------------------------------------------------------------------------

alrt_class alrt;

namespace {

// Guards g_sources only. g_was_in_panic is touched by alrt_per_frame alone, without the lock.
UTL_mutex g_sources_lock;
alrt_sources g_sources{};
bool g_was_in_panic = false; // the panic answer of the previous check

struct texture_alert {
    alrt_texture_kind kind;
    const char* title;
    const char* text;
    const char* source_file;   // where the row is written, as UTL_SOURCE_HERE gives it
    int line;
};

} // namespace

// Replaces all the hooks together. A frame check that has already taken its copy goes on calling
// the old functions, so they must stay callable for a while after this returns.
void alrt_set_sources(const alrt_sources& sources)
{
    StLocker hold(g_sources_lock);
    g_sources = sources;
}

void alrt_class::alrt_per_frame()
{
    // While a pseudo-window is up nothing is polled or recorded, so queued alerts, texture
    // failures and a change of the panic state wait for the first frame back at 0.
    if (UTL_current_pseudo_window() != 0) return;
    THREAD_check_exception(1);

    alrt_sources src;
    {
        // The hooks are copied out and the lock released before any is called, so a hook may
        // itself call alrt_set_sources without blocking on this lock.
        StLocker hold(g_sources_lock);
        src = g_sources;
    }
    const texture_alert k_alerts[] = {
        {alrt_tex_scenery, "Some scenery textures could not be loaded.",
         "This may be an installation problem or you may have a damaged add-on scenery package.", UTL_SOURCE_HERE},
        {alrt_tex_aircraft, "Some textures for the aircraft you selected could not be loaded.",
         "This may be an installation problem or you may have a damaged add-on aircraft package.", UTL_SOURCE_HERE},
        {alrt_tex_installation, "Some textures could not be loaded.",
         "This may be an installation problem.  Run the installer/updater again to get these missing textures.",
         UTL_SOURCE_HERE},
    };
    for (const texture_alert& a : k_alerts) {
        if (!src.texture_load_failed || !src.texture_load_failed(a.kind)) continue;
        __ZAZOVO_alert(a.title, a.text, "Please see the log.txt file for a detailed list of missing files.", "",
                       ZAZOVO_alert_notice, a.source_file, a.line);
        // Muting comes after the alert. Without it, a source that keeps answering true would raise
        // the same alert every frame.
        if (src.mute_texture_load_fail) src.mute_texture_load_fail(a.kind); // reported once
    }

    // A missing hook counts as no panic, so removing it during a panic is reported as the panic's
    // end.
    bool panic = src.in_memory_panic && src.in_memory_panic();
    // Only changes are passed on: the answers false, true, true, false give one call with true and
    // one with false.
    if (panic != g_was_in_panic) {
        if (src.show_low_memory_warning) src.show_low_memory_warning(panic);
        g_was_in_panic = panic;
    }
}
