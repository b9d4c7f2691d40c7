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

// A full request queue only ends the queuing for this frame; the scan itself may have far more
// entries than this.
constexpr int k_queue_size = 128;

// The scan's pipeline and counts, and the last error of the run.
struct checksum_state {
    std::unique_ptr<UTL_atomic_fifo<ins_checksum_req*>> req_fifo;
    std::unique_ptr<UTL_atomic_fifo<ins_checksum_data*>> data_fifo;
    std::unique_ptr<UTL_atomic_fifo<ins_checksum_result*>> result_fifo;
    UTL_fifo_stage<ins_checksum_reader> reader; // non-null exactly while a scan runs
    UTL_fifo_stage<ins_checksum_calc> calc;
    int in = 0;
    int out = 0;
    // Outlives the pipeline: destroy_pipeline leaves it alone, and a later scan that succeeds does
    // not clear it.
    err_code_t err_num = err_ok;
    std::string err_msg;
};
checksum_state s_scan;

// Cancelled results are passed over, since a stopped scan yields one for each request it gave up.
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
    // The stages go before the queues, because their threads work on plain pointers to them.
    s_scan.reader.reset();
    s_scan.calc.reset();
    s_scan.req_fifo.reset();
    s_scan.data_fifo.reset();
    s_scan.result_fifo.reset();
}

// Takes every outstanding result, then the stages down.
void drain_and_destroy()
{
    // Each accepted request yields exactly one result, so the two counts tell how many are still
    // to come. Errors met here are logged but do not replace the stored one.
    while (s_scan.out < s_scan.in) {
        ins_checksum_result* result = nullptr;
        s_scan.result_fifo->read(result, -1);
        std::unique_ptr<ins_checksum_result> owned(result);
        log_checksum_err(owned->err);
        ++s_scan.out;
    }
    destroy_pipeline();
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
    // The pipeline outlives the call: later frames find the reader set and carry on with the same
    // queues and counts.
    if (!s_scan.reader) {
        s_scan.req_fifo = std::make_unique<UTL_atomic_fifo<ins_checksum_req*>>(k_queue_size);
        s_scan.data_fifo = std::make_unique<UTL_atomic_fifo<ins_checksum_data*>>(k_queue_size);
        s_scan.result_fifo = std::make_unique<UTL_atomic_fifo<ins_checksum_result*>>(k_queue_size);
        s_scan.reader = UTL_start_stage<ins_checksum_reader>(s_scan.req_fifo.get(), s_scan.data_fifo.get());
        s_scan.calc = UTL_start_stage<ins_checksum_calc>(s_scan.data_fifo.get(), s_scan.result_fifo.get());
        s_scan.in = 0;
        s_scan.out = 0;
        // a stage the system gave no thread would leave the scan waiting for ever
        const bool reader_up = s_scan.reader->started_count() > 0;
        if (!reader_up || s_scan.calc->started_count() == 0) {
            s_scan.err_num = reader_up ? s_scan.calc->start_error() : s_scan.reader->start_error();
            s_scan.err_msg = reader_up ? s_scan.calc->name() : s_scan.reader->name();
            // Here the stages are already gone when 2 is returned, so a following
            // checksum_directory_kill finds nothing to do.
            destroy_pipeline();
            return 2;
        }
    }

    while (next < count) {
        if (want_newest(next)) {
            auto* req = new ins_checksum_req;
            req->slot = next;
            req->existence_only = existence_only;
            // A refused request still belongs to this function, and next stays put so that the
            // same entry is tried again.
            if (!s_scan.req_fifo->write(req, 0)) {
                delete req;
                break; // the queue is full: again next frame
            }
            ++s_scan.in;
        }
        ++next;
    }
    // Entries that are not wanted count too, and results do not: with 300 entries and next at 150
    // this is 0.5, and it reaches 1 while files are still being hashed.
    progress = count > 0 ? float(next) / float(count) : 0.0f;

    ins_checksum_result* result = nullptr;
    while (s_scan.result_fifo->read(result, 0)) {
        std::unique_ptr<ins_checksum_result> owned(result);
        ++s_scan.out;
        log_checksum_err(owned->err);
        if (owned->err.code) {
            s_scan.err_num = owned->err.code;
            s_scan.err_msg = owned->err.path;
            // The counts stay as they are for the drain: with 10 requests in and 4 results out,
            // checksum_directory_kill waits for the other 6.
            return 2;
        }
    }

    // Equal counts alone do not end the scan: the first 128 requests may all be answered while
    // later entries are still unqueued.
    if (next < count || s_scan.in != s_scan.out) return 0;
    destroy_pipeline();
    return 1;
}

void checksum_directory_kill()
{
    if (!s_scan.reader) return;
    drain_and_destroy();
}

void checksum_directory_stop()
{
    if (!s_scan.reader) return;
    // Both stages are told before the drain, so that neither unread requests nor files half hashed
    // hold it up.
    s_scan.reader->cancel();
    s_scan.calc->cancel();
    drain_and_destroy();
}

void checksum_reset()
{
    // Must come first: the assignment below replaces the queues before the stages, whose threads
    // would still be using them.
    checksum_directory_stop();
    s_scan = checksum_state();
}

err_code_t checksum_get_error(std::string& msg)
{
    msg = s_scan.err_msg;
    return s_scan.err_num;
}
