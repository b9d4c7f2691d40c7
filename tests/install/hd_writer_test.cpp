/*
 * Runs the stage that puts decoded files on disk, mostly through writer_rig, which queues one blob
 * of files and waits for its result. Tests first register each path and its contents in a
 * manifest, and the slot they get back ties the decoded file to that entry. After a run they look
 * at three things: the error per file, what really stands on disk, and whether the manifest entry
 * was marked as installed. A few tests call ins_write_installed_file directly, where the work must
 * happen in a child process or no stage is needed.
 */
#include "ins_hd_writer.h"

#include "UTL_fifo_processor.h"
#include "stage_test_util.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using halden_test::read_file;
using halden_test::temp_dir;
using halden_test::write_file;
using namespace stage_test;

namespace {

// The fields run second, minute, hour, day, month counted from 0, full year, so the 6 stands for
// July. local_instant reads them in this order.
const int32_t k_date[6] = {30, 15, 12, 14, 6, 2014}; // 2014-07-14 12:15:30 local
const int32_t k_winter[6] = {5, 40, 8, 3, 0, 2019};   // 2019-01-03 08:40:05 local

// Turns a six-field date into the instant the tests expect. The year is stored less 1900, and
// tm_isdst = -1 leaves it to mktime to decide whether daylight saving applies. mktime also carries
// over days that do not exist: 30 February 2021 becomes 2 March. The answer depends on the zone in
// force at the call, so it must be worked out under the same TZ as the write.
time_t local_instant(const int32_t date[6])
{
    struct tm cal {};
    cal.tm_sec = date[0];
    cal.tm_min = date[1];
    cal.tm_hour = date[2];
    cal.tm_mday = date[3];
    cal.tm_mon = date[4];
    cal.tm_year = date[5] - 1900;
    cal.tm_isdst = -1;
    return mktime(&cal);
}

// Builds a decoded file as an earlier stage would hand it over. The slot must come from the
// manifest when the file goes through the stage; the mode is the full Unix mode, type bits
// included, as in 0100644 for a regular file or 0120777 for a link.
one_decoded_file file_for(int slot, const std::string& data, uint16_t mode,
                          const int32_t* date = k_date)
{
    one_decoded_file f;
    f.slot = slot;
    f.data.assign(data.begin(), data.end());
    f.mode = mode;
    for (int i = 0; i < 6; ++i) f.date[i] = date[i];
    return f;
}

// Looks at the path itself and does not follow a link there, which lets the tests tell a link from
// the file it points to.
struct stat lstat_of(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(0, lstat(path.c_str(), &st)) << path;
    return st;
}

// A dangling link counts as existing here, since lstat does not look for its target.
bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Leftover part files of the write-then-rename.
// The writer stage between two real queues.
class writer_rig {
public:
    explicit writer_rig(ins_blob_budget* budget = nullptr)
        : stage(UTL_start_stage<ins_hd_writer>(&in, &out, budget))
    {
    }
    ~writer_rig()
    {
        // The stage must stop before the queue is emptied: a running worker could still add a
        // result after the last read, and that one would leak.
        stage.reset();
        ins_file_result* left = nullptr;
        while (out.read(left, 0)) delete left;
    }
    // Sends the files as a single blob and returns its one result. The slots are taken from the
    // files in the same order, so tests can match result->files by index. blob_err is the failure
    // of the blob as a whole, apart from the errors of its files, and budgeted is the size the
    // blob counts for in the budget.
    std::unique_ptr<ins_file_result> run(std::vector<one_decoded_file> files,
                                         ins_err blob_err = {}, long long budgeted = 0)
    {
        auto* d = new ins_decoded_file;
        for (const auto& f : files) d->slots.push_back(f.slot);
        d->files = std::move(files);
        d->err = blob_err;
        d->budgeted = budgeted;
        EXPECT_TRUE(in.write(d, 60000));
        return take(out);
    }
    UTL_atomic_fifo<ins_decoded_file*> in{32};
    UTL_atomic_fifo<ins_file_result*> out{32};
    // Declared after both queues because members are built in order of declaration: the stage
    // takes the addresses of the queues and its worker may use them at once.
    UTL_fifo_stage<ins_hd_writer> stage;
};

} // namespace

TEST(HdWriter, RegularFilesGetPermissionBitsTimeAndManifestMark)
{
    // The non-zero expectations all equal (mode & 0755) | 0600. For 06777 that gives 0755, and for
    // 0200 it gives 0600.
    struct row {
        const char* name;
        uint16_t mode;
        mode_t want_perm; // 0: what creation gives
        const int32_t* date;
    } rows[] = {
        {"executable 0755", 0100755, 0755, k_date},
        {"set-user-id dropped", 0104755, 0755, k_date},
        {"set-group-id and sticky dropped", 0103644, 0644, k_winter},   // dates change back and forth
        {"private 0600", 0100600, 0600, k_date},
        {"raw file 0644", 0644, 0644, k_winter},
        {"no mode given", 0, 0, k_winter},
        // whatever an entry says: never unreadable or unreplaceable by its
        // owner, never writable by anyone else
        {"mode 0000 readable and writable by its owner", 0100000, 0600, k_date},
        {"write only 0200", 0100200, 0600, k_date},
        {"world-writable set-id 06777", 0106777, 0755, k_date},
        {"group-writable 0664", 0100664, 0644, k_winter},
        {"a type that is no link (0160644)", 0160644, 0644, k_date},
    };
    temp_dir d;
    manifest m(d.path());
    writer_rig rig;
    // umask can only be read by setting it, so it is set to 0 and put back at once. A file with no
    // mode given is expected at 0660 less this mask, for example 0640 under a mask of 022.
    const mode_t mask = umask(0);
    umask(mask);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string rel = std::string("f ") + r.name + ".bin";
        const std::string contents = std::string("contents of ") + r.name;
        int slot = m.add(rel, contents);
        auto result = rig.run({file_for(slot, contents, r.mode, r.date)});
        ASSERT_TRUE(result);
        ASSERT_EQ(1u, result->files.size());
        EXPECT_EQ(slot, result->files[0].slot);
        EXPECT_EQ(err_ok, result->files[0].err.code) << result->files[0].err.path;
        struct stat st = lstat_of(d / rel); // before reading changes the access time
        EXPECT_EQ(contents, read_file(d / rel));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Comparing under 07777 and not 0777 takes in the set-id and sticky bits, so a set-user-id
        // bit that survived would fail the row.
        EXPECT_EQ(r.want_perm ? r.want_perm : (0660 & ~mask), st.st_mode & 07777);
        EXPECT_EQ(local_instant(r.date), st.st_mtime);
        EXPECT_EQ(local_instant(r.date), st.st_atime);
        // A successful write must be recorded in the manifest too: the installed checksum takes
        // the wanted value and the entry counts as up to date.
        EXPECT_EQ(m.version(slot).wanted_md5, m.version(slot).installed_md5);
        EXPECT_EQ(1, m.version(slot).up_to_date);
    }
    EXPECT_EQ(0, part_files_in(d.path()));
}

// A file's time is its local calendar date as mktime reads it, in a zone
// with daylight saving too: away from a change of clocks, just before and
// after one, in the hour the spring change skips and in the hour the autumn
// change repeats.
TEST(HdWriter, LocalDatesAroundChangesOfClocks)
{
    const char* const old_tz = getenv("TZ");
    // The text is copied because setenv may invalidate what getenv returned. After the loop old_tz
    // serves only to tell whether TZ was set at all.
    const std::string kept = old_tz ? old_tz : "";
    struct row {
        const char* name;
        int32_t date[6];
        // Set for a local time that happens twice. Both instants are right answers, so the test
        // then compares the clock time shown and not the instant.
        bool repeated = false; // either instant of the hour shows the date
    } rows[] = {
        {"summer", {30, 15, 12, 14, 6, 2021}},
        {"winter", {5, 40, 8, 3, 0, 2021}},
        {"two hours before the spring change", {0, 30, 0, 28, 2, 2021}},
        {"in the hour the spring change skips", {0, 30, 2, 28, 2, 2021}},
        {"just after the spring change", {0, 30, 3, 28, 2, 2021}},
        {"in the hour the autumn change repeats", {0, 30, 2, 31, 9, 2021}, true},
        {"a day after the autumn change", {0, 0, 10, 1, 10, 2021}},
        {"the last second of a leap year", {59, 59, 23, 31, 11, 2020}},
        {"a day out of its month", {0, 0, 12, 30, 1, 2021}},
    };
    // the last: a zone that counts leap seconds, where the offset alone is
    // not the whole difference between the date and the instant
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "UTC0", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                             "right/UTC"}) {
        SCOPED_TRACE(zone);
        // Only the last zone begins with 'r'. It needs a zone file that not every system has, and
        // is passed over where that file is absent; the others are spelled out as rules or need
        // none.
        if (zone[0] == 'r' && access("/usr/share/zoneinfo/right/UTC", R_OK) != 0) continue;
        setenv("TZ", zone, 1);
        tzset();
        temp_dir d;
        manifest m(d.path());
        // Built after tzset and destroyed at the end of each pass, so the stage works under one
        // zone only and its worker has stopped before the environment changes again.
        writer_rig rig;
        for (const row& r : rows) {
            SCOPED_TRACE(r.name);
            const std::string rel = std::string(r.name) + ".txt";
            auto result = rig.run({file_for(m.add(rel, "x"), "x", 0100644, r.date)});
            ASSERT_TRUE(result);
            EXPECT_EQ(err_ok, result->files[0].err.code);
            const time_t got = lstat_of(d / rel).st_mtime;
            struct tm shown {};
            localtime_r(&got, &shown);
            // For the repeated hour the minutes of the day are compared: 02:30 is 2 * 60 + 30 =
            // 150 whichever of the two instants was chosen.
            if (r.repeated)
                EXPECT_EQ(r.date[2] * 60 + r.date[1], shown.tm_hour * 60 + shown.tm_min);
            else
                EXPECT_EQ(local_instant(r.date), got);
        }
    }
    if (old_tz) setenv("TZ", kept.c_str(), 1);
    else unsetenv("TZ");
    // Later tests in this process use local time as well, so the zone must be read again after TZ
    // is restored.
    tzset();
}

// The blob's memory is gone once its files are written, failed or not: its
// count against the budget goes back, so the readers may fetch again.
TEST(HdWriter, WrittenBlobsGiveTheirBudgetBack)
{
    temp_dir d;
    manifest m(d.path());
    ins_blob_budget budget(1000);
    writer_rig rig(&budget);
    const int good = m.add("written.bin", "written");
    // Stands in for what the readers would have counted: 300 held, of which the first blob returns
    // 100 and leaves 200, and the failed blob returns the last 200.
    budget.hold(300);
    auto result = rig.run({file_for(good, "written", 0644)}, {}, 100);
    ASSERT_TRUE(result);
    EXPECT_EQ(err_ok, result->files[0].err.code);
    EXPECT_EQ(200, budget.held());
    ins_err failed;
    INS_FAIL(failed, make_err(err_domain_errno, EIO), "blob", ins_origin_download);
    one_decoded_file bad = file_for(good, "", 0644);
    bad.err = failed;
    // The file and its blob both carry the error, so there is nothing to write, yet the budget
    // must still come back. If it did not, readers waiting for room could be held up for good.
    result = rig.run({bad}, failed, 200);
    ASSERT_TRUE(result);
    EXPECT_EQ(0, budget.held());
}

TEST(HdWriter, LinkReplacesWhatIsAtItsPathAndKeepsItsTargetUntouched)
{
    temp_dir d;
    manifest m(d.path());
    writer_rig rig;
    ASSERT_EQ(0, mkdir((d / "Resources").c_str(), 0755));
    write_file(d / "Resources/readme.txt", "the target");
    // The target gets a mode and time unlike those of the link entry, 0777 and a date in 2014. A
    // chmod or time change that followed the link would show up in the comparison at the end.
    ASSERT_EQ(0, chmod((d / "Resources/readme.txt").c_str(), 0640));
    struct stat target_before = lstat_of(d / "Resources/readme.txt");

    // Each row puts something else at the path before the link is written. The dangling link
    // matters because a check that follows links would take its path for free.
    struct row {
        const char* name;
        std::function<void(const std::string&)> occupy;
    } rows[] = {
        {"nothing there", [](const std::string&) {}},
        {"a regular file", [](const std::string& p) { write_file(p, "old file"); }},
        {"a link elsewhere",
         [](const std::string& p) { ASSERT_EQ(0, symlink("/etc/passwd", p.c_str())); }},
        {"a dangling link", [](const std::string& p) { ASSERT_EQ(0, symlink("gone", p.c_str())); }},
    };
    int n = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh name per row, so that no row finds the link left by the one before. The target
        // is relative to the link's own folder, hence plain "readme.txt".
        const std::string rel = "Resources/current readme " + std::to_string(n++) + ".txt";
        r.occupy(d / rel);
        const std::string target = "readme.txt";
        int slot = m.add(rel, target);
        auto result = rig.run({file_for(slot, target, 0120777)});
        ASSERT_TRUE(result);
        EXPECT_EQ(err_ok, result->files[0].err.code) << result->files[0].err.path;
        struct stat st = lstat_of(d / rel);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        // readlink adds no terminator. The zeroed buffer, with one byte held back from the call,
        // provides it.
        char buf[256] = {};
        ASSERT_EQ(ssize_t(target.size()), readlink((d / rel).c_str(), buf, sizeof buf - 1));
        EXPECT_EQ(target, buf);
        EXPECT_EQ(local_instant(k_date), st.st_mtime) << "the link's own time";
        EXPECT_EQ(1, m.version(slot).up_to_date);
    }
    struct stat target_after = lstat_of(d / "Resources/readme.txt");
    EXPECT_EQ(0640u, target_after.st_mode & 07777);
    EXPECT_EQ(target_before.st_mtime, target_after.st_mtime);
    EXPECT_EQ("the target", read_file(d / "Resources/readme.txt"));
    EXPECT_EQ("root:", read_file("/etc/passwd").substr(0, 5)) << "nothing written through a link";
}

TEST(HdWriter, NeverWritesThroughALink)
{
    temp_dir d, outside;
    write_file(outside / "victim.txt", "keep me");
    manifest m(d.path());
    writer_rig rig;
    ASSERT_EQ(0, mkdir((d / "Resources").c_str(), 0755));
    ASSERT_EQ(0, mkdir((d / "Real").c_str(), 0755));

    // A link entry of the release leading out, then files through it; a link
    // within the folder is refused as well; a file over a link replaces the link.
    int out_link = m.add("Resources/escape", outside.path());
    // These two differ in what stands outside: victim.txt is already there and must keep its text,
    // while new.txt must not come into being.
    int through = m.add("Resources/escape/victim.txt", "overwritten");
    int new_through = m.add("Resources/escape/new.txt", "planted");
    int in_link = m.add("Resources/inner", "../Real");
    int in_through = m.add("Resources/inner/x.txt", "x");
    int over_link = m.add("Resources/onto link.txt", "replaces the link");
    // This link points at the same victim.txt, so the check of that file's text also proves that
    // the write did not go through this one.
    ASSERT_EQ(0, symlink((outside / "victim.txt").c_str(),
                         (d / "Resources/onto link.txt").c_str()));

    // The order inside the blob matters: each link entry comes before the files that lead through
    // it, so the links already stand on disk when those files are written.
    auto result = rig.run({
        file_for(out_link, outside.path(), 0120777),
        file_for(through, "overwritten", 0100644),
        file_for(new_through, "planted", 0100644),
        file_for(in_link, "../Real", 0120777),
        file_for(in_through, "x", 0100644),
        file_for(over_link, "replaces the link", 0100644),
    });
    ASSERT_TRUE(result);
    ASSERT_EQ(6u, result->files.size());
    // Writing the links themselves succeeds, even the one that leads out of the folder. What is
    // refused is using either of them as a folder.
    EXPECT_EQ(err_ok, result->files[0].err.code);
    EXPECT_EQ(err_ok, result->files[3].err.code);
    for (int i : {1, 2, 4}) {
        SCOPED_TRACE(i);
        const ins_err& e = result->files[i].err;
        // Either code may come back when a link stands where a folder is opened without following
        // links, depending on how the open was asked for.
        EXPECT_TRUE(e.code == os_err(ELOOP) || e.code == os_err(ENOTDIR)) << error_str(e.code);
        EXPECT_EQ(ins_origin_local, e.origin);
        EXPECT_EQ(0, m.version(result->files[i].slot).up_to_date);
    }
    EXPECT_EQ(d / "Resources/escape/victim.txt", result->files[1].err.path);
    EXPECT_EQ("keep me", read_file(outside / "victim.txt"));
    EXPECT_FALSE(exists(outside / "new.txt"));
    EXPECT_FALSE(exists(d / "Real/x.txt"));

    EXPECT_EQ(err_ok, result->files[5].err.code);
    EXPECT_TRUE(S_ISREG(lstat_of(d / "Resources/onto link.txt").st_mode));
    EXPECT_EQ("replaces the link", read_file(d / "Resources/onto link.txt"));
}

TEST(HdWriter, MissingFolderAndAFolderInTheWay)
{
    temp_dir d;
    manifest m(d.path());
    writer_rig rig;
    // The writer does not make missing folders: the file fails with ENOENT, and its manifest entry
    // stays unmarked so that it still counts as not installed.
    int missing = m.add("No Such Folder/a.txt", "a");
    ASSERT_EQ(0, mkdir((d / "taken").c_str(), 0755));
    // Something inside the folder makes any loss visible: had the folder been emptied or replaced,
    // this file would be gone.
    write_file(d / "taken/inside", "i");
    int folder = m.add("taken", "b");

    auto result = rig.run({file_for(missing, "a", 0100644), file_for(folder, "b", 0100644)});
    ASSERT_TRUE(result);
    ASSERT_EQ(2u, result->files.size());
    EXPECT_EQ(os_err(ENOENT), result->files[0].err.code);
    EXPECT_EQ(ins_origin_local, result->files[0].err.origin);
    EXPECT_EQ(d / "No Such Folder/a.txt", result->files[0].err.path);
    EXPECT_NE(nullptr, result->files[0].err.src_file);
    EXPECT_EQ(0, m.version(missing).up_to_date);
    EXPECT_TRUE(m.version(missing).installed_md5.empty());

    // Only failure is required here, with no particular code, and the file inside must survive.
    EXPECT_NE(err_ok, result->files[1].err.code) << "a folder is never replaced by a file";
    EXPECT_EQ("i", read_file(d / "taken/inside"));
    EXPECT_EQ(0, part_files_in(d.path())) << "the part file of a failed rename goes";
}

TEST(HdWriter, LetterCaseRepairedAgainstTheDiskWithinOneRun)
{
    // The writer reads a folder once per run: names it wrote since, and names
    // deleted behind its back since, must still come out right.
    temp_dir d;
    manifest m(d.path());
    // One rig serves all the rows on purpose. A new one for each would read the folders afresh and
    // never put the remembered names to the test.
    writer_rig rig;
    ASSERT_EQ(0, mkdir((d / "Resources").c_str(), 0755));
    write_file(d / "Resources/Readme.TXT", "old");
    write_file(d / "Resources/Gone.txt", "old");
    write_file(d / "Resources/exact.txt", "old");
    // With both spellings on disk, a path that matches one of them exactly must go there and leave
    // the other alone.
    write_file(d / "Resources/EXACT.txt", "old");

    // The rows build on each other: the second creates new.txt, and the third finds that name
    // although it was not there when the writer first looked. Folder names are matched without
    // regard to case as well, so RESOURCES leads to the existing Resources.
    struct row {
        const char* rel;
        const char* lands_at;
    } rows[] = {
        {"resources/readme.txt", "Resources/Readme.TXT"},
        {"RESOURCES/new.txt", "Resources/new.txt"},
        {"Resources/NEW.TXT", "Resources/new.txt"},
        {"Resources/exact.txt", "Resources/exact.txt"},
        {"Resources/gone.txt", "Resources/gone.txt"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.rel);
        // Removed only now, after earlier rows made the writer look into this folder. The last row
        // must use the spelling it was asked for, not the remembered Gone.txt, since no such file
        // is left to match.
        if (std::string(r.rel) == "Resources/gone.txt") {
            ASSERT_EQ(0, unlink((d / "Resources/Gone.txt").c_str()));
        }
        int slot = m.add(r.rel, r.rel);
        auto result = rig.run({file_for(slot, r.rel, 0100644)});
        ASSERT_TRUE(result);
        EXPECT_EQ(err_ok, result->files[0].err.code) << result->files[0].err.path;
        // Each file holds the path it was requested by, so the text shows which request wrote it
        // last: after the third row new.txt holds "Resources/NEW.TXT".
        EXPECT_EQ(r.rel, read_file(d / r.lands_at));
    }
    // A second folder in the other spelling would mean that the case was not repaired but a new
    // tree begun.
    EXPECT_FALSE(exists(d / "resources"));
    EXPECT_EQ("old", read_file(d / "Resources/EXACT.txt"));
    EXPECT_FALSE(exists(d / "Resources/Gone.txt"));
}

TEST(HdWriter, ThreeFilesTheMiddleOneBadFirstAndThirdWrittenAllReported)
{
    temp_dir d;
    manifest m(d.path());
    writer_rig rig;
    int a = m.add("a.txt", "A"), b = m.add("b.txt", "B"), c = m.add("c.txt", "C");
    one_decoded_file bad = file_for(b, "", 0100644);
    INS_FAIL(bad.err, make_own_err(own_corrupt_contents), "b.txt-d41d8cd98f00b204e9800998ecf8427e",
             ins_origin_decode);
    // The error of the archive is passed along beside those of the files. It must not keep the
    // first and third from being written, nor replace the second file's own error.
    ins_err archive_err;
    INS_FAIL(archive_err, make_err(err_domain_zip, -105), "http://mirror/x.zip", 2);

    auto result = rig.run({file_for(a, "A", 0100644), bad, file_for(c, "C", 0100644)}, archive_err);
    ASSERT_TRUE(result);
    ASSERT_EQ(3u, result->files.size());
    // The slots and the per-file results keep the order of the blob, failed file included, so
    // every request can be accounted for.
    EXPECT_EQ((std::vector<int>{a, b, c}), result->slots);
    EXPECT_EQ(archive_err.code, result->err.code);
    EXPECT_EQ("http://mirror/x.zip", result->err.path);
    EXPECT_EQ(a, result->files[0].slot);
    EXPECT_EQ(b, result->files[1].slot);
    EXPECT_EQ(c, result->files[2].slot);
    EXPECT_EQ(err_ok, result->files[0].err.code);
    EXPECT_EQ(make_own_err(own_corrupt_contents), result->files[1].err.code);
    EXPECT_EQ("b.txt-d41d8cd98f00b204e9800998ecf8427e", result->files[1].err.path);
    EXPECT_EQ(err_ok, result->files[2].err.code);
    EXPECT_EQ("A", read_file(d / "a.txt"));
    EXPECT_FALSE(exists(d / "b.txt"));
    EXPECT_EQ("C", read_file(d / "c.txt"));
    EXPECT_EQ(1, m.version(a).up_to_date);
    // The bad file stays unmarked while its neighbours are marked, which leaves just that one to
    // be fetched again.
    EXPECT_EQ(0, m.version(b).up_to_date);
    EXPECT_EQ(1, m.version(c).up_to_date);
}

TEST(HdWriter, APartlyWrittenFileNeverStandsUnderItsName)
{
    // The write runs out of room half-way (a file-size limit in a child);
    // the old file must stay whole and no part file may remain.
    temp_dir d;
    write_file(d / "big.bin", "the old, complete file");
    one_decoded_file f = file_for(0, std::string(1 << 20, 'n'), 0100644);
    err_code_t e = in_child(
        [] {
            // By default this signal ends a process that writes past its limit. Ignored, the write
            // fails with EFBIG instead, and the clean-up under test gets to run.
            signal(SIGXFSZ, SIG_IGN);
            // The file is 1 << 20 = 1048576 bytes and the limit 4096, so the write starts normally
            // and fails early on. Both the soft and the hard limit are set.
            struct rlimit lim = {4096, 4096};
            return setrlimit(RLIMIT_FSIZE, &lim) == 0;
        },
        [&] { return ins_write_installed_file(d.path(), "big.bin", f); });
    ASSERT_NE(os_err(ECHILD), e);
    EXPECT_EQ(os_err(EFBIG), e) << error_str(e);
    // The old file can only be whole if the new bytes went somewhere else first and the rename
    // never took place.
    EXPECT_EQ("the old, complete file", read_file(d / "big.bin"));
    EXPECT_EQ(0, part_files_in(d.path()));
}

// A part file filled by an earlier stage is placed at its name by the writer:
// at a free name, over a file, over a link (never following it), not over a
// folder; the same for an unprivileged user, and through /proc.
TEST(HdWriter, PartFilesArePlacedOverWhatStandsAtTheirName)
{
    temp_dir d;
    ASSERT_EQ(0, chmod(d.path().c_str(), 0755));
    manifest m(d.path());
    struct row {
        const char* name;
        int want_errno;
    } rows[] = {{"new.txt", 0}, {"old.txt", 0}, {"link", 0}, {"folder", EISDIR}};
    std::map<std::string, int> slots;
    // All twelve entries, three users by four names, are added before any writer runs. The child
    // process for "nobody" therefore has the slots in its copy of memory.
    for (const char* who : {"mine", "proc", "nobody"})
        for (const row& r : rows) slots[std::string(who) + "/" + r.name] = m.add(std::string(who) + "/" + r.name, "new");

    // Reports through its return value and not through test macros, because it also runs in a
    // child process from which only an error code comes back.
    auto place_all = [&](const std::string& who) -> err_code_t {
        writer_rig rig;
        for (const row& r : rows) {
            const std::string rel = who + "/" + r.name;
            // The data is left empty since the contents travel in f.part. If the writer used the
            // data instead, the files would come out empty and not as "new".
            one_decoded_file f = file_for(slots[rel], "", 0100640);
            if (err_code_t e = ins_part_file::create(rel, f.part)) return e;
            if (err_code_t e = f.part->append("new", 3)) return e;
            // Mode and time are given to the part file before it is queued, so the file already
            // has them when it appears under its name.
            f.part->set_mode_and_time(f.mode, f.date);
            auto result = rig.run({f});
            if (!result) return os_err(ETIME);
            const err_code_t got = result->files[0].err.code;
            // Success where a failure was expected would return 0 and pass for err_ok, so that
            // case is turned into EBADE.
            if (got != (r.want_errno ? os_err(r.want_errno) : err_ok)) return got ? got : os_err(EBADE);
        }
        // Each part file must have been let go by now, including the one that could not be placed
        // over the folder.
        return ins_part_file::live() == 0 ? err_ok : os_err(EBADFD);
    };
    for (const char* who : {"mine", "proc", "nobody"}) {
        SCOPED_TRACE(who);
        const std::string folder = d / who;
        ASSERT_EQ(0, mkdir(folder.c_str(), 0777));
        // mkdir is subject to the umask, which usually takes away write permission for others. The
        // chmod sets the full mode, without which the user nobody could create nothing here.
        ASSERT_EQ(0, chmod(folder.c_str(), 0777));
        write_file(folder + "/old.txt", "old");
        write_file(folder + "/target.txt", "target");
        ASSERT_EQ(0, symlink("target.txt", (folder + "/link").c_str()));
        ASSERT_EQ(0, mkdir((folder + "/folder").c_str(), 0755));
        if (std::string(who) != "nobody") {
            // The switch is global to the process, so it is turned off again straight after the
            // run to keep it from reaching the next user or later tests.
            ins_set_link_through_proc(std::string(who) == "proc");
            EXPECT_EQ(err_ok, place_all(who));
            ins_set_link_through_proc(false);
        } else {
            const err_code_t e = halden_test::as_nobody([&] { return place_all(who); });
            // Skipping leaves the test at once. "nobody" comes last in the list, so the other two
            // have been fully checked by then.
            if (halden_test::child_could_not_run(e)) GTEST_SKIP() << "cannot become the user nobody here";
            EXPECT_EQ(err_ok, e) << error_str(e);
        }
        for (const char* name : {"new.txt", "old.txt", "link"}) {
            SCOPED_TRACE(name);
            const struct stat st = lstat_of(folder + "/" + name);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(0640u, st.st_mode & 07777);
            EXPECT_EQ(local_instant(k_date), st.st_mtime);
            EXPECT_EQ("new", read_file(folder + "/" + name));
        }
        // The link pointed here. Had the placement followed it, this file would now read "new".
        EXPECT_EQ("target", read_file(folder + "/target.txt"));
        EXPECT_TRUE(std::filesystem::is_directory(folder + "/folder"));
        EXPECT_EQ(0, part_files_in(folder));
    }
}

// A thread that fills part files keeps its last folder open. A folder removed
// and made again between two files still takes the second; one moved away
// with a link left at its name lets nothing through the link.
TEST(HdWriter, APartFilesFolderChangedBetweenTwoFilesOfOneThread)
{
    temp_dir d, outside;
    manifest m(d.path());
    const std::string sub = d / "sub", moved = outside / "moved";
    ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
    // Creates and fills the part file on the calling thread, then has a new writer place it. Since
    // the writer is new each time, only the folder kept by this thread carries over from one call
    // to the next. The first error met is returned, whether from creating, filling or placing.
    auto place = [&](const std::string& name) -> err_code_t {
        writer_rig rig; // the writer keeps its folders for a run: a run each
        const std::string rel = "sub/" + name;
        one_decoded_file f = file_for(m.add(rel, name), "", 0100644);
        if (err_code_t e = ins_part_file::create(rel, f.part)) return e;
        if (err_code_t e = f.part->append(name.data(), name.size())) return e;
        f.part->set_mode_and_time(f.mode, f.date);
        auto result = rig.run({f});
        return result ? result->files[0].err.code : os_err(ETIME);
    };
    ASSERT_EQ(err_ok, place("first"));

    // The new folder has the old name but is another folder. A part file created through the
    // handle kept from "first" would land in the removed one and could not be placed.
    std::filesystem::remove_all(sub);
    ASSERT_EQ(0, mkdir(sub.c_str(), 0755));
    EXPECT_EQ(err_ok, place("again"));
    EXPECT_EQ("again", read_file(sub + "/again"));

    // The folder moves but stays the same folder, and the link at its old name leads to it. A
    // check that follows links would find the kept folder still in place, so the link itself has
    // to be noticed.
    ASSERT_EQ(0, rename(sub.c_str(), moved.c_str()));
    ASSERT_EQ(0, symlink(moved.c_str(), sub.c_str()));
    const err_code_t e = place("through");
    EXPECT_TRUE(e == os_err(ELOOP) || e == os_err(ENOTDIR)) << error_str(e); // as a link answers
    EXPECT_FALSE(exists(moved + "/through"));
    EXPECT_EQ(0, part_files_in(d.path()));
    EXPECT_EQ(0, part_files_in(outside.path()));
}

TEST(HdWriter, PermissionFailureAsAnUnprivilegedUser)
{
    temp_dir d;
    // The user nobody must be able to pass through the outer folder; otherwise the failure would
    // come from there and not from the locked one.
    ASSERT_EQ(0, chmod(d.path().c_str(), 0755));
    // Replacing a file by rename needs write permission on its folder, which 0555 withholds. The
    // test goes through another user because root is not held to these bits.
    ASSERT_EQ(0, mkdir((d / "locked").c_str(), 0555));
    write_file(d / "locked/old.txt", "old");
    one_decoded_file f = file_for(0, "new", 0100644);
    err_code_t e = halden_test::as_nobody([&] { return ins_write_installed_file(d.path(), "locked/old.txt", f); });
    if (halden_test::child_could_not_run(e)) GTEST_SKIP() << "cannot become the user nobody here";
    EXPECT_EQ(os_err(EACCES), e) << error_str(e);
    EXPECT_EQ("old", read_file(d / "locked/old.txt"));
}

TEST(HdWriter, PathsThatLeaveTheFolderAreRefused)
{
    temp_dir d;
    one_decoded_file f = file_for(0, "x", 0100644);
    // Two paths climb out, one by way of a folder that it enters first, one is absolute, and the
    // last two name no file. Neither "a" nor "dir" exists here, so EINVAL instead of ENOENT shows
    // that the path is judged by its text before the disk is consulted.
    for (const char* rel : {"../x.txt", "/tmp/x.txt", "a/../../x.txt", "", "dir/"}) {
        SCOPED_TRACE(rel);
        EXPECT_EQ(os_err(EINVAL), ins_write_installed_file(d.path(), rel, f));
    }
}
