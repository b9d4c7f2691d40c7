// ins_engine_run: the installation run. The main thread owns the pipeline
// (readers, decompressor, disk writer) and drives it once a frame without
// ever blocking: it feeds requests while the input queue takes them, collects
// every result present, asks again for network failures and protocol faults
// and, within a budget, for bad downloads, and halts on anything else. With
// several mirrors, a file one mirror could not give (a status, wrong data, a
// fault on the way) is asked of another through that mirror's own queue; the
// run halts on it only once no mirror is left to ask.
// Tear-down stops the stages front to back while draining the results, so it
// ends whether the run finished, halted or is cancelled with work in flight.
// [SECTION] state
// [SECTION] helpers
// [SECTION] building and tearing down
// [SECTION] choosing a mirror
// [SECTION] one frame
// [SECTION] cancel, errors, statistics
#include "ins_engine_run.h"

#include "UTL_http.h"
#include "UTL_log.h"
#include "UTL_peer_limits.h"
#include "ins_decompressor.h"
#include "ins_dvd_reader.h"
#include "ins_failure_text.h"
#include "ins_globals.h"
#include "ins_engine.h"
#include "ins_hd_writer.h"
#include "ins_mirror_board.h"
#include "ins_rate_meter.h"
#include "ins_stage_slots.h"
#include "UTL_clock.h"
#include "UTL_string.h"
#include "UTL_translate.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] state
// ---------------------------------------------------------------------------

constexpr int k_in_capacity = 400;
constexpr int k_encode_capacity = 400;
constexpr int k_decode_capacity = 32;
// Results are small; the main thread empties the queue once a frame, so its
// size caps the files a second a run can finish (32 a 16 ms frame would be
// 2,000 a second).
constexpr int k_out_capacity = 1024;
// Kept connections to each mirror: one request at a time on one connection
// leaves it idle for a round trip per file, which small files cannot hide.
// Eight, as the scripts a user would write instead keep (aria2c -j 8).
constexpr int k_readers_per_mirror = 8;
int s_readers_per_mirror = k_readers_per_mirror;
// Readers in all, whatever the length of the server list: past the first
// few connections more of them add little speed, while each costs a thread
// and its sockets, and a list of hundreds of mirrors would exhaust both.
constexpr int k_max_net_readers = 16;
constexpr int k_sign_capacity = 64;
// Fetched blobs not yet written, in bytes: enough to keep every decoder and
// the writer busy, little enough that a release of large files does not
// hold hundreds of them at once.
constexpr long long k_blob_budget_bytes = 16LL << 20;

// A mirror that gave wrong data for this many files, while another mirror
// is still asked, serves another build: it is asked nothing more this run.
constexpr int k_leave_after_bad_files = 3;

// What each mirror did with one request (keyed by its smallest slot).
struct file_tries {
    std::vector<std::string> answers; // the last failure's words, or ""
    std::vector<char> missing;        // answered that it has no such file (a status)
    std::vector<char> in_transit;     // failed on the way (network, protocol, slow)
    std::vector<int> bad;             // gave wrong data, so many times
};

// own code of a wrong checksum; the zip domain means a damaged archive
constexpr err_code_t k_bad_checksum = ins_err_bad_checksum;
constexpr err_code_t k_cancelled = make_err(err_domain_errno, ECANCELED);

// One run's state, from building the pipeline to tearing it down. The queues
// come first, so that destroying the record stops the stages before their
// queues go.
struct run_state {
    std::unique_ptr<ins_blob_budget> s_blob_budget; // outlives every stage that counts in it
    std::unique_ptr<ins_mirror_board> s_board;      // mirrors only; outlives their readers
    std::unique_ptr<UTL_atomic_fifo<ins_req_file*>> s_in_fifo;
    std::unique_ptr<UTL_atomic_fifo<ins_encoded_file*>> s_encode_fifo;
    std::unique_ptr<UTL_atomic_fifo<ins_decoded_file*>> s_decode_fifo;
    std::unique_ptr<UTL_atomic_fifo<ins_file_result*>> s_out_fifo;
    std::unique_ptr<UTL_atomic_fifo<ins_req_file*>> s_sign_fifo; // signed requests, to their reader
    UTL_fifo_stage<ins_url_signer> s_url_signer;
    std::vector<UTL_fifo_stage<ins_url_reader>> s_net_readers;
    UTL_fifo_stage<ins_dvd_reader> s_dvd_reader;
    UTL_fifo_stage<ins_decompressor> s_decompressor; // non-null exactly while the pipeline exists
    UTL_fifo_stage<ins_hd_writer> s_hd_writer;
    std::deque<std::unique_ptr<ins_req_file>> s_retry_list;
    int s_readers_each = 1; // of each mirror that has readers, the first in the list

    int s_tickets_in = 0;
    int s_tickets_out = 0;
    int s_installed_files = 0;
    int s_bad_dl = 0;
    int s_bad_net = 0;
    int s_moved = 0; // asked of another mirror after one could not give it
    std::map<int, file_tries> s_tries;
    std::vector<int> s_bad_files; // per mirror: files it gave wrong data for
    float s_start_time = 0;
    float s_down_now = 0;
    float s_down_tot = 0;
    // What the page shows: one meter a server row, the entries whose result
    // came for good, and the kilobytes done as last shown (never less).
    std::vector<ins_rate_meter> s_rate_meters;
    std::vector<size_t> s_reader_row; // the row of each net reader, in order
    std::vector<char> s_settled;
    float s_shown_done = 0;

    // A fresh record that keeps the two figures the progress display still
    // reads once the run has ended.
    run_state torn_down() const
    {
        run_state fresh;
        fresh.s_down_now = s_down_now;
        fresh.s_down_tot = s_down_tot;
        return fresh;
    }
};
run_state s_run;

// What outlives a run.
dl_stats s_last_stats;
err_code_t install_err_num = err_ok;
std::string install_err_msg;
std::string install_err_path;

ins_url_timing s_timing; // tests shorten the readers' time-outs
ins_url_signer_hooks s_signer_hooks; // tests shorten the download-URL stage's wait

// ---------------------------------------------------------------------------
// [SECTION] helpers
// ---------------------------------------------------------------------------

int entry_count() { return int(sim_info.histories.size()); }
bool install_flag(int entry)
{
    const file_version_struct* v = ins_newest_version(entry);
    return v && v->install;
}
int disc_of(int entry)
{
    const file_version_struct* v = ins_newest_version(entry);
    return v ? v->disc : -1;
}

void skip_not_installed(int& index)
{
    while (index < entry_count() && !install_flag(index)) ++index;
}

// The entry being installed now: the first wanted one whose result has not
// come. Readers finish out of order, so the highest entry done would run
// ahead to the end while earlier large files still download.
void skip_settled(int& progress)
{
    const int settled = int(s_run.s_settled.size());
    while (progress < entry_count() &&
           (!install_flag(progress) || (progress < settled && s_run.s_settled[size_t(progress)])))
        ++progress;
}

void settle(int slot)
{
    if (slot >= 0 && size_t(slot) < s_run.s_settled.size()) s_run.s_settled[size_t(slot)] = 1;
}

std::string request_path(int entry, int disc)
{
    const file_version_struct* v = ins_newest_version(entry);
    const std::string name = suffix_for_file(v ? v->path : std::string(), entry);
    if (disc != -1) return sim_info.disc_root + sim_info.release_name + "/" + name;
    return sim_info.release_name + "/" + name;
}

bool is_bad_net(const ins_file_result& r) { return UTL_http_is_error_bad_net(r.err.code); }

// Failed on the way, through no fault of the file: asked again without end.
bool is_in_transit(const ins_file_result& r)
{
    return is_bad_net(r) || UTL_http_is_error_peer_fault(r.err.code);
}

bool is_bad_code(err_code_t code)
{
    // a file longer than the release gives, or announced so, is a damaged download too
    return code == k_bad_checksum || err_domain_of(code) == err_domain_zip || code == UTL_err_too_long ||
           code == UTL_err_wrong_size;
}

bool is_bad_download(const ins_file_result& r)
{
    if (is_bad_net(r)) return false;
    if (is_bad_code(r.err.code)) return true;
    for (const one_file_result& f : r.files)
        if (is_bad_code(f.err.code)) return true;
    return false;
}

void log_err(const ins_err& err)
{
    if (err.code == err_ok || err.code == k_cancelled) return;
    halden_log_write(halden_log_error, "INS", "Error processing %s: %s (%s:%d)", err.path.c_str(),
                     error_str(err.code).c_str(), err.src_file ? err.src_file : "", err.src_line);
    halden_log_flush();
}

void log_all_errs(const ins_file_result& r)
{
    log_err(r.err);
    for (const one_file_result& f : r.files) log_err(f.err);
}

bool no_net_reader_free()
{
    // a reader the system gave no thread takes nothing
    for (const auto& reader : s_run.s_net_readers)
        if (reader->started_count() > 0 && !reader->is_in_penalty_box_now()) return false;
    return true; // also with no net reader at all, as with a disc
}

void compute_stats(dl_stats& stats)
{
    stats = dl_stats();
    stats.file_count = s_run.s_installed_files;
    stats.chunk_count = s_run.s_tickets_out;
    stats.total_kb = s_run.s_down_now;
    stats.download_secs = UTL_app_time() - s_run.s_start_time;
    stats.retry_count = s_run.s_bad_net + s_run.s_bad_dl + s_run.s_moved;
    double n = 0, nm = 0, q = 0, dof = 0;
    for (const auto& reader : s_run.s_net_readers) {
        const double ni = reader->rate_count();
        n += ni;
        nm += ni * reader->rate_mean();
        q += reader->rate_square_sum();
        dof += ni - 1;
    }
    // no samples (a disc, or nothing fetched): no rate rather than 0/0
    stats.rate_kbps = n > 0 ? float(nm / n) : 0.0f;
    stats.rate_deviation_kbps = dof > 0 ? float(std::sqrt(q / dof)) : 0.0f;
}

// ---------------------------------------------------------------------------
// [SECTION] building and tearing down
// ---------------------------------------------------------------------------

// The stages that started without any thread, as the run's error: a stage
// with some of its threads works on with those, readers of a mirror without
// any leave the queue to the others, but a stage nobody stands in for would
// leave the run waiting for ever.
template <class Stage>
bool lacks_workers(const UTL_fifo_stage<Stage>& stage, ins_err& err)
{
    if (!stage || stage->started_count() > 0) return false;
    INS_FAIL(err, stage->start_error(), stage->name(), ins_origin_local);
    return true;
}

ins_err pipeline_start_error()
{
    ins_err err;
    if (lacks_workers(s_run.s_dvd_reader, err) || lacks_workers(s_run.s_url_signer, err) ||
        lacks_workers(s_run.s_decompressor, err) || lacks_workers(s_run.s_hd_writer, err))
        return err;
    bool any_reader = s_run.s_net_readers.empty();
    for (const auto& reader : s_run.s_net_readers) any_reader = any_reader || !lacks_workers(reader, err);
    if (any_reader) err = ins_err();
    return err;
}

void build_any_pipeline()
{
    s_run.s_blob_budget = std::make_unique<ins_blob_budget>(k_blob_budget_bytes);
    s_run.s_in_fifo = std::make_unique<UTL_atomic_fifo<ins_req_file*>>(k_in_capacity);
    s_run.s_encode_fifo = std::make_unique<UTL_atomic_fifo<ins_encoded_file*>>(k_encode_capacity);
    s_run.s_decode_fifo = std::make_unique<UTL_atomic_fifo<ins_decoded_file*>>(k_decode_capacity);
    s_run.s_out_fifo = std::make_unique<UTL_atomic_fifo<ins_file_result*>>(k_out_capacity);

    if (sim_info.data_source == ins_data_src_disc) {
        s_run.s_dvd_reader =
            UTL_start_stage<ins_dvd_reader>(s_run.s_in_fifo.get(), s_run.s_encode_fifo.get());
    } else if (sim_info.data_source == ins_data_src_url_service) {
        // the service signs each request's address; one reader fetches them all
        s_run.s_sign_fifo = std::make_unique<UTL_atomic_fifo<ins_req_file*>>(k_sign_capacity);
        s_run.s_url_signer = UTL_start_stage<ins_url_signer>(
            s_run.s_in_fifo.get(), s_run.s_sign_fifo.get(), s_signer_hooks);
        // as many kept connections as a mirror gets: one would idle for a
        // round trip per file
        for (int i = 0; i < s_readers_per_mirror; ++i) {
            s_run.s_net_readers.push_back(UTL_start_stage<ins_url_reader>(
                s_run.s_sign_fifo.get(), s_run.s_encode_fifo.get(), std::string(), s_timing,
                s_run.s_blob_budget.get()));
            s_run.s_reader_row.push_back(0);
        }
    } else {
        // every mirror takes from the same queue, so a fast one takes more;
        // a long list shares the readers out among its first mirrors
        const int mirrors = std::max<int>(1, int(server_list.mirrors.size()));
        s_run.s_readers_each = std::clamp(k_max_net_readers / mirrors, 1, s_readers_per_mirror);
        const size_t used = std::min(server_list.mirrors.size(),
                                     size_t(std::max(1, k_max_net_readers / s_run.s_readers_each)));
        std::vector<std::string> names;
        for (size_t m = 0; m < used; ++m) names.push_back(server_list.mirrors[m].name);
        s_run.s_board = std::make_unique<ins_mirror_board>(std::move(names), k_in_capacity);
        s_run.s_bad_files.assign(used, 0);
        for (size_t m = 0; m < used; ++m)
            for (int i = 0; i < s_run.s_readers_each; ++i) {
                s_run.s_net_readers.push_back(UTL_start_stage<ins_url_reader>(
                    s_run.s_in_fifo.get(), s_run.s_encode_fifo.get(),
                    "http://" + server_list.mirrors[m].host + server_list.mirrors[m].path, s_timing,
                    s_run.s_blob_budget.get(), s_run.s_board.get(), int(m)));
                s_run.s_reader_row.push_back(m);
            }
    }
    s_run.s_decompressor =
        UTL_start_stage<ins_decompressor>(s_run.s_encode_fifo.get(), s_run.s_decode_fifo.get(),
                                          s_run.s_blob_budget.get());
    s_run.s_hd_writer =
        UTL_start_stage<ins_hd_writer>(s_run.s_decode_fifo.get(), s_run.s_out_fifo.get(),
                                       s_run.s_blob_budget.get());

    // the counters are fresh from the last tear-down; the kept two start over
    s_run.s_down_now = s_run.s_down_tot = 0;
    for (const file_history_struct& h : sim_info.histories)
        if (h.newest().install) s_run.s_down_tot += h.newest().compressed_kb;
    s_run.s_start_time = UTL_app_time();
    s_run.s_settled.assign(sim_info.histories.size(), 0);
    const size_t rows = sim_info.data_source == ins_data_src_mirrors ? server_list.mirrors.size()
                        : sim_info.data_source == ins_data_src_url_service ? 1
                                                                              : 0;
    s_run.s_rate_meters.assign(rows, ins_rate_meter());
    const double now = double(UTL_fifo_monotonic_us()) / 1e6;
    for (ins_rate_meter& meter : s_run.s_rate_meters) meter.sample(now, 0);
}

void nuke_any_pipeline()
{
    if (s_run.s_out_fifo) compute_stats(s_last_stats);
    auto drop = [](ins_file_result* r) { delete r; };
    // Requests nobody took yet are not wanted any more; taking them out also
    // leaves room for every reader's halt token, so no halt can block.
    auto drop_requests = [] {
        ins_req_file* r = nullptr;
        while (s_run.s_in_fifo && s_run.s_in_fifo->read(r, 0)) delete r;
        for (int m = 0; s_run.s_board && m < s_run.s_board->count(); ++m)
            while (s_run.s_board->queue(m).read(r, 0)) delete r;
        // signed ones too, once the service's stage has stopped writing them
        while (!s_run.s_url_signer && s_run.s_sign_fifo && s_run.s_sign_fifo->read(r, 0)) delete r;
    };
    if (s_run.s_dvd_reader) {
        drop_requests();
        s_run.s_dvd_reader->stop_draining(*s_run.s_out_fifo, drop);
        s_run.s_dvd_reader.reset();
    }
    if (s_run.s_url_signer) {
        drop_requests();
        s_run.s_url_signer->stop_draining(*s_run.s_out_fifo, drop);
        s_run.s_url_signer.reset();
    }
    // The readers share one input queue: all halt tokens go in before any
    // reader waits for its thread, or one reader could eat another's token.
    // Each stage cancels itself as it stops, so no transfer holds it up.
    drop_requests();
    for (auto& reader : s_run.s_net_readers) reader->send_halt();
    for (auto it = s_run.s_net_readers.rbegin(); it != s_run.s_net_readers.rend(); ++it) {
        (*it)->stop_draining(*s_run.s_out_fifo, drop);
        it->reset();
    }
    s_run.s_net_readers.clear();
    if (s_run.s_decompressor) s_run.s_decompressor->stop_draining(*s_run.s_out_fifo, drop);
    if (s_run.s_hd_writer) s_run.s_hd_writer->stop_draining(*s_run.s_out_fifo, drop);
    s_run.s_decompressor.reset();
    s_run.s_hd_writer.reset();
    // every stage is gone: the queues, the retry list and the counters go too
    s_run = s_run.torn_down();
}

void store_error(const ins_err& err)
{
    install_err_num = err.code;
    install_err_msg = ins_failure_text(err); // what happened, to which file, from which server
    install_err_path = err.path;
}

// The queue a request goes to: its mirror's own, or the common one.
UTL_atomic_fifo<ins_req_file*>& queue_for(const ins_req_file& req)
{
    if (s_run.s_board && req.mirror >= 0 && req.mirror < s_run.s_board->count())
        return s_run.s_board->queue(req.mirror);
    return *s_run.s_in_fifo;
}

int first_slot(const std::vector<int>& slots)
{
    int first = slots.empty() ? 0 : slots.front();
    for (int s : slots) first = std::min(first, s);
    return first;
}

// Asks again for the files of a failed result, of one mirror (-1: of
// whichever takes it); true when the caller is to return 4 (no net reader
// is free to take it).
bool ask_again(const ins_file_result& result, int disc, int mirror = -1, bool patient = false)
{
    auto req = std::make_unique<ins_req_file>();
    req->slots = result.slots;
    req->path = request_path(first_slot(req->slots), disc);
    req->mirror = mirror;
    req->patient = patient;
    ins_req_file* raw = req.get();
    if (s_run.s_retry_list.empty() && queue_for(*req).write(raw, 0)) {
        req.release();
        ++s_run.s_tickets_in;
    } else {
        s_run.s_retry_list.push_back(std::move(req)); // a later frame moves it in
    }
    if (no_net_reader_free()) {
        store_error(result.err);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// [SECTION] choosing a mirror
// ---------------------------------------------------------------------------

// The mirror that answered a result, when the run has mirrors; else -1.
int mirror_of(const ins_file_result& r)
{
    return s_run.s_board && r.mirror >= 0 && r.mirror < s_run.s_board->count() ? r.mirror : -1;
}

file_tries& tries_of(const ins_file_result& r)
{
    file_tries& t = s_run.s_tries[first_slot(r.slots)];
    const size_t n = size_t(s_run.s_board->count());
    if (t.answers.size() != n) {
        t.answers.assign(n, std::string());
        t.missing.assign(n, 0);
        t.in_transit.assign(n, 0);
        t.bad.assign(n, 0);
    }
    return t;
}

// Some reader of the mirror takes requests now (not all sit out a time-out).
bool mirror_is_free(int mirror)
{
    for (size_t i = 0; i < s_run.s_net_readers.size() && i < s_run.s_reader_row.size(); ++i)
        if (int(s_run.s_reader_row[i]) == mirror && s_run.s_net_readers[i]->started_count() > 0 &&
            !s_run.s_net_readers[i]->is_in_penalty_box_now())
            return true;
    return false;
}

// Some reader of the mirror got a thread: a mirror without any takes nothing.
bool mirror_has_readers(int mirror)
{
    for (size_t i = 0; i < s_run.s_net_readers.size() && i < s_run.s_reader_row.size(); ++i)
        if (int(s_run.s_reader_row[i]) == mirror && s_run.s_net_readers[i]->started_count() > 0)
            return true;
    return false;
}

// The mirrors that can still be asked for the file: with readers, not left,
// not missing it, and (when bad_too) not having given wrong data for it.
std::vector<int> candidates(const file_tries& t, bool bad_too)
{
    std::vector<int> out;
    for (int m = 0; m < s_run.s_board->count(); ++m)
        if (mirror_has_readers(m) && !s_run.s_board->is_left(m) && !t.missing[size_t(m)] &&
            !(bad_too && t.bad[size_t(m)] > 0))
            out.push_back(m);
    return out;
}

// Of the candidates other than `from`: the one that failed the file least
// (wrong data, then on the way), then one whose readers are free, then the
// first in the list; -1 when there is none.
int best_other(const file_tries& t, const std::vector<int>& among, int from)
{
    int best = -1;
    long best_score = 0;
    for (int m : among) {
        if (m == from) continue;
        const long score = long(t.bad[size_t(m)]) * 4 + (t.in_transit[size_t(m)] ? 2 : 0) +
                           (mirror_is_free(m) ? 0 : 1);
        if (best < 0 || score < best_score) {
            best = m;
            best_score = score;
        }
    }
    return best;
}

// Every mirror has failed the file: the error names it, each mirror and
// its answer.
void store_everywhere_error(const ins_file_result& r, const file_tries& t, const ins_err& err)
{
    store_error(err);
    const file_version_struct* v = ins_newest_version(first_slot(r.slots));
    const std::string file = v ? v->path.str() : err.path;
    std::string answers;
    for (int m = 0; m < s_run.s_board->count(); ++m) {
        if (t.answers[size_t(m)].empty()) continue;
        if (!answers.empty()) answers += "; ";
        answers += s_run.s_board->name(m) + ": " + t.answers[size_t(m)];
    }
    install_err_msg = UTL_translate_string("No download server could give this file") + " (" +
                      file + "). " + answers;
    install_err_path = file;
    halden_log_write(halden_log_error, "INS", "No server could give %s: %s", file.c_str(), answers.c_str());
}

// What a mirror said, for the error that names every mirror's answer.
std::string answer_text(const ins_err& err)
{
    if (err_domain_of(err.code) == err_domain_http) return stl_printf("HTTP %d", err_value_of(err.code));
    return error_str(err.code);
}

// The first error of a result: its own, else its first file's with one.
const ins_err& first_err(const ins_file_result& r)
{
    const ins_err* first = &r.err;
    for (size_t i = 0; first->code == err_ok && i < r.files.size(); ++i) first = &r.files[i].err;
    return *first;
}

// Every stage that fetches or reads answers the rest as cancelled at once.
void cancel_sources()
{
    for (auto& reader : s_run.s_net_readers) reader->cancel();
    if (s_run.s_url_signer) s_run.s_url_signer->cancel();
    if (s_run.s_dvd_reader) s_run.s_dvd_reader->cancel();
}

// A program that ends with a run in flight: the stages' own deleters would
// join workers blocked on a full queue, so the pipeline is drained first.
// Registered with atexit when the first pipeline is built, so it runs before
// any static destructor: the workers still read sim_info, which lives in
// another file and may otherwise be destroyed first.
void drain_at_exit()
{
    if (!s_run.s_decompressor) return;
    cancel_sources();
    nuke_any_pipeline();
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] one frame
// ---------------------------------------------------------------------------

int install_files(int& next, int disc, int& progress)
{
    if (!s_run.s_decompressor) {
        // the start and end lines on standard output are the run's timing
        // record, read by whoever watches a run; their text stays as it is
        printf("Start time: %f\n", double(UTL_app_time()));
        fflush(stdout);
        static const bool drain_registered = std::atexit(drain_at_exit) == 0;
        (void)drain_registered;
        build_any_pipeline();
        const ins_err failed = pipeline_start_error();
        if (failed.code != err_ok) {
            log_err(failed);
            store_error(failed);
            nuke_any_pipeline();
            return ins_run_halted;
        }
    }

    // requests asked again that found the queue full, oldest first
    while (!s_run.s_retry_list.empty()) {
        ins_req_file* raw = s_run.s_retry_list.front().get();
        if (!queue_for(*raw).write(raw, 0)) break;
        s_run.s_retry_list.front().release();
        s_run.s_retry_list.pop_front();
        ++s_run.s_tickets_in;
    }

    skip_not_installed(next);
    skip_not_installed(progress);

    // feed until the queue is full or the next entry lies on another disc
    std::vector<int> slots;
    while (next < entry_count() && disc_of(next) == disc) {
        if (!install_flag(next)) {
            ++next;
            continue;
        }
        auto req = std::make_unique<ins_req_file>();
        const int after = get_slot_set(next, req->slots);
        req->path = request_path(next, disc);
        if (!s_run.s_in_fifo->write(req.get(), 0)) break;
        req.release();
        ++s_run.s_tickets_in;
        next = after;
    }

    // collect
    ins_file_result* raw = nullptr;
    while (s_run.s_out_fifo->read(raw, 0)) {
        std::unique_ptr<ins_file_result> result(raw);
        ++s_run.s_tickets_out;
        const bool budget_holds =
            s_run.s_bad_dl < 5 || s_run.s_tickets_out > 50 * s_run.s_bad_dl;
        const int from = mirror_of(*result);
        if (is_in_transit(*result)) {
            log_err(result->err);
            ++s_run.s_bad_net;
            // Another mirror first; back to this one when it is the only one
            // left for the file, and then it may take its time.
            int to = -1;
            bool patient = false;
            if (from >= 0) {
                file_tries& t = tries_of(*result);
                t.in_transit[size_t(from)] = 1;
                const std::vector<int> can = candidates(t, false);
                to = best_other(t, can, from);
                if (to < 0) to = from;
                patient = can.size() <= 1;
            }
            if (ask_again(*result, disc, to, patient)) return ins_run_no_reader;
            continue;
        }
        if (from >= 0 && err_domain_of(result->err.code) == err_domain_http) {
            // this mirror has no such file: another may
            log_err(result->err);
            file_tries& t = tries_of(*result);
            t.missing[size_t(from)] = 1;
            t.answers[size_t(from)] = answer_text(result->err);
            const std::vector<int> can = candidates(t, false);
            const int to = best_other(t, can, from);
            if (to < 0) {
                store_everywhere_error(*result, t, result->err);
                for (int slot : result->slots) settle(slot);
                for (const one_file_result& f : result->files) settle(f.slot);
                return ins_run_halted;
            }
            halden_log_write(halden_log_error, "INS", "Asking server %s for %s instead of %s.",
                             s_run.s_board->name(to).c_str(), result->err.path.c_str(),
                             s_run.s_board->name(from).c_str());
            ++s_run.s_moved;
            if (ask_again(*result, disc, to, can.size() <= 1)) return ins_run_no_reader;
            continue;
        }
        const bool bad_dl = is_bad_download(*result);
        if (bad_dl && from >= 0) {
            // Wrong data is the mirror's: another one is asked while any has
            // not failed the file so; the budget is spent only when none is
            // left.
            log_all_errs(*result);
            file_tries& t = tries_of(*result);
            if (t.bad[size_t(from)]++ == 0 &&
                ++s_run.s_bad_files[size_t(from)] >= k_leave_after_bad_files &&
                !s_run.s_board->is_left(from) && s_run.s_board->usable_count() > 1) {
                s_run.s_board->leave(from);
                halden_log_write(halden_log_error, "INS",
                                 "Server %s gave wrong data for %d files; it is not asked again "
                                 "in this run.",
                                 s_run.s_board->name(from).c_str(), s_run.s_bad_files[size_t(from)]);
            }
            t.answers[size_t(from)] = answer_text(first_err(*result));
            int to = best_other(t, candidates(t, true), from);
            if (to >= 0) {
                halden_log_write(halden_log_error, "INS", "Asking server %s for %s instead of %s.",
                                 s_run.s_board->name(to).c_str(), request_path(first_slot(result->slots), disc).c_str(),
                                 s_run.s_board->name(from).c_str());
                ++s_run.s_moved;
                if (ask_again(*result, disc, to)) return ins_run_no_reader;
                continue;
            }
            if (budget_holds) {
                halden_log_write(halden_log_error, "INS",
                                 "We will retry the file to see if we can get a clean download.");
                ++s_run.s_bad_dl;
                const std::vector<int> can = candidates(t, false);
                to = best_other(t, can, -1);
                if (ask_again(*result, disc, to, can.size() <= 1)) return ins_run_no_reader;
                continue;
            }
            halden_log_write(halden_log_error, "INS", "Halting on our %d bad DL of %d tickets.\n",
                             s_run.s_bad_dl, s_run.s_tickets_out);
            if (s_run.s_board->count() > 1) store_everywhere_error(*result, t, first_err(*result));
            else store_error(first_err(*result));
            for (int slot : result->slots) settle(slot);
            for (const one_file_result& f : result->files) settle(f.slot);
            return ins_run_halted;
        }
        if (bad_dl && budget_holds) {
            log_err(result->err);
            halden_log_write(halden_log_error, "INS",
                             "We will retry the file to see if we can get a clean download.");
            ++s_run.s_bad_dl;
            if (ask_again(*result, disc)) return ins_run_no_reader;
            continue;
        }
        log_all_errs(*result);
        const ins_err* first = &result->err;
        for (size_t i = 0; first->code == err_ok && i < result->files.size(); ++i)
            first = &result->files[i].err;
        if (first->code != err_ok) {
            if (bad_dl)
                halden_log_write(halden_log_error, "INS", "Halting on our %d bad DL of %d tickets.\n",
                                 s_run.s_bad_dl, s_run.s_tickets_out);
            store_error(*first);
            // its files are not asked again: the page moves past them
            for (int slot : result->slots) settle(slot);
            for (const one_file_result& f : result->files) settle(f.slot);
            return ins_run_halted;
        }
        for (const one_file_result& f : result->files) {
            const file_version_struct* v = ins_newest_version(f.slot);
            if (!v || !v->install) continue;
            s_run.s_down_now += v->compressed_kb;
            settle(f.slot);
            ++s_run.s_installed_files;
        }
    }

    skip_settled(progress);

    if (next >= entry_count()) {
        if (s_run.s_tickets_in == s_run.s_tickets_out && s_run.s_retry_list.empty()) {
            printf("end time: %f\n", double(UTL_app_time()));
            fflush(stdout);
            nuke_any_pipeline();
            return ins_run_done;
        }
        return ins_run_running;
    }
    if (s_run.s_tickets_in == s_run.s_tickets_out && s_run.s_retry_list.empty() &&
        disc_of(next) != disc && install_flag(next))
        return ins_run_next_disc;
    return ins_run_running;
}

// ---------------------------------------------------------------------------
// [SECTION] cancel, errors, statistics
// ---------------------------------------------------------------------------

int install_files_kill()
{
    if (!s_run.s_decompressor) return 1;
    cancel_sources();
    while (s_run.s_tickets_out < s_run.s_tickets_in) {
        ins_file_result* raw = nullptr;
        if (!s_run.s_out_fifo->read(raw, -1)) continue;
        std::unique_ptr<ins_file_result> result(raw);
        log_all_errs(*result);
        ++s_run.s_tickets_out;
    }
    s_run.s_retry_list.clear();
    nuke_any_pipeline();
    return 1;
}

bool install_files_running() { return s_run.s_decompressor != nullptr; }

err_code_t install_files_get_error(std::string& msg, bool clear)
{
    msg = install_err_msg;
    const err_code_t code = install_err_num;
    if (clear) {
        install_err_num = err_ok;
        install_err_msg.clear();
        install_err_path.clear();
    }
    return code;
}

std::string install_files_get_error_path() { return install_err_path; }

int install_refused_count() { return int(sim_info.refused_paths.size()); }

void install_get_download_stats(dl_stats& stats)
{
    if (!s_run.s_out_fifo) {
        stats = s_last_stats;
        return;
    }
    compute_stats(stats);
}

void install_get_download_rates(std::vector<std::pair<std::string, float>>& rates, float& done,
                                float& total)
{
    // Rows of readers: each mirror's, or the service's. A row's rate is what
    // its server really sent over the last seconds; -1 while every reader of
    // the row (or the service's stage) sits out a time-out.
    const double now = double(UTL_fifo_monotonic_us()) / 1e6;
    const size_t rows = s_run.s_rate_meters.size();
    std::vector<long long> received(rows, 0);
    std::vector<char> all_in_box(rows, 1), any_reader(rows, 0);
    long long in_flight = 0;
    for (size_t i = 0; i < s_run.s_net_readers.size() && i < s_run.s_reader_row.size(); ++i) {
        const auto& reader = s_run.s_net_readers[i];
        in_flight += reader->transfer_bytes();
        const size_t row = s_run.s_reader_row[i];
        if (row >= rows) continue;
        any_reader[row] = 1;
        received[row] += reader->received_bytes();
        if (!reader->is_in_penalty_box_now()) all_in_box[row] = 0;
    }
    const bool service = sim_info.data_source == ins_data_src_url_service;
    const bool signer_waits = service && s_run.s_url_signer && s_run.s_url_signer->is_in_penalty_box_now();
    for (size_t row = 0; row < rows; ++row) {
        if (!any_reader[row]) continue;
        const float rate = s_run.s_rate_meters[row].sample(now, received[row]);
        std::string name = service ? UTL_get_url_service_name()
                           : row < server_list.mirrors.size() ? server_list.mirrors[row].name
                                                              : std::string();
        rates.emplace_back(std::move(name), signer_waits || all_in_box[row] ? -1.0f : rate);
    }
    // Files count in whole when written; the bytes of transfers going on
    // count meanwhile, so the bar moves while a large file downloads. A file
    // between its transfer and its write is in neither: the bar holds still.
    total = s_run.s_down_tot;
    done = std::max(s_run.s_shown_done, s_run.s_down_now + float(double(in_flight) / 1000.0));
    if (total > 0) done = std::min(done, std::max(total, s_run.s_down_now));
    s_run.s_shown_done = done;
}

void ins_set_url_timing(const ins_url_timing& timing) { s_timing = timing; }

void ins_set_readers_per_mirror(int readers)
{
    s_readers_per_mirror = std::max(1, readers);
}
void ins_set_url_signer_hooks(const ins_url_signer_hooks& hooks) { s_signer_hooks = hooks; }
