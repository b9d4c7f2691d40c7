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

// Install what the release still has; delete what it no longer wants here.
void act(file_version_struct& v, bool unwanted)
{
    if (unwanted) v.to_delete = 1;
    else v.install = 1;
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
        const bool deselected = is_deselected(v);
        const bool unwanted = is_gone(v) || deselected;
        if (is_current(v) && !deselected) continue;
        if (!is_present(v)) {
            if (!unwanted) v.install = 1;
            continue;
        }
        if (!ask || is_known(histories[entry])) {
            act(v, unwanted);
            continue;
        }
        const std::string full = dest_dir_path + v.path;
        std::string folder;
        get_path_with_path(folder, full);
        if (act_all.count(folder)) {
            act(v, unwanted);
            continue;
        }
        if (keep_all.count(folder)) continue;
        halden_log_line() << "File: " << full << "  sig_want=" << v.wanted_md5 << "  sig_have="
                          << v.installed_md5 << "\n";
        switch (select_alert(full, unwanted ? 1 : 0)) {
        case ins_answer_keep: break;
        case ins_answer_cancel: return 0;
        case ins_answer_act_folder:
            act_all.insert(folder);
            act(v, unwanted);
            break;
        case ins_answer_keep_folder: keep_all.insert(folder); break;
        default: act(v, unwanted); break; // 1, or an answer we do not know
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
        v.install = 0;
        v.to_delete = 0;
        if (!want_newest(int(entry))) continue;
        if (is_deselected(v)) {
            v.to_delete = is_present(v) ? 1 : 0;
        } else if (!is_current(v)) {
            v.install = is_gone(v) ? 0 : 1;
            v.to_delete = is_gone(v) && is_present(v) ? 1 : 0;
        }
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
