// The disk-space box, the disc check, and the duration, rate and size texts.
#include "FILE_ops.h"
#include "UTL_installer.h"
#include "UTL_translate.h"
#include "ins_disk_checks.h"
#include "ins_globals.h"

#include "engine_globals_guard.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Language numbers for UTL_translate_load; with no table loaded the texts are English.
constexpr int k_german = 2, k_russian = 3;

class DiskTexts : public testing::Test {
protected:
    // The table is shared by the whole process, so it is dropped after each test; the English
    // tests load none and count on that.
    void TearDown() override { UTL_translate_clear(); }
};

TEST_F(DiskTexts, DurationsAndRatesInEnglish)
{
    // The value is in seconds, or in kilobytes per second when rate is set.
    struct row {
        float value;
        bool rate;
        const char* text;
    };
    // Values are cut, not rounded: 59.9 gives 59. A larger unit takes over only from two of it, so
    // 119.9 s is still 119 seconds and 120 s is 2 minutes; likewise 7199 s is 119 minutes and 7200
    // s is 2 hours. Not-a-number and infinity have no defined conversion to int, so they need
    // handling of their own: they come out in hours, as 0 and as the largest int.
    const row rows[] = {
        {1.5f, false, "1 second"},
        {59.9f, false, "59 seconds"},
        {119.9f, false, "119 seconds"},
        {120, false, "2 minutes"},
        {7199, false, "119 minutes"},
        {7200, false, "2 hours"},
        {3 * 3600 + 59 * 60, false, "3 hours"},
        {NAN, false, "0 hours"},
        {INFINITY, false, "2147483647 hours"},
        {0.9f, true, "0 kilobytes/second"},
        {1.5f, true, "1 kilobyte/second"},
        {250.7f, true, "250 kilobytes/second"},
    };
    // The value is added to the message because the rows have no names to trace by.
    for (const row& r : rows)
        EXPECT_EQ(r.text, r.rate ? rate_str(r.value) : get_time_str_one_unit(r.value)) << r.value;
}

TEST_F(DiskTexts, GermanAndRussianFormsComeFromTheTables)
{
    UTL_translate_load(k_german);
    EXPECT_EQ("1 Sekunde", get_time_str_one_unit(1));
    EXPECT_EQ("59 Sekunden", get_time_str_one_unit(59.9f));
    EXPECT_EQ("2 Stunden", get_time_str_one_unit(7200));
    EXPECT_EQ("1 Kilobyte/Sekunde", rate_str(1.5f));

    // Loaded straight over the German table with no clear in between, so the second load has to
    // replace the first.
    UTL_translate_load(k_russian);
    // Russian has three forms: one after 1, one after 2 to 4, one after 5 and up. The last two
    // digits count as well, so 119 takes the third form, like 19. The number is cut before the
    // form is chosen: 3.2 becomes 3 and takes the second.
    EXPECT_EQ("1 секунда", get_time_str_one_unit(1));
    EXPECT_EQ("2 часа", get_time_str_one_unit(7200));           // the form after 2, 3 or 4
    EXPECT_EQ("119 минут", get_time_str_one_unit(7199));
    EXPECT_EQ("3 килобайта в секунду", rate_str(3.2f));
    EXPECT_EQ("5 килобайт в секунду", rate_str(5));
    EXPECT_EQ("12 МБ", UTIL_size_str(12000));
    EXPECT_EQ("1.5 ГБ", UTIL_size_str(1500000));
}

// Two small files to fetch are 1 MB, not nothing.
TEST_F(DiskTexts, SizesInMegabytesUpToOneMillionKilobytes)
{
    // Input is in kilobytes of 1000 bytes. Gigabytes begin above 1000000, not at it. Megabytes are
    // rounded to the nearest, so 1400 gives 1 and 1500 gives 2, but anything above zero is raised
    // to at least 1: 0.001 and 499 both read 1 MB. Only a true zero reads 0 MB.
    EXPECT_EQ("1.5 GB", UTIL_size_str(1500000));
    EXPECT_EQ("1000 MB", UTIL_size_str(1000000));
    EXPECT_EQ("1.0 GB", UTIL_size_str(1000001));
    EXPECT_EQ("0 MB", UTIL_size_str(0));
    EXPECT_EQ("250 MB", UTIL_size_str(249600));
    EXPECT_EQ("1 MB", UTIL_size_str(0.001f));
    EXPECT_EQ("1 MB", UTIL_size_str(499));
    EXPECT_EQ("1 MB", UTIL_size_str(1400));
    EXPECT_EQ("2 MB", UTIL_size_str(1500));
}

// Two sizes compared on a page never look alike unless they are alike.
TEST_F(DiskTexts, ComparedSizesShowTheirDifference)
{
    struct row {
        const char* name;
        float a, b;
        const char* want_a;
        const char* want_b;
    };
    // The plain texts are kept when they differ already or when the sizes are equal. Otherwise two
    // sizes below a megabyte go to kilobytes, and larger ones get more decimals, the same number
    // on both sides, until they part: 10040000 and 10010000 would both read 10.0 GB and become
    // 10.04 and 10.01. The very close pair relies on float holding whole numbers exactly up to
    // 16777216, so the two inputs really are different values.
    const row rows[] = {
        {"apart already", 2000000, 1500000, "2.0 GB", "1.5 GB"},
        {"equal stay as they are", 500, 500, "1 MB", "1 MB"},
        {"both below a megabyte", 148, 500, "148 kB", "500 kB"},
        {"one whole kilobyte apart", 148, 149, "148 kB", "149 kB"},
        {"below and above a megabyte", 999, 1400, "1.0 MB", "1.4 MB"},
        {"megabytes alike", 250100, 249600, "250.1 MB", "249.6 MB"},
        {"gigabytes alike", 10040000, 10010000, "10.04 GB", "10.01 GB"},
        {"very close gigabytes", 10000001, 10000002, "10.000001 GB", "10.000002 GB"},
        {"a fraction of a kilobyte", 148, 148.5f, "148.0 kB", "148.5 kB"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string a, b;
        UTIL_size_pair_str(r.a, r.b, a, b);
        EXPECT_EQ(r.want_a, a);
        EXPECT_EQ(r.want_b, b);
    }
}

// ---------------------------------------------------------------------------
// The box, with the file system's figures injected or real.

struct injected_space {
    // Figures in bytes, as the query reports them. They are static because the query is installed
    // as a plain function and can reach no object.
    static inline unsigned long long total = 0, free = 0;
    static inline bool fails = false;
    static inline std::string asked;
    static err_code_t query(const std::string& path, unsigned long long* t, unsigned long long* f)
    {
        // The path is noted before the failure check, so a failing query still records what it was
        // asked.
        asked = path;
        // On failure both outputs stay unwritten, so the caller must not read them.
        if (fails) return err_code_t(5);
        *t = total;
        *f = free;
        return err_ok;
    }
};

class DiskSpaceBox : public testing::Test {
protected:
    // The injected figures are static and survive a test, so they are zeroed here along with the
    // sizes; each test then sets only what it needs.
    void SetUp() override
    {
        dest_dir_path = "/somewhere/Halden 10/";
        stg.install_kb = 0;
        stg.download_kb = 0;
        injected_space::total = 0;
        injected_space::free = 0;
        injected_space::fails = false;
    }
    // An injected query must not outlive its test: the tests that measure real folders install
    // none and count on the real one.
    void TearDown() override { ins_disk_checks_reset(); }

    // Both members save their globals while the fixture is constructed, before SetUp overwrites
    // them, and put them back when it is destroyed, after TearDown.
    halden_test::engine_globals_guard globals_;
    halden_test::restore_on_exit<stg_class> stg_{stg};
};

TEST_F(DiskSpaceBox, BothTextsWithAndWithoutAMeasuredRate)
{
    UTIL_set_disk_space_query(injected_space::query);
    injected_space::total = 500'000'999'999ull;   // the remainder below a kilobyte drops
    injected_space::free = 2'000'000'000ull;
    stg.install_kb = 1500000;
    stg.download_kb = 900000;

    // download_kb is set, but without a measured rate the line about the download is left out
    // altogether.
    disk_space_box box = UTIL_disk_space_box("Enough.", "Too little.");
    EXPECT_EQ("/somewhere/Halden 10/", injected_space::asked);
    EXPECT_TRUE(box.shown);
    EXPECT_TRUE(box.enough);
    EXPECT_EQ("Disk size: 500.0 GB\nFree disk space: 2.0 GB\nDisk space needed to install: 1.5 GB\n\nEnough.",
              box.text);

    s_cdn_rate_bytes_sec = 1'000'000;   // 900 MB at 1 MB/s: 900 s
    box = UTIL_disk_space_box("Enough.", "Too little.");
    EXPECT_EQ("Disk size: 500.0 GB\nFree disk space: 2.0 GB\nDisk space needed to install: 1.5 GB\n"
              "Download size: 900 MB (15 minutes)\n\nEnough.",
              box.text);
}

TEST_F(DiskSpaceBox, TooLittleSpaceGivesTheShortTextAndFalse)
{
    UTIL_set_disk_space_query(injected_space::query);
    injected_space::total = 10'000'000'000ull;
    injected_space::free = 1'000'000'000ull;   // 1000000 kB
    for (float need : {1000000.0f, 1000001.0f}) {   // equal is not enough either
        stg.install_kb = need;
        const disk_space_box box = UTIL_disk_space_box("Enough.", "Too little.");
        EXPECT_FALSE(box.enough) << need;
        // The plain text can be expected here. At 1000001 the two figures read 1000 MB and 1.0 GB
        // and differ already; at 1000000 they are equal and stay as they are.
        EXPECT_EQ("Disk size: 10.0 GB\nFree disk space: 1000 MB\nDisk space needed to install: " +
                      UTIL_size_str(need) + "\n\nToo little.",
                  box.text);
    }
    // One kilobyte less than the free space is the first size that passes, since the comparison is
    // strict.
    stg.install_kb = 999999;
    EXPECT_TRUE(UTIL_disk_space_box("Enough.", "Too little.").enough);
}

// 148 kB free of 500 kB needed: the figures say what the status line says.
TEST_F(DiskSpaceBox, TheFiguresShowTheShortfallTheStatusStates)
{
    UTIL_set_disk_space_query(injected_space::query);
    injected_space::total = 10'000'000'000ull;
    // Taken alone, 148 kB and 500 kB would each read 1 MB, and the box would refuse an install
    // while showing equal figures. The free and needed sizes are therefore worded as a pair, which
    // brings both down to kilobytes.
    injected_space::free = 148'000ull;
    stg.install_kb = 500;
    const disk_space_box box = UTIL_disk_space_box("Enough.", "Too little.");
    EXPECT_FALSE(box.enough);
    EXPECT_EQ("Disk size: 10.0 GB\nFree disk space: 148 kB\nDisk space needed to install: 500 kB\n\nToo little.",
              box.text);
}

TEST_F(DiskSpaceBox, AFailedQueryDrawsNothingAndLetsTheInstallGoOn)
{
    UTIL_set_disk_space_query(injected_space::query);
    injected_space::fails = true;
    // A need this large would lose against any figure, above all against zeros. That the answer is
    // still yes shows that no comparison takes place when the query fails.
    stg.install_kb = 1e12f;
    const disk_space_box box = UTIL_disk_space_box("Enough.", "Too little.");
    EXPECT_FALSE(box.shown);
    EXPECT_TRUE(box.enough);
    EXPECT_TRUE(box.text.empty());
    // The variant that returns only the answer has to agree with the box.
    EXPECT_TRUE(UTIL_disk_space("Enough.", "Too little."));   // no drawing is asked for
}

TEST_F(DiskSpaceBox, ADestinationNotYetMadeIsMeasuredAtItsParent)
{
    halden_test::temp_dir d;
    dest_dir_path = d / "Halden 10/";   // does not exist
    unsigned long long total = 0, free = 0;
    // Measured on the parent folder, which does exist, to get the total that the box should report
    // for the missing child.
    ASSERT_EQ(err_ok, get_free_space(d.path(), &total, &free));
    const disk_space_box box = UTIL_disk_space_box("Enough.", "Too little.");
    ASSERT_TRUE(box.shown);
    // Only the total is compared. Free space may change between the two measurements, and the
    // total does not.
    EXPECT_EQ(0u, box.text.find("Disk size: " + UTIL_size_str(float(total / 1000)) + "\n"));
}

// The figure shown and compared is what an unprivileged user can write: on a
// file system with half its blocks reserved for the superuser, an install
// that fits the free blocks but not the available ones is refused.
TEST_F(DiskSpaceBox, TheRootReserveIsNotCountedAsFreeSpace)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting an image needs root";
    halden_test::temp_dir d;
    const std::string image = d / "disk.img", mnt = d / "mnt";
    mkdir(mnt.c_str(), 0755);
    // Makes a 16 MB image, formats it as ext4 with half its blocks reserved for root, and mounts
    // it through a loop device. -F is needed because the target is a plain file and not a block
    // device. If one of the commands fails, the test is skipped.
    if (std::system(("truncate -s 16M '" + image + "' && mkfs.ext4 -q -F -m 50 '" + image +
                     "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + mnt + "' 2>/dev/null")
                        .c_str()) != 0)
        GTEST_SKIP() << "no loop mount here";
    // A destructor does the unmounting, so it also happens when an assertion leaves the test
    // early. Being declared after the temporary folder, it runs before that folder is destroyed.
    struct unmount {
        std::string at;
        ~unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount_{mnt};

    struct statvfs vfs {};
    ASSERT_EQ(0, statvfs(mnt.c_str(), &vfs));
    // f_bavail leaves out the root reserve and f_bfree includes it. Both count in units of
    // f_frsize, and the division by 1000 turns bytes into the kilobytes used by stg.
    const float avail_kb = float(vfs.f_bavail * vfs.f_frsize / 1000), bfree_kb = float(vfs.f_bfree * vfs.f_frsize / 1000);
    ASSERT_GT(bfree_kb, avail_kb + 2000);   // the reserve is there

    dest_dir_path = mnt + "/Halden 10/";
    // Halfway between the two figures, so at least 1000 kB above what a user may write and as far
    // below what is free in all. A box that used f_bfree would accept it.
    stg.install_kb = (avail_kb + bfree_kb) / 2;
    const disk_space_box box = UTIL_disk_space_box("Enough.", "Too little.");
    ASSERT_TRUE(box.shown);
    EXPECT_FALSE(box.enough);
    EXPECT_NE(std::string::npos, box.text.find("Free disk space: " + UTIL_size_str(avail_kb) + "\n")) << box.text;
}

// ---------------------------------------------------------------------------
// The disc check, over disc folders named by an injected mount table.

class DiscCheck : public testing::Test {
protected:
    // Two file histories: slot 0 is on disc 2, slot 1 on no disc. The old root and current disc 1
    // are marks by which a test sees whether the check changed them.
    void SetUp() override
    {
        sim_info.release_name = "Halden_10_DVD";
        file_history_struct h;
        file_version_struct v;
        v.path = "Resources/a.dat";
        v.disc = 2;
        h.versions.push_back(v);
        sim_info.histories.push_back(h);   // slot 0: on disc 2
        v.path = "Resources/net.dat";
        v.disc = -1;
        // The same history object is used again, so it has to be emptied, or slot 1 would also
        // carry the version on disc 2.
        h.versions.clear();
        h.versions.push_back(v);
        sim_info.histories.push_back(h);   // slot 1: on no disc
        sim_info.disc_root = "/old/";
        current_disk = 1;
        UTL_set_mount_table(dir_ / "mtab");
        // Without fixed folders the search sees only the injected table, not what is mounted on
        // the machine running the test.
        UTL_set_fixed_mount_folders({});
    }
    void TearDown() override
    {
        UTL_reset_disc_search();
        key_file.clear();
    }
    // A disc folder, ending in '/', with the wanted file or without.
    std::string disc(const std::string& name, bool with_file)
    {
        const std::string root = dir_ / name + "/";
        // A disc without the file still gets the release folder, so the missing a.dat is the one
        // thing that marks it as wrong.
        halden_test::run_command("mkdir -p '" + root + "Halden_10_DVD/Resources'");
        if (with_file) halden_test::write_file(root + "Halden_10_DVD/Resources/a.dat", "data");
        return root;
    }
    // Each call writes the table anew, so the folders passed are the complete set of mounted
    // discs. A root must not be empty, as its last character is cut off.
    void mounted(const std::vector<std::string>& roots)
    {
        std::string text;
        for (const std::string& r : roots)   // as the table lists them: no final '/'
            text += "/dev/sr0 " + r.substr(0, r.size() - 1) + " iso9660 ro 0 0\n";
        halden_test::write_file(dir_ / "mtab", text);
    }

    halden_test::temp_dir dir_;
    halden_test::engine_globals_guard globals_;
    halden_test::restore_on_exit<int> current_{current_disk};
    halden_test::restore_on_exit<int> wanted_{want_file_disk};
};

TEST_F(DiscCheck, AFileOnNoDiscNeedsNoSearch)
{
    // An index into sim_info.histories, not a disc number: slot 1 is the file whose disc is -1.
    want_file_disk = 1;
    mounted({});
    EXPECT_TRUE(UTIL_verify_disk());
    // The current disc takes the file's own value, -1, while the disc folder keeps its old one.
    EXPECT_EQ(-1, current_disk);
    EXPECT_EQ("/old/", sim_info.disc_root);
    EXPECT_TRUE(key_file.empty());   // no disc was looked for
}

TEST_F(DiscCheck, TheDiscThatHoldsTheFileBecomesTheSource)
{
    // The disc without the file comes first in the table, so the search has to go on past a folder
    // that merely has the release's name.
    const std::string first = disc("first", false), second = disc("second", true);
    mounted({first, second});
    want_file_disk = 0;
    EXPECT_TRUE(UTIL_verify_disk());
    EXPECT_EQ(2, current_disk);
    // The table lists the folder without a final slash, and disc_root has to get it back.
    EXPECT_EQ(second, sim_info.disc_root);
}

TEST_F(DiscCheck, AWrongDiscChangesNothing)
{
    mounted({disc("first", false)});
    want_file_disk = 0;
    EXPECT_FALSE(UTIL_verify_disk());
    EXPECT_EQ(1, current_disk);
    EXPECT_EQ("/old/", sim_info.disc_root);
}

} // namespace
