// UTL_sparse_vector: a sequence that stores long stretches of one repeated
// value once. Runs of positions: a literal run stores a value per position, a
// repeat run of two or more positions stores one value. Appending at the
// back, removing from the front, element access, and a lower-bound search
// when the values do not decrease. The column store of the packed vector.
#pragma once

#include "ZAZOVO_alert.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

template <class Pos, class T>
class sparse_vector {
public:
    using run = std::pair<Pos, Pos>; // (logical first position, first position in the stored values)

    Pos size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // Both forms trust i < size().
    const T& operator[](Pos i) const { return at(i); }
    const T& at(Pos i) const
    {
        const size_t r = run_of(i);
        const run& x = index_[r];
        if (stored_count(r) == 1) return data_[x.second];
        return data_[x.second + (i - x.first)];
    }

    void push_back(const T& v)
    {
        if (count_ == 0) {
            data_.push_back(v);
            index_.push_back(run(0, 0));
            count_ = 1;
            return;
        }
        const run last_run = index_.back();
        const Pos len = count_ - last_run.first;
        const Pos stored = Pos(data_.size()) - last_run.second;
        const T& last = data_.back();
        if (len == 1) {
            if (!(v == last)) data_.push_back(v);
        } else if (stored < len) {
            if (!(v == last)) {
                index_.push_back(run(count_, Pos(data_.size())));
                data_.push_back(v);
            }
        } else if (!(v == last)) {
            data_.push_back(v);
        } else {
            // the literal run's last element and v start a repeat run
            index_.push_back(run(count_ - 1, Pos(data_.size()) - 1));
        }
        ++count_;
    }

    // Trusts n <= size().
    void pop_front_n(Pos n)
    {
        if (n == count_) {
            std::vector<T>().swap(data_);
            std::vector<run>().swap(index_);
            count_ = 0;
            return;
        }
        const size_t r = run_of(n);
        const Pos off = n - index_[r].first;
        const Pos stored = stored_count(r);
        const Pos dropped = stored >= 2 ? index_[r].second + off : index_[r].second;
        index_.erase(index_.begin(), index_.begin() + r);
        data_.erase(data_.begin(), data_.begin() + dropped);
        index_.front().first += off;
        if (stored >= 2) index_.front().second += off;
        for (run& x : index_) {
            x.first -= n;
            x.second -= dropped;
        }
        count_ -= n;
    }

    // The first position whose value is not less than key, for values that do
    // not decrease; 0 when empty.
    Pos lower_bound(const T& key) const
    {
        if (index_.empty()) return 0;
        const auto hit = std::partition_point(index_.begin(), index_.end(),
                                              [&](const run& x) { return data_.at(x.second) < key; });
        size_t r;
        if (hit == index_.end()) {
            r = index_.size() - 1;
        } else if (!(data_.at(hit->second) == key)) {
            if (hit == index_.begin()) return 0;
            r = size_t(hit - index_.begin()) - 1;
        } else {
            r = size_t(hit - index_.begin());
        }
        const run& x = index_[r];
        const Pos len = (r + 1 < index_.size() ? index_[r + 1].first : count_) - x.first;
        const Pos s = stored_count(r);
        if (s == 1) return data_[x.second] == key ? x.first : x.first + len;
        const auto b = data_.begin() + x.second;
        return x.first + Pos(std::lower_bound(b, b + s, key) - b);
    }

    // Each check raises the fatal alert on failure; the order of the values
    // only when check_sorted.
    void validate(bool check_sorted) const
    {
        for (size_t n = 0; n < index_.size(); ++n) rel_assert(index_[n].first >= index_[n].second);
        for (size_t n = 1; n < index_.size(); ++n) {
            rel_assert(index_[n-1].first < index_[n].first);
            rel_assert(index_[n-1].second < index_[n].second);
        }
        if (count_ == 0) {
            rel_assert(index_.empty());
        } else {
            rel_assert(!index_.empty());
            rel_assert(index_.front().first==0);
            rel_assert(index_.front().second==0);
            rel_assert(count_ > index_.back().first);
        }
        if (check_sorted)
            for (size_t n = 1; n < data_.size(); ++n) rel_assert(data_[n-1] <= data_[n]);
    }

    const std::vector<T>& stored() const { return data_; }
    const std::vector<run>& runs() const { return index_; }

private:
    // The last run whose first position is at most i.
    size_t run_of(Pos i) const
    {
        const auto it = std::upper_bound(index_.begin(), index_.end(), i,
                                         [](Pos v, const run& x) { return v < x.first; });
        return size_t(it - index_.begin()) - 1;
    }
    Pos stored_count(size_t r) const
    {
        return (r + 1 < index_.size() ? index_[r + 1].second : Pos(data_.size())) - index_[r].second;
    }

    std::vector<T> data_;
    std::vector<run> index_;
    Pos count_ = 0;
};

// Checks the container against a plain array under random operations, then
// prints its memory use; a failed check raises the fatal alert.
void UTL_test_sparse_vector();
