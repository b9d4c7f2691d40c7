// ins_url_signer: the download-URL stage, between the request queue and the
// one download stage of a download-service installation. It gathers requests
// into batches of up to 200 (waiting at most a second for each further one),
// asks the service once per batch for their addresses, puts each address into
// its request's path and passes the same request objects on. A failed
// exchange marks every request of the batch with its domain-8 code and keeps
// the stage away from the service for 30 seconds; cancel ends that at once.
// A throw inside the exchange fails the batch as the base stage fails a
// record (ENOMEM, or ENOTRECOVERABLE with its text), and the stage goes on.
#pragma once
#include "UTL_fifo_processor.h"
#include "ins_records.h"
#include "ins_url_service.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the stage reaches outside itself; the defaults are the installer's.
// Tests inject a fake service, a recorder of reports and a clock.
struct ins_url_signer_hooks {
    // One exchange for the batch's paths; should give up soon once cancel is
    // non-zero. Default: url_service_exchange against the service setting.
    std::function<url_service_answer(const std::vector<std::string>& paths,
                                     const std::atomic<int32_t>& cancel)>
        exchange;
    // Reports a failure of the service itself from the worker thread.
    // Default: the worker-thread analytics report.
    std::function<void(const std::string& category, const std::string& description,
                       const char* function, const char* file, int line)>
        report;
    // Milliseconds of the clock that bounds the one-second wait for each
    // further request. Default: none, the queue's own timed read.
    std::function<int64_t()> clock_ms;
    float penalty_seconds = 30; // the wait after a failed exchange
};

class ins_url_signer : public UTL_fifo_processor<ins_req_file*, ins_req_file*> {
public:
    static constexpr int gather_wait_ms = 1000;

    ins_url_signer(UTL_atomic_fifo<ins_req_file*>* in, UTL_atomic_fifo<ins_req_file*>* out,
                   ins_url_signer_hooks hooks = {});
    ~ins_url_signer() override;

    // After cancel() (the base's) every later batch is marked cancelled
    // without an exchange, a running exchange is given up, and the 30-second
    // wait ends at once.

protected:
    // The batch loop replaces the base's; never called.
    float process(ins_req_file* const&, ins_req_file*&) override { return 0; }
    void fifo_processor_worker() override;

private:
    bool read_more(ins_req_file*& item);
    float sign_batch(std::vector<ins_req_file*>& batch);

    ins_url_signer_hooks m_hooks;
};
