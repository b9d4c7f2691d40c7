// ins_url_reader: downloads into memory, time-outs for failing servers, rates.
// [SECTION] clocks and construction
// [SECTION] the transfer
// [SECTION] rates
// [SECTION] time-outs
#include "ins_url_reader.h"

#include "FILE_ops.h"
#include "ins_engine.h"
#include "ins_hd_writer.h"
#include "ins_stage_slots.h"
#include "UTL_http.h"
#include "UTL_log.h"
#include "UTL_clock.h"
#include "UTL_string.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// ---------------------------------------------------------------------------
// [SECTION] clocks and construction
// ---------------------------------------------------------------------------

ins_url_reader::ins_url_reader(UTL_atomic_fifo<ins_req_file*>* in,
                               UTL_atomic_fifo<ins_encoded_file*>* out,
                               const std::string& base_url, ins_url_timing timing,
                               ins_blob_budget* budget, ins_mirror_board* board, int mirror)
    : UTL_fifo_processor(1, in, out, nullptr, "Net Read"), m_base_url(base_url),
      m_timing(std::move(timing)), m_budget(budget),
      m_board(board && mirror >= 0 && mirror < board->count() ? board : nullptr),
      m_mirror(m_board ? mirror : -1), m_stall(m_timing.stall_limit_us, m_timing.stall_clock)
{
    for (int i = 0; i < sample_ring; ++i) {
        m_sample_seconds[i].store(0);
        m_sample_kb[i].store(0);
    }
}

ins_url_reader::~ins_url_reader()
{
    stop(); // the worker uses our members until it has ended
}

float ins_url_reader::app_now() const
{
    return m_timing.app_clock ? m_timing.app_clock() : UTL_app_time();
}

int64_t ins_url_reader::transfer_now() const
{
    return m_timing.transfer_clock ? m_timing.transfer_clock() : UTL_fifo_monotonic_us();
}

std::string ins_url_reader::server_name() const
{
    return m_board ? m_board->name(m_mirror) + " (" + m_base_url + ")" : m_base_url;
}

// The mirror's own requests first, then the common queue, where the halt
// token comes. A left mirror fetches no more of the common requests: it
// hands them on to a mirror still asked (or fetches itself when that
// mirror's queue is full).
void ins_url_reader::take_input(ins_req_file*& item)
{
    if (!m_board) {
        m_input->read(item, -1);
        return;
    }
    UTL_atomic_fifo<ins_req_file*>& own = m_board->queue(m_mirror);
    for (;;) {
        if (own.read(item, 0)) return;
        if (!m_input->read(item, 20)) continue;
        if (!item || !m_board->is_left(m_mirror) || is_cancelled()) return;
        const int other = m_board->next_usable(m_mirror);
        if (other < 0) return;
        item->mirror = other;
        if (!m_board->queue(other).write(item, 0)) return;
    }
}

void ins_url_reader::cleanup()
{
    if (m_curl) curl_easy_cleanup(m_curl);
    m_curl = nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] the transfer
// ---------------------------------------------------------------------------

namespace {

// The most bytes the download for slots may bring: what the manifest gives
// for every file it carries. A packed folder's archive holds the whole
// folder, wanted files or not, and the folder's entries stand together.
long long download_cap(const std::vector<int>& slots)
{
    if (slots.empty()) return FILE_whole_file_limit;
    double kb = 0;
    size_t entries = 0, names = 0;
    auto add = [&](const file_version_struct& v) {
        kb += double(v.compressed_kb);
        ++entries;
        names += v.path.size();
    };
    auto same_folder = [](const file_version_struct* v, const file_version_struct& of) {
        if (!v || (v->packaging & 0xC0) != ins_pack_folder) return false;
        const std::string_view a(v->path), b(of.path);
        return a.substr(0, a.rfind('/') + 1) == b.substr(0, b.rfind('/') + 1);
    };
    int done_to = -1; // slots come in manifest order: a folder is counted once
    for (int slot : slots) {
        const file_version_struct* v = ins_newest_version(slot);
        if (!v) return FILE_whole_file_limit;
        if ((v->packaging & 0xC0) != ins_pack_folder) {
            add(*v);
            continue;
        }
        if (slot <= done_to) continue;
        int first = slot;
        while (first > 0 && same_folder(ins_newest_version(first - 1), *v)) --first;
        int last = slot;
        while (same_folder(ins_newest_version(last + 1), *v)) ++last;
        for (int i = first; i <= last; ++i) add(*ins_newest_version(i));
        done_to = last;
    }
    return std::min<long long>(UTL_download_cap(kb, entries, names), FILE_whole_file_limit);
}

} // namespace

size_t ins_url_reader::write_cb(char* bytes, size_t size, size_t count, void* reader)
{
    auto* self = static_cast<ins_url_reader*>(reader);
    const size_t n = self->store(bytes, size * count);
    if (n) {
        self->m_received_bytes.fetch_add((long long)n, std::memory_order_relaxed);
        self->m_transfer_bytes.fetch_add((long long)n, std::memory_order_relaxed);
    }
    return n;
}

size_t ins_url_reader::store(char* bytes, size_t n)
{
    std::vector<char>* target = m_write_target;
    if (!target) return 0;
    if (!m_body.take(n)) return 0; // more than the release's files: ended at once (result 23)
    if (m_write_part) {
        if (m_write_part->append(bytes, n)) return 0; // result 23
        m_stall.restart();
        return n;
    }
    // A blob in memory is at most what a whole-file write accepts; a server
    // sending more, or memory running out, ends the transfer (result 23).
    if ((long long)(target->size() + n) > FILE_whole_file_limit) return 0;
    try {
        curl_off_t length = -1;
        if (target->capacity() == 0)
            curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // A large blob goes to a part file in its target's folder, so memory
        // does not grow with the size of one file; where none can be made it
        // stays in memory.
        if ((length > ins_stream_threshold ||
             (long long)(target->size() + n) > ins_stream_threshold) &&
            m_part_target && !m_part_target->empty() &&
            !ins_part_file::create(*m_part_target, m_write_part)) {
            if (m_write_part->append(target->data(), target->size()) ||
                m_write_part->append(bytes, n))
                return 0;
            std::vector<char>().swap(*target);
            m_stall.restart();
            return n;
        }
        // room for the announced length at once: growing by doubling would
        // copy the blob again and again, and leave up to half of it unused
        if (length > 0 && length <= FILE_whole_file_limit) target->reserve(size_t(length));
        target->insert(target->end(), static_cast<char*>(bytes), static_cast<char*>(bytes) + n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_stall.restart();
    return n;
}

int ins_url_reader::progress_cb(void* reader, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* self = static_cast<ins_url_reader*>(reader);
    if (self->m_stall.stalled()) {
        self->m_timed_out = 1;
        return 1;
    }
    if (self->too_slow()) {
        self->m_too_slow = 1;
        return 1;
    }
    return self->is_cancelled() ? 1 : 0;
}

// Judged once a window: the bytes of the window against the other mirrors'
// medians. Small files end within their first window and are never judged.
bool ins_url_reader::too_slow()
{
    if (!m_board || m_patient || m_timing.slow_window <= 0) return false;
    const int64_t now = transfer_now();
    const int64_t span = now - m_window_start_us;
    if (span < int64_t(double(m_timing.slow_window) * 1e6)) return false;
    const long long bytes = m_transfer_bytes.load(std::memory_order_relaxed);
    const double rate = double(bytes - m_window_bytes) * 1e6 / double(span);
    m_window_start_us = now;
    m_window_bytes = bytes;
    const double floor =
        double(m_timing.slow_fraction) * m_board->best_other_median(m_mirror, m_timing.slow_min_samples);
    if (floor <= 0 || rate >= floor) return false;
    m_slow_rate = rate;
    m_slow_floor = floor;
    return true;
}

// Every failure of a transfer, with the server's name and libcurl's own
// words; a cause that keeps coming back is logged now and then, counted.
void ins_url_reader::log_failure(const ins_encoded_file& blob)
{
    const err_code_t code = blob.err.code;
    if (code == err_ok || code == make_err(err_domain_errno, ECANCELED)) return;
    int times = 1;
    if (m_board && !m_board->note_cause(m_mirror, code, times)) return;
    std::string detail;
    if (m_too_slow)
        detail = stl_printf("%.0f bytes a second, under %.0f%% of another server's %.0f",
                            m_slow_rate, double(m_timing.slow_fraction) * 100.0,
                            m_slow_floor / double(m_timing.slow_fraction));
    else if (m_curl_detail[0] && err_domain_of(code) == err_domain_curl)
        detail = m_curl_detail;
    halden_log_write(halden_log_error, "INS", "Server %s failed %s: %s%s%s%s", server_name().c_str(),
                     blob.err.path.c_str(), error_str(code).c_str(), detail.empty() ? "" : " (",
                     detail.c_str(), detail.empty() ? "" : ")");
    if (times > 1)
        halden_log_write(halden_log_error, "INS", "Server %s has failed this way %d times.",
                         server_name().c_str(), times);
}

float ins_url_reader::process(ins_req_file* const& in, ins_encoded_file*& out)
{
    std::unique_ptr<ins_req_file> request(in);
    auto blob = std::make_unique<ins_encoded_file>();
    m_too_slow = 0;

    // the download-URL stage failed for it: passed on, nothing fetched
    if (request->err.code != err_ok) {
        blob->err = request->err;
        blob->slots = std::move(request->slots);
        out = blob.release();
        return 0;
    }

    const std::string& path = request->path;
    const bool full = path.size() > 3 && (path[0] == 'h' || path[0] == 'H') &&
                      (path[1] == 't' || path[1] == 'T') && (path[2] == 't' || path[2] == 'T') &&
                      (path[3] == 'p' || path[3] == 'P');
    std::string url = full ? path : m_base_url + path;
    UTL_http_encode_url(url);

    if (m_budget) m_budget->wait_for_room([this] { return is_cancelled(); });
    if (is_cancelled()) {
        INS_FAIL(blob->err, make_err(err_domain_errno, ECANCELED), url, ins_origin_download);
        out = blob.release();
        return 0;
    }

    const int64_t start = transfer_now();
    if (!m_curl) m_curl = curl_easy_init();
    CURLcode result = CURLE_FAILED_INIT;
    if (m_curl) {
        // the handle is reused: an empty proxy setting leaves an earlier
        // transfer's proxy in force
        result = UTL_http_setup_easy(m_curl, {url.c_str(), &ins_url_reader::write_cb,
                                              &ins_url_reader::progress_cb, this,
                                              m_timing.connect_time_out});
    }
    // a large blob's part file goes into the folder of its first file
    const file_version_struct* first =
        request->slots.empty() ? nullptr : ins_newest_version(request->slots.front());
    m_body.restart(download_cap(request->slots));
    // an announced length above it is refused before the body (result 63)
    if (m_curl && result == CURLE_OK)
        result = curl_easy_setopt(m_curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_body.cap()));
    if (m_curl && result == CURLE_OK) {
        m_curl_detail[0] = '\0';
        result = curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_curl_detail);
    }
    if (m_curl && result == CURLE_OK) {
        m_timed_out = 0;
        m_patient = request->patient;
        m_window_start_us = m_board ? transfer_now() : 0;
        m_window_bytes = 0;
        m_write_target = &blob->data;
        m_part_target = first ? &first->path : nullptr;
        m_stall.restart();
        result = curl_easy_perform(m_curl);
        m_transfer_bytes.store(0, std::memory_order_relaxed);
        m_write_target = nullptr;
        m_part_target = nullptr;
        blob->part = std::move(m_write_part);
        if (result == CURLE_ABORTED_BY_CALLBACK && (m_timed_out || m_too_slow))
            result = CURLE_OPERATION_TIMEDOUT;
        if (result == CURLE_OUT_OF_MEMORY && UTL_http_whose_fault(result) != result) {
            result = CURLE_WEIRD_SERVER_REPLY;
            std::snprintf(m_curl_detail, sizeof m_curl_detail, "%s",
                          "a part of the answer, such as a header line, is larger than we take");
        }
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    }

    const float seconds = float(transfer_now() - start) / 1000000.0f;
    m_total_seconds.store(m_total_seconds.load() + seconds);
    const long long got = blob->part ? blob->part->size() : (long long)blob->data.size();
    m_total_kb.store(m_total_kb.load() + float(got) / 1000.0f);
    record_sample(m_total_seconds.load(), m_total_kb.load());

    if (result != CURLE_OK) blob->part.reset(); // its part file goes
    if (result == CURLE_FILESIZE_EXCEEDED || (result == CURLE_WRITE_ERROR && m_body.passed())) {
        blob->data.clear();
        INS_FAIL(blob->err, UTL_err_too_long, url, ins_origin_download);
        halden_log_write(halden_log_error, "INS", "%s: the server sent or announced more than the %lld bytes "
                         "the release gives for it", url.c_str(), (long long)m_body.cap());
    } else if (result == CURLE_ABORTED_BY_CALLBACK) {
        blob->data.clear();
        INS_FAIL(blob->err, make_err(err_domain_errno, ECANCELED), url, ins_origin_download);
    } else if (result != CURLE_OK) {
        blob->data.clear();
        INS_FAIL(blob->err, UTL_http_curl_err(result), url, ins_origin_download);
    } else {
        long status = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        if (status == 200) {
            blob->name = url;
            if (m_board && seconds > 0) m_board->record_rate(m_mirror, double(got) / double(seconds));
        } else {
            blob->data.clear();
            blob->part.reset();
            INS_FAIL(blob->err, UTL_http_status_err(status), url, ins_origin_download);
        }
    }
    blob->data.shrink_to_fit();
    if (m_budget && !blob->data.empty()) {
        blob->budgeted = (long long)blob->data.size();
        m_budget->hold(blob->budgeted);
    }
    blob->slots = std::move(request->slots);
    blob->mirror = m_mirror;
    log_failure(*blob);
    const err_code_t code = blob->err.code;
    out = blob.release();

    // a server breaking the protocol sits out a time-out like a failing network
    return UTL_http_is_error_bad_net(code) || UTL_http_is_error_peer_fault(code)
               ? time_out_for_failure(code)
               : 0.0f;
}

// ---------------------------------------------------------------------------
// [SECTION] rates
// ---------------------------------------------------------------------------

// One (cumulative seconds, cumulative kilobytes) pair per finished transfer,
// and the running mean and squared deviations of per-transfer rates (Welford).
void ins_url_reader::record_sample(float seconds, float kilobytes)
{
    const int32_t count = m_sample_count.load();
    const int newest = (count + sample_ring - 1) % sample_ring;
    const float t = m_sample_seconds[newest].load(), k = m_sample_kb[newest].load();
    if (seconds == t) return;
    const float rate = (kilobytes - k) / (seconds - t);
    const float n = m_rate_count.load() + 1;
    const float old_mean = m_rate_mean.load();
    const float new_mean = old_mean + (rate - old_mean) / n;
    m_rate_count.store(n, std::memory_order_relaxed);
    m_rate_mean.store(new_mean, std::memory_order_relaxed);
    m_rate_square_sum.store(m_rate_square_sum.load() + (rate - new_mean) * (rate - old_mean),
                            std::memory_order_relaxed);
    m_sample_seconds[count % sample_ring].store(seconds);
    m_sample_kb[count % sample_ring].store(kilobytes);
    m_sample_count.store(count + 1);
}

float ins_url_reader::get_dl_rate_now() const
{
    const float total_seconds = m_total_seconds.load(std::memory_order_relaxed);
    if (total_seconds == 0) return 0;
    const float overall = m_total_kb.load(std::memory_order_relaxed) / total_seconds;
    const int32_t count = m_sample_count.load();
    if (count <= 1) return overall;
    float sum = 0;
    int intervals = 0;
    for (int32_t i = std::max(0, count - sample_ring); i + 1 < count; ++i) {
        const int a = i % sample_ring, b = (i + 1) % sample_ring;
        sum += (m_sample_kb[b].load() - m_sample_kb[a].load()) /
               (m_sample_seconds[b].load() - m_sample_seconds[a].load());
        ++intervals;
    }
    const float mean = intervals ? sum / float(intervals) : -1.0f;
    return (mean >= 0) ? mean : overall; // a NaN mean fails the test too
}

// ---------------------------------------------------------------------------
// [SECTION] time-outs
// ---------------------------------------------------------------------------

float ins_url_reader::time_out_for_failure(err_code_t code)
{
    const float now = app_now();
    int previous = m_error_count.load();
    // measured from the end of the last time-out, not from the last failure
    if (previous > 0 && now - m_retry_time.load() > m_timing.forget_after) {
        halden_log_write(halden_log_info, "INS",
                         "Server %s had its last error %f seconds ago; resetting error counter.\n",
                         m_base_url.c_str(), double(now - m_retry_time.load()));
        previous = 0;
    }
    const int steps = std::min(previous, m_timing.time_out_steps);
    m_error_count.store(previous + 1);
    const float time_out = float(steps) * m_timing.time_out_step + m_timing.first_time_out;
    m_retry_time.store(now + time_out);
    halden_log_write(halden_log_error, "INS",
                     "Server %s hit error %s and will time out for %f seconds.  "
                     "Error count is now %d.\n",
                     m_base_url.c_str(), error_str(code).c_str(), double(time_out), previous + 1);
    return time_out;
}
