// Raster tools and the sparse vector. Four radix passes against std::sort on
// 10 million random 32-bit keys (both sorted results checked equal first);
// lower_bound on a sparse vector of sorted values with long runs against
// std::lower_bound on a plain vector of the same values; the erosion of a
// 4096 x 4096 raster of blobs, with a plain copy of the raster as the machine
// limit. Best of several rounds, one core.
#include "lib/bench_time.h"
#include "UTL_raster.h"
#include "UTL_sparse_vector.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

int main()
{
    std::mt19937 rng(42);

    // ---- radix passes
    const int n = bench_pick(10'000'000, 100'000);
    std::vector<uint32_t> keys(n), a(n), b(n), sorted;
    for (uint32_t& k : keys) k = rng();
    auto radix = [&] {
        UTL_radix_sort(keys.data(), a.data(), n, 0);
        UTL_radix_sort(a.data(), b.data(), n, 8);
        UTL_radix_sort(b.data(), a.data(), n, 16);
        UTL_radix_sort(a.data(), b.data(), n, 24);
    };
    radix();
    sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    if (b != sorted) {
        std::printf("raster: four radix passes differ from std::sort\n");
        return 1;
    }
    const double t_radix = bench_best_of(5, radix);
    const double t_sort = bench_best_of(5, [&] {
        sorted = keys;
        std::sort(sorted.begin(), sorted.end());
    });
    const double t_copy = bench_best_of(5, [&] { std::memcpy(a.data(), keys.data(), n * sizeof(uint32_t)); });
    std::printf("radix sort 10M keys: four UTL_radix_sort passes %.1f ms, std::sort (with its copy) %.1f ms ratio %.2f\n",
                t_radix * 1e3, t_sort * 1e3, t_sort / t_radix);
    std::printf("radix sort 10M keys: machine limit, memcpy of the keys %.2f ms (%.2f of four passes)\n", t_copy * 1e3,
                t_copy / t_radix);
    bench_result_row("radix_sort_10M_vs_std_sort", t_radix, t_sort);

    // ---- lower_bound: 1 million sorted values in runs of about 100
    std::vector<int> plain;
    sparse_vector<unsigned long, int> sparse;
    for (int v = 0, values = bench_pick(1'000'000, 10'000); int(plain.size()) < values; v += 3)
        for (int k = int(rng() % 200); k >= 0; --k) {
            plain.push_back(v);
            sparse.push_back(v);
        }
    std::vector<int> probes(size_t(bench_pick(1'000'000, 10'000)));
    for (int& p : probes) p = int(rng() % unsigned(plain.back() + 10)) - 5;
    for (int k = 0; k < 1000; ++k)
        if (sparse.lower_bound(probes[k]) !=
            (unsigned long)(std::lower_bound(plain.begin(), plain.end(), probes[k]) - plain.begin())) {
            std::printf("raster: sparse lower_bound differs from std::lower_bound\n");
            return 1;
        }
    unsigned long sink = 0;
    const double t_sparse = bench_best_of(5, [&] {
        for (const int p : probes) sink += sparse.lower_bound(p);
    });
    const double t_plain = bench_best_of(5, [&] {
        for (const int p : probes) sink += (unsigned long)(std::lower_bound(plain.begin(), plain.end(), p) - plain.begin());
    });
    std::printf("lower_bound 1M probes over 1M values (%zu runs, %zu stored): sparse_vector %.1f ms, "
                "std::lower_bound on std::vector %.1f ms ratio %.2f\n",
                sparse.runs().size(), sparse.stored().size(), t_sparse * 1e3, t_plain * 1e3, t_plain / t_sparse);
    bench_result_row("sparse_lower_bound_vs_std", t_sparse, t_plain);

    // ---- erosion of a 4096 x 4096 raster of blobs
    const int side = bench_pick(4096, 256);
    std::vector<uint8_t> blobs(size_t(side) * side, 0), work;
    for (int k = 0, blobs_n = bench_pick(4000, 20); k < blobs_n; ++k) {
        const int cx = int(rng() % side), cy = int(rng() % side), r = 5 + int(rng() % 40);
        for (int y = std::max(2, cy - r); y < std::min(side - 2, cy + r); ++y)
            for (int x = std::max(2, cx - r); x < std::min(side - 2, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) blobs[size_t(y) * side + x] = 1;
    }
    std::vector<int> kept;
    const double t_erode = bench_best_of(3, [&] {
        work = blobs;
        kept.clear();
        UTL_erode_buffer(side, side, work.data(), kept);
    });
    const double t_raster_copy = bench_best_of(3, [&] { work = blobs; });
    std::printf("erode 4096x4096 raster: UTL_erode_buffer %.1f ms (%zu pixels kept), copy of the raster %.2f ms\n",
                t_erode * 1e3, kept.size(), t_raster_copy * 1e3);
    // the searches must not be optimised away
    volatile unsigned long kept_sink = sink;
    (void)kept_sink;
    return 0;
}
