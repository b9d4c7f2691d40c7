// ins_engine_select: the selection (product parts, operating system, scenery
// cells) and the per-entry rules every other part of the engine applies.
// [SECTION] filter
// [SECTION] scenery cells
// [SECTION] download names and packed folders
// [SECTION] too-old alerts and settings
#include "ins_engine.h"

#include "FILE_listing.h"
#include "FILE_paths.h"
#include "UTL_memory.h"
#include "UTL_string.h"
#include "UTL_translate.h"
#include "WIN_services.h"
#include "ZAZOVO_alert.h"
#include "ins_globals.h"
#include "ins_stage_slots.h"

#include <algorithm>

// Decides which manifest entries are wanted and how their downloads are named and grouped. Four
// flags, set together by set_install_filter, are combined with a version's part bits, scenery mark
// and operating system whenever want_this_f or want_newest is asked. Scenery lives in two 36 by 18
// grids in stg: init_directory fills the available cells from the manifest, and the scenery
// functions fill the wanted cells, so init_directory has to run before scenery_take_all. The last
// functions send the user to a newer installer and quit.
int g_want_sim = 1;
int g_want_scenery = 1;
int g_want_regional = 0;
int g_want_global = 0;

namespace {

std::string g_web_site = "http://halden.invalid/";

// The tests add up: a version with both 0x10 and 0x20 set needs both pack flags, and then still
// has to pass the scenery or sim flag. Any scenery value other than 1 counts as sim. A target_os
// of 0 fits every system.
bool wanted(const file_version_struct& v)
{
    if ((v.part_bits & 0x10) && !g_want_regional) return false;
    if ((v.part_bits & 0x20) && !g_want_global) return false;
    if (v.scenery == 1 ? !g_want_scenery : !g_want_sim) return false;
    return v.target_os == 0 || v.target_os == stg.target_os;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] filter
// ---------------------------------------------------------------------------

void set_install_filter(int want_sim, int want_scenery, int want_packs)
{
    // Only the flags change here; the want functions read them at each call, so answers obtained
    // earlier do not follow a new filter.
    g_want_sim = want_sim;
    g_want_scenery = want_scenery;
    g_want_regional = want_packs ? 1 : 0;
    g_want_global = want_packs ? 1 : 0;
}

bool want_this_f(int entry, int version)
{
    // The sign is tested before the cast, as -1 turned into size_t would be a huge index.
    if (entry < 0 || size_t(entry) >= sim_info.histories.size()) return false;
    const auto& versions = sim_info.histories[size_t(entry)].versions;
    if (version < 0 || size_t(version) >= versions.size()) return false;
    return wanted(versions[size_t(version)]);
}

bool want_newest(int entry)
{
    const file_version_struct* v = ins_newest_version(entry);
    return v && wanted(*v);
}

// ---------------------------------------------------------------------------
// [SECTION] scenery cells
// ---------------------------------------------------------------------------

void init_directory()
{
    stg.download_kb = 0;
    stg.install_kb = 0;
    stg.fetch_count = 0;
    stg.delete_count = 0;
    for (auto& column : stg.available_cells)
        for (int& cell : column) cell = 0;
    // Only the newest version of a history marks cells. Ranges are clamped and inclusive:
    // lon_first -2 with lon_last 3 marks columns 0 to 3, and a range that ends before it starts
    // marks nothing.
    for (const file_history_struct& h : sim_info.histories) {
        const file_version_struct& v = h.newest();
        if (v.scenery != 1) continue;
        // the manifest's numbers are not trusted to stay on the map
        for (int i = std::max(v.lon_first, 0); i <= std::min(v.lon_last, 35); ++i)
            for (int j = std::max(v.lat_first, 0); j <= std::min(v.lat_last, 17); ++j)
                stg.available_cells[i][j] = 1;
    }
}

void scenery_take_all()
{
    for (int i = 0; i < 36; ++i)
        for (int j = 0; j < 18; ++j) stg.wanted_cells[i][j] = stg.available_cells[i][j];
}

void scenery_take_none()
{
    for (auto& column : stg.wanted_cells)
        for (int& cell : column) cell = 0;
}

// Replaces the wanted cells, either with fixed rectangles or with what is found on disk. Neither
// way looks at available_cells, so a wanted cell may be one the manifest does not offer.
void scenery_from_install(int preset)
{
    scenery_take_none();
    if (preset) {
        struct rect { int lon0, lon1, lat0, lat1; };
        // North America, Europe, Australia and New Zealand
        constexpr rect k_preset[] = {{5, 12, 12, 16}, {17, 19, 13, 15}, {29, 33, 5, 8}};
        // Both ends of a rectangle count, in steps of ten degrees from -180 and -90: columns 5 to
        // 12 start at longitudes -130 to -60, rows 12 to 16 at latitudes 30 to 70.
        for (const rect& r : k_preset)
            for (int i = r.lon0; i <= r.lon1; ++i)
                for (int j = r.lat0; j <= r.lat1; ++j) stg.wanted_cells[i][j] = 1;
        return;
    }
    const std::string global = dest_dir_path + "Global Scenery/";
    std::vector<std::string> packs, names;
    std::vector<file_type_t> pack_kinds, kinds;
    opensave_getitems(global, file_type_any, packs, pack_kinds, "");
    for (size_t p = 0; p < packs.size(); ++p) {
        if (pack_kinds[p] != file_type_folder) continue;
        const std::string nav = global + packs[p] + "/Earth nav data/";
        for (int i = 0; i < 36; ++i) {
            const int lon = -180 + 10 * i;
            for (int lat = -90; lat <= 80; lat += 10) {
                if (stg.wanted_cells[i][(lat + 90) / 10]) continue; // already known
                // A cell counts as installed when its folder holds at least one item in any pack.
                // Latitude comes first, signed and zero-padded: column 5, row 13 is "+40-130/".
                if (opensave_getitems(nav + stl_printf("%+03d%+04d/", lat, lon), file_type_any,
                                      names, kinds, "") > 0)
                    stg.wanted_cells[i][(lat + 90) / 10] = 1;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// [SECTION] download names and packed folders
// ---------------------------------------------------------------------------

std::string suffix_for_file(const std::string& path, int entry)
{
    // Only the top two bits of packaging choose the name; an entry without a newest version keeps
    // its path unchanged. For a packed folder the file name is dropped, so "a/b/c.txt" is fetched
    // as "a/b.zip", the same name for each file directly in that folder.
    const file_version_struct* v = ins_newest_version(entry);
    const int packaging = v ? (v->packaging & 0xC0) : ins_pack_raw;
    switch (packaging) {
    case ins_pack_folder: {
        std::string folder;
        get_path_with_path(folder, path);
        if (!folder.empty()) folder.pop_back();
        return folder + ".zip";
    }
    case ins_pack_zip: return path + ".zip";
    case ins_pack_7z: return path + ".7z";
    default: return path;
    }
}

// Collects the entries that come out of one download and returns the entry to go on from. Files of
// a packed folder have to stand next to each other in the histories, since the first installable
// entry of another folder or packaging ends the set.
int get_slot_set(int entry, std::vector<int>& slots)
{
    slots.clear();
    const file_version_struct* first = ins_newest_version(entry);
    if (!first || (first->packaging & 0xC0) != ins_pack_folder) {
        slots.push_back(entry);
        return entry + 1;
    }
    std::string folder, other;
    get_path_with_path(folder, first->path);
    const int count = int(sim_info.histories.size());
    int i = entry;
    for (; i < count; ++i) {
        const file_version_struct* v = ins_newest_version(i);
        // Skipped entries neither join nor end the set, whatever their folder. If 4 and 6 are
        // installable in one folder, 5 is not, and 7 is installable in another, slots becomes {4,
        // 6} and 7 is returned.
        if (!v || !v->install) continue;
        if ((v->packaging & 0xC0) != ins_pack_folder) break;
        get_path_with_path(other, v->path);
        if (other != folder) break;
        slots.push_back(i);
    }
    return i;
}

int highest_known_version(const std::string& path)
{
    int best = 0;
    for (const file_history_struct& h : sim_info.histories) {
        const file_version_struct& newest = h.newest();
        // The path is compared with the newest version's only, and "NONE" as the installed sum
        // rules the history out.
        if (newest.path != path || newest.installed_md5 == "NONE") continue;
        // Several versions may share the same contents; the highest number wins, so a sum matching
        // versions 3 and 5 gives 5. With no match the answer stays 0.
        for (const file_version_struct& v : h.versions)
            if (v.wanted_md5 == newest.installed_md5 && v.file_version > best)
                best = v.file_version;
    }
    return best;
}

// ---------------------------------------------------------------------------
// [SECTION] too-old alerts and settings
// ---------------------------------------------------------------------------

void new_format(int demo)
{
    const std::string first =
        demo ? UTL_TRANSLATABLE("This demo installer is too old; a newer one is available for download from ")
             : UTL_TRANSLATABLE("This installer is too old; a newer one is available for download from ");
    // The web site set through ins_set_web_site appears only in this text; the page opened next is
    // built from the lookup host.
    ZAZOVO_ALERT(UTL_translate_string(first) + g_web_site + ".", "",
                 UTL_translate_string("Click the button below to get the newest installer."),
                 UTL_translate_string("[ Download Now ]"), ZAZOVO_alert_notice);
    WIN_open_url("http://" + UTL_get_lookup_host() +
                 (demo ? "/_lookup_10_/new_demo_installer_330.html"
                       : "/_lookup_10_/new_full_installer_330.html"));
    WIN_quit_app();
}

void new_installer(std::string url)
{
    ZAZOVO_ALERT(UTL_translate_string("There is a newer version of the Halden web updater available."),
                 UTL_translate_string("I will take you to the web page where you can downoad it."),
                 "", "", ZAZOVO_alert_notice);
    // The page is opened before the program is told to quit, as in new_format.
    WIN_open_url(url);
    WIN_quit_app();
}

void ins_set_web_site(const std::string& address) { g_web_site = address; }
std::string ins_get_web_site() { return g_web_site; }
