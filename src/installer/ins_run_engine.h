// ins_run_engine: what the run step asks of the install engine, as one
// narrow interface: the choice of files, the folders and deletions, the
// frame-by-frame run, its error, rates and statistics. The real one forwards
// to the engine; tests give the step a scripted stand-in.
// Main thread only, as the engine calls it stands for.
#pragma once
#include "FILE_errors.h"
#include "ins_dl_stats.h"

#include <string>
#include <utility>
#include <vector>

class ins_run_engine {
public:
    virtual ~ins_run_engine() = default;
    // choose_files: 1 when every entry is decided, 0 when the user cancelled.
    virtual int choose_files(int ask) = 0;
    virtual err_code_t make_dirs() = 0;
    virtual void delete_files() = 0;
    // install_files: one frame of the run (ins_run_result).
    virtual int install_files(int& next, int disc, int& progress) = 0;
    virtual void install_files_kill() = 0;
    virtual err_code_t install_files_get_error(std::string& msg, bool clear) = 0;
    virtual void install_get_download_stats(dl_stats& stats) = 0;
    // (server name, kilobytes per second or -1 in a time-out) per reader.
    virtual void install_get_download_rates(std::vector<std::pair<std::string, float>>& rates, float& done,
                                            float& total) = 0;
};

// The engine itself; lives for the whole process.
ins_run_engine& ins_real_run_engine();
