// ins_url_signer: the download-URL stage's batch loop.
#include "ins_url_signer.h"

#include "UTL_log.h"
#include "UTL_source_loc.h"
#include "ins_analytics.h"

#include <cerrno>
#include <utility>

namespace {

// Must equal the code url_service_exchange returns on cancel, since sign_batch compares against
// it.
constexpr err_code_t k_cancelled = make_err(err_domain_errno, ECANCELED);

} // namespace

ins_url_signer::ins_url_signer(UTL_atomic_fifo<ins_req_file*>* in,
                               UTL_atomic_fifo<ins_req_file*>* out, ins_url_signer_hooks hooks)
    : UTL_fifo_processor(1, in, out, nullptr, "signer"), m_hooks(std::move(hooks))
{
    // Hooks left empty get the real exchange and report. clock_ms has no default here; read_more
    // takes its absence as the sign to wait on the queue itself.
    if (!m_hooks.exchange) m_hooks.exchange = url_service_exchange;
    if (!m_hooks.report) m_hooks.report = thread_safe_send_analytics_exception;
}

ins_url_signer::~ins_url_signer()
{
    stop();   // the worker uses the hooks until it ends
}

// False when no request came within gather_wait_ms. The wait starts anew for each request, so a
// steady trickle keeps a batch open until it is full.
bool ins_url_signer::read_more(ins_req_file*& item)
{
    if (!m_hooks.clock_ms) return m_input->read(item, gather_wait_ms);
    // An injected clock decides when the second is up; the queue is polled.
    const int64_t start = m_hooks.clock_ms();
    for (;;) {
        // The queue is tried before the clock is looked at, so a request already waiting is taken
        // even when the time is up.
        if (m_input->read(item, 2)) return true;
        if (m_hooks.clock_ms() - start >= gather_wait_ms) return false;
    }
}

// On success each request's release path is replaced by its full address, which a reader behind
// this stage uses without a base URL. On failure the paths stay and every request gets the same
// error. Returns the seconds to sit out, 0 after success or cancel.
float ins_url_signer::sign_batch(std::vector<ins_req_file*>& batch)
{
    err_code_t code = err_ok;
    if (is_cancelled()) {
        code = k_cancelled;
    } else {
        std::vector<std::string> paths;
        paths.reserve(batch.size());
        for (const ins_req_file* r : batch) paths.push_back(r->path);
        url_service_answer answer = m_hooks.exchange(paths, cancel_flag());
        // The count is checked because the exchange is a hook. An err_ok with the wrong number of
        // addresses falls through and becomes a local failure below, so no request goes on
        // unsigned without an error.
        if (answer.code == err_ok && answer.urls.size() == batch.size()) {
            for (size_t i = 0; i < batch.size(); ++i) batch[i]->path = std::move(answer.urls[i]);
            return 0;
        }
        code = answer.code;
        if (code == k_cancelled) {
            // given up because of cancel: as if cancelled before the exchange
        } else {
            if (err_domain_of(code) != err_domain_url_service) {
                // an exchange that broke its contract still fails in domain 8
                code = make_url_service_err(url_service_local_failure);
                if (answer.message.empty()) answer.message = "the download service exchange failed";
            }
            halden_log_write(halden_log_error, "INS",
                             "The download service failed for %d files (%s): %s",
                             int(batch.size()), error_str(code).c_str(), answer.message.c_str());
            if (url_service_is_service_failure(code))
                m_hooks.report(url_service_report_category, answer.message,
                               "fifo_processor_worker", UTL_SOURCE_HERE);
        }
    }
    for (ins_req_file* r : batch) INS_FAIL(r->err, code, r->path, ins_origin_download);
    return code == k_cancelled ? 0 : m_hooks.penalty_seconds;
}

// Gathers requests into batches, signs each batch and passes it on in input order. Failed requests
// are passed on too, carrying their error, so the next stage gets every request back.
void ins_url_signer::fifo_processor_worker()
{
    std::vector<ins_req_file*> batch;
    batch.reserve(url_service_batch_limit);
    int64_t input_sum = 0, work_sum = 0, output_sum = 0;
    int64_t mark = now_us();
    bool halted = false;
    while (!halted) {
        ins_req_file* first = nullptr;
        m_input->read(first, -1);
        // The halt token is recognised by its pointer and is never put in a batch. Arriving first,
        // it ends the loop with nothing left to send.
        if (first == m_halt_token) break;

        batch.clear();
        batch.push_back(first);
        while (batch.size() < url_service_batch_limit) {
            ins_req_file* more = nullptr;
            if (!read_more(more)) break;
            if (more == m_halt_token) {
                halted = true;   // this batch still goes out first
                break;
            }
            batch.push_back(more);
        }
        int64_t t = now_us();
        input_sum += t - mark;

        // read before the exchange, so a cancel during it also skips the wait
        const int32_t epoch = abort_epoch();
        float penalty = 0;
        std::string what;
        // penalty is set only if sign_batch returns, so a failure caught here marks the requests
        // but causes no time-out.
        const err_code_t failure = run_guarded([&] { penalty = sign_batch(batch); }, what);
        if (failure) {
            for (ins_req_file* r : batch)
                fifo_detail::set_failure(r, failure, what.empty() ? m_name : what,
                                         UTL_SOURCE_HERE);
        }
        int64_t t2 = now_us();
        work_sum += t2 - t;

        for (ins_req_file* r : batch) m_output->write(r, -1);
        mark = now_us();
        output_sum += mark - t2;
        // Comes after the writes, so the batch is not held back by the time-out. mark is already
        // taken, so the time sat out counts as input time of the next batch.
        if (penalty > 0) sit_out(penalty, epoch);
    }
    end_worker(input_sum, output_sum, work_sum);
}
