// The installer's entry point: the self-copy off a disc, the platform's
// start-up, the installer's own start-up, the first wizard, the run loop and
// the orderly shut-down; each frame is the installer's frame driver (the
// headless install is tools/install_driver).
#include "FILE_paths.h"
#include "UTIL_disc.h"
#include "UTL_analytics.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_http.h"
#include "UTL_installer.h"
#include "UTL_interaction.h"
#include "UTL_log.h"
#include "WIN_app.h"
#include "ZAZOVO_alert.h"
#include "ZAZOVO_frame.h"
#include "ZAZOVO_startup.h"
#include "ins_analytics.h"
#include "ins_copy_locks.h"
#include "ins_frame.h"
#include "ins_globals.h"
#include "ins_help.h"
#include "ins_step_fetch.h"
#include "ins_stop_signals.h"
#include "ins_url_service.h"
#include "installer_start.h"
#include "pref.h"
#include "wins.h"
#include "wizard.h"
#include "xtim.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    // First of all: the immediate options ("--version", "--help" ...) print
    // and quit from inside the parse, before any window opens.
    cmdline.set_program_help(ins_help_text);
    cmdline.init_unix(argc, const_cast<const char**>(argv));
    UTIL_disc_settings_from_cmdline(cmdline);
    // libcurl's transfer traces would bury the terminal: only when asked for
    UTL_http_set_trace(cmdline.has_option("--verbose"));

    // Run from a disc, the program runs a copy of itself instead, so the disc
    // can be changed while it works.
    std::string exe;
    get_OS_abs_path(os_dir_this_exe, exe);
    sim_info.disc_root = UTIL_locate_dvd_by_root_file("dvd_version.txt");
    if (start_runs_from_disc(exe, sim_info.disc_root)) {
        const err_code_t e = start_self_copy(exe, ins_system_temp_folder());
        std::fprintf(stderr, "I could not start a copy of %s, so I go on from the disc: %s\n", exe.c_str(),
                     error_str(e).c_str());
    }

    ins_raise_file_limit();
    // Server lists and manifests land here; no other user can reach them.
    err_code_t e = ins_temp_path_setup();
    if (e != err_ok) {
        std::fprintf(stderr, "I could not make a temporary folder: %s\n", error_str(e).c_str());
        return 1;
    }
    // a relative "-path" names a folder of where the user started, not of ours
    const std::string start_folder = start_working_folder();
    std::string folder;
    get_OS_abs_path(os_dir_this_app, folder);
    if (chdir(folder.c_str()) != 0) std::perror(folder.c_str());   // relative paths then start here

    // checked before the window, the log or any file of the run is made
    std::string refusal = start_path_arg_unread(argc, argv);
    const std::string path_folder = refusal.empty() ? start_read_path_arg(argc, argv, "", start_folder).folder : "";
    if (!path_folder.empty() && ins_folder_is_busy(path_folder)) {
        std::fprintf(stderr, "-path %s: %s\n", argv[2], ins_folder_busy_text(path_folder).c_str());
        ins_temp_path_remove();
        return 2;
    }
    if (refusal.empty())
        refusal = start_path_arg_refusal(start_read_path_arg(argc, argv, "", start_folder), argc > 2 ? argv[2] : "");
    if (!refusal.empty()) {
        std::fputs(refusal.c_str(), stderr);
        ins_temp_path_remove();
        return 2;
    }
    // One running copy per home: a second one would cut the first one's log
    // short and work on the folders it writes. Before the log is opened.
    FILE_lock home_lock;
    if (ins_take_home_lock(home_lock) == FILE_lock_busy()) {
        std::fputs(ins_already_running_text(ins_home_lock_path()).c_str(), stderr);
        ins_temp_path_remove();
        return 3;
    }

    ZAZOVO_init(argc, argv);
    // the addresses a user may point elsewhere ("--pref:analytics_collect_url=..."); empty by default
    UTL_analytics_settings_from_cmdline(cmdline);
    UTL_url_service_settings_from_cmdline(cmdline);
    ins_host_settings_from_cmdline(cmdline);

    ins_load_interface_sheet(system_info->language);
    start_log_folders();

    sim_info.clear();
    stg.server_index = 0;
    stg.download_kb = 0;
    stg.install_kb = 0;
    stg.target_os = start_target_os(cmdline);
    launch_app_name = system_info->is_64bit ? "Halden-x86_64" : "Halden-i386";
    pref.IO_set(pref_installer, scan_read, false, false);
    start_apply_path_arg(start_read_path_arg(argc, argv, launch_app_name, start_folder));
    UTL_locate_all_haldens(all_corvanes);

    start_wizard_choice choice = start_choose_wizard(start_gather_facts());
    if (!choice.folder.empty() && ins_folder_is_busy(choice.folder)) {
        // another copy writes the one installation start-up would open:
        // the menu instead, where every way to that folder asks again
        const std::string busy = ins_folder_busy_text(choice.folder);
        std::fprintf(stderr, "%s\n", busy.c_str());
        ZAZOVO_ALERT(busy, "", "", "", ZAZOVO_alert_notice);
        choice = {start_wizard_kind::main_menu_existing_install, "", 0};
    }
    halden_log_line() << "Starting with the " << start_wizard_name(choice.kind) << "\n";
    halden_log_flush();   // a start cut short still tells which wizard it chose
    const std::unique_ptr<wizard_collection> wizard = start_make_wizard(choice);
    {
        ins_analytics_recorder analytics;
        g_analytics = &analytics;
        // nothing is sent unless the user allowed it and a collect address is set
        if (stg.analytics_allowed)
            analytics.start_session(app_info::instance()->app_name, "Halden Installer 3.40r3");
        UTL_locate_all_haldens(all_corvanes);
        wizard_open(wizard->steps.front().get());
        // the test mode replays a recorded session against the first step
        const std::string script = cmdline.get_option("--qa_script");
        if (!script.empty()) interaction_recorder::instance()->start_playback(script);
        // a stop signal now stops a running install in order instead of ending the program where it stands
        ins_catch_stop_signals();
        ins_route_desktop_close();
        ZAZOVO_set_app_update(ins_app_update_or_stop);
        WIN_run_app(ZAZOVO_pre_event_proc, ZAZOVO_post_event_proc);
        ins_stop_if_signalled();   // a signal that ended the loop between frames
        g_analytics = nullptr;
    }
    ZAZOVO_finishup(1);
    g_wizard = nullptr;
    return 0;
}
