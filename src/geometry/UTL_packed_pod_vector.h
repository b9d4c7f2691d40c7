// UTL_packed_pod_vector: plain records stored column by column: the NF
// leading F values of every record densely in one array, each following I
// field in a sparse vector of its own, so integer fields that repeat from one
// record to the next cost almost nothing.
#pragma once

#include "UTL_sparse_vector.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

template <class F, size_t NF, class Rec, class I>
class packed_pod_vector {
public:
    static_assert(std::is_trivially_copyable_v<Rec>, "records are copied byte for byte");
    static constexpr size_t K = (sizeof(Rec) - NF * sizeof(F)) / sizeof(I);
    static_assert(NF * sizeof(F) + K * sizeof(I) == sizeof(Rec), "a record is NF F values then K I values");
    using column = sparse_vector<unsigned long, I>;

    size_t size() const { return floats_.size() / NF; }

    void push_back(const Rec& r)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
        F f[NF];
        std::memcpy(f, bytes, sizeof(f));
        floats_.insert(floats_.end(), f, f + NF);
        for (size_t k = 0; k < K; ++k) {
            I v;
            std::memcpy(&v, bytes + NF * sizeof(F) + k * sizeof(I), sizeof(I));
            columns_[k].push_back(v);
        }
    }

    Rec operator[](size_t i) const
    {
        Rec r;
        auto* bytes = reinterpret_cast<unsigned char*>(&r);
        std::memcpy(bytes, floats_.data() + i * NF, NF * sizeof(F));
        for (size_t k = 0; k < K; ++k) {
            const I v = columns_[k][i];
            std::memcpy(bytes + NF * sizeof(F) + k * sizeof(I), &v, sizeof(I));
        }
        return r;
    }
    Rec at(size_t i) const
    {
        if (i >= size()) throw std::out_of_range("packed_pod_vector::at");
        return (*this)[i];
    }

    void pop_front_n(size_t n)
    {
        floats_.erase(floats_.begin(), floats_.begin() + long(n * NF));
        for (column& c : columns_) c.pop_front_n(n);
    }

    // The F array keeps its capacity; the columns release their storage.
    void clear()
    {
        floats_.clear();
        for (column& c : columns_) c.pop_front_n(c.size());
    }

    void validate(bool check_sorted) const
    {
        for (const column& c : columns_) c.validate(check_sorted);
    }

    // With records appended in order of their first F value (NF = 1), the
    // standard lower bound over this array finds a record by key.
    const std::vector<F>& floats() const { return floats_; }
    const std::array<column, K>& columns() const { return columns_; }

private:
    std::vector<F> floats_;
    std::array<column, K> columns_;
};

// The self-test's record; records order by x alone.
struct test_struct {
    float x;
    int a;
    char letters[4];
    int b;
};

// Checks the container against a plain array under random operations, then
// prints its memory use; a failed check raises the fatal alert.
void UTL_test_packed_pod_vector();
