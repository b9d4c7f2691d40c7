// Tile names and the manifest reader: the lines of both formats, histories,
// disc numbers, paths that leave the installation, and what the sample-release
// builder writes.
#include "FILE_compress.h"
#include "UTL_app_info.h"
#include "UTL_http.h"
#include "UTL_installer.h"
#include "ZAZOVO_alert.h"
#include "ins_globals.h"
#include "xmap.h"

#include "mirror_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

const std::string k_md5 = "0123456789abcdef0123456789abcdef";

// One name and the cell it must give. Cells are ten degrees wide, counted from the south-west
// corner: +47-123 gives lat (47 + 90) / 10 = 13 and lon (-123 + 180) / 10 = 5. When ok is false,
// lon and lat are not compared.
struct tile_case {
    const char* name;
    const char* path;
    bool ok;
    int lon, lat;
};
// The valid range is lon 0 to 35 and lat 0 to 17. -95-185 still passes because -5 / 10 truncates
// to 0 in both directions, while +90 gives lat 18 and +180 gives lon 36, one past the end.
constexpr tile_case k_tiles[] = {
    {"file in a folder", "Earth nav data/+40-130/+47-123.dsf", true, 5, 13},
    {"folder with its final slash", "a/+40-130/", true, 5, 13},
    {"bare name", "+47-123", true, 5, 13},
    {"south-west corner", "-90-180", true, 0, 0},
    {"north-east corner", "+89+179", true, 35, 17},
    {"truncation towards zero", "-95-185", true, 0, 0},
    {"latitude cell 18", "+90+000", false, 0, 0},
    {"longitude cell 36", "+00+180", false, 0, 0},
    {"no sign", "47-123", false, 0, 0},
    {"letter in latitude", "+4X-123", false, 0, 0},
    {"no longitude sign", "+47*123", false, 0, 0},
    {"six characters", "x/+47-12", false, 0, 0},
    {"empty", "", false, 0, 0},
    {"only a slash", "/", false, 0, 0},
};

TEST(TileNames, NameToCell)
{
    for (const tile_case& c : k_tiles) {
        SCOPED_TRACE(c.name);
        // -1 is no cell, so a success that leaves the outputs unset fails the comparison.
        int lon = -1, lat = -1;
        EXPECT_EQ(c.ok, find_sector(&lon, &lat, c.path));
        if (c.ok) {
            EXPECT_EQ(c.lon, lon);
            EXPECT_EQ(c.lat, lat);
        }
    }
}

// Reads a manifest held in memory through the same scans as a file.
int scan(const std::string& text, sim_info_struct& d, int source = ins_data_src_mirrors)
{
    xmap_class m;
    m.open_memory(text.data(), text.size(), "directory.txt");
    // The folder path the scan may report is dropped here; a test that needs it calls
    // UTL_scan_directory itself.
    std::string folder;
    return UTL_scan_directory(m, d, source, &folder);
}

std::string manifest(int version, const std::string& body)
{
    return "I\n" + std::to_string(version) + " version\nINSTALLER\n" + body;
}

TEST(Manifest, Version1004Line)
{
    sim_info_struct d;
    // The first number packs several fields: 65 is 0x40 + 1, so packaging is 0x40 and target_os is
    // 1. Then come the file version, four cell numbers, the two sizes, the checksum and the path,
    // which is joined to the DIR prefix.
    ASSERT_EQ(0, scan(manifest(1004, "DIR Resources/\nFILE 65 3 0 0 0 0 1.5 2.5 " + k_md5 +
                                         " default data/a.txt\n"),
                      d));
    EXPECT_EQ(1004, d.manifest_version);
    EXPECT_EQ(ins_data_src_mirrors, d.data_source);
    ASSERT_EQ(1u, d.histories.size());
    ASSERT_EQ(1u, d.histories[0].versions.size());
    const file_version_struct& v = d.histories[0].newest();
    EXPECT_EQ(1, v.target_os);
    EXPECT_EQ(0, v.part_bits);
    EXPECT_EQ(0x40, v.packaging);
    EXPECT_EQ(0, v.scenery);
    EXPECT_EQ(3, v.file_version);
    EXPECT_FLOAT_EQ(1.5f, v.compressed_kb);
    EXPECT_FLOAT_EQ(2.5f, v.installed_kb);
    EXPECT_EQ(k_md5, v.wanted_md5);
    EXPECT_EQ("Resources/default data/a.txt", v.path);
    // -1 marks an entry that does not come from a disc; on a disc, 0 is a value in use.
    EXPECT_EQ(-1, v.disc);
    EXPECT_EQ("", v.installed_md5);
    EXPECT_EQ(0, v.up_to_date + v.install + v.to_delete);
}

TEST(Manifest, Version1004FlagsAndCells)
{
    sim_info_struct d;
    // 255 sets all eight bits: 0xC0 goes to packaging, 0x30 to part_bits, the low two to target_os
    // as 3, and scenery becomes 1. The cells 5 13 6 14 are read as lon, lat, lon, lat: first
    // corner, then last.
    ASSERT_EQ(0, scan(manifest(1004, "FILE 255 7 5 13 6 14 10 20 GONE  a b.dsf  \n"), d));
    const file_version_struct& v = d.histories.at(0).newest();
    EXPECT_EQ(3, v.target_os);
    EXPECT_EQ(0x30, v.part_bits);
    EXPECT_EQ(0xC0, v.packaging);
    EXPECT_EQ(1, v.scenery);
    EXPECT_EQ(5, v.lon_first);
    EXPECT_EQ(13, v.lat_first);
    EXPECT_EQ(6, v.lon_last);
    EXPECT_EQ(14, v.lat_last);
    // GONE is kept as it stands in the checksum column, and the blanks before the path are
    // skipped.
    EXPECT_EQ("GONE", v.wanted_md5);
    EXPECT_EQ("a b.dsf  ", v.path); // inner and trailing blanks are the file's
}

TEST(Manifest, Version1000LinesAndSceneryInference)
{
    sim_info_struct d;
    // In the 1000 format the second number is target_os, held to 0 to 3, and the third is the file
    // version. The line has no cell numbers, so part_bits, packaging, scenery and the cells come
    // from the path.
    ASSERT_EQ(0, scan(manifest(1000,
                               "FILE 7 9 12 100 200 " + k_md5 +
                                   " Custom Scenery/Global Scenery/Earth nav data/+40-130/"
                                   "+47-123.dsf\n"
                                   "FILE 0 -4 2 1 2 " + k_md5 + " Resources/plain.txt\n"
                                   "FILE 0 1 2 1 2 " + k_md5 + " x/-global terrain-/readme.txt\n"),
                      d));
    EXPECT_EQ(1000, d.manifest_version);
    ASSERT_EQ(3u, d.histories.size());
    const file_version_struct& tile = d.histories[0].newest();
    EXPECT_EQ(3, tile.target_os); // 9 clamped
    EXPECT_EQ(12, tile.file_version);
    EXPECT_EQ(0x30, tile.part_bits);
    EXPECT_EQ(0, tile.packaging);
    // The tile name gives one cell, so first and last are the same: lon 5, lat 13.
    EXPECT_EQ(1, tile.scenery);
    EXPECT_EQ(5, tile.lon_first);
    EXPECT_EQ(5, tile.lon_last);
    EXPECT_EQ(13, tile.lat_first);
    EXPECT_EQ(13, tile.lat_last);

    const file_version_struct& plain = d.histories[1].newest();
    EXPECT_EQ(0, plain.target_os); // -4 clamped
    EXPECT_EQ(0x40, plain.packaging);
    EXPECT_EQ(0, plain.part_bits);
    EXPECT_EQ(0, plain.scenery);

    const file_version_struct& not_tile = d.histories[2].newest();
    // The -global terrain- folder is enough for part_bits, but readme.txt gives no cell, so
    // scenery and the cells stay at 0.
    EXPECT_EQ(0x30, not_tile.part_bits);
    EXPECT_EQ(0, not_tile.packaging);
    EXPECT_EQ(0, not_tile.scenery);
    EXPECT_EQ(0, not_tile.lon_first + not_tile.lat_first + not_tile.lon_last + not_tile.lat_last);
}

std::string file_line(int version, const std::string& path)
{
    // 64 is 0x40, which sets packaging alone. Besides the path, the version is the one value that
    // varies, so the lines of a run can be told apart.
    return "FILE 64 " + std::to_string(version) + " 0 0 0 0 1 1 " + k_md5 + " " + path + "\n";
}

TEST(Manifest, HistoriesFollowRunsOfOnePath)
{
    sim_info_struct d;
    const std::string noise = "# a comment\nFILEX 1 2 3\n\n   \n";
    ASSERT_EQ(0, scan(manifest(1004, file_line(1, "a.txt") + noise + file_line(2, "a.txt") +
                                         file_line(1, "b.txt") + noise + file_line(3, "a.txt")),
                      d));
    ASSERT_EQ(3u, d.histories.size());
    // a.txt 1 and 2 form one history although noise lies between them; newest() is the last line
    // read, version 2.
    EXPECT_EQ(2u, d.histories[0].versions.size());
    EXPECT_EQ(2, d.histories[0].newest().file_version);
    EXPECT_EQ("b.txt", d.histories[1].newest().path);
    EXPECT_EQ(1u, d.histories[2].versions.size()); // a path that comes back starts anew
    EXPECT_EQ(3, d.histories[2].newest().file_version);
    EXPECT_TRUE(d.refused_paths.empty()); // one spelling again is the same file
}

// Spellings that differ only in letter case reach one file on a disk whose
// names the installer repairs: every line of either is refused, both named.
TEST(Manifest, TwoSpellingsOfOneFileAreRefused)
{
    sim_info_struct d;
    ASSERT_EQ(0, scan(manifest(1004, file_line(1, "Custom Data/Readme.txt") + file_line(1, "keep.txt") +
                                         file_line(1, "Custom Data/README.TXT") +
                                         file_line(2, "custom data/readme.txt") + file_line(1, "Readme.txt")),
                      d));
    // Of the five lines, three name one file in three spellings. The first goes too, although the
    // clash shows up only further down, and refused_paths lists them in file order.
    ASSERT_EQ(2u, d.histories.size());
    EXPECT_EQ("keep.txt", d.histories[0].newest().path);
    EXPECT_EQ("Readme.txt", d.histories[1].newest().path); // another folder: another file
    EXPECT_EQ((std::vector<std::string>{"Custom Data/Readme.txt", "Custom Data/README.TXT",
                                        "custom data/readme.txt"}),
              d.refused_paths);
}

TEST(Manifest, DiskLinesOnlyCountForDiscs)
{
    // a.txt comes before the DISK line and b.txt after it. From a disc they get 0 and 2; from the
    // mirrors the DISK line has no effect and both get -1.
    const std::string text = manifest(1004, "FILE 64 1 0 0 0 0 1 1 " + k_md5 + " a.txt\nDISK 2\n" +
                                                "FILE 64 1 0 0 0 0 1 1 " + k_md5 + " b.txt\n");
    sim_info_struct disc, net;
    ASSERT_EQ(0, scan(text, disc, ins_data_src_disc));
    ASSERT_EQ(0, scan(text, net, ins_data_src_mirrors));
    EXPECT_EQ(ins_data_src_disc, disc.data_source);
    EXPECT_EQ(0, disc.histories.at(0).newest().disc);
    EXPECT_EQ(2, disc.histories.at(1).newest().disc);
    EXPECT_EQ(-1, net.histories.at(0).newest().disc);
    EXPECT_EQ(-1, net.histories.at(1).newest().disc);
}

struct escape_case {
    const char* name;
    const char* lines;
};
// A line with no path is skipped here because no prefix is in force; with one, the result names a
// folder and ends the read, as in FolderPathEndsTheProgram.
constexpr escape_case k_escapes[] = {
    {"parent", "FILE 64 1 0 0 0 0 1 1 x ../outside.txt\n"},
    {"absolute", "FILE 64 1 0 0 0 0 1 1 x /etc/x\n"},
    {"hidden parent", "FILE 64 1 0 0 0 0 1 1 x Resources/../../x\n"},
    {"parent at the end", "FILE 64 1 0 0 0 0 1 1 x Resources/..\n"},
    {"prefix climbs", "DIR ../\nFILE 64 1 0 0 0 0 1 1 x x.txt\n"},
    {"absolute prefix", "DIR /tmp/\nFILE 64 1 0 0 0 0 1 1 x x.txt\n"},
    {"empty path", "FILE 64 1 0 0 0 0 1 1 x\n"},
};

TEST(Manifest, EntriesLeavingTheInstallationAreSkipped)
{
    for (const escape_case& c : k_escapes) {
        SCOPED_TRACE(c.name);
        sim_info_struct d;
        // The empty DIR clears a prefix such as ../ left by the case; otherwise the good entry
        // would be refused with it. That entry has dots at the start and inside its names but no
        // part that is exactly two dots.
        ASSERT_EQ(0, scan(manifest(1004, std::string(c.lines) + "DIR \n" +
                                             "FILE 64 1 0 0 0 0 1 1 x ..name/ok..txt\n"),
                          d));
        ASSERT_EQ(1u, d.histories.size());
        EXPECT_EQ("..name/ok..txt", d.histories[0].newest().path);
    }
}

// A size that is no size is a damaged line: refused, so it counts neither
// in the run's totals nor in the disk-space check.
TEST(Manifest, LinesWithSizesThatAreNoSizesAreRefused)
{
    struct size_case {
        const char* name;
        const char* sizes; // compressed, then installed
        bool kept;
        float compressed, installed;
    };
    // Sizes are plain digits with at most one point. 1e5 is refused although 100000 would fit the
    // range, and 100000000 is refused by its value alone.
    const size_case cases[] = {
        {"whole numbers", "12 34", true, 12, 34},
        {"decimals", "0.126 1.5", true, 0.126f, 1.5f},
        {"the largest an entry holds", "2147483.648 2147483.648", true, 2147483.648f, 2147483.648f},
        {"a negative compressed size", "-5 34", false, 0, 0},
        {"a negative installed size", "12 -34", false, 0, 0},
        {"letters", "12 abc", false, 0, 0},
        {"a number with a letter", "12 3x4", false, 0, 0},
        {"an exponent", "1e5 34", false, 0, 0},
        {"two points", "1.2.3 34", false, 0, 0},
        {"100 gigabytes", "100000000 34", false, 0, 0},
        {"endless digits", "12 99999999999999999999999999999999", false, 0, 0},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int version : {1000, 1004}) {
            SCOPED_TRACE(version);
            // Both formats must apply the same rule although the sizes stand in different columns:
            // after six numbers in 1004, after three in 1000.
            const std::string line = version == 1004
                                         ? std::string("FILE 64 1 0 0 0 0 ") + c.sizes + " " + k_md5 + " b.txt\n"
                                         : std::string("FILE 0 0 1 ") + c.sizes + " " + k_md5 + " b.txt\n";
            // The good line comes first, so histories[0] exists in the refused cases too and shows
            // that a bad line leaves its neighbour alone.
            const std::string before = version == 1004 ? "FILE 64 1 0 0 0 0 1 2 " + k_md5 + " a.txt\n"
                                                       : "FILE 0 0 1 1 2 " + k_md5 + " a.txt\n";
            sim_info_struct d;
            ASSERT_EQ(0, scan(manifest(version, before + line), d));
            ASSERT_EQ(c.kept ? 2u : 1u, d.histories.size());
            EXPECT_EQ("a.txt", d.histories[0].newest().path);
            EXPECT_EQ(c.kept ? 0u : 1u, d.refused_paths.size());
            if (c.kept) {
                EXPECT_FLOAT_EQ(c.compressed, d.histories[1].newest().compressed_kb);
                EXPECT_FLOAT_EQ(c.installed, d.histories[1].newest().installed_kb);
            } else {
                EXPECT_EQ("b.txt", d.refused_paths.front());
            }
        }
    }
}

TEST(Manifest, FilesAndHeaders)
{
    halden_test::temp_dir dir;
    sim_info_struct d;
    // Old entries are put in d first: a read has to replace what is there, and a failed one must
    // leave the list empty.
    d.histories.resize(3);
    // 3 is the result for a file that is not there, 5 further down for a header that is not
    // accepted. data_source is set even on this failure.
    EXPECT_EQ(3, UTL_read_directory(dir / "missing.txt", d, ins_data_src_disc));
    EXPECT_TRUE(d.histories.empty());
    EXPECT_EQ(ins_data_src_disc, d.data_source);

    const std::string line = "FILE 64 1 0 0 0 0 1 1 " + k_md5 + " a.txt\n";
    struct header_case {
        const char* name;
        std::string text;
        int result;
    } cases[] = {
        {"1004", manifest(1004, line), 0},
        {"1000 with a byte-order mark",
         "\xEF\xBB\xBF" + manifest(1000, "FILE 0 0 1 1 1 " + k_md5 + " a.txt\n"), 0},
        {"CR LF line ends", "I\r\n1004 version\r\nINSTALLER\r\n" + line.substr(0, line.size() - 1) +
                                "\r\n", 0},
        {"1005", manifest(1005, line), 5},
        {"other keyword", "I\n1004 version\nSERVERS\n" + line, 5},
        {"empty", "", 5},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.name);
        halden_test::write_file(dir / "directory.txt", c.text);
        d.histories.resize(2);
        EXPECT_EQ(c.result, UTL_read_directory(dir / "directory.txt", d, ins_data_src_mirrors));
        EXPECT_EQ(c.result == 0 ? 1u : 0u, d.histories.size());
        if (c.result == 0) {
            EXPECT_EQ("a.txt", d.histories[0].newest().path);
        } else {
            // The version read by an earlier case is cleared, so a failed read can't pass for the
            // manifest before it.
            EXPECT_EQ(0, d.manifest_version);
        }
    }
}

// Every field of every version, and the refusals, as text.
std::string dump(const sim_info_struct& d)
{
    // Two reads are compared by this text, so refusals keep their order in it. The stream writes
    // floats with six significant digits, enough for the short sizes varied_body uses.
    std::ostringstream out;
    for (const file_history_struct& h : d.histories) {
        out << "history\n";
        for (const file_version_struct& v : h.versions)
            out << v.path << '|' << v.file_version << '|' << v.compressed_kb << '|'
                << v.installed_kb << '|' << v.disc << '|' << v.target_os << '|' << v.part_bits
                << '|' << v.packaging << '|' << v.scenery << '|' << v.lon_first << ','
                << v.lat_first << ',' << v.lon_last << ',' << v.lat_last << '|' << v.wanted_md5
                << '\n';
    }
    for (const std::string& path : d.refused_paths) out << "refused " << path << '\n';
    return out.str();
}

// Runs of one path of one to four lines, refusals, noise and both line ends,
// so that the pieces' cuts fall everywhere.
std::string varied_body(int version, int lines, int first)
{
    std::string body;
    // first sets where the path numbers start. Two bodies joined in one manifest start at 0 and
    // 900, so their Resources names don't meet; tile names repeat after a while, as they are built
    // from remainders.
    int file = first;
    for (int i = 0; i < lines; ++i) {
        if (i % 4 == 0 || i % 7 == 3) ++file;
        const std::string path = file % 5 == 0
                                     ? "Global Scenery/Earth nav data/+40-130/+4" +
                                           std::to_string(file % 10) + "-12" + std::to_string(file % 9) + ".dsf"
                                     : "Resources/folder " + std::to_string(file % 7) + "/file " +
                                           std::to_string(file) + ".txt";
        const char* end = i % 2 ? "\r\n" : "\n";
        // The 1004 flags are multiples of 8 from 0 to 248, so the low three bits stay clear. In
        // the 1000 format i % 4 stays within 0 to 3 and needs no clamping.
        if (version == 1004)
            body += "FILE " + std::to_string(8 * (file % 32)) + " " + std::to_string(i) + " " +
                    std::to_string(file % 36) + " " + std::to_string(file % 18) + " 3 4 " +
                    std::to_string(i % 100) + ".5 2.25 " + k_md5 + " " + path + end;
        else
            body += "FILE 0 " + std::to_string(i % 4) + " " + std::to_string(i) + " 1.5 " +
                    std::to_string(i % 10) + " " + k_md5 + " " + path + end;
        if (i % 53 == 7) body += "FILE 64 1 0 0 0 0 1 1 " + k_md5 + " ../outside " + std::to_string(i) + end;
        if (i % 41 == 5) body += std::string("# noise\n\n   ") + end;
    }
    return body;
}

// The body read by several threads gives exactly what one thread reads: a
// history cut between two pieces joins up, refusals keep their order, a
// folder path stops the reading at the same line, and a folder prefix or
// disc numbers send the body back to one thread.
// A hostile mirror's archive whose "directory.txt" is a link (zip -y) to a
// file of this machine: over the net it is refused whole (nothing is
// extracted), from a disc it is extracted as a link and never read through;
// nor is a server list that is a link.
TEST(Manifest, AnArchivedLinkIsNeverReadThrough)
{
    halden_test::temp_dir dir;
    const std::string victim = dir / "victim/directory.txt";
    std::filesystem::create_directories(dir / "victim");
    halden_test::write_file(victim, manifest(1004, "FILE 64 1 0 0 0 0 1 1 " + k_md5 + " local.txt\n"));
    sim_info_struct d;
    // This shows the target is readable, so the later 3 can be put down to the link. It also
    // leaves a history in d, which makes the empty check below mean something.
    ASSERT_EQ(0, UTL_read_directory(victim, d, ins_data_src_mirrors));   // a manifest in its own right
    std::filesystem::create_directories(dir / "link");
    std::filesystem::create_directories(dir / "srv/10.50r1");
    std::filesystem::create_symlink(victim, dir / "link/directory.txt");
    halden_test::run_command("cd " + halden_test::shell_quote(dir / "link") + " && zip -q -y " +
                             halden_test::shell_quote(dir / "srv/10.50r1/directory.txt.zip") + " directory.txt");

    UTL_net_startup();
    halden_test::mirror_server mirror(dir / "srv");
    ASSERT_TRUE(mirror.running());
    halden_test::temp_dir fetched, disc;
    {
        UTL_http_get_file get(mirror.base_url() + "10.50r1/directory.txt.zip", fetched / "directory.txt", true,
                              std::string(), nullptr);
        ASSERT_TRUE(get.block_until_done(120000));
        EXPECT_EQ(make_err(err_domain_zip, UNZ_BADZIPFILE), get.get_error());
        // symlink_status looks at the name itself; a plain exists would follow a link and miss one
        // whose target is gone.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(fetched / "directory.txt")));
    }
    ASSERT_EQ(err_ok, zip_to_file(dir / "srv/10.50r1/directory.txt.zip", disc.path(), nullptr, 0));
    for (const std::string& extracted : {disc / "directory.txt"}) {
        SCOPED_TRACE(extracted);
        ASSERT_TRUE(std::filesystem::is_symlink(extracted));   // the archive did carry a link
        EXPECT_EQ(3, UTL_read_directory(extracted, d, ins_data_src_mirrors));
        EXPECT_TRUE(d.histories.empty());
    }

    halden_test::write_file(dir / "victim/server_list_10.txt", "I\n1000 version\nSERVERS\nFINAL 10.50r1\n");
    std::filesystem::create_symlink(dir / "victim/server_list_10.txt", dir / "link/server_list_10.txt");
    UTL_server_info_list list;
    EXPECT_EQ(0, UTL_read_server_list(dir / "victim/server_list_10.txt", list));
    EXPECT_EQ(3, UTL_read_server_list(dir / "link/server_list_10.txt", list));
}

TEST(Manifest, ReadInPiecesAsInOneGo)
{
    // The final slash makes this a path without a file. UTL_scan_directory reports it through
    // folder and returns, unlike UTL_read_directory, which ends the program.
    const std::string folder_line = "FILE 64 1 0 0 0 0 1 1 " + k_md5 + " Resources/a folder/\n";
    struct body_case {
        const char* name;
        std::string text;
        int source;
    } cases[] = {
        {"1004", manifest(1004, varied_body(1004, 600, 0)), ins_data_src_mirrors},
        {"1000", manifest(1000, varied_body(1000, 600, 0)), ins_data_src_mirrors},
        {"a folder path", manifest(1004, varied_body(1004, 450, 0) + folder_line + varied_body(1004, 150, 900)),
         ins_data_src_mirrors},
        {"a folder prefix", manifest(1004, varied_body(1004, 300, 0) + "DIR Sub/\n" + varied_body(1004, 300, 900)),
         ins_data_src_mirrors},
        {"disc numbers", manifest(1004, varied_body(1004, 300, 0) + "DISK 2\n" + varied_body(1004, 300, 900)),
         ins_data_src_disc},
    };
    for (const body_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Map and info are new for each read, so nothing carries over from one thread count to the
        // next. Result, folder and dump are what the reads are compared on.
        auto read = [&](int threads, std::string& folder, std::string& text) {
            xmap_class m;
            m.open_memory(c.text.data(), c.text.size(), "directory.txt");
            sim_info_struct d;
            const int result = UTL_scan_directory(m, d, c.source, &folder, threads);
            text = dump(d);
            return result;
        };
        std::string one_folder, one;
        const int one_result = read(1, one_folder, one);
        // Without entries in the reference, two empty dumps would match and prove nothing.
        ASSERT_NE(std::string::npos, one.find("history\n"));
        // The counts move the cuts to different lines; 64 leaves about ten lines for a thread if
        // the body is shared out evenly.
        for (int threads : {2, 3, 5, 8, 64}) {
            SCOPED_TRACE(threads);
            std::string folder, text;
            EXPECT_EQ(one_result, read(threads, folder, text));
            EXPECT_EQ(one_folder, folder);
            EXPECT_EQ(one, text);
        }
    }
}

// A path that names a folder ends the program in order; the presenter shows
// the alert's lines on standard error so the child's death can be matched.
void print_alert(const std::string& title, const std::string& text, const std::string& line3,
                 const std::string& line4, ZAZOVO_alert_mode_t mode, const char*, int)
{
    std::fprintf(stderr, "[%d] %s|%s|%s|%s\n", mode, title.c_str(), text.c_str(), line3.c_str(),
                 line4.c_str());
}

TEST(Manifest, FolderPathEndsTheProgram)
{
    // The fast style forks and runs the statement in the child at once, so the presenter and
    // window flag set there don't touch this process.
    GTEST_FLAG_SET(death_test_style, "fast");
    halden_test::temp_dir dir;
    // The FILE line has no path, so the prefix Resources/ is what remains: a folder, not a file.
    halden_test::write_file(dir / "directory.txt",
                            manifest(1004, "DIR Resources/\nFILE 64 1 0 0 0 0 1 1 " + k_md5 + "\n"));
    sim_info_struct d;
    // 42 is the exit code of a read that returned, so the predicate takes a normal exit with
    // another code, and the pattern checks the alert on standard error, mode 2 first.
    EXPECT_EXIT(
        {
            ZAZOVO_set_alert_presenter(print_alert);
            system_info_writable.window_ready = true;
            UTL_read_directory(dir / "directory.txt", d, ins_data_src_mirrors);
            std::_Exit(42); // not reached
        },
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 42; },
        "\\[2\\] I am reading the directory text file and found a path that has no file!\\|"
        "This is impossible to download or delete!\\|It is:\\|Resources/");
}

// What the sample-release builder writes, read back: every regular file of
// the tree is the newest version of one history, with its checksum.
class BuilderManifest : public testing::TestWithParam<int> {};

TEST_P(BuilderManifest, ReadsWhatTheBuilderWrites)
{
    const int format = GetParam();
    halden_test::temp_dir dir;
    halden_test::make_sample_release({"--generate", dir / "tree", "--seed", "3", "--files", "40",
                                      "--cells", "3", "--format", std::to_string(format),
                                      "--out", dir / "srv", "--disc", dir / "disc",
                                      "--md5-list", dir / "md5.txt"});
    std::map<std::string, std::string> wanted; // path -> md5 of each regular file
    // A line holds 32 digits, two separator characters and the path, so the path starts at 34.
    std::istringstream md5s(halden_test::read_file(dir / "md5.txt"));
    for (std::string line; std::getline(md5s, line);)
        wanted[line.substr(34)] = line.substr(0, 32);
    ASSERT_FALSE(wanted.empty());

    for (const char* place : {"srv/10.50r1/", "disc/10.50r1/"}) {
        SCOPED_TRACE(place);
        const std::string out = dir / (std::string(place) + "x/");
        halden_test::run_command("unzip -q -o " + halden_test::shell_quote(dir / place) +
                                 "directory.txt.zip -d " + halden_test::shell_quote(out));
        const bool disc = place[0] == 'd';
        sim_info_struct d;
        ASSERT_EQ(0, UTL_read_directory(out + "directory.txt", d,
                                        disc ? ins_data_src_disc : ins_data_src_mirrors));
        EXPECT_EQ(format, d.manifest_version);
        std::map<std::string, std::string> got;
        int tiles = 0;
        for (const file_history_struct& h : d.histories) {
            const file_version_struct& v = h.newest();
            EXPECT_EQ(disc ? 0 : -1, v.disc);
            // GONE entries and paths outside the checksum list are passed over, so the comparison
            // at the end covers the regular files: one that is missing or has another checksum
            // fails.
            if (v.wanted_md5 != "GONE" && wanted.count(v.path)) got[v.path] = v.wanted_md5;
            if (v.scenery) {
                ++tiles;
                int lon, lat;
                // lon and lat have no starting value, so a failed lookup must stop the test before
                // they are compared.
                ASSERT_TRUE(find_sector(&lon, &lat, v.path)) << v.path;
                EXPECT_EQ(lon, v.lon_first);
                EXPECT_EQ(lat, v.lat_last);
                EXPECT_EQ(0x30, v.part_bits);
            }
        }
        EXPECT_EQ(wanted, got);
        // The builder was asked for --cells 3, so fewer tiles would mean that scenery entries were
        // lost on the way.
        EXPECT_GE(tiles, 3);
    }
}

// The parameter goes to the builder as --format and must come back as manifest_version.
INSTANTIATE_TEST_SUITE_P(Formats, BuilderManifest, testing::Values(1000, 1004));

} // namespace
