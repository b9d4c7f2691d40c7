// ins_globals: the one definition of each global the wizards and the engine
// share, and the run's private temporary folder: made at start-up, removed at
// a normal exit or by the orderly shut-down, and never by a forked child.
#include "ins_globals.h"

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_http.h"

#include <cstdlib>
#include <unistd.h>

sim_info_struct sim_info;
stg_class stg;

void ins_set_beta(int beta)
{
    stg.beta = beta;
    UTL_http_set_beta(beta != 0);
}
UTL_server_info_list server_list;
std::string dest_dir_path;
std::string temp_path;
ins_analytics_recorder* g_analytics = nullptr;

namespace {

pid_t temp_owner = 0; // a forked child that exits must not remove the parent's folder

void remove_at_exit() { ins_temp_path_remove(); }

} // namespace

err_code_t ins_temp_path_setup()
{
    std::string base;
    const char* env = std::getenv("TMPDIR");
    if (env && env[0] == '/')
        base = env;
    else
        get_OS_abs_path(os_dir_temp, base);
    if (base.empty() || base.back() != '/') base += '/';
    std::string pattern = base + "halden-installer-XXXXXX";
    if (!mkdtemp(pattern.data())) return make_errno(); // mkdtemp makes it 0700
    ins_temp_path_remove(); // a second set-up replaces the first folder
    temp_path = pattern + "/";
    if (temp_owner == 0) {
        std::atexit(remove_at_exit);
        std::at_quick_exit(remove_at_exit); // the stop alert's way out
    }
    temp_owner = getpid();
    return err_ok;
}

void ins_temp_path_remove()
{
    if (temp_path.empty() || temp_owner != getpid()) return;
    (void)recursive_delete_folder(temp_path); // what cannot go stays in the system's temp folder
    temp_path.clear();
}
