#include "ins_globals.h"

sim_info_struct sim_info;
stg_class stg;
std::string dest_dir_path;
std::string temp_path;
ins_analytics_recorder* g_analytics = nullptr;
