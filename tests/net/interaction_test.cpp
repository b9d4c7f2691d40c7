// Interaction recording and playback: real files in a temporary folder and a
// small source that replays the way the application window does.
#include "UTL_interaction.h"
#include "test_support.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <list>
#include <string>
#include <vector>

using halden_test::read_file;
using halden_test::temp_dir;
using halden_test::write_file;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// These lines follow "I" and "1 version" in every file the tests expect to be written. Loading
// passes over them as comments, so tests can also place them in input files without changing the
// number of events read.
const char* const k_fixed_lines =
    "########### SET START STATE ###########\n"
    "########### LIST INTERACTIONS ###########\n"
    "# FORMAT:\n"
    "# <interaction source> <time since recording start> <interaction enum value> "
    "<number of params to follow> (<optional: param 1> <optional: param 2> ...)\n";

// Replays like the window: every event due by now + 0.01 s, in list order.
class test_source : public interaction_recording_source {
public:
    // The number passed here is the first column of each line in the file, and on playback it
    // decides which events this source receives.
    explicit test_source(recording_source_t n) : interaction_recording_source(n) {}

    void start_playback(std::list<interaction> events) override
    {
        // The copy has to come first: the next line moves events away, and started would otherwise
        // record an emptied list.
        started.push_back(events);
        pending = std::move(events);
    }
    void stop_playback() override
    {
        ++stops;
        pending.clear();
    }
    void playback_per_frame() override
    {
        // The loop stops at the first event that is not yet due, so it relies on the recorder
        // handing over a list sorted by time. At 23.3 the limit is about 23.31: an event at 23.25
        // is taken and one at 24.5 waits.
        while (!pending.empty() && pending.front().time <= xtim.real_time + 0.01f) {
            replayed.push_back(pending.front());
            pending.pop_front();
        }
    }

    std::vector<std::list<interaction>> started; // one entry per start_playback
    std::list<interaction> pending;
    std::vector<interaction> replayed;
    // Counts each stop the recorder passes on, including one that comes before any playback has
    // begun.
    int stops = 0;
};

class Interactions : public testing::Test {
protected:
    // Resetting at both ends means a test starts idle whatever ran before it, and leaves nothing
    // behind if it stops halfway.
    Interactions() : rec(interaction_recorder::instance()) { reset(); }
    ~Interactions() override { reset(); }

    // The recorder is a process-wide singleton: leave it idle for the next test.
    void reset()
    {
        rec->stop_playback();
        // The fields are cleared directly because finish_recording would write a file. This also
        // drops events that a failed write has left in memory.
        rec->interactions.clear();
        rec->record_start = -1.0f;
        rec->record_path.clear();
        xtim.real_time = 0.0f;
    }

    // The clock is set before per_frame because both the recorder and test_source read
    // xtim.real_time while the frame runs.
    void frame(float now)
    {
        xtim.real_time = now;
        rec->per_frame();
    }

    // Records a mouse down, a key up and a mouse move of the window into path.
    void record_three(test_source& window, const std::string& path)
    {
        // Times in the file count from this instant: 11.25, 12.5 and 13 become 1.25, 2.5 and 3.
        // All of these are exact in a float, so the written text can be compared byte for byte.
        xtim.real_time = 10.0f;
        rec->start_recording_internal(path);
        // A failed ASSERT leaves only this helper, not the test that called it, and it needs the
        // helper to return void.
        ASSERT_TRUE(rec->recording_in_progress());
        xtim.real_time = 11.25f;
        window.record_interaction(0, {512.0f, 384.0f, 1.0f});
        xtim.real_time = 12.5f;
        window.record_interaction(5, {65.0f});
        xtim.real_time = 13.0f;
        window.record_interaction(2, {100.5f, 200.25f});
        CaptureStdout();
        rec->finish_recording();
        // Comparing the whole output also shows that a successful write prints no error after the
        // first message.
        EXPECT_EQ("Writing recording to " + path + "\n", GetCapturedStdout());
    }

    // Loads path and returns what the recorder printed.
    std::string load(const std::string& path)
    {
        // The file is read and reported within start_playback itself, so its messages can be
        // captured here, although the sources hear nothing until later frames.
        CaptureStdout();
        rec->start_playback(path);
        return GetCapturedStdout();
    }

    // Points to the shared instance and is not owned by the fixture.
    interaction_recorder* rec;
    temp_dir dir;
};

// Runs the test body in folder and goes back afterwards.
class scoped_chdir {
public:
    explicit scoped_chdir(const std::string& folder)
    {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here) != nullptr) old_ = here;
        EXPECT_EQ(0, chdir(folder.c_str()));
    }
    // The working folder belongs to the whole process, so it must be put back before other tests
    // run. The negation uses the result of chdir, since GCC still warns about an ignored result
    // after a plain cast to void.
    ~scoped_chdir() { (void)!chdir(old_.c_str()); }

private:
    std::string old_;
};

} // namespace

// Checks each column: source 3, time since the start, type, number of values, then the values with
// six decimals and a space after each one, even before the closing bracket.
TEST_F(Interactions, RecordingWritesTheFileByteForByte)
{
    test_source window(3);
    std::string path = dir / "rec.txt";
    record_three(window, path);

    EXPECT_EQ(std::string("I\n1 version\n") + k_fixed_lines +
                  "3 1.250000 0 3 (512.000000 384.000000 1.000000 )\n"
                  "3 2.500000 5 1 (65.000000 )\n"
                  "3 3.000000 2 2 (100.500000 200.250000 )\n",
              read_file(path));
    EXPECT_FALSE(rec->recording_in_progress());
    // A successful save empties the event list and the path; a failed one keeps the events, as a
    // later test shows.
    EXPECT_TRUE(rec->interactions.empty());
    EXPECT_TRUE(rec->record_path.empty());
}

TEST_F(Interactions, StartingANewRecordingFinishesTheRunningOne)
{
    test_source window(3);
    xtim.real_time = 1.0f;
    rec->start_recording_internal(dir / "first.txt");
    window.record_interaction(4, {});
    // Captured only to keep the message about the first file out of the test output; the text is
    // not checked.
    CaptureStdout();
    rec->start_recording_internal(dir / "second.txt");
    GetCapturedStdout();
    // The clock did not move after the start, hence time 0, and an event without values is written
    // with a count of 0 and empty brackets.
    EXPECT_EQ(std::string("I\n1 version\n") + k_fixed_lines + "3 0.000000 4 0 ()\n", read_file(dir / "first.txt"));
    // The second recording is left running on purpose; reset() drops it without writing
    // second.txt.
    EXPECT_TRUE(rec->recording_in_progress());
    EXPECT_EQ(dir / "second.txt", rec->record_path);
}

TEST_F(Interactions, AFileThatCannotBeWrittenKeepsTheEventsInMemory)
{
    test_source window(3);
    xtim.real_time = 1.0f;
    std::string path = dir / "no/such/folders/rec.txt"; // one missing level is made, not three
    rec->start_recording_internal(path);
    window.record_interaction(1, {1.0f, 2.0f, 0.0f});
    CaptureStdout();
    rec->finish_recording();
    std::string said = GetCapturedStdout();
    EXPECT_NE(std::string::npos, said.find("Writing recording to " + path)) << said;
    EXPECT_NE(std::string::npos, said.find("I could not save the file!")) << said;
    EXPECT_FALSE(rec->recording_in_progress());
    // The event recorded before the failed save is still there, although the recording itself
    // counts as finished.
    ASSERT_EQ(1u, rec->interactions.size());
    EXPECT_EQ(1, rec->interactions[0].type);
}

TEST_F(Interactions, PlaybackBeginsOnTheFifthFrameWithTimesShifted)
{
    test_source window(3);
    std::string path = dir / "rec.txt";
    record_three(window, path);

    // Loading at 20 does not fix the playback times. They are counted from the fifth frame, at 21,
    // so the event recorded at 1.25 plays at 21 + 1 + 1.25 = 23.25.
    xtim.real_time = 20.0f;
    EXPECT_EQ("Read in 3 interactions\n", load(path));
    EXPECT_TRUE(rec->playback_in_progress());
    // Four frames only count down; the sources must not have been told anything yet.
    for (int i = 0; i < 4; ++i) frame(20.0f + 0.1f * float(i));
    EXPECT_TRUE(window.started.empty());

    CaptureStdout();
    frame(21.0f);
    std::string said = GetCapturedStdout();
    // The last playback time is that of the last event: 21 + 1 + 3 = 25.
    EXPECT_NE(std::string::npos, said.find("Current time: 21.000000\nLast playback time: 25.000000\n")) << said;
    EXPECT_NE(std::string::npos, said.find("Sending 3 interactions to subsystem 3\n")) << said;
    ASSERT_EQ(1u, window.started.size());
    std::vector<interaction> got(window.started[0].begin(), window.started[0].end());
    ASSERT_EQ(3u, got.size());
    // Instant 0 of the recording plays one second after the start.
    EXPECT_FLOAT_EQ(23.25f, got[0].time);
    EXPECT_EQ(0, got[0].type);
    EXPECT_EQ((std::vector<float>{512.0f, 384.0f, 1.0f}), got[0].params);
    EXPECT_FLOAT_EQ(24.5f, got[1].time);
    EXPECT_EQ(5, got[1].type);
    EXPECT_FLOAT_EQ(25.0f, got[2].time);
    EXPECT_EQ(3, got[2].source);
    // Once the events are handed to the sources, the recorder keeps none of them.
    EXPECT_TRUE(rec->interactions.empty());

    frame(23.3f);
    EXPECT_EQ(1u, window.replayed.size());
    // The limit is now 25.01, so the events at 24.5 and 25 are both replayed. The playback still
    // counts as running, because the clock has reached its end but not passed it.
    frame(25.0f);
    EXPECT_EQ(3u, window.replayed.size());
    EXPECT_TRUE(rec->playback_in_progress());

    frame(25.5f); // past the last event: the playback ends once
    EXPECT_EQ(-1.0f, rec->playback_end);
    EXPECT_FALSE(rec->playback_in_progress());
    // A further frame after the end must leave the recorder idle and not start or end anything
    // again.
    frame(26.0f);
    EXPECT_EQ(-1.0f, rec->playback_end);
}

TEST_F(Interactions, EachSourceGetsItsOwnEventsSortedAndStable)
{
    test_source window(3), other(7), quiet(9);
    // The lines are out of time order and mix two sources. The types serve as labels: source 3 has
    // 1 at 2.0, 10 and 11 at 1.0, and 12 at 0.25, which sorts to 12, 10, 11, 1.
    write_file(dir / "mixed.txt", std::string("I\n1 version\n") + k_fixed_lines +
                                      "3 2.000000 1 0 ()\n"
                                      "7 0.500000 8 1 (4.000000 )\n"
                                      "3 1.000000 10 0 ()\n"
                                      "3 1.000000 11 0 ()\n"
                                      "3 0.250000 12 0 ()\n");
    EXPECT_EQ("Read in 5 interactions\n", load(dir / "mixed.txt"));
    // The clock can stand still here, because the start depends on the number of frames and not on
    // the time passed.
    for (int i = 0; i < 5; ++i) frame(0.0f);

    ASSERT_EQ(1u, window.started.size());
    std::vector<int> types;
    for (const interaction& e : window.started[0]) types.push_back(e.type);
    EXPECT_EQ((std::vector<int>{12, 10, 11, 1}), types); // equal times keep file order
    ASSERT_EQ(1u, other.started.size());
    ASSERT_EQ(1u, other.started[0].size());
    EXPECT_EQ(8, other.started[0].front().type);
    ASSERT_EQ(1u, quiet.started.size()); // told, with nothing to play
    EXPECT_TRUE(quiet.started[0].empty());
}

TEST_F(Interactions, AMissingFileIsTriedUnderOutputInteractions)
{
    // The fallback folder is relative to the working folder, so the test moves into its own empty
    // one. It is declared after the fixture's folder and so leaves that folder before the fixture
    // goes away.
    scoped_chdir in(dir.path());
    // The message names the fallback path, the last one tried, and not the name that was passed
    // in.
    EXPECT_EQ("\n\nERROR: Failed to open file Output/interactions/walkthrough.txt\n", load("walkthrough.txt"));
    EXPECT_FALSE(rec->playback_in_progress());

    // This file exists and opens, but its version is not 1. It is treated like a missing one: the
    // fallback is tried and named in the error.
    write_file(dir / "wrong_version.txt", "I\n2 version\n3 1.0 0 0 ()\n");
    EXPECT_EQ("\n\nERROR: Failed to open file Output/interactions/wrong_version.txt\n", load("wrong_version.txt"));

    ASSERT_EQ(0, mkdir("Output", 0755));
    ASSERT_EQ(0, mkdir("Output/interactions", 0755));
    // The fixed comment lines are left out, which shows that loading needs only the first two
    // lines before the events.
    write_file(dir / "Output/interactions/walkthrough.txt", "I\n1 version\n3 1.0 0 0 ()\n");
    EXPECT_EQ("Read in 1 interactions\n", load("walkthrough.txt"));
    EXPECT_TRUE(rec->playback_in_progress());
}

TEST_F(Interactions, DamagedLinesAreReportedAndSkipped)
{
    test_source window(3);
    // CR LF line ends, blank lines, comments, and damage between good lines.
    write_file(dir / "damaged.txt", "I\r\n1 version\r\n# comment\r\n\r\n"
                                    "3 1.0 0 2 (1.5 2.5 )\r\n"
                                    "garbage\r\n"
                                    "3 2.0 0 2147483647 (1.0 )\r\n"
                                    "   # indented comment\r\n"
                                    "3 3.0 4 0 ( )\r\n"
                                    "3 4.0 4 3 (1.0 2.0\r\n"
                                    "3 5.0 1 1 (7.0 )");
    std::string said = load(dir / "damaged.txt");
    EXPECT_NE(std::string::npos, said.find("Skipping a malformed interaction line 6: garbage\n")) << said;
    EXPECT_NE(std::string::npos, said.find("Read in 3 interactions\n")) << said;
    // Each report ends in one line break. Three skipped lines and the final "Read in" line make
    // four, and taking away the last leaves 3, so comments and blank lines were not reported.
    EXPECT_EQ(3, std::count(said.begin(), said.end(), '\n') - 1) << said;
    ASSERT_EQ(3u, rec->interactions.size());
    EXPECT_EQ((std::vector<float>{1.5f, 2.5f}), rec->interactions[0].params);
    EXPECT_TRUE(rec->interactions[1].params.empty());
    // The last line has no line end and must still be read.
    EXPECT_EQ((std::vector<float>{7.0f}), rec->interactions[2].params);
}

TEST(InteractionLines, ParseOrRefuse)
{
    // params is compared only for rows that should parse. A count of -1 is accepted as no values,
    // while a count larger than the values present is refused.
    struct row {
        const char* name;
        const char* line;
        bool ok;
        std::vector<float> params;
    } rows[] = {
        {"written form", "3 1.250000 0 3 (512.000000 384.000000 1.000000 )", true, {512, 384, 1}},
        {"two values", "3 1 0 2 (1.5 2.5 )", true, {1.5f, 2.5f}},
        {"none", "3 1 0 0 ( )", true, {}},
        {"none without brackets", "3 1 0 0", true, {}},
        {"negative count reads none", "3 1 0 -1 (5.0 )", true, {}},
        {"value against the bracket", "3 1 0 2 (1.5 -2.5)", true, {1.5f, -2.5f}},
        {"extra values ignored", "3 1 0 1 (1 2 3 )", true, {1}},
        {"empty", "", false, {}},
        {"word", "mouse 1 0 0 ()", false, {}},
        {"fields missing", "3 1.0", false, {}},
        {"two points", "3 1.2.3 0 0 ()", false, {}},
        {"point in an int", "3.5 1 0 0 ()", false, {}},
        {"too few values", "3 1 0 2 (1.5 )", false, {}},
        {"no bracket", "3 1 0 2 1.5 2.5", false, {}},
        {"bad value", "3 1 0 1 (1e5 )", false, {}},
        {"huge count", "3 1 0 999999999 (1 )", false, {}},
        {"int overflow", "99999999999 1 0 0 ()", false, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        interaction e;
        // No row uses -7 as its type, so finding it afterwards proves that a refused line left the
        // output alone.
        e.type = -7;
        EXPECT_EQ(r.ok, UTL_parse_interaction_line(r.line, e));
        if (r.ok)
            EXPECT_EQ(r.params, e.params);
        else
            EXPECT_EQ(-7, e.type); // untouched
    }
    interaction e;
    // Leading signs are accepted in the whole numbers and in the time, and the brackets may be
    // missing when the count is 0.
    ASSERT_TRUE(UTL_parse_interaction_line("-2 -0.5 +4 0", e));
    EXPECT_EQ(-2, e.source);
    EXPECT_FLOAT_EQ(-0.5f, e.time);
    EXPECT_EQ(4, e.type);
}

TEST_F(Interactions, StopEndsARunningPlaybackAndCancelsAScheduledOne)
{
    test_source window(3);
    write_file(dir / "one.txt", "I\n1 version\n3 1.0 0 0 ()\n");

    load(dir / "one.txt");
    frame(0.0f);
    rec->stop_playback(); // before it began
    EXPECT_FALSE(rec->playback_in_progress());
    // Ten frames are twice what a start needs, so a cancelled playback that was still counting
    // would show up here.
    for (int i = 0; i < 10; ++i) frame(0.0f);
    EXPECT_TRUE(window.started.empty());

    load(dir / "one.txt");
    for (int i = 0; i < 5; ++i) frame(0.0f);
    ASSERT_EQ(1u, window.started.size());
    rec->stop_playback();
    // The stop that cancelled the scheduled playback counts as one, this stop of the running
    // playback as the other.
    EXPECT_EQ(2, window.stops); // the first stop also told the sources
    EXPECT_FALSE(rec->playback_in_progress());
    EXPECT_EQ(-1.0f, rec->playback_end);
}

TEST_F(Interactions, ASourceThatIsGoneIsNoLongerCalled)
{
    // Counted relative to the current size, so the test holds whatever other sources are
    // registered. A source is added when it is built and removed when it is destroyed.
    size_t before = rec->sources.size();
    {
        test_source passing(4);
        EXPECT_EQ(before + 1, rec->sources.size());
    }
    EXPECT_EQ(before, rec->sources.size());
    write_file(dir / "one.txt", "I\n1 version\n4 1.0 0 0 ()\n");
    load(dir / "one.txt");
    for (int i = 0; i < 5; ++i) frame(0.0f); // would call the dead source
    // Playback runs even though no source takes the event for number 4. Its end lies at 0 + 1 + 1
    // = 2, which the clock has not reached.
    EXPECT_TRUE(rec->playback_in_progress());
}

TEST(InteractionDump, PrintsEveryField)
{
    interaction e;
    e.time = 1.5f;
    e.source = 3;
    e.type = 2;
    e.params = {1.0f, 2.5f};
    CaptureStdout();
    // Called without an instance, so no fixture is needed. The values are separated by commas
    // here, unlike the form written to a recording.
    interaction_recorder::dump_interaction(e, "move");
    EXPECT_EQ("move\n - Time:   1.500000\n - Source: 3\n - Type:   2\n - Params: (1.000000, 2.500000)\n",
              GetCapturedStdout());
}
