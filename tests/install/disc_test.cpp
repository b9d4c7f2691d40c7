// Finding a disc through an injected mount table and fixed folders.
#include "UTL_app_info.h"
#include "UTL_installer.h"
#include "ZAZOVO_alert.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A mount table and fixed folders under a private folder; the real ones
// come back afterwards.
class DiscSearch : public testing::Test {
protected:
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
        std::string f = dir_ / name;
        mkdir(f.c_str(), 0755);
        if (marker) halden_test::write_file(f + "/dvd_version.txt", "");
        return f + "/";
    }
    void mount_table(const std::vector<std::string>& mount_points)
    {
        std::string text;
        for (const std::string& m : mount_points) text += "/dev/sr0 " + m + " iso9660 ro 0 0\n";
        halden_test::write_file(dir_ / "mtab", text);
        UTL_set_mount_table(dir_ / "mtab");
    }

    halden_test::temp_dir dir_;
};

TEST_F(DiscSearch, MountTableComesBeforeTheFixedFolders)
{
    const std::string cdrom = place("cdrom", true), disc = place("DISC", true);
    UTL_set_fixed_mount_folders({cdrom});
    mount_table({dir_ / "empty", dir_ / "DISC"}); // as the table lists it: no final '/'
    key_file = "dvd_version.txt";
    EXPECT_EQ(disc, UTL_locate_dvd(dvd_has_file));
}

TEST_F(DiscSearch, FixedFoldersInOrder)
{
    const std::string none = place("cdrom", false), dvd = place("dvd", true),
                      later = place("halden", true);
    UTL_set_fixed_mount_folders({none, dvd, later});
    mount_table({dir_ / "elsewhere"});
    key_file = "dvd_version.txt";
    EXPECT_EQ(dvd, UTL_locate_dvd(dvd_has_file));

    key_file = "other_root_file.txt";
    EXPECT_EQ("", UTL_locate_dvd(dvd_has_file));
}

std::vector<std::string> g_lines;
void keep_alert(const std::string& title, const std::string& text, const std::string& line3,
                const std::string& line4, ZAZOVO_alert_mode_t mode, const char*, int)
{
    g_lines = {title, text, line3, line4, std::to_string(mode)};
}

TEST_F(DiscSearch, UnreadableMountTableAlertsAndFallsBack)
{
    const std::string dvd = place("dvd", true);
    UTL_set_fixed_mount_folders({dvd});
    UTL_set_mount_table(dir_ / "no-mtab");
    UTL_set_support_address("support@example.invalid");
    ZAZOVO_set_alert_presenter(keep_alert);
    system_info_writable.window_ready = true;
    key_file = "dvd_version.txt";
    g_lines.clear();
    EXPECT_EQ(dvd, UTL_locate_dvd(dvd_has_file));
    ASSERT_EQ(5u, g_lines.size());
    EXPECT_EQ("I could not open " + (dir_ / "no-mtab") + "!", g_lines[0]);
    EXPECT_NE(std::string::npos, g_lines[1].find("I will try some predefined places"));
    EXPECT_NE(std::string::npos, g_lines[3].find("support@example.invalid"));
    EXPECT_EQ("1", g_lines[4]);
    UTL_set_support_address("linux-support@halden.invalid");
}

} // namespace
