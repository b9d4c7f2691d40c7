/*
 * Passes each call of the run engine interface to the free function of the same name, so the
 * object holds no state of its own.
 */
#include "ins_run_engine.h"

#include "ins_choose.h"
#include "ins_engine.h"
#include "ins_engine_run.h"

namespace {

class real_run_engine final : public ins_run_engine {
public:
    // The leading :: matters: without it the name would find this member, which would call itself
    // without end.
    int choose_files(int ask) override { return ::choose_files(ask); }
    err_code_t make_dirs() override { return ::make_dirs(); }
    void delete_files() override { ::delete_files(); }
    int install_files(int& next, int disc, int& progress) override { return ::install_files(next, disc, progress); }
    void install_files_kill() override { (void)::install_files_kill(); }
    err_code_t install_files_get_error(std::string& msg, bool clear) override
    {
        return ::install_files_get_error(msg, clear);
    }
    void install_get_download_stats(dl_stats& stats) override { ::install_get_download_stats(stats); }
    void install_get_download_rates(std::vector<std::pair<std::string, float>>& rates, float& done,
                                    float& total) override
    {
        ::install_get_download_rates(rates, done, total);
    }
};

} // namespace

ins_run_engine& ins_real_run_engine()
{
    // Built on the first call; callers share this one object and must not delete it.
    static real_run_engine engine;
    return engine;
}
