// The install engine's globals that tests set (sim_info, dest_dir_path,
// temp_path, server_list), saved when the guard is made and put back when it
// dies, however the test ends: a failed assertion returns early, and what the
// test set must not reach the tests after it. A run still in flight reads
// these globals, so the guard ends it first, then runs what it queued for
// the main thread.
#pragma once
#include "UTL_installer.h"
#include "ins_globals.h"

#include <string>

namespace halden_test {

class engine_globals_guard {
public:
    engine_globals_guard();
    ~engine_globals_guard();
    engine_globals_guard(const engine_globals_guard&) = delete;
    engine_globals_guard& operator=(const engine_globals_guard&) = delete;

private:
    sim_info_struct sim_info_;
    std::string dest_dir_path_;
    std::string temp_path_;
    UTL_server_info_list server_list_;
};

} // namespace halden_test
