/*
 * Checks the log from a single entry's text to many threads writing at once, along with the clock
 * that supplies its timestamps. Entries go into a ring in memory and reach the file when an old
 * chunk is reused or on a flush, so tests flush before they compare the file's text. The fixture
 * gives each test an empty ring, a private file and a fixed time, which makes the expected
 * prefixes exact. The clock tests stand apart and use no log.
 */
#include "UTL_log.h"
#include "FILE_compress.h"
#include "xtim.h"

#include "clock_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// A fresh ring writing into a private log file, at a known time.
class Log : public testing::Test {
protected:
    void SetUp() override
    {
        // Stopping first discards a ring that is already running; the line counts and the chunk
        // test depend on starting empty.
        halden_log_stop();
        halden_log_start();
        // A failure here keeps the test body from running, so no test goes on without its file.
        ASSERT_TRUE(halden_log_open(file_));
        xtim.real_time = 0.0f;
    }
    void TearDown() override
    {
        halden_log_stop();
        halden_log_close();
        xtim.real_time = 0.0f;
    }
    std::string file_text() { return halden_test::read_file(file_); }
    // What one write adds to the file once flushed.
    std::string written_by(const std::function<void()>& write)
    {
        // Earlier entries must already be flushed when the size is taken; otherwise this flush
        // would send them too and they would be counted as part of this write.
        size_t before = file_text().size();
        write();
        halden_log_flush();
        return file_text().substr(before);
    }

    // Must stay declared before file_, whose initializer uses it: members are initialized in order
    // of declaration.
    halden_test::temp_dir dir_;
    std::string file_ = dir_ / "Halden Installer Log.txt";
};

// The prefix of a level 1 INS entry at time zero, 19 bytes long.
const std::string k_prefix0 = "0:00:00.000 I/INS: ";

} // namespace

TEST_F(Log, EntryPrefixAndNewline)
{
    struct row { const char* name; float t; int level; const char* tag; const char* text; const char* want; };
    // The times are whole quarters of a second, which a float holds exactly, so the milliseconds
    // do not depend on rounding. 3725.5 is 1 * 3600 + 2 * 60 + 5.5. The hour is not padded, but
    // minutes and seconds are.
    const row rows[] = {
        {"seconds", 12.25f, 1, "INS", "hello", "0:00:12.250 I/INS: hello\n"},
        {"hours past one", 3725.5f, 3, "NET", "x", "1:02:05.500 E/NET: x\n"},
        {"ten hours", 37230.75f, 2, "SYS", "w", "10:20:30.750 W/SYS: w\n"},
        {"debug level", 0.0f, 0, "GUI", "d", "0:00:00.000 D/GUI: d\n"},
        {"own newline kept single", 1.0f, 1, "INS", "a\n", "0:00:01.000 I/INS: a\n"},
        {"empty text", 1.0f, 1, "MOV", "", "0:00:01.000 I/MOV: \n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        xtim.real_time = r.t;
        EXPECT_EQ(r.want, written_by([&] { halden_log_write(r.level, r.tag, "%s", r.text); }));
    }
    // The time is still 1.0 from the last row.
    EXPECT_EQ("0:00:01.000 I/INS: 7 files, 2.5 MB\n",
              written_by([] { halden_log_write(1, "INS", "%d files, %.1f MB", 7, 2.5); }));
}

TEST_F(Log, LongEntriesAreCutAt4095BytesPlusNewline)
{
    // Prefix and text together may take halden_log_entry_max - 1 bytes, which leaves one for the
    // newline. In the last row the text's own newline falls past the limit and is cut, then the
    // usual one is added, so the result looks like the first row's.
    const size_t room = halden_log_entry_max - 1 - k_prefix0.size();   // text bytes that fit
    struct row { const char* name; std::string text; std::string want_text; };
    const row rows[] = {
        {"fills exactly", std::string(room, 'a'), std::string(room, 'a')},
        {"one byte over", std::string(room + 1, 'b'), std::string(room, 'b')},
        {"far over", std::string(10000, 'c'), std::string(room, 'c')},
        {"newline cut off", std::string(room, 'd') + "\n", std::string(room, 'd')},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string got = written_by([&] { halden_log_write(1, "INS", "%s", r.text.c_str()); });
        EXPECT_EQ(k_prefix0 + r.want_text + "\n", got);
    }
}

// The file receives the ring's text in whole chunks when a chunk is reused,
// the rest on flush, and never a byte twice.
TEST_F(Log, ChunksReachTheFileWhenReusedAndOnFlush)
{
    const std::string text(80, 'z');   // 19-byte prefix + 80 + newline: 100 bytes an entry
    std::string all;
    // Writes n entries and records in all the text the file should hold once everything is
    // flushed.
    auto entry = [&](int n) {
        for (int i = 0; i < n; ++i) {
            halden_log_write(1, "INS", "%s", text.c_str());
            all += k_prefix0 + text + "\n";
        }
    };
    // These counts depend on the ring's size: 655 entries fit and the 656th does not, so another
    // size needs other numbers.
    entry(655);   // 65,500 bytes: the ring holds it all
    EXPECT_EQ("", file_text());
    entry(1);     // one more reuses the oldest chunk
    // One whole chunk is sent, and it may end in the middle of an entry, hence the comparison by
    // bytes instead of lines.
    EXPECT_EQ(all.substr(0, halden_log_chunk_bytes), file_text());

    halden_log_flush();
    EXPECT_EQ(all, file_text());
    // Everything has been sent by the flush, so the dump must add nothing.
    halden_dump_log_to_disk();
    EXPECT_EQ(all, file_text());

    // reusing chunks that a flush already sent in part
    entry(1000);
    // 1000 entries are 100,000 bytes, more than the ring holds, so the chunk that was partly
    // flushed is reused on the way and only its unsent rest may be written.
    halden_log_flush();
    EXPECT_EQ(all, file_text());
}

TEST_F(Log, ThreadsLoggingAtOnceLoseAndMixNothing)
{
    constexpr int threads = 8, per_thread = 3000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t] {
            for (int i = 0; i < per_thread; ++i)
                halden_log_write(1, "INS", "thread %d entry %d %s", t, i, "padding padding padding");
        });
    // The last flush has to wait for the writers, or entries added after it would be missing from
    // the file.
    for (auto& t : pool) t.join();
    halden_log_flush();

    std::istringstream in(file_text());
    std::string line;
    // The entry number expected next from each thread. Threads may interleave freely, but one
    // thread's entries must keep their order.
    std::vector<int> next(threads, 0);
    int bad = 0;
    const std::regex shape("0:00:00\\.000 I/INS: thread (\\d) entry (\\d+) padding padding padding");
    while (std::getline(in, line)) {
        std::smatch m;
        if (!std::regex_match(line, m, shape)) {
            ++bad;
            continue;
        }
        int t = std::stoi(m[1]), i = std::stoi(m[2]);
        if (next[t] != i) ++bad;
        // Continues from the number just read, so a single gap counts as one bad line and not as
        // an error on each line that follows. Entries lost at the very end show up in the final
        // check of next.
        next[t] = i + 1;
    }
    EXPECT_EQ(0, bad);
    for (int t = 0; t < threads; ++t) EXPECT_EQ(per_thread, next[t]) << "thread " << t;
}

TEST_F(Log, NothingHappensWhileNotStarted)
{
    // Only the ring is stopped; the file stays open, so its being empty shows that the calls were
    // dropped. The restart below writes to it without opening it again.
    halden_log_stop();
    halden_log_write(3, "SYS", "dropped %d", 1);
    halden_log_write_raw("raw", nullptr);
    { halden_log_block b(1, "INS"); b.printf("dropped"); }
    halden_log_flush();
    EXPECT_EQ(0, halden_log_get_line_count(0));
    EXPECT_EQ("", file_text());

    halden_log_start();   // and it works again afterwards
    halden_log_write(1, "INS", "back");
    halden_log_flush();
    EXPECT_EQ(k_prefix0 + "back\n", file_text());
}

TEST_F(Log, BlockWritesEachLineWithOnePrefix)
{
    xtim.real_time = 2.5f;
    // The block's text must be complete when b goes out of scope, because written_by flushes right
    // after the lambda returns. The second line gets its own prefix and the newline it lacks, and
    // a block without text writes nothing.
    EXPECT_EQ("0:00:02.500 W/NET: a\n0:00:02.500 W/NET: b\n", written_by([] {
                  halden_log_block b(2, "NET");
                  b.printf("a\n");
                  b.printf("%s", "b");
              }));
    EXPECT_EQ("", written_by([] { halden_log_block b(2, "NET"); }));
    const std::string longer(6000, 'q');   // a block's lines are not cut
    EXPECT_EQ("0:00:02.500 I/INS: " + longer + "\n", written_by([&] {
                  halden_log_block b(1, "INS");
                  b.printf("%s", longer.c_str());
              }));
}

TEST_F(Log, LinesReadBackWithHardAndSoftEnds)
{
    struct row {
        const char* name; std::string text; int wrap; int want_count;
        int first, count; std::vector<std::string> want;
    };
    const row rows[] = {
        {"soft wrap then newline", "0123456789\n", 10, 2, 0, 2, {"0123456789", ""}},
        {"carriage return ends a line too", "ab\r\ncd", 0, 2, 0, 3, {"ab", "", "cd"}},
        {"range in the middle", "ab\r\ncd\nef", 0, 3, 2, 1, {"cd"}},
        {"wrapped range", "abcdefg", 3, 2, 1, 5, {"def", "g"}},
        {"range beyond the end", "x\n", 0, 1, 5, 2, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        halden_log_stop();
        halden_log_start();
        halden_log_write_raw(r.text.data(), r.text.data() + r.text.size());
        EXPECT_EQ(r.want_count, halden_log_get_line_count(r.wrap));
        // The old element must go even when the range lies beyond the end and there is nothing to
        // return.
        std::vector<std::string> lines{"stale"};
        halden_log_get_line_range(r.first, r.count, r.wrap, lines);
        EXPECT_EQ(r.want, lines);
    }
}

TEST(Xtim, HoursMinutesSeconds)
{
    struct row { const char* name; float in, h, m, s; };
    const row rows[] = {
        {"past an hour", 3725.5f, 1, 2, 5.5f},
        {"seconds only", 12.25f, 0, 0, 12.25f},
        {"negative", -61.0f, 0, -1, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Starting from 9 shows that results of 0 are really written.
        float h = 9, m = 9, s = 9;
        xtim_class::xtim_hrs_min_sec(r.in, &h, &m, &s);
        EXPECT_EQ(r.h, h);
        EXPECT_EQ(r.m, m);
        EXPECT_FLOAT_EQ(r.s, s);
    }
}

// The test's own clocks: a loaded machine must not stretch the first frame.
TEST(Xtim, FirstUpdateStartsTheClockNearZero)
{
    // Declared before the clock, so the fake time is in place when the clock is constructed.
    halden_test::fake_clocks time;
    xtim_class clock;
    clock.xtim_update();
    EXPECT_EQ(1u, clock.frame_count);
    EXPECT_EQ(0.0f, clock.real_time.load());
    EXPECT_EQ(0.0010000999f, clock.frame_dt);   // a near-zero first frame is clamped up
}

// The log file has one lock: an archive failure on one thread writes its
// diagnostics while another thread logs and flushes, and every line of the
// file comes out whole (ThreadSanitizer, in make tsan, watches the stream).
TEST_F(Log, ArchiveDiagnosticsAndEntriesShareTheFile)
{
    constexpr int rounds = 200;
    const std::string not_a_zip = "this is not a zip archive";
    std::thread unzipper([&] {
        for (int i = 0; i < rounds; ++i) {
            std::string name;
            EXPECT_NE(err_ok, mem_to_file(not_a_zip.data(), not_a_zip.size(), dir_.path(), &name, 0));
        }
    });
    for (int i = 0; i < rounds; ++i) {
        halden_log_write(halden_log_info, "INS", "entry %d", i);
        halden_log_flush();
    }
    // After the join no more diagnostics can arrive, and the flush that follows sends what is left
    // in the ring.
    unzipper.join();
    halden_log_flush();

    std::istringstream lines(file_text());
    int entries = 0, failures = 0;
    // The two writers may alternate in any order, so lines are sorted by how they begin. A line
    // torn by the other thread would match no known beginning or upset one of the two totals.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(k_prefix0 + "entry ", 0) == 0) ++entries;
        else if (line.rfind("Zip to file failed with error", 0) == 0) ++failures;
        else
            EXPECT_TRUE(line.rfind("OK I am about to report", 0) == 0 || line.rfind("That incoming file is", 0) == 0 ||
                        line.rfind("In c-form, it is", 0) == 0 || line.rfind("The size is", 0) == 0)
                << line;
    }
    EXPECT_EQ(rounds, entries);
    EXPECT_EQ(rounds, failures);
}
