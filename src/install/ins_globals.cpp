// ins_globals: the one definition of each global the wizards and the engine
// share, and the run's private temporary folder: made at start-up, removed at
// a normal exit or by the orderly shut-down, and never by a forked child.
#include "ins_globals.h"

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_http.h"

#include <cstdlib>
#include <sys/resource.h>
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
std::string cmd_line_path;
std::vector<std::string> all_corvanes;
std::string launch_app_name;
int go_scenery = 0;
int foce_update_after_scenery = 0;
int current_disk = -2;
int want_file_disk = 0;

namespace {

pid_t temp_owner = 0; // a forked child that exits must not remove the parent's folder

void remove_at_exit() { ins_temp_path_remove(); }

} // namespace

std::string ins_system_temp_folder()
{
    std::string base;
    get_OS_abs_path(os_dir_temp, base);
    return base;
}

err_code_t ins_temp_path_setup()
{
    std::string pattern = ins_system_temp_folder() + "halden-installer-XXXXXX";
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

void ins_raise_file_limit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    (void)setrlimit(RLIMIT_NOFILE, &limit);
}
