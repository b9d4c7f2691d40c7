// ins_checksum: the owner of the checksum pipeline on the main thread.
#include "ins_checksum.h"

#include "FILE_ops.h"
#include "UTL_atomic_fifo.h"
#include "UTL_log.h"
#include "ins_checksum_stages.h"
#include "ins_globals.h"
#include "ins_engine.h"

#include <cerrno>
#include <memory>

namespace {

constexpr int k_queue_size = 128;

std::unique_ptr<UTL_atomic_fifo<ins_checksum_req*>> s_checksum_req_fifo;
std::unique_ptr<UTL_atomic_fifo<ins_checksum_data*>> s_checksum_data_fifo;
std::unique_ptr<UTL_atomic_fifo<ins_checksum_result*>> s_checksum_result_fifo;
UTL_fifo_stage<ins_checksum_reader> s_checksum_reader; // non-null exactly while a scan runs
UTL_fifo_stage<ins_checksum_calc> s_checksum_calc;
int s_checksum_in = 0;
int s_checksum_out = 0;
err_code_t checksum_err_num = err_ok;
std::string checksum_err_msg;

void log_checksum_err(const ins_err& err)
{
    if (!err.code || err.code == make_err(err_domain_errno, ECANCELED)) return;
    halden_log_write(halden_log_error, "INS", "Error processing %s: %s (%s:%d)", err.path.c_str(),
                     error_str(err.code).c_str(), err.src_file ? err.src_file : "",
                     int(err.src_line));
    halden_log_flush();
}

// The stages are idle once every result is in: each stop only joins.
void destroy_pipeline()
{
    s_checksum_reader.reset();
    s_checksum_calc.reset();
    s_checksum_req_fifo.reset();
    s_checksum_data_fifo.reset();
    s_checksum_result_fifo.reset();
}

} // namespace

int checksum_directory(int& next, int existence_only, float& progress)
{
    auto& histories = sim_info.histories;
    const int count = int(histories.size());
    if (!dir_exists(dest_dir_path)) {
        // nothing installed: every entry is missing
        for (auto& history : histories) {
            file_version_struct& v = history.newest();
            v.installed_md5 = "NONE";
            v.up_to_date = v.wanted_md5 == "NONE" ? 1 : 0;
        }
        progress = 1;
        next = count;
        return 1;
    }
    if (!s_checksum_reader) {
        s_checksum_req_fifo = std::make_unique<UTL_atomic_fifo<ins_checksum_req*>>(k_queue_size);
        s_checksum_data_fifo = std::make_unique<UTL_atomic_fifo<ins_checksum_data*>>(k_queue_size);
        s_checksum_result_fifo =
            std::make_unique<UTL_atomic_fifo<ins_checksum_result*>>(k_queue_size);
        s_checksum_reader = UTL_start_stage<ins_checksum_reader>(s_checksum_req_fifo.get(),
                                                                s_checksum_data_fifo.get());
        s_checksum_calc = UTL_start_stage<ins_checksum_calc>(s_checksum_data_fifo.get(),
                                                            s_checksum_result_fifo.get());
        s_checksum_in = 0;
        s_checksum_out = 0;
    }

    while (next < count) {
        if (want_newest(next)) {
            auto* req = new ins_checksum_req;
            req->slot = next;
            req->existence_only = existence_only;
            if (!s_checksum_req_fifo->write(req, 0)) {
                delete req;
                break; // the queue is full: again next frame
            }
            ++s_checksum_in;
        }
        ++next;
    }
    progress = count > 0 ? float(next) / float(count) : 0.0f;

    ins_checksum_result* result = nullptr;
    while (s_checksum_result_fifo->read(result, 0)) {
        std::unique_ptr<ins_checksum_result> owned(result);
        ++s_checksum_out;
        log_checksum_err(owned->err);
        if (owned->err.code) {
            checksum_err_num = owned->err.code;
            checksum_err_msg = owned->err.path;
            return 2;
        }
    }

    if (next < count || s_checksum_in != s_checksum_out) return 0;
    destroy_pipeline();
    return 1;
}

void checksum_directory_kill()
{
    if (!s_checksum_reader) return;
    while (s_checksum_out < s_checksum_in) {
        ins_checksum_result* result = nullptr;
        s_checksum_result_fifo->read(result, -1);
        std::unique_ptr<ins_checksum_result> owned(result);
        log_checksum_err(owned->err);
        ++s_checksum_out;
    }
    destroy_pipeline();
}

err_code_t checksum_get_error(std::string& msg)
{
    msg = checksum_err_msg;
    return checksum_err_num;
}
