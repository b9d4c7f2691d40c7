/*
 * Runs the chooser as a loop of its own: each round lists the folder again, draws the window, acts
 * on the clicks and keys it got, and then lets events in for the next round. The heart of a run is
 * the folder string; entering a folder, going up and picking an ancestor change that string, and
 * the next round shows the result. start_folder chooses where to begin, and BTN_chooser_levels_of
 * rebuilds the ancestors' table from the string in each round. Once the window is started, a run
 * ends through leave, which restores the caller's window, except when another window has become
 * current meanwhile.
 */
#include "BTN_chooser.h"

#include "BTN_buttons.h"
#include "BTN_frames.h"
#include "BTN_lists.h"
#include "FILE_paths.h"
#include "OGL_2d.h"
#include "OGL_text.h"
#include "UTL_app_info.h"
#include "UTL_translate.h"
#include "WIN_app.h"
#include "ZAZOVO_alert.h"
#include "mnw.h"
#include "wins.h"

#include <algorithm>

BTN_chooser_state btn_chooser;

namespace {

constexpr int k_open_win = 999;
constexpr int k_save_win = 1000;
constexpr int k_level_slots = 300;

// A path with no '/' gives the empty folder; only an empty path falls back on the folder that goes
// with the type.
std::string start_folder(const std::string& path, file_type_t type)
{
    if (!path.empty()) {
        if (path.find('/') == std::string::npos) return "";
        std::string out;
        get_path_with_path(out, path);
        return out;
    }
    const std::string& output = app_info::instance()->output_folder;
    switch (type) {
    case file_type_none:
    case file_type_command: return "sim/";
    case file_type_sit: return output + "situations/";
    case file_type_rep: return output + "replays/";
    case file_type_fms: return output + "FMS plans/";
    default: return "";
    }
}

// The folder's entries; kinds as ints for the list's icon callback.
struct listing {
    // The three vectors run in parallel: one row number indexes a name, its kind and its icon.
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    std::vector<int> icon_kinds;

    int fill(const std::string& folder, file_type_t type)
    {
        const int n = opensave_getitems(folder, type, names, kinds, "");
        icon_kinds.assign(kinds.begin(), kinds.end());
        return n;
    }
};

// A run of leading '/' is one: "//data/" is "/data/".
std::string collapse_leading_slashes(const std::string& folder)
{
    size_t run = 0;
    while (run < folder.size() && folder[run] == '/') ++run;
    return run > 1 ? folder.substr(run - 1) : folder;
}

} // namespace

// Each component's start is found by the '/' before it. For "/a/b-c/" the levels are "/", "/a/"
// and "/a/b-c/", the items read "/-a-b c", and level is 2.
BTN_chooser_levels BTN_chooser_levels_of(const std::string& folder)
{
    BTN_chooser_levels out;
    out.levels.push_back("/");
    out.names.push_back("/");
    const size_t len = folder.size();
    for (size_t j = 1; j + 2 <= len; ++j) {
        if (folder[j - 1] != '/') continue;
        size_t end = folder.find('/', j);
        if (end == std::string::npos) end = len;
        std::string name = folder.substr(j, end - j);
        std::replace(name.begin(), name.end(), '-', ' ');
        std::replace(name.begin(), name.end(), '|', ' ');
        // Without a closing '/', end is already the length, and the cut stops there.
        const std::string cut = folder.substr(0, std::min(end + 1, len));
        if (out.levels.size() < size_t(k_level_slots)) {
            out.levels.push_back(cut);
            out.names.push_back(name);
        } else {
            out.levels.back() = cut;
            out.names.back() = name;
        }
    }
    for (size_t k = 0; k < out.names.size(); ++k) out.items += (k ? "-" : "") + out.names[k];
    for (size_t k = out.levels.size(); k-- > 0;) {
        if (out.levels[k] != folder) continue;
        out.level = int(k);
        break;
    }
    return out;
}

int LIN_WIN_installer_folder_chooser(int open_save, file_type_t type, std::string* path)
{
    if (open_save != k_open_win && open_save != k_save_win) {
        ZAZOVO_alert("Bad open_save arg to LIN_WIN_installer_folder_chooser!", "", "", "", ZAZOVO_alert_assert,
                       UTL_SOURCE_HERE);
        return 0;
    }
    if (type < 0 || type > 21) {
        ZAZOVO_alert("Bad file_type arg to LIN_WIN_installer_folder_chooser!", "", "", "", ZAZOVO_alert_assert,
                       UTL_SOURCE_HERE);
        return 0;
    }
    const bool save = open_save == k_save_win;
    const int saved_win = wins.cur_id;
    std::string folder = start_folder(path ? *path : std::string(), type);

    listing list;
    int n = list.fill(folder, type);
    int scroll = n / 2, selection = n / 2;
    wins.start_win(open_save);

    std::string file_name;
    int save_pressed = 0;
    // The keys that closed the chooser are its own: the screen behind it
    // must not act on them in the rest of this frame.
    auto leave = [&](int result) {
        mnw.return_pressed = mnw.escape_pressed = mnw.delete_pressed = 0;
        wins.start_win(saved_win);
        return result;
    };
    auto choose = [&](const std::string& chosen) {
        if (path) *path = chosen;
        return leave(1);
    };
    for (;;) {
        // Another window became current during the last round; it stays current, so leave is
        // passed over here.
        if (wins.cur_id != open_save) return 0;
        // the quit that ends the main loop ends the chooser's rounds too
        if (WIN_is_app_done()) return leave(0);
        OGL_plot_back_col();
        BTN_fillwin(1, 24);
        BTN_frame2(18, 10, 300, 290, 120, "", 1.0f);

        n = list.fill(folder, type);
        int focused = 0;
        const int double_clicked = BTN_list_and_search(
            0, 10, 180, 0, 0, &scroll, &selection, 0, n - 1, save ? &file_name : nullptr,
            UTL_translate_string("File:"), BTN_name_from_vector, &list.names, nullptr, nullptr,
            BTN_type_from_vector, &list.icon_kinds, &focused);
        // The listing may have shrunk or be empty since the selection was made, so each use of
        // selection as an index below depends on this test.
        const bool row_selected = selection >= 0 && selection < n;

        const BTN_chooser_levels levels = BTN_chooser_levels_of(folder);
        for (size_t d = 1; d < levels.names.size(); ++d)
            OGL_string(56, 20 + 10 * float(d), 415 - 10 * float(d), levels.names[d], 9999, charset_std, just_left,
                       1.0f);
        int& level = btn_chooser.BTN_chooser_level;
        // A folder that matches no entry leaves the drop-down on its earlier level.
        if (levels.level >= 0) level = levels.level;

        if (save) {
            // Save is only noted here and acted on below, once the drop-down has had its turn;
            // Select returns at once.
            if (BTN_action(282, 18, 0, 0, 1, UTL_translate_string("Save"), "-")) save_pressed = 1;
        } else if (BTN_action(280, 18, 0, 0, 1, UTL_translate_string("Select"), "-")) {
            std::string chosen = collapse_leading_slashes(folder);
            if (row_selected) chosen += list.names[size_t(selection)] + (list.kinds[size_t(selection)] == file_type_folder ? "/" : "");
            return choose(chosen);
        }
        if (BTN_action(33, 18, 0, 0, 1, UTL_translate_string("Cancel"), "-") || mnw.escape_pressed)
            return leave(0);

        // A pick in the drop-down takes the round for itself: Enter, Backspace, double clicks and
        // Save are not looked at.
        if (BTN_textlist(150, 434, &level, levels.items, "", '-')) {
            folder = levels.levels[size_t(std::clamp(level, 0, int(levels.levels.size()) - 1))];
        } else {
            if (save && (mnw.return_pressed || save_pressed) && !file_name.empty())
                return choose(collapse_leading_slashes(folder) + file_name);
            // In save mode Enter belongs to the file name, so a listed folder is entered there by
            // double click alone, and a double click on a file does nothing.
            if (double_clicked || (!save && mnw.return_pressed)) {
                if (row_selected && list.kinds[size_t(selection)] == file_type_folder) {
                    folder += list.names[size_t(selection)] + "/";
                    // Listed at once because the middle row of the new folder is to be selected,
                    // which needs its count.
                    n = list.fill(folder, type);
                    selection = n / 2;
                } else if (!save && row_selected) {
                    return choose(collapse_leading_slashes(folder) + list.names[size_t(selection)]);
                }
            }
            if (mnw.delete_pressed && !folder.empty()) {
                std::string up;
                get_path_with_path(up, folder);
                folder = up;
                n = list.fill(folder, type);
                selection = n / 2;
            }
        }
        save_pressed = 0;
        ZAZOVO_event_proc_once();
    }
}
