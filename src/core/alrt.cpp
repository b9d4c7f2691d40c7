// alrt: the per-frame alert check.
#include "alrt.h"

#include "THREAD_start.h"
#include "UTL_app_info.h"
#include "UTL_source_loc.h"
#include "UTL_thread.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"

alrt_class alrt;

namespace {

UTL_mutex g_sources_lock;
alrt_sources g_sources{};
// Read and written only in alrt_per_frame, on the main thread, so it needs no lock.
bool g_was_in_panic = false; // the panic answer of the previous check

struct texture_alert {
    alrt_texture_kind kind;
    const char* title;
    const char* text;
    const char* source_file;   // where the row is written, as UTL_SOURCE_HERE gives it
    int line;
};

} // namespace

void alrt_set_sources(const alrt_sources& sources)
{
    StLocker hold(g_sources_lock);
    g_sources = sources;
}

void alrt_class::alrt_per_frame()
{
    // Texture failures and panic are polled, so a state that lasts is still picked up by the first
    // check after the pseudo-window closes.
    if (UTL_current_pseudo_window() != 0) return;
    THREAD_check_exception(1);

    alrt_sources src;
    {
        // Copied under the lock and called after its release, so a source or an open alert never
        // holds up alrt_set_sources.
        StLocker hold(g_sources_lock);
        src = g_sources;
    }
    // Each row expands UTL_SOURCE_HERE itself, so the alert's location points at its own row and
    // not at the shared call in the loop.
    const texture_alert k_alerts[] = {
        {alrt_tex_scenery, UTL_TRANSLATABLE("Some scenery textures could not be loaded."),
         UTL_TRANSLATABLE("This may be an installation problem or you may have a damaged add-on scenery package."),
         UTL_SOURCE_HERE},
        {alrt_tex_aircraft, UTL_TRANSLATABLE("Some textures for the aircraft you selected could not be loaded."),
         UTL_TRANSLATABLE("This may be an installation problem or you may have a damaged add-on aircraft package."),
         UTL_SOURCE_HERE},
        {alrt_tex_installation, UTL_TRANSLATABLE("Some textures could not be loaded."),
         UTL_TRANSLATABLE(
             "This may be an installation problem.  Run the installer/updater again to get these missing textures."),
         UTL_SOURCE_HERE},
    };
    for (const texture_alert& a : k_alerts) {
        if (!src.texture_load_failed || !src.texture_load_failed(a.kind)) continue;
        ZAZOVO_alert(a.title, a.text,
                     UTL_TRANSLATABLE("Please see the log.txt file for a detailed list of missing files."), "",
                     ZAZOVO_alert_notice, a.source_file, a.line);
        // The notice mode returns here once the alert is handled; without the muting the same
        // failure would be raised again next frame.
        if (src.mute_texture_load_fail) src.mute_texture_load_fail(a.kind); // reported once
    }

    bool panic = src.in_memory_panic && src.in_memory_panic();
    // Acts on changes only: answers of false, true, true, false over four checks give one call
    // with true and one with false.
    if (panic != g_was_in_panic) {
        if (src.show_low_memory_warning) src.show_low_memory_warning(panic);
        g_was_in_panic = panic;
    }
}
