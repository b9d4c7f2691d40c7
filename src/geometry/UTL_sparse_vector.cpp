/*
 * Runs sparse_vector in step with a plain std::vector and requires equal contents after each
 * batch. Unordered values test appending and front removal across run boundaries; sorted values
 * then test the binary search. The memory figures printed at the end describe the last sorted
 * sequence.
 */
#include "UTL_sparse_vector.h"

#include "UTL_raster.h"
#include "ZAZOVO_alert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

void UTL_test_sparse_vector()
{
    std::vector<int> dumb;
    sparse_vector<unsigned long, int> smart;
    smart.validate(false);

    for (int iter = 0; iter < 10000; ++iter) {
        for (int k = int_rand(100, 200); k > 0; --k) {
            // Just eleven distinct values, so neighbours often repeat and both literal and repeat
            // runs form.
            const int v = std::rand() % 11;
            dumb.push_back(v);
            smart.push_back(v);
            smart.validate(false);
        }
        rel_assert(dumb.size() == smart.size());
        for (size_t i = 0; i < dumb.size(); ++i) rel_assert(dumb.at(i) == smart.at(i));
        // Capped at the size, as pop_front_n requires; reaching it takes the branch that releases
        // all storage.
        const size_t m = std::min(size_t(int_rand(100, 200)), dumb.size());
        dumb.erase(dumb.begin(), dumb.begin() + long(m));
        smart.pop_front_n(m);
        smart.validate(false);
        rel_assert(dumb.size() == smart.size());
        for (size_t i = 0; i < dumb.size(); ++i) rel_assert(dumb[i] == smart[i]);
    }

    for (int pass = 0; pass < 10; ++pass) {
        dumb.clear();
        smart.pop_front_n(smart.size());
        for (int k = int_rand(100, 200); k > 0; --k) dumb.push_back(std::rand() % 1001);
        std::sort(dumb.begin(), dumb.end());
        for (const int v : dumb) {
            smart.push_back(v);
            smart.validate(true);
        }
        rel_assert(dumb.size() == smart.size());
        for (size_t i = 0; i < dumb.size(); ++i) rel_assert(dumb.at(i) == smart.at(i));
        for (int probe = 0; probe < 1000; ++probe) {
            // Keys from -3 to 1003 overshoot the values' 0 to 1000 on both sides, so searches
            // ending at position 0 and at size() are covered.
            const int key = std::rand() % 1007 - 3;
            const size_t i1 = size_t(std::lower_bound(dumb.begin(), dumb.end(), key) - dumb.begin());
            const size_t i2 = smart.lower_bound(key);
            rel_assert(i1 == i2);
        }
    }

    using run = sparse_vector<unsigned long, int>::run;
    const auto& data = smart.stored();
    const auto& index = smart.runs();
    const size_t used = data.size() * sizeof(int) + index.size() * sizeof(run) + sizeof(smart);
    const size_t allocated = data.capacity() * sizeof(int) + index.capacity() * sizeof(run) + sizeof(smart);
    // The share of positions with a stored value of their own: 7, 7, 7, 8 stores two values for
    // four positions, 0.5.
    const double efficiency = smart.size() ? double(data.size()) / double(smart.size()) : 1.0;
    std::printf("Mem used: %zd.\nMem allocated:%zd.\nEfficiency:%f.\n", used, allocated, efficiency);
}
