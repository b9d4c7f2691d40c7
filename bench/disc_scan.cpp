// The disc scan that the menus run every frame while no disc is known
// (UTIL_scan_dvd with no disc in any drive: the mount table, then the seven
// fixed mount folders) against a plain getmntent loop over the same table
// that tries the same root file with access(), then the same fixed folders.
// Goal: under 0.5 ms a call. Best of several rounds, one core.
#include "lib/bench_time.h"
#include "UTIL_disc.h"
#include "UTL_installer.h"
#include "ins_globals.h"

#include <mntent.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

const char* const k_fixed[] = {"/mnt/cdrom/", "/cdrom/", "/media/cdrom/", "/mnt/dvd/",
                               "/dvd/",       "/media/dvd/", "/mnt/halden/"};

// The same search done by hand: true when some folder holds the file.
bool plain_search()
{
    bool found = false;
    if (FILE* mounts = setmntent("/etc/mtab", "r")) {
        while (const mntent* m = getmntent(mounts))
            if (access((std::string(m->mnt_dir) + "/dvd_version.txt").c_str(), R_OK) == 0) {
                found = true;
                break;
            }
        endmntent(mounts);
    }
    for (const char* f : k_fixed)
        if (!found && access((std::string(f) + "dvd_version.txt").c_str(), R_OK) == 0) found = true;
    return found;
}

} // namespace

int main()
{
    UTL_reset_disc_search();
    int entries = 0;
    if (FILE* mounts = setmntent("/etc/mtab", "r")) {
        while (getmntent(mounts)) ++entries;
        endmntent(mounts);
    }
    sim_info.clear();
    UTIL_scan_dvd();
    if (!sim_info.disc_root.empty() || plain_search()) {
        std::printf("disc scan: a disc is mounted here (%s); the benchmark needs none\n", sim_info.disc_root.c_str());
        return 0;
    }

    const int calls = bench_pick(2000, 20), rounds = bench_pick(5, 1);
    const double ours = bench_best_of(rounds, [&] {
                            for (int i = 0; i < calls; ++i) UTIL_scan_dvd();
                        }) / calls;
    volatile bool sink = false;
    const double theirs = bench_best_of(rounds, [&] {
                              for (int i = 0; i < calls; ++i) sink = plain_search();
                          }) / calls;
    (void)sink;
    std::printf("disc scan, no disc, %d mount entries + %zu fixed folders: UTIL_scan_dvd %.1f us a call "
                "(goal under 500), getmntent + access loop %.1f us ratio %.2f\n",
                entries, std::size(k_fixed), ours * 1e6, theirs * 1e6, theirs / ours);
    bench_result_row("disc_scan_no_disc_vs_getmntent", ours, theirs);
    return 0;
}
