// The install engine's rules on a hand-made manifest: the filter, scenery
// cells, download names, packed-folder sets, folder creation and deletions.
#include "UTL_log.h"
#include "ins_engine.h"
#include "ins_globals.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using halden_test::temp_dir;

// write_file with the folders on the way
void write_file(const std::string& path, const std::string& bytes)
{
    // create_directories accepts folders that already exist, so several files can be written into
    // one folder; it throws on a real failure, which ends the test there.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    halden_test::write_file(path, bytes);
}

// A manifest entry for a file that is not installed: "NONE" stands where the checksum of an
// installed copy would be. Both checksums are fixed, so a test that needs an installed file or
// telling versions apart sets them itself, as it does the install and to_delete marks.
file_version_struct version(const std::string& path, int packaging = ins_pack_zip)
{
    file_version_struct v;
    v.path = path;
    v.packaging = packaging;
    v.wanted_md5 = "0123456789abcdef0123456789abcdef";
    v.installed_md5 = "NONE";
    return v;
}

// The engine keeps its state in globals, so each test starts from an empty manifest, default
// settings and a restarted log; the exact log counts further down depend on that. TearDown puts
// back only the manifest and the destination path, since SetUp resets the rest.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        halden_log_stop();
        halden_log_start();
        sim_info.clear();
        stg = stg_class();
        // Simulator and scenery files are wanted, packs are not. Tests that need another choice
        // call this again.
        set_install_filter(1, 1, 0);
        // Tests point dest_dir_path at a temp_dir local to their body, which is gone by the time
        // TearDown runs, so the old path has to come back.
        saved_dest = dest_dir_path;
    }
    void TearDown() override
    {
        sim_info.clear();
        dest_dir_path = saved_dest;
    }
    // one history per version given
    void manifest(std::vector<file_version_struct> newest)
    {
        // Histories are appended, so a version's place in the list is its slot only when the
        // manifest was empty before. The list is taken by value, which is why its entries can be
        // moved out.
        for (auto& v : newest) {
            sim_info.histories.emplace_back();
            sim_info.histories.back().versions.push_back(std::move(v));
        }
    }
    static int log_count(const std::string& needle) { return halden_test::log_lines_with(needle); }
    std::string saved_dest;
};

bool exists(const std::string& path)
{
    // lstat looks at the last part of the path itself, so a link there counts as existing whatever
    // it points to. Links earlier in the path are still followed.
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// ---------------------------------------------------------------------------
// selection

TEST_F(EngineTest, FilterTakesPartsScenerySystemInOrder)
{
    // The first four numbers are the user's settings, the next three describe the file, and wanted
    // is the expected answer.
    struct filter_case {
        const char* name;
        int sim, scenery, packs, target;
        int scenery_marker, part_bits, version_target;
        bool wanted;
    };
    // A target of 0 means something on both sides. A file with target 0 suits every system, so it
    // passes when the setting is 3; a setting of 0 takes only such files, so a file for system 3
    // is refused in the last row.
    constexpr filter_case k_cases[] = {
        {"scenery left out", 1, 0, 0, 0, 1, 0, 0, false},
        {"regional pack left out", 1, 0, 0, 0, 0, 0x10, 0, false},
        {"plain simulator file", 1, 0, 0, 0, 0, 0, 0, true},
        {"global pack wanted", 1, 1, 1, 0, 1, 0x20, 0, true},
        {"simulator left out", 0, 1, 1, 0, 0, 0, 0, false},
        {"own system", 1, 1, 0, 3, 0, 0, 3, true},
        {"every system", 1, 1, 0, 3, 0, 0, 0, true},
        {"other system", 1, 1, 0, 3, 0, 0, 1, false},
        {"ALL takes only every-system files", 1, 1, 0, 0, 0, 0, 3, false},
    };
    for (const auto& c : k_cases) {
        SCOPED_TRACE(c.name);
        // Clearing first keeps the file under test in slot 0 for every row.
        sim_info.clear();
        set_install_filter(c.sim, c.scenery, c.packs);
        stg.target_os = c.target;
        file_version_struct v = version("a.txt");
        v.scenery = c.scenery_marker;
        v.part_bits = c.part_bits;
        v.target_os = c.version_target;
        manifest({v});
        EXPECT_EQ(c.wanted, want_this_f(0, 0));
        EXPECT_EQ(c.wanted, want_newest(0));
    }
    // The last row leaves one history with one version, so each of these calls has an index past
    // the end. The answer must be a plain no, not a read beyond the vector.
    EXPECT_FALSE(want_this_f(0, 1));
    EXPECT_FALSE(want_this_f(5, 0));
}

TEST_F(EngineTest, AvailableCellsComeFromNewestVersionsOnly)
{
    // The superseded version lies in cell (5, 12), which must not show up in the result.
    file_version_struct old_one = version("Global Scenery/a.dsf");
    old_one.scenery = 1;
    old_one.lon_first = old_one.lon_last = 5;
    old_one.lat_first = old_one.lat_last = 12;
    file_version_struct newest = old_one;
    // Ranges include both ends: 6 to 7 at latitude 13 gives the two cells (6, 13) and (7, 13).
    newest.lon_first = 6;
    newest.lon_last = 7;
    newest.lat_first = newest.lat_last = 13;
    file_version_struct empty_range = version("Global Scenery/b.dsf");
    empty_range.scenery = 1;
    // A first cell beyond the last, 7 to 6, is an empty range and adds no cell.
    empty_range.lon_first = 7;
    empty_range.lon_last = 6;
    sim_info.histories.emplace_back();
    sim_info.histories.back().versions = {old_one, newest};
    manifest({empty_range});
    // Leftovers of an earlier directory, the cell (0, 0) among them, that init_directory has to
    // clear.
    stg.download_kb = 5;
    stg.delete_count = 3;
    stg.available_cells[0][0] = 1;

    init_directory();

    std::vector<std::pair<int, int>> cells;
    for (int i = 0; i < 36; ++i)
        for (int j = 0; j < 18; ++j)
            if (stg.available_cells[i][j]) cells.emplace_back(i, j);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{6, 13}, {7, 13}}), cells);
    EXPECT_EQ(0, stg.download_kb);
    EXPECT_EQ(0, stg.delete_count);

    // Taking all selects just the available cells, so (5, 12), known only from the old version,
    // stays unselected.
    scenery_take_all();
    EXPECT_EQ(1, stg.wanted_cells[6][13]);
    EXPECT_EQ(0, stg.wanted_cells[5][12]);
    scenery_take_none();
    EXPECT_EQ(0, stg.wanted_cells[6][13]);
}

TEST_F(EngineTest, PresetSelectsThreeRegions)
{
    // A selection made earlier, which the preset must replace instead of adding to it.
    stg.wanted_cells[0][0] = 1;
    scenery_from_install(1);
    int count = 0;
    for (auto& column : stg.wanted_cells)
        for (int cell : column) count += cell;
    // The sum over the whole grid catches a cell too many or too few; the single cells below catch
    // a region that has moved while keeping its size.
    EXPECT_EQ(69, count);
    EXPECT_EQ(1, stg.wanted_cells[5][12]);
    EXPECT_EQ(1, stg.wanted_cells[19][15]);
    EXPECT_EQ(1, stg.wanted_cells[33][8]);
    EXPECT_EQ(0, stg.wanted_cells[13][12]);
    EXPECT_EQ(0, stg.wanted_cells[20][14]);
    EXPECT_EQ(0, stg.wanted_cells[29][9]);
    EXPECT_EQ(0, stg.wanted_cells[0][0]);
}

TEST_F(EngineTest, CellsOfAnInstallationAreItsNonEmptyTileFolders)
{
    temp_dir dir;
    dest_dir_path = dir.path();
    const std::string nav = dir / "Global Scenery/Pack A/Earth nav data/";
    // The layout is pack, "Earth nav data", a folder named after the south-west corner of its
    // ten-degree cell, then the tile.
    write_file(nav + "+40-130/+45-125.dsf", "x");
    ASSERT_EQ(0, mkdir((nav + "+50-120/").c_str(), 0755)); // empty: not selected
    write_file(dir / "Global Scenery/loose file.txt", "x");

    // With 0 the selection is read from the folders under dest_dir_path; with 1, as in the preset
    // test, it is not taken from there.
    scenery_from_install(0);

    int count = 0;
    for (auto& column : stg.wanted_cells)
        for (int cell : column) count += cell;
    EXPECT_EQ(1, count);
    // "+40-130" is latitude 40 and longitude -130. Counted from -180 and -90 in steps of ten this
    // gives (-130 + 180) / 10 = 5 and (40 + 90) / 10 = 13.
    EXPECT_EQ(1, stg.wanted_cells[5][13]);
}

TEST_F(EngineTest, DownloadNamesFollowPackaging)
{
    struct name_case {
        int packaging;
        const char* want;
    };
    // Zip and 7z add their ending to the full file name. A packed folder drops the file name and
    // names the folder's archive, so all files of one folder share a download.
    constexpr name_case k_cases[] = {
        {ins_pack_raw, "Resources/tools/a.bin"},
        {ins_pack_zip, "Resources/tools/a.bin.zip"},
        {ins_pack_7z, "Resources/tools/a.bin.7z"},
        {ins_pack_folder, "Resources/tools.zip"},
    };
    for (const auto& c : k_cases) {
        SCOPED_TRACE(c.want);
        sim_info.clear();
        manifest({version("Resources/tools/a.bin", c.packaging)});
        EXPECT_EQ(c.want, suffix_for_file("Resources/tools/a.bin", 0));
    }
}

TEST_F(EngineTest, PackedFolderSetSkipsEntriesNotToInstall)
{
    // The entry not to install lies first in the same folder, then in a different one. In both
    // cases it is passed over and does not end the set.
    for (const char* other : {"A/B/y.txt", "A/X/y.txt"}) {
        SCOPED_TRACE(other);
        sim_info.clear();
        std::vector<file_version_struct> entries;
        for (int i = 0; i < 10; ++i) entries.push_back(version("Z/f" + std::to_string(i)));
        for (const char* path : {"A/B/a.txt", other, "A/B/c.txt", "A/B/d.txt", "A/C/e.txt"})
            entries.push_back(version(path, ins_pack_folder));
        for (auto& v : entries) v.install = 1;
        entries[11].install = 0;
        manifest(entries);

        std::vector<int> slots;
        // The answer is the slot where the next set begins. From 10 the set takes 10, 12 and 13
        // and stops at 14, which lies in A/C. Slot 3 is not folder-packed and stands alone, and 15
        // after the last slot is the manifest's size. Each call replaces the contents of slots.
        EXPECT_EQ(14, get_slot_set(10, slots));
        EXPECT_EQ((std::vector<int>{10, 12, 13}), slots);
        EXPECT_EQ(4, get_slot_set(3, slots));
        EXPECT_EQ(std::vector<int>{3}, slots);
        EXPECT_EQ(15, get_slot_set(14, slots));
        EXPECT_EQ(std::vector<int>{14}, slots);
    }
}

TEST_F(EngineTest, HighestKnownVersionMatchesInstalledChecksum)
{
    file_version_struct v1 = version("a.txt"), v2 = version("a.txt"), v3 = version("a.txt");
    v1.file_version = 1;
    v1.wanted_md5 = "11111111111111111111111111111111";
    v2.file_version = 2;
    v2.wanted_md5 = "22222222222222222222222222222222";
    v3.file_version = 3;
    // The checksum of the installed copy is kept on the newest version. Here it equals what
    // version 2 should have, so the answer is 2 although version 3 is the newest.
    v3.installed_md5 = v2.wanted_md5;
    sim_info.histories.emplace_back();
    sim_info.histories.back().versions = {v1, v2, v3};
    EXPECT_EQ(2, highest_known_version("a.txt"));
    EXPECT_EQ(0, highest_known_version("b.txt"));
    sim_info.histories.back().versions.back().installed_md5 = "NONE";
    EXPECT_EQ(0, highest_known_version("a.txt"));
}

// ---------------------------------------------------------------------------
// folders and deletions

TEST_F(EngineTest, MakeDirsCreatesWantedFoldersParentsFirst)
{
    temp_dir dir;
    // Neither new/ nor Sim/ exists yet, so make_dirs has to create the destination itself as well.
    dest_dir_path = dir / "new/Sim/";
    file_version_struct skipped = version("Scenery only/x.dsf");
    skipped.scenery = 1;
    skipped.install = 1;
    // SetUp's filter would take scenery. With it off, the skipped file is marked for installation
    // and still gets no folder, while idle passes the filter but has no mark.
    set_install_filter(1, 0, 0);
    file_version_struct a = version("A/B/c.txt"), b = version("A/d.txt"), idle = version("Idle/e.txt");
    a.install = b.install = 1;
    manifest({a, b, idle, skipped});

    EXPECT_EQ(err_ok, make_dirs());

    EXPECT_TRUE(exists(dest_dir_path + "A/B"));
    EXPECT_FALSE(exists(dest_dir_path + "Idle"));
    EXPECT_FALSE(exists(dest_dir_path + "Scenery only")); // fails the filter
    // These folders appear in no manifest entry; make_dirs adds them to every installation.
    for (const char* user : {"Output/FMS plans", "Output/logbooks", "Output/replays",
                             "Output/situations", "Output/preferences", "Resources"})
        EXPECT_TRUE(exists(dest_dir_path + user)) << user;
    EXPECT_EQ(err_ok, make_dirs()); // existing folders are no error
}

TEST_F(EngineTest, MakeDirsNeverCreatesThroughALink)
{
    temp_dir dir, outside;
    dest_dir_path = dir.path();
    // L looks like a folder of the installation but leads out of it, so creating L/sub would write
    // into the other folder.
    ASSERT_EQ(0, symlink(outside.path().c_str(), (dir / "L").c_str()));
    file_version_struct v = version("L/sub/f.txt");
    v.install = 1;
    manifest({v});

    EXPECT_NE(err_ok, make_dirs());
    EXPECT_FALSE(exists(outside / "sub"));
}

TEST_F(EngineTest, MakeDirsReportsAFolderItCannotCreate)
{
    if (geteuid() == 0) {
        // root ignores folder permissions: a plain file in the way fails the same step
        temp_dir dir;
        write_file(dir / "file", "x");
        // The destination runs through a plain file, so the system answers ENOTDIR.
        dest_dir_path = dir / "file/Sim/";
        const err_code_t e = make_dirs();
        EXPECT_EQ(make_err(err_domain_errno, ENOTDIR), e);
        return;
    }
    temp_dir dir;
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0555));
    dest_dir_path = dir / "Sim/";
    // An EXPECT, so that a mismatch still reaches the chmod that makes the folder writable again.
    EXPECT_EQ(make_err(err_domain_errno, EACCES), make_dirs());
    chmod(dir.path().c_str(), 0755);
}

TEST_F(EngineTest, MakeDirsRemovesPartFilesAKilledRunLeftButNoneTheReleaseLists)
{
    temp_dir dir;
    dest_dir_path = dir.path();
    // The listed entry is named like a part file and is not marked for installation; being in the
    // manifest is enough to keep it.
    file_version_struct f = version("A/B/f.txt"), listed = version("A/B/.halden-part-99999999-2");
    f.install = 1;
    manifest({f, listed});
    ASSERT_EQ(err_ok, make_dirs());
    write_file(dir / "A/B/.halden-part-99999999-1", "left");
    write_file(dir / "A/B/.halden-part-99999999-2", "listed");

    EXPECT_EQ(err_ok, make_dirs());
    EXPECT_FALSE(exists(dir / "A/B/.halden-part-99999999-1"));
    EXPECT_TRUE(exists(dir / "A/B/.halden-part-99999999-2"));
}

TEST_F(EngineTest, DeleteRemovesFileAndTheFoldersItEmptied)
{
    temp_dir dir;
    dest_dir_path = dir.path();
    write_file(dir / "A/B/c.txt", "gone");
    write_file(dir / "K/keep.txt", "stays");
    write_file(dir / "K/old.txt", "gone");
    file_version_struct c = version("A/B/c.txt"), old = version("K/old.txt"),
                        missing = version("M/none.txt"), keep = version("K/keep.txt");
    c.to_delete = old.to_delete = missing.to_delete = 1;
    // The files start as installed and up to date, so the reset checked after the deletion is a
    // real change.
    c.installed_md5 = old.installed_md5 = c.wanted_md5;
    c.up_to_date = old.up_to_date = 1;
    keep.installed_md5 = keep.wanted_md5;
    manifest({c, old, missing, keep});

    delete_files();

    // c.txt was the only file below A, so B and then A go too. K stays because keep.txt is still
    // in it, and the climb stops at the installation folder.
    EXPECT_FALSE(exists(dir / "A"));
    EXPECT_TRUE(exists(dir / "K/keep.txt"));
    EXPECT_FALSE(exists(dir / "K/old.txt"));
    EXPECT_TRUE(exists(dir.path()));
    // The missing file is recorded as not installed like the others, even though its deletion
    // failed with ENOENT.
    for (int i : {0, 1, 2}) {
        EXPECT_EQ("NONE", sim_info.histories[size_t(i)].newest().installed_md5);
        EXPECT_EQ(0, sim_info.histories[size_t(i)].newest().up_to_date);
    }
    EXPECT_EQ(keep.wanted_md5, sim_info.histories[3].newest().installed_md5);
    // the file, 'A/B/' and 'A/', then 'K/old.txt', then the missing file
    EXPECT_EQ(5, log_count("Deleting file "));
    EXPECT_EQ(1, log_count("Deleting file " + dir.path() + "A/B/: done"));
    EXPECT_EQ(1, log_count("Deleting file " + dir.path() + "K/old.txt: done"));
    EXPECT_EQ(1, log_count("Deleting file " + dir.path() + "M/none.txt: " +
                           error_str(make_err(err_domain_errno, ENOENT))));
}

TEST_F(EngineTest, DeleteNeverLeavesTheInstallationFolder)
{
    temp_dir dir, outside;
    dest_dir_path = dir.path();
    write_file(outside / "victim.txt", "mine");
    ASSERT_EQ(0, symlink(outside.path().c_str(), (dir / "L").c_str()));
    // both folders sit side by side in the temporary folder
    const std::string& o = outside.path();
    // The path ends in a slash, so the search starts before it: "/tmp/abc/" gives "abc/", and the
    // entry becomes "../abc/victim.txt".
    const std::string outside_name = o.substr(o.rfind('/', o.size() - 2) + 1);
    file_version_struct through_link = version("L/victim.txt"),
                        escape = version("../" + outside_name + "victim.txt");
    through_link.to_delete = escape.to_delete = 1;
    manifest({through_link, escape});

    delete_files();

    // Both entries lead to this one file, one through the link and one through "..", so it
    // survives only if both are refused.
    EXPECT_TRUE(exists(outside / "victim.txt"));
    EXPECT_TRUE(exists(dir / "L"));
}

TEST_F(EngineTest, NothingToDeleteTouchesNothing)
{
    temp_dir dir;
    dest_dir_path = dir.path();
    write_file(dir / "a.txt", "x");
    // The file is listed but not marked to_delete, so it must stay, and not even a log line may be
    // written.
    manifest({version("a.txt")});
    delete_files();
    EXPECT_TRUE(exists(dir / "a.txt"));
    EXPECT_EQ(0, log_count("Deleting file"));
}

} // namespace
