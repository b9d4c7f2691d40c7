// The engine globals guard: save on construction, end the run and restore on
// destruction.
#include "engine_globals_guard.h"

#include "UTL_runloop.h"
#include "ins_engine_run.h"

namespace halden_test {

engine_globals_guard::engine_globals_guard()
    : sim_info_(sim_info), dest_dir_path_(dest_dir_path), temp_path_(temp_path),
      server_list_(server_list)
{
}

engine_globals_guard::~engine_globals_guard()
{
    install_files_kill();
    // what the run's stages queued for the main thread (failure reports) runs
    // here, as the next frame would; none is left to the next test
    (void)UTL_runloop_drain();
    sim_info = sim_info_;
    dest_dir_path = dest_dir_path_;
    temp_path = temp_path_;
    server_list = server_list_;
}

} // namespace halden_test
