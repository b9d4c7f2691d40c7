// FILE_listing: one folder read with readdir and sorted by name, the kinds of
// file it filters by, and the recursive collectors that walk a tree with it.
// [SECTION] one folder
// [SECTION] recursive collectors
#include "FILE_listing.h"

#include "FILE_paths.h"
#include "UTL_log.h"
#include "ZAZOVO_alert.h"
#include "cmnd.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <utility>

namespace {

// Bytes compared after tolower, each taken as a signed value: names with
// bytes above 0x7F sort before all ASCII; a prefix sorts first.
int name_compare(const std::string& a, const std::string& b)
{
    // Only the shared length is compared byte by byte; the sizes decide afterwards.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // The cast fixes the sign, since plain char is unsigned on some platforms (ARM Linux) and
        // the order would differ there. Byte 0xC3 counts as -61, ahead of 'A' at 65.
        int ca = static_cast<signed char>(a[i]);
        int cb = static_cast<signed char>(b[i]);
        // Folds ASCII letters only, so the locale has no say. Folding down instead of up also
        // places '_' (95) before the letters, which start at 97.
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Keeps a name and its kind together, so that a swap during sorting cannot part them.
struct listed {
    std::string name;
    file_type_t kind;
};

// The listing's order is that of a simple exchange sort: each later entry is
// swapped with every earlier one it sorts before. Names that differ only in
// case come out in the order that exchange gives, so it is run as it stands
// whenever such names occur; otherwise any sort gives the same order.
void sort_listing(std::vector<listed>& items)
{
    // A copy is sorted because items must keep its incoming order: if ties turn up, the exchange
    // below has to start from that order.
    std::vector<listed> sorted = items;
    std::sort(sorted.begin(), sorted.end(),
              [](const listed& a, const listed& b) { return name_compare(a.name, b.name) < 0; });
    bool ties = false;
    // Equal names are neighbours once sorted, so one pass over adjacent pairs finds every tie.
    for (size_t k = 1; k < sorted.size() && !ties; ++k)
        ties = name_compare(sorted[k - 1].name, sorted[k].name) == 0;
    if (!ties) {
        items.swap(sorted);
        return;
    }
    // Not a stable sort. With b, B, a: the second entry ties and stays, then a swaps with b,
    // giving a, B, b, where a stable sort would give a, b, B. The cost is quadratic, but it is
    // paid only when ties exist.
    for (size_t k = 1; k < items.size(); ++k)
        for (size_t i = 0; i < k; ++i)
            if (name_compare(items[k].name, items[i].name) < 0) std::swap(items[k], items[i]);
}

// The size test comes first, as it keeps the pointer from landing before the start of a name
// shorter than the tail.
bool ends_with_any_case(const std::string& s, const char* tail)
{
    size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

bool begins_with_any_case(const std::string& s, const char* head)
{
    size_t n = std::strlen(head);
    return s.size() >= n && strncasecmp(s.c_str(), head, n) == 0;
}

// A path on the way to or inside folder: both agree over the shorter length.
bool on_the_way_to(const std::string& path, const char* folder)
{
    // With folder "Output/situations", the path "Output" agrees over 6 bytes, so a walk from the
    // root may enter it, and "Output/situations/old" agrees over the whole folder. An empty path
    // compares 0 bytes and passes.
    size_t n = std::min(path.size(), std::strlen(folder));
    return strncasecmp(path.c_str(), folder, n) == 0;
}

// The answer passed in comes back unchanged when no extension matches, so an unknown file stays
// file_type_any and a plain folder stays file_type_folder.
file_type_t answer_from_name(const std::string& name, file_type_t answer)
{
    struct ext_kind { const char* ext; file_type_t kind; };
    static constexpr ext_kind k_exts[] = {
        {".ACF", file_type_acf}, {".AFL", file_type_afl}, {".WPN", file_type_wpn},
        {".OBJ", file_type_obj}, {".WAV", file_type_wav}, {".SIT", file_type_sit},
        {".REP", file_type_rep}, {".TXT", file_type_txt}, {".FMS", file_type_fms},
        {".FDR", file_type_fdr}, {".BMP", file_type_image}, {".PNG", file_type_image},
        {".PSS", file_type_pss}, {".IXN", file_type_ixn}, {".JOY", file_type_joy},
    };
    size_t len = name.size();
    // The length test guards the index. For "a.acf" the dot is looked for at position 1, and only
    // then is the table searched.
    if (len >= 4 && name[len - 4] == '.') {
        for (const auto& e : k_exts)
            if (strcasecmp(name.c_str() + len - 4, e.ext) == 0) answer = e.kind;
    }
    // This extension has five characters with its dot, so it cannot sit in a table that compares
    // the last four.
    if (len > 4 && ends_with_any_case(name, ".inst")) answer = file_type_inst;
    return answer;
}

bool is_excluded_folder(const std::string& name)
{
    // The first two names are matched on their first 14 bytes with case counting, so "Global
    // Scenery 2" is excluded as well. The other four must match the whole name, in any case.
    return name.compare(0, 14, "Global Scenery") == 0 || name.compare(0, 14, "custom scenery") == 0 ||
           strcasecmp(name.c_str(), "resources") == 0 || strcasecmp(name.c_str(), "plugins") == 0 ||
           strcasecmp(name.c_str(), "liveries") == 0 || strcasecmp(name.c_str(), "cockpit") == 0;
}

// Whether a folder entry is kept for a request other than 0 and 2; path is
// the caller's folder path followed by the entry's name.
bool folder_kept(file_type_t request, const std::string& name, const std::string& path)
{
    // Comes before the switch, so these names are dropped even when plain folders are asked for.
    // Only the entry's own name is tested: a caller that passes such a folder as its starting
    // point still gets its contents.
    if (is_excluded_folder(name)) return false;
    switch (request) {
    case file_type_folder:
    case file_type_acf:
    case file_type_fdr:
    case file_type_image:
    case file_type_folders_a:
    case file_type_folders_b:
    case file_type_inst:
    case file_type_pss:
        return true;
    // Airfoils and weapons need the path to begin with the folder's full name, so "Airfoils"
    // passes from the root but "Aircraft/airfoils" does not. The targets below lie two levels
    // deep, so their parent "Output" must pass too, or the walk would stop before reaching them.
    case file_type_afl: return begins_with_any_case(path, "airfoils");
    case file_type_wpn: return begins_with_any_case(path, "weapons");
    case file_type_sit: return on_the_way_to(path, "Output/situations");
    case file_type_rep: return on_the_way_to(path, "Output/replays");
    case file_type_txt: return on_the_way_to(path, "Output/logbooks");
    case file_type_fms: return on_the_way_to(path, "Output/FMS plans");
    case file_type_ixn: return on_the_way_to(path, "Output/interactions");
    default: return false;
    }
}

bool is_marker(const std::string& caller_folder, const std::string& name, bool is_folder)
{
    // The folder marker counts even in a listing of the root, while the two file markers count
    // only below it.
    if (is_folder) return strcasecmp(name.c_str(), "earth nav data") == 0;
    return !caller_folder.empty() &&
           (strcasecmp(name.c_str(), "library.txt") == 0 || strcasecmp(name.c_str(), "dont_search_here.txt") == 0);
}

int list_commands(const std::string& folder, file_type_t request, std::vector<std::string>& names,
                  std::vector<file_type_t>& kinds)
{
    // A request of file_type_none skips this and returns the empty list the caller has just
    // cleared.
    if (request == file_type_command) cmnd.get_cmds_in_path(folder, names);
    for (std::string& n : names) {
        // A trailing '/' is how the command list marks a folder. It is taken off so that names
        // look like those read from disk; collect adds its own '/' when it descends.
        if (!n.empty() && n.back() == '/') {
            n.pop_back();
            kinds.push_back(file_type_folder);
        } else {
            kinds.push_back(request);
        }
    }
    return int(names.size());
}

} // namespace

// kinds must hold at least one entry for each name, as the two are paired by index. Both are
// rewritten in place, in the same order as a folder listing.
void FILE_sort_by_name(std::vector<std::string>& names, std::vector<file_type_t>& kinds)
{
    std::vector<listed> items;
    items.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) items.push_back({std::move(names[i]), kinds[i]});
    sort_listing(items);
    for (size_t i = 0; i < items.size(); ++i) {
        names[i] = std::move(items[i].name);
        kinds[i] = items[i].kind;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] one folder
// ---------------------------------------------------------------------------

int opensave_getitems(const std::string& folder, file_type_t request, std::vector<std::string>& names,
                      std::vector<file_type_t>& kinds, const std::string& /*unused*/)
{
    // Cleared before any return, so every failure leaves both lists empty to match the 0 returned.
    names.clear();
    kinds.clear();
    if (request == file_type_none || request == file_type_command)
        return list_commands(folder, request, names, kinds);

    std::string full = path_to_full_helper(folder);
    // Entry names are glued straight onto this path: without the final '/', "Aircraft" and "a"
    // would give "Aircrafta".
    if (full.size() > 1 && full.back() != '/') {
        ZAZOVO_alert("Working path does not appear to be a directory!",
                       "This is not consistent with my labelling practices!",
                       "I need to end all paths with the directory indicator!", folder, ZAZOVO_alert_assert,
                       UTL_SOURCE_HERE);
        return 0;
    }

    DIR* dir = opendir(full.c_str());
    // A folder that cannot be opened looks the same to the caller as an empty one.
    if (!dir) return 0;

    // A range test, so it depends on the order of file_type_t: a kind added between these two also
    // becomes subject to the markers.
    const bool typed = request >= file_type_acf && request <= file_type_image;
    std::vector<listed> items;
    bool abandoned = false;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.find_first_of(":\\/") != std::string::npos) {
            halden_log_write(halden_log_warn, "SYS",
                             "Found file or folder with a dirchar in filename: %s. I'm ignoring this file or "
                             "folder and wont list it in the file listing",
                             name.c_str());
            continue;
        }
        struct stat st;
        // stat follows links, so a link to a folder is listed as a folder and collect will walk
        // into it.
        if (stat((full + name).c_str(), &st) != 0) continue; // a link to nowhere, say
        // Needed ahead of the file_type_all branch, which keeps names starting with a dot.
        if (name.empty() || name == "." || name == "..") continue;
        file_type_t answer = S_ISDIR(st.st_mode) ? file_type_folder : file_type_any;
        // Kinds are not refined by extension here: each entry is only a folder or file_type_any.
        if (request == file_type_all) {
            items.push_back({name, answer});
            continue;
        }
        if (name[0] == '.') continue;
        if (request == file_type_any) {
            items.push_back({name, answer});
            continue;
        }
        // A marker empties the whole listing, whatever was gathered before it, so the order in
        // which readdir returns entries does not matter. As subfolders are dropped too, collect
        // goes no deeper here.
        if (typed && is_marker(folder, name, answer == file_type_folder)) {
            abandoned = true;
            break;
        }
        answer = answer_from_name(name, answer);
        // A folder is judged by the caller's path, not the full one, since folder_kept compares
        // against paths such as "Output/replays". A file must be of the requested kind, except
        // that file_type_inst also accepts aircraft files.
        bool keep;
        if (answer == file_type_folder)
            keep = folder_kept(request, name, folder + name);
        else
            keep = answer == request ||
                   (request == file_type_inst && (answer == file_type_acf || answer == file_type_inst));
        if (keep) items.push_back({name, answer});
    }
    closedir(dir);
    // Checked after closedir, so an abandoned listing still releases the directory handle.
    if (abandoned) return 0;

    sort_listing(items);
    names.reserve(items.size());
    kinds.reserve(items.size());
    for (listed& it : items) {
        names.push_back(std::move(it.name));
        kinds.push_back(it.kind);
    }
    return int(names.size());
}

// ---------------------------------------------------------------------------
// [SECTION] recursive collectors
// ---------------------------------------------------------------------------

namespace {

// Device and inode together identify a folder however it was reached, which a path cannot do once
// links are involved.
struct folder_id {
    dev_t dev;
    ino_t ino;
};

// Adds a folder's own entries first, then those of each subfolder in turn. chain holds only the
// folders from the start down to this one, so a folder linked from two separate branches is listed
// twice, while a loop is cut.
void collect(const std::string& folder, file_type_t request, std::vector<std::string>& names,
             std::vector<file_type_t>& kinds, std::vector<folder_id>& chain)
{
    struct stat st;
    std::string full = path_to_full_helper(folder);
    // The return for a loop comes before the push, so the caller's chain is left as it was.
    if (stat(full.c_str(), &st) == 0) {
        for (const folder_id& f : chain)
            if (f.dev == st.st_dev && f.ino == st.st_ino) return; // a link back up the tree
        chain.push_back({st.st_dev, st.st_ino});
    } else {
        // A placeholder, so that the pop_back at the end has an entry of its own to remove and not
        // the parent's.
        chain.push_back({0, 0});
    }

    // Each level needs its own lists, because opensave_getitems clears what it is given and would
    // wipe the results gathered so far.
    std::vector<std::string> here;
    std::vector<file_type_t> here_kinds;
    opensave_getitems(folder, request, here, here_kinds, std::string());
    // Done before the copy and the descent, so both use the prefixed path: "Aircraft/" and "A"
    // give "Aircraft/A", and the next level is called with "Aircraft/A/".
    append_base_dir_to_strings(folder, here);
    names.insert(names.end(), here.begin(), here.end());
    kinds.insert(kinds.end(), here_kinds.begin(), here_kinds.end());
    for (size_t i = 0; i < here.size(); ++i)
        if (here_kinds[i] == file_type_folder) collect(here[i] + "/", request, names, kinds, chain);
    chain.pop_back();
}

} // namespace

// Appends without clearing, and the result includes the folders walked through as well as the
// files.
void get_all_files_of_type(const std::string& folder, file_type_t request, std::vector<std::string>& names,
                           std::vector<file_type_t>& kinds, const std::string& /*unused*/)
{
    std::vector<folder_id> chain;
    collect(folder, request, names, kinds, chain);
}

// Also appends, which lets callers gather several folders into one list.
void get_all_files_of_type_simple(const std::string& folder, file_type_t request, std::vector<std::string>& names)
{
    std::vector<std::string> found;
    std::vector<file_type_t> kinds;
    get_all_files_of_type(folder, request, found, kinds, std::string());
    for (size_t i = 0; i < found.size(); ++i)
        if (kinds[i] != file_type_folder) names.push_back(found[i]);
}

void append_base_dir_to_strings(const std::string& base, std::vector<std::string>& strings)
{
    // No separator is added, so base must be empty or end in '/'.
    for (std::string& s : strings) s.insert(0, base);
}

std::vector<std::string> get_all_fdr_files()
{
    std::vector<std::string> out;
    get_all_files_of_type_simple("", file_type_fdr, out);
    return out;
}

std::vector<std::string> get_all_replay_files()
{
    std::vector<std::string> out;
    // Starts at the root, but folder_kept steers the descent towards "Output/replays". Files are
    // not tested by path, so replays lying directly in the root or in "Output" are found too.
    get_all_files_of_type_simple("", file_type_rep, out);
    return out;
}

std::vector<std::string> get_all_situation_files()
{
    std::vector<std::string> out;
    get_all_files_of_type_simple("", file_type_sit, out);
    return out;
}

void get_all_joy_description_files(std::vector<std::string>& out)
{
    // folder_kept has no case for this kind, so subfolders are not entered. Unlike the aircraft
    // and weapon collectors, this one keeps what out already holds.
    get_all_files_of_type_simple("Resources/flight controls/", file_type_joy, out);
}

void get_all_acf_files(std::vector<std::string>& out)
{
    out.clear();
    get_all_files_of_type_simple("Aircraft/", file_type_acf, out);
    get_all_files_of_type_simple("Extra Aircraft/", file_type_acf, out);
}

void get_all_wpn_files(const std::string& acf_path, std::vector<std::string>& out)
{
    out.clear();
    std::string acf_folder;
    get_path_with_path(acf_folder, acf_path);
    // The aircraft's own weapons come ahead of the shared ones. Subfolders are entered only in the
    // shared folder, because a path such as "Aircraft/X/weapons/sub" does not begin with
    // "weapons".
    get_all_files_of_type_simple(acf_folder + "weapons" + "/", file_type_wpn, out);
    get_all_files_of_type_simple("Weapons/", file_type_wpn, out);
}

std::vector<std::string> get_all_livery_files(const std::string& acf_path)
{
    std::string acf_folder;
    get_path_with_path(acf_folder, acf_path);
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    // Reads one level only and keeps only folders. A missing folder leaves the list empty, so the
    // result is then "Default" alone.
    opensave_getitems(acf_folder + "liveries" + "/", file_type_folder, names, kinds, std::string());
    // Inserted after the listing, which would have cleared it, and after the sort, so it stays at
    // index 0. That entry does not come from a folder on disk.
    names.insert(names.begin(), "Default");
    return names;
}
