// ins_mirror_board: the mirrors' own queues, the left flags, medians, causes.
#include "ins_mirror_board.h"

#include <algorithm>

// The vector gets its full size here because a mirror_state holds an atomic and cannot be moved.
// It never grows afterwards, so names, queues and left flags are reached without m_lock, which
// guards only rates and causes.
ins_mirror_board::ins_mirror_board(std::vector<std::string> names, int queue_capacity)
    : m_mirrors(names.size())
{
    for (size_t i = 0; i < names.size(); ++i) {
        m_mirrors[i].name = std::move(names[i]);
        m_mirrors[i].queue = std::make_unique<UTL_atomic_fifo<ins_req_file*>>(queue_capacity);
    }
}

ins_mirror_board::~ins_mirror_board()
{
    for (mirror_state& m : m_mirrors) {
        ins_req_file* r = nullptr;
        while (m.queue->read(r, 0)) delete r;
    }
}

int ins_mirror_board::usable_count() const
{
    int n = 0;
    for (int m = 0; m < count(); ++m) n += is_left(m) ? 0 : 1;
    return n;
}

int ins_mirror_board::next_usable(int after) const
{
    // Stops short of coming back to `after`: with 3 mirrors and after 2, it tries 0, then 1.
    for (int i = 1; i < count(); ++i) {
        const int m = (after + i) % count();
        if (!is_left(m)) return m;
    }
    return -1;
}

void ins_mirror_board::record_rate(int mirror, double bytes_per_s)
{
    std::lock_guard<std::mutex> hold(m_lock);
    mirror_state& m = m_mirrors[size_t(mirror)];
    if (m.rates.size() < k_rate_ring) {
        m.rates.push_back(bytes_per_s);
    } else {
        // In a full ring next_rate is the oldest entry: the 33rd rate replaces the first.
        m.rates[m.next_rate] = bytes_per_s;
        m.next_rate = (m.next_rate + 1) % k_rate_ring;
    }
}

double ins_mirror_board::best_other_median(int mirror, int min_samples) const
{
    std::lock_guard<std::mutex> hold(m_lock);
    double best = 0;
    for (int i = 0; i < count(); ++i) {
        const mirror_state& m = m_mirrors[size_t(i)];
        // One rate is required even when min_samples is 0, since an empty ring has no middle
        // element.
        if (i == mirror || is_left(i) || int(m.rates.size()) < std::max(1, min_samples)) continue;
        std::vector<double> rates = m.rates;
        // Sorts a copy, as reordering m.rates would lose the ring's age order. An even count takes
        // the upper middle: 10, 20, 30, 40 gives 30.
        std::nth_element(rates.begin(), rates.begin() + long(rates.size() / 2), rates.end());
        best = std::max(best, rates[rates.size() / 2]);
    }
    return best;
}

bool ins_mirror_board::note_cause(int mirror, err_code_t code, int& times)
{
    std::lock_guard<std::mutex> hold(m_lock);
    times = ++m_mirrors[size_t(mirror)].causes[uint32_t(code)];
    return times <= 3 || times % 100 == 0;
}
