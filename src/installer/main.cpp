// The installer's entry point. Until the wizards exist its frame only paints
// the background: halden-installer opens the window, runs frames until the
// user closes it, and shuts down in order (the headless install is
// tools/install_driver, which make run drives).
#include "FILE_paths.h"
#include "OGL_2d.h"
#include "UTL_analytics.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_thread.h"
#include "WIN_app.h"
#include "ZAZOVO_frame.h"
#include "ZAZOVO_startup.h"
#include "ins_analytics.h"
#include "ins_frame.h"
#include "ins_globals.h"
#include "ins_url_service.h"
#include "pref.h"
#include "wins.h"
#include "xtim.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    // First of all: the immediate options ("--version", "--help" ...) print
    // and quit from inside the parse, before any window opens.
    cmdline.init_unix(argc, const_cast<const char**>(argv));
    // Server lists and manifests land here; no other user can reach them.
    err_code_t e = ins_temp_path_setup();
    if (e != err_ok) {
        std::fprintf(stderr, "I could not make a temporary folder: %s\n", error_str(e).c_str());
        return 1;
    }
    std::string folder;
    get_OS_abs_path(os_dir_this_app, folder);
    if (chdir(folder.c_str()) != 0) std::perror(folder.c_str());   // relative paths then start here

    ZAZOVO_init(argc, argv);
    ins_load_elements_sheet(system_info->language);
    // the addresses a user may point elsewhere ("--pref:analytics_collect_url=..."); empty by default
    UTL_analytics_settings_from_cmdline(cmdline);
    UTL_url_service_settings_from_cmdline(cmdline);

    sim_info.clear();
    stg = stg_class();
    stg.target_os = 3;   // Linux
    pref.IO_set(pref_installer, scan_read, false, false);

    {
        ins_analytics_recorder analytics;
        g_analytics = &analytics;
        // nothing is sent unless the user allowed it and a collect address is set
        if (stg.analytics_allowed) analytics.start_session(app_info::instance()->app_name, "Halden Installer 3.40r3");
        ZAZOVO_set_app_update(ins_app_update);
        WIN_run_app(ZAZOVO_pre_event_proc, ZAZOVO_post_event_proc);
        g_analytics = nullptr;
    }
    ZAZOVO_finishup(1);
    return 0;
}
