/*
 * Puts packed_pod_vector and a plain std::vector through the same operations and requires
 * byte-identical records after each batch. Random batches of appends and front removals come
 * first. Both are then refilled in order of x, so that a binary search over the packed floats can
 * be checked against one over the records. The printed memory figures describe that last fill.
 */
#include "UTL_packed_pod_vector.h"

#include "UTL_raster.h"
#include "ZAZOVO_alert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string.h>
#include <vector>

namespace {

// The factor is 2^-31: where RAND_MAX is 2147483647, the largest draws round up to 2^31 as floats
// and give exactly 1.
float random_unit() { return float(std::rand()) * (1.0f / 2147483648.0f); }

void draw_letters(test_struct& t)
{
    for (char& c : t.letters) c = char(int_rand(65, 90));
}

} // namespace

void UTL_test_packed_pod_vector()
{
    std::vector<test_struct> dumb;
    // A 16-byte record less its one float leaves three int columns, so the four letters travel
    // together as one int.
    packed_pod_vector<float, 1ul, test_struct, int> smart;

    for (int iter = 0; iter < 1000; ++iter) {
        for (int n = std::rand() % 101 + 100; n > 0; --n) {
            test_struct t;
            t.x = random_unit() * 10.0f;
            t.a = int_rand(0, 10);
            t.b = int_rand(0, 10);
            draw_letters(t);
            dumb.push_back(t);
            smart.push_back(t);
            smart.validate(false);
        }
        rel_assert(dumb.size() == smart.size());
        for (size_t i = 0; i < dumb.size(); ++i) {
            const test_struct c1 = dumb[i], c2 = smart[i];
            // Raw bytes can be compared because the container's static_assert leaves no room for
            // padding in the record.
            rel_assert(memcmp(&c1,&c2,sizeof(c1)) == 0);
        }
        // Capped because pop_front_n trusts its argument; a draw at or above the size empties both
        // containers.
        const size_t m = std::min(dumb.size(), size_t(std::rand() % 101 + 100));
        dumb.erase(dumb.begin(), dumb.begin() + long(m));
        smart.pop_front_n(m);
        smart.validate(false);
        rel_assert(dumb.size() == smart.size());
        for (size_t i = 0; i < dumb.size(); ++i) {
            const test_struct c1 = dumb[i], c2 = smart[i];
            rel_assert(memcmp(&c1,&c2,sizeof(c1)) == 0);
        }
    }

    dumb.clear();
    smart.clear();
    dumb.resize(50);
    for (test_struct& t : dumb) {
        t.x = random_unit() * 10.0f;
        t.a = std::rand() % 11;
        t.b = int_rand(0, 10);
        draw_letters(t);
    }
    std::sort(dumb.begin(), dumb.end(), [](const test_struct& l, const test_struct& r) { return l.x < r.x; });
    for (const test_struct& t : dumb) {
        smart.push_back(t);
        smart.validate(false);
    }
    for (size_t i = 0; i < dumb.size(); ++i) {
        const test_struct t1 = dumb[i], t2 = smart[i];
        rel_assert(memcmp(&t1,&t2, sizeof(t1)) == 0);
    }
    for (int probe = 0; probe < 200; ++probe) {
        // Keys start at -1, below every x, so position 0 is probed as well.
        const float key = random_unit() * 11.0f - 1.0f;
        const size_t i1 = size_t(std::lower_bound(dumb.begin(), dumb.end(), key,
                                                  [](const test_struct& t, float k) { return t.x < k; }) -
                                 dumb.begin());
        const auto& f = smart.floats();
        const size_t i2 = size_t(std::lower_bound(f.begin(), f.end(), key) - f.begin());
        rel_assert(i1 == i2);
    }

    size_t allocated = smart.floats().capacity() * sizeof(float);
    size_t used = smart.floats().size() * sizeof(float);
    double effic = 0;
    using column = packed_pod_vector<float, 1ul, test_struct, int>::column;
    for (const column& c : smart.columns()) {
        allocated += sizeof(column) + c.stored().capacity() * sizeof(int) + c.runs().capacity() * sizeof(column::run);
        used += sizeof(column) + c.stored().size() * sizeof(int) + c.runs().size() * sizeof(column::run);
        // An empty column counts as 1, which avoids dividing by zero.
        effic += c.size() ? double(c.stored().size()) / double(c.size()) : 1.0;
    }
    std::printf("Alloc: %zd Used %zd effic: %f\n", allocated, used, effic / 4);
}
