// The program's own path read from a symbolic link: a link target that fills
// the 500-byte buffer (499 bytes) may be cut, so the path falls back to "./"
// with the warning; one byte shorter is taken whole; an unreadable link falls
// back to "./" after perror's word.
#include "display_fixture.h"

#include "UTL_app_info.h"
#include "WIN_launch.h"
#include "test_support.h"

#include <unistd.h>

using namespace halden_test;

namespace {

// An absolute target of exactly `length` bytes ending in "/halden".
std::string target_of_length(size_t length)
{
    std::string t;
    while (t.size() + 7 < length) t += t.size() % 40 == 0 ? '/' : 'd';
    t.resize(length - 7);
    return t + "/halden";
}

} // namespace

TEST(OwnPath, LinkTargetsFromShortToCutAndMissing)
{
    struct row {
        const char* name;
        size_t length;   // 0: no link at all
        bool taken;      // the target is used; else "./" and a warning
        const char* warning;
    };
    const row rows[] = {
        {"short", 40, true, nullptr},
        {"498 bytes fit", 498, true, nullptr},
        {"499 bytes may be cut", 499, false, "WARNING: Halden is stored too deeply in the file system, so I\n"},
        {"longer than the buffer", 900, false, "buflen\nof strDIM-1 can find it.\n"},
        {"no link", 0, false, "WARNING: I could not find myself with a readlink! This might be\n"},
    };
    temp_dir dir;
    const std::string link = dir / "exe";
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        unlink(link.c_str());
        const std::string target = r.length ? target_of_length(r.length) : "";
        if (r.length) {
            ASSERT_EQ(r.length, target.size());
            ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
        }
        child_result c = run_in_child([&] {
            system_info_writable.case_sensitive_files = false;
            std::string exe, folder;
            ZAZOVO_set_app_path_from_link(link.c_str(), &exe, app_path_exe);
            ZAZOVO_set_app_path_from_link(link.c_str(), &folder, app_path_folder);
            std::printf("[%s][%s][%d]\n", exe.c_str(), folder.c_str(), int(system_info->case_sensitive_files));
        });
        ASSERT_EQ(0, c.status) << c.out;
        const std::string want = r.taken ? "[" + target + "][" + target.substr(0, target.size() - 6) + "][1]\n"
                                         : "[./][./][1]\n";
        EXPECT_NE(std::string::npos, c.out.find(want)) << c.out;
        if (r.warning) {
            EXPECT_NE(std::string::npos, c.out.find(r.warning)) << c.out;
        } else {
            EXPECT_EQ(std::string::npos, c.out.find("WARNING")) << c.out;
        }
        if (!r.length) {
            EXPECT_NE(std::string::npos, c.out.find("readlink: No such file or directory")) << c.out;
        }
    }
}

TEST(OwnPath, TheRunningProgramFindsItsOwnFolder)
{
    std::string exe, folder;
    stdout_capture out;
    ZAZOVO_set_app_path(&exe, app_path_exe);
    ZAZOVO_set_app_path(&folder, app_path_folder);
    EXPECT_EQ("", out.text());
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ('/', exe.front());
    EXPECT_EQ(folder + "test_platform", exe);
}
