// ins_mirror_board: what the download readers of one mirror run share about
// the mirrors. Each mirror has a queue of its own beside the run's common
// one, for a request that must go to that mirror and no other (a file
// another mirror failed). A mirror can be left for the rest of the run; its
// readers then hand the common queue's requests on to the others. The rates
// of finished transfers give each mirror's median, against which a transfer
// in progress is judged too slow; the causes of failures are counted so that
// a repeating one is not logged every time.
// [SECTION] the board
#pragma once
#include "FILE_errors.h"
#include "UTL_atomic_fifo.h"
#include "ins_records.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the board
// ---------------------------------------------------------------------------

class ins_mirror_board {
public:
    // One entry per mirror with readers, in server list order.
    ins_mirror_board(std::vector<std::string> names, int queue_capacity);
    ~ins_mirror_board(); // deletes the requests still queued
    ins_mirror_board(const ins_mirror_board&) = delete;
    ins_mirror_board& operator=(const ins_mirror_board&) = delete;

    int count() const { return int(m_mirrors.size()); }
    const std::string& name(int mirror) const { return m_mirrors[size_t(mirror)].name; }
    // Any thread. Requests only this mirror's readers take.
    UTL_atomic_fifo<ins_req_file*>& queue(int mirror) { return *m_mirrors[size_t(mirror)].queue; }

    // Any thread. A left mirror is asked nothing new for the rest of the run.
    void leave(int mirror) { m_mirrors[size_t(mirror)].left.store(1); }
    bool is_left(int mirror) const { return m_mirrors[size_t(mirror)].left.load() != 0; }
    int usable_count() const;
    // The next usable mirror after `after` (round the list), other than it; -1 when none.
    int next_usable(int after) const;

    // Any thread: the rate of a finished transfer, bytes per second.
    void record_rate(int mirror, double bytes_per_s);
    // The highest median rate of the usable mirrors other than this one with
    // at least min_samples finished transfers; 0 when there is none.
    double best_other_median(int mirror, int min_samples) const;

    // Any thread: counts this cause for the mirror; true when the failure is
    // to be logged (the first few times, then every hundredth), with the count.
    bool note_cause(int mirror, err_code_t code, int& times);

private:
    struct mirror_state {
        std::string name;
        std::unique_ptr<UTL_atomic_fifo<ins_req_file*>> queue;
        std::atomic<int32_t> left{0};
        std::vector<double> rates; // ring of the last k_rate_ring
        size_t next_rate = 0;
        std::map<uint32_t, int> causes;
    };
    static constexpr size_t k_rate_ring = 32;
    mutable std::mutex m_lock; // rates and causes
    std::vector<mirror_state> m_mirrors;
};
