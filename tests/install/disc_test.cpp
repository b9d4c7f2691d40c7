// Finding a disc through an injected mount table and fixed folders, and
// reading its marker and manifest.
#include "FILE_compress.h"
#include "UTL_app_info.h"
#include "UTL_installer.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "ins_globals.h"

#include "mirror_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

// A mount table and fixed folders under a private folder; the real ones
// come back afterwards.
class DiscSearch : public testing::Test {
protected:
    // The mount table, the fixed folders, the marker name and the alert presenter are global to
    // the program, so each must be put back or it would carry over into the next test.
    void TearDown() override
    {
        UTL_reset_disc_search();
        key_file.clear();
        ZAZOVO_set_alert_presenter(nullptr);
        system_info_writable.window_ready = false;
    }
    // A folder under the private one, ending in '/', optionally with the marker.
    std::string place(const std::string& name, bool marker)
    {
        // The slash is added for the result alone, because UTL_locate_dvd returns folders in that
        // form and the tests compare the two directly.
        std::string f = dir_ / name;
        mkdir(f.c_str(), 0755);
        if (marker) halden_test::write_file(f + "/dvd_version.txt", "");
        return f + "/";
    }
    // Writes one line per folder in the system's own format: device, folder, type, options and two
    // numbers. Blanks separate the fields, so the paths must have none. Each call replaces the
    // table before it.
    void mount_table(const std::vector<std::string>& mount_points)
    {
        std::string text;
        for (const std::string& m : mount_points) text += "/dev/sr0 " + m + " iso9660 ro 0 0\n";
        halden_test::write_file(dir_ / "mtab", text);
        UTL_set_mount_table(dir_ / "mtab");
    }

    // Holds the discs, the mount table and the unpacked files of one test.
    halden_test::temp_dir dir_;
};

// Both folders hold the marker, so the order of the search alone decides. The table's first entry,
// "empty", was never created and has to be passed over. The result ends in a slash although the
// table's line does not.
TEST_F(DiscSearch, MountTableComesBeforeTheFixedFolders)
{
    const std::string cdrom = place("cdrom", true), disc = place("DISC", true);
    UTL_set_fixed_mount_folders({cdrom});
    mount_table({dir_ / "empty", dir_ / "DISC"}); // as the table lists it: no final '/'
    // Names the file that dvd_has_file looks for in each folder tried.
    key_file = "dvd_version.txt";
    EXPECT_EQ(disc, UTL_locate_dvd(dvd_has_file));
}

// The proc folder is listed first and has the marker as well, so nothing but its type can keep it
// from being chosen.
TEST_F(DiscSearch, KernelFileSystemsAreNotSearched)
{
    const std::string proc = place("proc", true), disc = place("disc", true);
    // Written by hand because mount_table() gives every line the type iso9660.
    halden_test::write_file(dir_ / "mtab", "proc " + dir_ / "proc" + " proc rw 0 0\n" +
                                               "/dev/sr0 " + dir_ / "disc" + " udf ro 0 0\n");
    UTL_set_mount_table(dir_ / "mtab");
    UTL_set_fixed_mount_folders({});
    key_file = "dvd_version.txt";
    EXPECT_EQ(disc, UTL_locate_dvd(dvd_has_file));
}

// The table leads nowhere, so the fixed folders are tried in turn: the first has no marker, the
// second wins, and the third, which also has one, isn't reached.
TEST_F(DiscSearch, FixedFoldersInOrder)
{
    const std::string none = place("cdrom", false), dvd = place("dvd", true),
                      later = place("halden", true);
    UTL_set_fixed_mount_folders({none, dvd, later});
    mount_table({dir_ / "elsewhere"});
    key_file = "dvd_version.txt";
    EXPECT_EQ(dvd, UTL_locate_dvd(dvd_has_file));

    // With a name that no folder holds, the search ends in an empty string and not in an error.
    key_file = "other_root_file.txt";
    EXPECT_EQ("", UTL_locate_dvd(dvd_has_file));
}

// Filled by keep_alert, a plain function with no object to store its arguments in.
std::vector<std::string> g_lines;
// Keeps the title, the three further texts and the mode, in that order, so the mode is at index 4
// as a string.
void keep_alert(const std::string& title, const std::string& text, const std::string& line3,
                const std::string& line4, ZAZOVO_alert_mode_t mode, const char*, int)
{
    g_lines = {title, text, line3, line4, std::to_string(mode)};
}

// A mount table that can't be opened must not end the search: the user is told, and the fixed
// folders are still tried.
TEST_F(DiscSearch, UnreadableMountTableAlertsAndFallsBack)
{
    const std::string dvd = place("dvd", true);
    UTL_set_fixed_mount_folders({dvd});
    UTL_set_mount_table(dir_ / "no-mtab");
    UTL_set_support_address("support@example.invalid");
    ZAZOVO_set_alert_presenter(keep_alert);
    system_info_writable.window_ready = true;
    key_file = "dvd_version.txt";
    // Emptied first, so that the five lines found afterwards can only come from this search.
    g_lines.clear();
    EXPECT_EQ(dvd, UTL_locate_dvd(dvd_has_file));
    // Fatal, since the checks below index into the lines and would run past the end if no alert
    // had come.
    ASSERT_EQ(5u, g_lines.size());
    EXPECT_EQ("I could not open " + (dir_ / "no-mtab") + "!", g_lines[0]);
    EXPECT_NE(std::string::npos, g_lines[1].find("I will try some predefined places"));
    EXPECT_NE(std::string::npos, g_lines[3].find("support@example.invalid"));
    EXPECT_EQ("1", g_lines[4]);
    // TearDown doesn't touch the support address, so the test sets it again itself.
    UTL_set_support_address("linux-support@halden.invalid");
}

// A disc folder found through the mount table, and a private temporary
// folder for its unpacked manifest.
class DiscRead : public DiscSearch {
protected:
    // Clears the fixed folders, so a disc can be found through the mount table alone, and notes
    // the language for TearDown to put back.
    void SetUp() override
    {
        unpack_ = dir_ / "unpack/";
        mkdir(unpack_.c_str(), 0755);
        UTL_set_fixed_mount_folders({});
        language_ = system_info->language;
    }
    // A marker's "LANG" lines may switch the language: back to the run's own.
    void TearDown() override
    {
        UTL_limit_lang(dir_ / "none"); // every language offered again
        // The language must be set before the translations are loaded for it.
        system_info_writable.language = language_;
        UTL_translate_setup_for_lang();
        // The base class cleans up last; overriding its TearDown means it has to be called by
        // hand.
        DiscSearch::TearDown();
    }
    // A disc at dir_/name with a marker and, when manifest is not empty, the
    // release's zipped manifest; the mount table lists it.
    std::string disc(const std::string& name, const std::string& marker,
                     const std::string& release, const std::string& manifest)
    {
        // Asks for no marker, because this one needs contents and is written on the next line.
        const std::string root = place(name, false);
        halden_test::write_file(root + "dvd_version.txt", marker);
        if (!manifest.empty()) {
            mkdir((root + release).c_str(), 0755);
            // The plain manifest stays outside the disc folder, and its name becomes the name of
            // the entry in the archive.
            halden_test::write_file(dir_ / "directory.txt", manifest);
            EXPECT_EQ(err_ok, file_to_zip(dir_ / "directory.txt",
                                          root + release + "/directory.txt.zip"));
        }
        // The final slash is cut off, as a real table lists folders without it. A folder that
        // doesn't exist comes first, so the search has to go on to the second line.
        mount_table({dir_ / "elsewhere", root.substr(0, root.size() - 1)});
        return root;
    }

    int language_ = 0;
    // Ends in a slash, since file names are joined straight to it.
    std::string unpack_;
};

// A DISK line applies to the files after it: a.txt stands before any and belongs to disc 0, while
// b.txt follows "DISK 3" and belongs to disc 3.
const std::string k_disc_manifest =
    "I\n1004 version\nINSTALLER\nFILE 64 1 0 0 0 0 1 1 0123456789abcdef0123456789abcdef a.txt\n"
    "DISK 3\nFILE 64 1 0 0 0 0 1 1 0123456789abcdef0123456789abcdef b.txt\n";

TEST_F(DiscRead, MarkerAndManifest)
{
    const std::string root = disc("DISC", "I\n1000\nDVD\nVERSION 10.50\nLANG de\nDisc 1 of 8\n",
                                  "10.50", k_disc_manifest);
    sim_info_struct d;
    // Put in beforehand to show that the marker's lines are added to the list and don't replace
    // it.
    d.disc_lines.push_back("kept");
    ASSERT_EQ(0, UTL_read_dvd_directory(d, unpack_));
    EXPECT_EQ(root, d.disc_root);
    EXPECT_EQ("10.50", d.release_name);
    // The VERSION line becomes the release name and is left out here; the other lines after the
    // header are kept as they are, in order.
    EXPECT_EQ((std::vector<std::string>{"kept", "LANG de", "Disc 1 of 8"}), d.disc_lines);
    EXPECT_EQ(1, d.product_edition);
    EXPECT_EQ(ins_data_src_disc, d.data_source);
    EXPECT_EQ(k_disc_manifest, halden_test::read_file(unpack_ + "directory.txt"));
    ASSERT_EQ(2u, d.histories.size());
    EXPECT_EQ(0, d.histories[0].newest().disc);
    EXPECT_EQ(3, d.histories[1].newest().disc);
    // Reading the disc sets the marker's name itself; the test never does.
    EXPECT_EQ("dvd_version.txt", key_file);

    // Read once until the description is reset: nothing is opened again.
    std::remove((root + "dvd_version.txt").c_str());
    // The marker is gone by now, yet the result is 1 and not the 6 given when no disc is found.
    EXPECT_EQ(1, UTL_read_dvd_directory(d, unpack_));
}

// The result tells the cases apart: 7 for a marker with another version or keyword, 1 for one
// without a release name, and 6 when there is no disc.
TEST_F(DiscRead, MarkerResults)
{
    struct marker_case {
        const char* name;
        std::string marker;
        int result;
    } cases[] = {
        {"version 1001", "I\n1001\nDVD\nVERSION 10.50\n", 7},
        {"other keyword", "I\n1000\nSERVERS\nVERSION 10.50\n", 7},
        {"no VERSION line", "I\n1000\nDVD\nDisc 1 of 8\n", 1},
        {"VERSION without a name", "I\n1000\nDVD\nVERSION\n", 1},
    };
    int n = 0;
    for (const marker_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, and the rewritten table lists just that one, so an earlier
        // marker can't be found again.
        disc("disc" + std::to_string(n++), c.marker, "10.50", "");
        sim_info_struct d;
        EXPECT_EQ(c.result, UTL_read_dvd_directory(d, unpack_));
        EXPECT_TRUE(d.histories.empty());
    }

    mount_table({dir_ / "elsewhere"});
    sim_info_struct none;
    EXPECT_EQ(6, UTL_read_dvd_directory(none, unpack_));
    EXPECT_EQ("", none.disc_root);
}

// The menus scan for a disc every frame: a marker without a release name
// adds its lines no more on the tenth scan than on the first.
TEST_F(DiscRead, AMarkerWithoutAReleaseNameAddsNothingOnEveryScan)
{
    disc("DISC", "I\n1000\nDVD\nLANG de\nDisc 1 of 8\n", "10.50", "");
    sim_info_struct d;
    d.disc_lines.push_back("kept");
    // The same description is used for all ten scans, so lines added by one of them would still be
    // there at the end.
    for (int scan = 0; scan < 10; ++scan) EXPECT_EQ(1, UTL_read_dvd_directory(d, unpack_));
    EXPECT_EQ(std::vector<std::string>{"kept"}, d.disc_lines);
    EXPECT_EQ("", d.release_name);
}

TEST_F(DiscRead, ReadsWhatTheBuilderWrites)
{
    // The builder's real output takes the place of the hand-written marker and manifest, so a
    // change of format on one side alone shows up here.
    halden_test::make_sample_release({"--generate", dir_ / "tree", "--seed", "5", "--files", "30",
                                      "--cells", "2", "--disc", dir_ / "built"});
    mount_table({dir_ / "built"});
    sim_info_struct d;
    ASSERT_EQ(0, UTL_read_dvd_directory(d, unpack_));
    EXPECT_EQ("10.50r1", d.release_name);
    EXPECT_EQ((std::vector<std::string>{"Disc 1 of 1"}), d.disc_lines);
    EXPECT_EQ(1004, d.manifest_version);
    // A lower bound, as the release may list more than the 30 generated files.
    EXPECT_GE(d.histories.size(), 30u);
    for (const file_history_struct& h : d.histories) EXPECT_EQ(0, h.newest().disc);
}

// Writes to stderr because that is the stream a death test matches its pattern against. The bars
// mark where each text ends.
void print_alert(const std::string& title, const std::string& text, const std::string& line3,
                 const std::string& line4, ZAZOVO_alert_mode_t mode, const char*, int)
{
    std::fprintf(stderr, "[%d] %s|%s|%s|%s\n", mode, title.c_str(), text.c_str(), line3.c_str(),
                 line4.c_str());
}

TEST_F(DiscRead, ManifestThatCannotBeUnpackedEndsTheProgram)
{
    // The fast style forks and runs the statement at once, so the child uses the folders and
    // tables already set up in this process.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The empty manifest means no archive is written, so the marker names release 10.50 but its
    // directory.txt.zip can't be opened.
    const std::string root = disc("DISC", "I\n1000\nDVD\nVERSION 10.50\n", "10.50", "");
    sim_info_struct d;
    // The block runs in a child process, so the presenter and window flag set in it don't reach
    // this one. Exit code 42 means that the call returned, and the check on the status rejects it.
    EXPECT_EXIT(
        {
            ZAZOVO_set_alert_presenter(print_alert);
            system_info_writable.window_ready = true;
            UTL_read_dvd_directory(d, unpack_);
            std::_Exit(42); // not reached
        },
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 42; },
        "\\[2\\] DVD scan: The installer cannot extract a file\\.\\|Error: .*\\|"
        "Compressed File: " + root + "10\\.50/directory\\.txt\\.zip\\.\\|Destination Path: ");
}

} // namespace
