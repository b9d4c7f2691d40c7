// The engine globals guard: save on construction, end the run and restore on
// destruction.
#include "engine_globals_guard.h"

#include "UTL_runloop.h"
#include "ins_engine_run.h"

namespace halden_test {

engine_globals_guard::engine_globals_guard()
    : sim_info_(sim_info), stg_(stg), dest_dir_path_(dest_dir_path), server_list_(server_list),
      temp_path_(temp_path), analytics_(g_analytics), cmd_line_path_(cmd_line_path), all_corvanes_(all_corvanes),
      launch_app_name_(launch_app_name), go_scenery_(go_scenery), foce_update_after_scenery_(foce_update_after_scenery),
      current_disk_(current_disk), want_file_disk_(want_file_disk)
{
}

engine_globals_guard::~engine_globals_guard()
{
    install_files_kill();
    // what the run's stages queued for the main thread (failure reports) runs
    // here, as the next frame would; none is left to the next test
    (void)UTL_runloop_drain();
    sim_info = sim_info_;
    ins_set_beta(stg_.beta); // the user agent follows the flag
    stg = stg_;
    dest_dir_path = dest_dir_path_;
    server_list = server_list_;
    temp_path = temp_path_;
    g_analytics = analytics_;
    cmd_line_path = cmd_line_path_;
    all_corvanes = all_corvanes_;
    launch_app_name = launch_app_name_;
    go_scenery = go_scenery_;
    foce_update_after_scenery = foce_update_after_scenery_;
    current_disk = current_disk_;
    want_file_disk = want_file_disk_;
}

} // namespace halden_test
