// ins_url_reader: the install pipeline's download stage, one per mirror (or
// one with an empty base URL behind the download-URL stage), all reading the
// same request queue. Each blob is fetched over HTTP into memory with one
// reused libcurl handle. A network failure sends the reader into a growing
// time-out (10, 70, 130 ... 310 s) so that other mirrors take the queued
// requests; more than 300 s without a failure after a time-out ended forgets
// the run of failures; a peer breaking the protocol is treated alike. Rates
// are measured per transfer for the report; the bytes are also counted as
// they arrive, for the install page. A reader of one mirror among several
// also takes its mirror's own requests, and gives up a transfer far slower
// than the other mirrors (ins_mirror_board.h).
// [SECTION] timing
// [SECTION] the stage
#pragma once
#include "UTL_fifo_processor.h"
#include "UTL_http.h"
#include "UTL_peer_limits.h"
#include "ins_file_fields.h"
#include "ins_mirror_board.h"
#include "ins_records.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] timing
// ---------------------------------------------------------------------------

// The reader's clocks and time constants; the defaults are the installer's.
// Tests shrink the constants and inject clocks.
struct ins_url_timing {
    float first_time_out = 10;     // seconds of the first time-out of a run of failures
    float time_out_step = 60;      // added for each earlier failure of the run...
    int time_out_steps = 5;        // ...counting at most this many
    float forget_after = 300;      // seconds after a time-out's end that forget the run
    int64_t stall_limit_us = 60000000; // a transfer without data this long fails (result 28)
    long connect_time_out = 60;    // seconds
    // A transfer from one mirror of several is given up, and the file asked
    // of another, when over a window of this many seconds it brings less than
    // slow_fraction of the best median rate of the other mirrors (each median
    // over at least slow_min_samples finished transfers). With no other
    // mirror to ask, slow is never a failure.
    float slow_window = 5;
    float slow_fraction = 0.05f;
    int slow_min_samples = 4;
    std::function<float()> app_clock;        // seconds; default: the application clock
    std::function<int64_t()> transfer_clock; // monotonic microseconds, for rates; default: the real one
    std::function<int64_t()> stall_clock;    // monotonic microseconds, for stall_limit_us; default: the real one
};

// ---------------------------------------------------------------------------
// [SECTION] the stage
// ---------------------------------------------------------------------------

class ins_url_reader : public UTL_fifo_processor<ins_req_file*, ins_encoded_file*> {
public:
    // base_url is put in front of request paths that are not full URLs, as it
    // stands (no separator added or removed).
    // With a budget, each fetch first waits for room in it, and a blob held in
    // memory is counted against it until its files are written.
    // With a board, the reader serves mirror `mirror` of it: it also takes
    // that mirror's own requests, judges its transfers against the other
    // mirrors' rates, and hands requests on once the mirror is left.
    ins_url_reader(UTL_atomic_fifo<ins_req_file*>* in, UTL_atomic_fifo<ins_encoded_file*>* out,
                   const std::string& base_url, ins_url_timing timing = {},
                   ins_blob_budget* budget = nullptr, ins_mirror_board* board = nullptr,
                   int mirror = -1);
    ~ins_url_reader() override;

    // cancel() (the base's) stops the running transfer within about a second
    // and the time-out being sat out; every later request is answered as
    // cancelled. Stopping cancels first, so no transfer holds up the join.

    // Any thread: kilobytes per second over the last transfers, 0 before any.
    float get_dl_rate_now() const;
    // Any thread: the per-transfer rates so far (count, mean, sum of squared
    // deviations), for the run's report.
    float rate_count() const { return m_rate_count.load(std::memory_order_relaxed); }
    float rate_mean() const { return m_rate_mean.load(std::memory_order_relaxed); }
    float rate_square_sum() const { return m_rate_square_sum.load(std::memory_order_relaxed); }
    // Any thread: body bytes received so far, counted as they arrive (failed
    // transfers too), and those of the transfer going on now (0 between
    // transfers): what the install page's rate and bar follow.
    long long received_bytes() const { return m_received_bytes.load(std::memory_order_relaxed); }
    long long transfer_bytes() const { return m_transfer_bytes.load(std::memory_order_relaxed); }
    // Read after the blob of a failure has been taken from the output queue.
    int error_count() const { return m_error_count.load(); }
    float retry_time() const { return m_retry_time.load(); }

    const std::string& base_url() const { return m_base_url; }

protected:
    // Returns the time-out in seconds after a network failure, else 0.
    float process(ins_req_file* const& in, ins_encoded_file*& out) override;
    void cleanup() override; // on the worker: releases the transfer handle
    void take_input(ins_req_file*& item) override;

private:
    static size_t write_cb(char* bytes, size_t size, size_t count, void* reader);
    size_t store(char* bytes, size_t n); // write_cb's work: n, or 0 to fail the transfer
    static int progress_cb(void* reader, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    float app_now() const;
    int64_t transfer_now() const;
    void record_sample(float seconds, float kilobytes);
    float time_out_for_failure(err_code_t code);
    bool too_slow();
    void log_failure(const ins_encoded_file& blob);
    std::string server_name() const;

    std::string m_base_url;
    ins_url_timing m_timing;
    ins_blob_budget* m_budget = nullptr;
    ins_mirror_board* m_board = nullptr;
    int m_mirror = -1;
    CURL* m_curl = nullptr; // worker thread only
    char m_curl_detail[CURL_ERROR_SIZE] = {}; // libcurl's own words on the last failure

    static constexpr int sample_ring = 20;
    std::array<std::atomic<float>, sample_ring> m_sample_seconds{};
    std::array<std::atomic<float>, sample_ring> m_sample_kb{};
    std::atomic<int32_t> m_sample_count{1}; // the first pair is (0, 0)
    std::atomic<float> m_rate_count{0};
    std::atomic<float> m_rate_mean{0};
    std::atomic<float> m_rate_square_sum{0};
    std::atomic<float> m_total_kb{0};
    std::atomic<float> m_total_seconds{0};
    std::atomic<long long> m_received_bytes{0};
    std::atomic<long long> m_transfer_bytes{0};

    std::vector<char>* m_write_target = nullptr; // worker thread, during a transfer
    const ins_rel_path* m_part_target = nullptr; // the path a large blob's part file goes beside
    std::shared_ptr<ins_part_file> m_write_part; // a large blob's bytes, during its transfer
    UTL_http_stall_watch m_stall; // stall_limit_us on the stall clock
    UTL_peer_count m_body;        // the body so far against what the release gives its files
    int32_t m_timed_out = 0;
    // the slow-transfer watch, worker thread only
    bool m_patient = false;
    int32_t m_too_slow = 0;
    int64_t m_window_start_us = 0;
    long long m_window_bytes = 0;
    double m_slow_rate = 0, m_slow_floor = 0;
    std::atomic<int32_t> m_error_count{0};
    std::atomic<float> m_retry_time{-1.0f};
};
