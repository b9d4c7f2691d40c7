/*
 * Checks the file headers from both sides: xmap_class::check_file reading them, ouf_open writing
 * them, and io_file joining the two. A reader is given a list of accepted versions and returns the
 * one it found, or 0 for a header it refuses, leaving its cursor at the first byte of the body.
 * Most reading cases run on bytes in memory, while the writing cases go through real files and
 * compare the exact bytes. Alerts appear on standard output, so the tests capture it to find them.
 */
#include "UTL_header.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using halden_test::read_file;
using halden_test::temp_dir;
using halden_test::write_file;

TEST(Header, TextHeadersAcceptedAndRejected)
{
    // A version list ends with 0, which is why a file that claims version 0 can never match.
    static const int servers[] = {1000, 0};
    static const int installer[] = {1000, 1004, 0};
    static const int installer_old[] = {1000, 0};
    static const int prefs[] = {10, 0};
    struct row {
        const char* name;
        std::string bytes;
        const int* versions;
        const char* keyword;
        int result;
        const char* body; // where the cursor stands on success
    };
    const std::string bom = "\xEF\xBB\xBF";
    // Several rows work as pairs. The same bytes with version 1004 pass or fail depending on the
    // list alone. "SERVERSX" fails but "SERVERS extra words" passes, so the keyword must be a
    // whole word and the rest of its line is ignored.
    const row rows[] = {
        {"servers", "I\n1000 version\nSERVERS\nbody line\n", servers, "SERVERS", 1000, "body line\n"},
        {"byte-order mark", bom + "I\n1000 version\nSERVERS\nbody line\n", servers, "SERVERS", 1000, "body line\n"},
        {"letter A", "A\n1000 version\nSERVERS\nbody line\n", servers, "SERVERS", 1000, "body line\n"},
        {"CR LF and blank lines", "I\r\n1000 version\r\n\r\nSERVERS\r\n\r\n  body\r\n", servers, "SERVERS", 1000, "body\r\n"},
        {"second version of a list", "I\n1004\nINSTALLER\nb", installer, "INSTALLER", 1004, "b"},
        {"version not in the list", "I\n1004\nINSTALLER\nb", installer_old, "INSTALLER", 0, nullptr},
        {"keyword longer", "I\n1000 version\nSERVERSX\n", servers, "SERVERS", 0, nullptr},
        {"keyword with words after", "I\n1000 version\nSERVERS extra words\nb\n", servers, "SERVERS", 1000, "b\n"},
        {"keyword at the end of data", "I\n1000 version\nSERVERS", servers, "SERVERS", 1000, ""},
        {"keyword missing", "I\n1000 version\n", servers, "SERVERS", 0, nullptr},
        {"no keyword asked", "I\n10 version\n_key value\n", prefs, nullptr, 10, "_key value\n"},
        {"signed version", "I\n +10 version\nx", prefs, nullptr, 10, "x"},
        {"wrong letter", "X\n1000 version\nSERVERS\n", servers, "SERVERS", 0, nullptr},
        {"lower-case letter", "i\n10 version\n", prefs, nullptr, 0, nullptr},
        {"one byte", "I", prefs, nullptr, 0, nullptr},
        {"only a mark", bom, prefs, nullptr, 0, nullptr},
        {"empty", "", prefs, nullptr, 0, nullptr},
        {"version 0 never accepted", "I\n0 version\n", prefs, nullptr, 0, nullptr},
        {"no list", "I\n10 version\n", nullptr, nullptr, 0, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        xmap_class m;
        m.open_memory(r.bytes.data(), r.bytes.size(), r.name);
        EXPECT_EQ(r.result, m.check_file(file_header_text, r.versions, r.keyword, nullptr));
        // For a refused header the position of the cursor is not part of the promise, so it is not
        // looked at.
        if (r.body) {
            // Compares all that is left to read. In the CR LF row the blank lines and the two
            // blanks before "body" have been skipped, but the line end after it is still there.
            EXPECT_EQ(r.body, std::string(m.cursor, m.end));
        }
    }

    // The rest of the version line, and a real file and an embedded one.
    temp_dir tmp;
    write_file(tmp / "notice.txt", "I\n10   version (c) someone  \nbody");
    xmap_class f(tmp / "notice.txt");
    std::string rest;
    EXPECT_EQ(10, f.check_file(file_header_text, prefs, nullptr, &rest));
    // The blanks between the number and the text are dropped, while the two at the end of the line
    // are kept.
    EXPECT_EQ("version (c) someone  ", rest);
    xmap_class r("RESOURCE:header_servers.txt");
    EXPECT_EQ(1000, r.check_file(file_header_text, servers, "SERVERS", nullptr));
    xmap_class missing(tmp / "missing.txt");
    // A file that could not be opened is refused like a bad header, so callers need only test for
    // 0.
    EXPECT_EQ(0, missing.check_file(file_header_text, servers, "SERVERS", nullptr));
}

TEST(Header, BinaryHeadersSetTheByteOrder)
{
    static const int prefs[] = {10, 0};
    struct row {
        const char* name;
        std::string bytes;
        int result;
        // -1 stands for "left alone": the check must not touch swap_bytes.
        int swap;
    };
    // The lengths are spelled out because the bytes contain zeros. After 'a' the version has its
    // high byte first, 00 00 00 0A, and must be swapped to give 10; after 'i' it is 0A 00 00 00
    // and is read as it stands. In the last row 0x0B is 11, not on the list, yet the byte order
    // has already been set from the letter.
    const row rows[] = {
        {"big-endian", std::string("a\0\0\0\x0A", 5), 10, 1},
        {"little-endian", std::string("i\x0A\0\0\0body", 9), 10, 0},
        {"unknown letter", std::string("I\x0A\0\0\0", 5), 0, -1},
        {"other version", std::string("i\x0B\0\0\0", 5), 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        xmap_class m;
        // Neither 0 nor 1, so an untouched field can be told from one that was set.
        m.swap_bytes = 7;
        m.open_memory(r.bytes.data(), r.bytes.size(), r.name);
        EXPECT_EQ(r.result, m.check_file(file_header_binary, prefs, nullptr, nullptr));
        EXPECT_EQ(r.swap == -1 ? 7 : r.swap, m.swap_bytes);
        if (r.result) {
            // One letter and a four-byte version.
            EXPECT_EQ(5, m.cursor - m.begin);
        }
    }

    // Cut short: the scan-beyond-end alert, then 0.
    std::string cut("i\x0A\0", 3);
    xmap_class m;
    m.open_memory(cut.data(), cut.size(), "cut.bin");
    testing::internal::CaptureStdout();
    // The data holds the letter and only two of the four version bytes.
    EXPECT_EQ(0, m.check_file(file_header_binary, prefs, nullptr, nullptr));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find("Trying to scan beyond the end of the file!"));
}

TEST(Header, WriterProducesWhatTheReaderAccepts)
{
    temp_dir tmp;
    {
        // The inner block closes the stream, so its text has reached the file before read_file
        // looks at it.
        std::ofstream out;
        ASSERT_TRUE(ouf_open(out, tmp / "prefs.txt", file_header_text, 10, ouf_no_notice));
        out << 1.5f << "\n";
    }
    EXPECT_EQ("I\n10 version\n1.500000\n", read_file(tmp / "prefs.txt")); // fixed notation
    {
        std::ofstream out;
        ASSERT_TRUE(ouf_open(out, tmp / "n.txt", file_header_text, 3, " by us"));
    }
    // The notice follows "version" directly, so it has to bring its own leading blank.
    EXPECT_EQ("I\n3 version by us\n", read_file(tmp / "n.txt"));
    {
        std::ofstream out;
        ASSERT_TRUE(ouf_open(out, tmp / "b.bin", file_header_binary, 10, ouf_no_notice));
    }
    // The writer uses the letter 'i' with the low byte first, and a binary header has no version
    // text or line end.
    EXPECT_EQ(std::string("i\x0A\0\0\0", 5), read_file(tmp / "b.bin"));
    {
        // the last three characters are written in lower case
        std::ofstream out;
        ASSERT_TRUE(ouf_open(out, tmp / "Upper.PRF", file_header_text, 10, ouf_no_notice));
    }
    // Only the ending changes: the capital U of the name stays.
    EXPECT_EQ("I\n10 version\n", read_file(tmp / "Upper.prf"));
    {
        // one missing folder is made
        std::ofstream out;
        ASSERT_TRUE(ouf_open(out, tmp / "new/x.txt", file_header_text, 10, ouf_no_notice));
    }
    EXPECT_EQ("I\n10 version\n", read_file(tmp / "new/x.txt"));

    // two missing folders: the four-line alert and false
    std::ofstream out;
    testing::internal::CaptureStdout();
    // Both "a" and "a/b" are missing here, and only the last folder of a path is made.
    EXPECT_FALSE(ouf_open(out, tmp / "a/b/x.txt", file_header_text, 10, ouf_no_notice));
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, shown.find("I could not save the file!"));
    EXPECT_NE(std::string::npos, shown.find(tmp / "a/b/x.txt"));
}

TEST(Header, PairedFileWritesAndReadsBack)
{
    static const int recording[] = {1, 0};
    temp_dir tmp;
    io_file w;
    // A first argument of 1 opens for writing and 0 for reading. The header is written with a
    // version from the same list that later accepts it, here 1.
    ASSERT_EQ(1, w.xmap_io_open(1, tmp / "rec.txt", file_header_text, recording));
    w.ouf << "EVENT 1 2\n";
    w.xmap_io_close();
    EXPECT_TRUE(w.ouf.good());

    io_file r;
    ASSERT_EQ(1, r.xmap_io_open(0, tmp / "rec.txt", file_header_text, recording));
    // The header has been consumed, so a reader starts directly at the first event.
    EXPECT_EQ("EVENT 1 2\n", std::string(r.xmap.cursor, r.xmap.end));
    r.xmap_io_close();
    // Closing lets go of the mapping, so cursor positions taken from it must not be used
    // afterwards.
    EXPECT_EQ(nullptr, r.xmap.begin);

    static const int other[] = {2, 0};
    io_file wrong;
    // The file is sound, but its version 1 is not in a list that holds only 2.
    EXPECT_EQ(0, wrong.xmap_io_open(0, tmp / "rec.txt", file_header_text, other));
    // A mode other than 0 or 1 is refused, even with a list that fits the file.
    EXPECT_EQ(0, wrong.xmap_io_open(5, tmp / "rec.txt", file_header_text, recording));
}

TEST(HeaderDeathTest, UnknownKindIsFatal)
{
    static const int prefs[] = {10, 0};
    temp_dir tmp;
    // The statement runs in a child process, so the exit ends that child and not the test program.
    EXPECT_EXIT(
        {
            std::ofstream out;
            ouf_open(out, tmp / "x.txt", 10002, 10, ouf_no_notice);
        },
        testing::ExitedWithCode(1), "");
    // Uses an embedded file that other tests read successfully, so the unknown kind is what ends
    // the program.
    EXPECT_EXIT(
        {
            xmap_class m("RESOURCE:header_servers.txt");
            m.check_file(10002, prefs, nullptr, nullptr);
        },
        testing::ExitedWithCode(1), "");
}
