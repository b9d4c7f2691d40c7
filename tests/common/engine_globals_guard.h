// Every global of the install engine and the wizards (each extern of
// ins_globals.h), saved when the guard is made and put back when it dies,
// however the test ends: a failed assertion returns early, and what the test
// set must not reach the tests after it. A run still in flight reads these
// globals, so the guard ends it first, then runs what it queued for the main
// thread.
#pragma once
#include "UTL_installer.h"
#include "ins_globals.h"

#include <string>
#include <vector>

namespace halden_test {

class engine_globals_guard {
public:
    engine_globals_guard();
    ~engine_globals_guard();
    engine_globals_guard(const engine_globals_guard&) = delete;
    engine_globals_guard& operator=(const engine_globals_guard&) = delete;

private:
    sim_info_struct sim_info_;
    stg_class stg_;
    std::string dest_dir_path_;
    UTL_server_info_list server_list_;
    std::string temp_path_;
    ins_analytics_recorder* analytics_;
    std::string cmd_line_path_;
    std::vector<std::string> all_corvanes_;
    std::string launch_app_name_;
    int go_scenery_;
    int foce_update_after_scenery_;
    int current_disk_;
    int want_file_disk_;
};

} // namespace halden_test
