// The size recomputation that every frame of a drag over the world map runs
// (recalc_disk_sizes over a 200,000-entry manifest, a fifth of it scenery in
// cells half of which are selected, a third of the files current), against a
// plain pass that sums the same entries' sizes. Goal: well under the 33 ms
// of a frame. Best of several rounds, one core. HALDEN_SCENERY_BENCH_ENTRIES
// sets another size for a quick look.
#include "lib/bench_time.h"
#include "ins_choose.h"
#include "ins_engine.h"
#include "ins_globals.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void make_manifest(int entries)
{
    sim_info.clear();
    stg = stg_class();
    set_install_filter(1, 1, 0);
    sim_info.histories.reserve(size_t(entries));
    char path[128];
    for (int e = 0; e < entries; ++e) {
        file_version_struct v;
        const bool scenery = e % 5 == 0;
        if (scenery)
            std::snprintf(path, sizeof path, "Global Scenery/Pack %d/Earth nav data/+%02d-%03d.dsf", e % 40, e % 90,
                          e % 180);
        else
            std::snprintf(path, sizeof path, "Resources/default data/folder %d/file number %d.txt", e % 97, e);
        v.path = std::string_view(path);
        v.wanted_md5 = "0123456789abcdef0123456789abcdef";
        v.installed_md5 = e % 3 == 0 ? "0123456789abcdef0123456789abcdef" : "NONE";
        v.compressed_kb = 1.0f + float(e % 64);
        v.installed_kb = 2.0f + float(e % 128);
        if (scenery) {
            v.scenery = 1;
            v.lon_first = v.lon_last = (e / 5) % 36;
            v.lat_first = v.lat_last = (e / 180) % 18;
        }
        file_history_struct h;
        h.versions.push_back(v);
        sim_info.histories.push_back(std::move(h));
    }
    init_directory();
    for (int i = 0; i < 36; ++i)
        for (int j = 0; j < 18; ++j) stg.wanted_cells[i][j] = (i + j) % 2;
}

} // namespace

int main()
{
    int entries = bench_pick(200000, 2000);
    if (const char* env = std::getenv("HALDEN_SCENERY_BENCH_ENTRIES")) entries = std::atoi(env);
    make_manifest(entries);

    const int calls = bench_pick(20, 1);
    const double ours = bench_best_of(5, [&] {
                            for (int i = 0; i < calls; ++i) recalc_disk_sizes();
                        }) / calls;
    volatile float sink = 0;
    const double theirs = bench_best_of(5, [&] {
                              for (int i = 0; i < calls; ++i) {
                                  float download = 0, install = 0;
                                  int count = 0;
                                  for (const file_history_struct& h : sim_info.histories) {
                                      const file_version_struct& v = h.newest();
                                      download += v.compressed_kb;
                                      install += v.installed_kb;
                                      ++count;
                                  }
                                  sink = download + install + float(count);
                              }
                          }) / calls;
    (void)sink;
    std::printf("scenery sizes, %d entries: recalc_disk_sizes %.2f ms a drag frame (goal under 33), "
                "plain summing pass %.2f ms ratio %.2f\n",
                entries, ours * 1e3, theirs * 1e3, theirs / ours);
    bench_result_row("scenery_sizes_recalc_vs_plain_sum", ours, theirs);
    return 0;
}
