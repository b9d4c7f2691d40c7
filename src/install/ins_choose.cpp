// ins_choose: deciding what to fetch, delete and ask about.
#include "ins_choose.h"

#include "FILE_paths.h"
#include "UTL_log.h"
#include "ins_engine.h"
#include "ins_globals.h"
#include "ins_questions.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

bool is_gone(const file_version_struct& v)
{
    return v.wanted_md5 == "GONE";
}

bool is_present(const file_version_struct& v)
{
    return v.installed_md5 != "NONE";
}

bool is_current(const file_version_struct& v)
{
    return is_present(v) && v.installed_md5 == v.wanted_md5;
}

// A scenery entry none of whose cells the user wants. Cells outside the map
// are not looked at.
bool is_deselected(const file_version_struct& v)
{
    if (v.scenery != 1) return false;
    const int lon_first = std::max(v.lon_first, 0), lon_last = std::min(v.lon_last, 35);
    const int lat_first = std::max(v.lat_first, 0), lat_last = std::min(v.lat_last, 17);
    for (int i = lon_first; i <= lon_last; ++i)
        for (int j = lat_first; j <= lat_last; ++j)
            if (stg.wanted_cells[i][j]) return false;
    return true;
}

bool is_known(const file_history_struct& history)
{
    const ins_md5_text& have = history.newest().installed_md5;
    return std::any_of(history.versions.begin(), history.versions.end(),
                       [&](const file_version_struct& v) { return v.wanted_md5 == have; });
}

// What the newest version of a wanted entry needs, the user's changes aside:
// nothing, the release's file, or its deletion (gone, or a deselected
// scenery entry, both only when present).
enum class need { nothing, fetch, removal };

need need_of(const file_version_struct& v)
{
    const bool deselected = is_deselected(v);
    if (is_current(v) && !deselected) return need::nothing;
    const bool unwanted = is_gone(v) || deselected;
    if (!is_present(v)) return unwanted ? need::nothing : need::fetch;
    return unwanted ? need::removal : need::fetch;
}

void act(file_version_struct& v, need n)
{
    v.install = n == need::fetch ? 1 : 0;
    v.to_delete = n == need::removal ? 1 : 0;
}

void set_progress_starts()
{
    auto& histories = sim_info.histories;
    double total = 0;
    for (auto& h : histories)
        if (h.newest().install) total += h.newest().installed_kb;
    double running = 0;
    for (auto& h : histories) {
        file_version_struct& v = h.newest();
        if (total <= 0) {
            v.progress_start = 0.5f;
            continue;
        }
        v.progress_start = float(running / total);
        if (v.install) running += v.installed_kb;
    }
}

} // namespace

int choose_files(int ask)
{
    // folders whose modified files the user wants all replaced, or all kept
    std::set<std::string> act_all, keep_all;
    auto& histories = sim_info.histories;
    for (size_t entry = 0; entry < histories.size(); ++entry) {
        file_version_struct& v = histories[entry].newest();
        v.install = 0;
        v.to_delete = 0;
        if (!want_newest(int(entry))) continue;
        const need n = need_of(v);
        // only a present file the user changed is asked about
        if (n == need::nothing || !is_present(v) || !ask || is_known(histories[entry])) {
            act(v, n);
            continue;
        }
        const std::string full = dest_dir_path + v.path;
        std::string folder;
        get_path_with_path(folder, full);
        if (act_all.count(folder)) {
            act(v, n);
            continue;
        }
        if (keep_all.count(folder)) continue;
        halden_log_line() << "File: " << full << "  sig_want=" << v.wanted_md5 << "  sig_have="
                          << v.installed_md5 << "\n";
        switch (select_alert(full, n == need::removal ? 1 : 0)) {
        case ins_answer_keep: break;
        case ins_answer_cancel: return 0;
        case ins_answer_act_folder:
            act_all.insert(folder);
            act(v, n);
            break;
        case ins_answer_keep_folder: keep_all.insert(folder); break;
        default: act(v, n); break; // 1, or an answer we do not know
        }
    }
    set_progress_starts();
    return 1;
}

void recalc_disk_sizes()
{
    auto& histories = sim_info.histories;
    for (size_t entry = 0; entry < histories.size(); ++entry) {
        file_version_struct& v = histories[entry].newest();
        act(v, want_newest(int(entry)) ? need_of(v) : need::nothing);
    }
    set_progress_starts();
    stg.download_kb = 0;
    stg.install_kb = 0;
    stg.fetch_count = 0;
    stg.delete_count = 0;
    for (auto& h : histories) {
        const file_version_struct& v = h.newest();
        if (v.install) {
            stg.download_kb += v.compressed_kb;
            stg.install_kb += v.installed_kb;
            ++stg.fetch_count;
        }
        if (v.to_delete) ++stg.delete_count;
    }
}
