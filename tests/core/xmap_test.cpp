/*
 * Exercises xmap_class, a view of bytes with a cursor, over disk files, embedded resources and
 * memory buffers, and conditional_scanner, which steps that cursor over IF sections. Opening sets
 * begin, end and cursor; a null begin means closed, while begin equal to end means open with no
 * bytes. Scans read from cursor, stop at end and leave the cursor where the next scan goes on, so
 * many tests check value and position together. Granularity is shared by the whole class, so a
 * test that sets it puts it back to 0 after opening.
 */
#include "xmap.h"

#include "UTL_log.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <vector>

using halden_test::read_file;
using halden_test::temp_dir;
using halden_test::write_file;

namespace {

using xer_capture = halden_test::log_file;

// Byte n is 'a' + n % 26, so a window mapped from the wrong offset shows in a comparison unless it
// is off by a multiple of 26. Offset 4096 holds 'o', as 4096 % 26 = 14.
std::string pattern_bytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char('a' + i % 26);
    return s;
}

} // namespace

TEST(Xmap, MapsWholeFilesEmptyFilesAndNothing)
{
    temp_dir tmp;
    write_file(tmp / "data.txt", "12 34\n");
    write_file(tmp / "empty.txt", "");

    xmap_class whole(tmp / "data.txt");
    ASSERT_NE(nullptr, whole.begin);
    EXPECT_EQ(6, whole.end - whole.begin);
    EXPECT_EQ(whole.begin, whole.cursor);
    EXPECT_EQ(tmp / "data.txt", whole.path);
    EXPECT_GE(whole.fd, 0);
    EXPECT_EQ(0, whole.borrowed);
    EXPECT_EQ(12, whole.TXT_int_scan());
    EXPECT_EQ(34, whole.TXT_int_scan());

    xmap_class empty(tmp / "empty.txt");
    ASSERT_NE(nullptr, empty.begin); // open, with no bytes
    EXPECT_EQ(empty.begin, empty.end);
    EXPECT_EQ(0, empty.TXT_int_scan());
    std::string line = "stale";
    empty.TXT_str_scan_eoln(&line);
    EXPECT_EQ("", line);
    empty.close();
    EXPECT_EQ(nullptr, empty.begin);
    EXPECT_EQ(-1, empty.fd);

    // Nothing to map: closed, and every scan sees the end at once.
    mkfifo((tmp / "fifo").c_str(), 0600);
    // A missing name, a directory and a FIFO. An ordinary open of a FIFO for reading waits for a
    // writer, and none comes here, so the constructor must not block on it.
    for (std::string path : {tmp / "missing.txt", tmp.path(), tmp / "fifo"}) {
        SCOPED_TRACE(path);
        xmap_class none(path);
        EXPECT_EQ(nullptr, none.begin);
        EXPECT_EQ(-1, none.fd);
        EXPECT_EQ(0, none.TXT_int_scan());
        EXPECT_EQ(0.0f, none.TXT_flt_scan_no_inline());
        EXPECT_EQ(0, none.TXT_str_scan_match("I", 1, '\0'));
        std::string word = "stale";
        none.TXT_word_scan(&word);
        EXPECT_EQ("", word);
        EXPECT_EQ(1, none.TXT_line_num());
    }
}

TEST(Xmap, WindowsAreRoundedToTheGranularityAndCutAtTheEnd)
{
    temp_dir tmp;
    std::string bytes = pattern_bytes(10000);
    write_file(tmp / "big.bin", bytes);

    xmap_class::set_granularity(4096);
    xmap_class w(tmp / "big.bin", 5000, 100);
    xmap_class::set_granularity(0);
    ASSERT_NE(nullptr, w.begin);
    // 5000 rounds down to 4096, the cursor starts 5000 - 4096 = 904 bytes in, and the window ends
    // 100 bytes after it, at 1004.
    EXPECT_EQ(1004, w.end - w.begin);
    EXPECT_EQ(904, w.cursor - w.begin);
    EXPECT_EQ(0, std::memcmp(w.begin, bytes.data() + 4096, 1004));

    // A window running past the end of the file is cut at the end.
    xmap_class tail(tmp / "big.bin", 9000, 5000);
    ASSERT_NE(nullptr, tail.begin);
    // Granularity 0 leaves the offset unrounded, so the window starts at 9000 and 10000 - 9000 =
    // 1000 of the 5000 bytes asked for remain.
    EXPECT_EQ(1000, tail.end - tail.begin);
    EXPECT_EQ(0, std::memcmp(tail.begin, bytes.data() + 9000, 1000));

    // A length of 0 means up to the end of the file, here ten bytes.
    xmap_class rest(tmp / "big.bin", 9990, 0);
    EXPECT_EQ(std::string(bytes, 9990), std::string(rest.cursor, rest.end));
}

TEST(Xmap, OffsetAtOrPastTheEndWarnsAndOpensEmpty)
{
    temp_dir tmp;
    write_file(tmp / "small.bin", pattern_bytes(5000));
    struct row {
        const char* name;
        int granularity;
        int64_t offset;
        const char* warning; // null: none
    };
    std::string full = tmp / "small.bin";
    // The space counts from the offset asked for, while the printed offset is the rounded one.
    // With granularity 4096, 6000 becomes 4096 plus 1904; 5000 - 4096 = 904 bytes remain there,
    // and 904 - 1904 = -1000.
    std::string past = "Warning: remaining file space is -1000 and offset is 6000 for file " + full + "\n";
    std::string at = "Warning: remaining file space is 0 and offset is 4096 for file " + full + "\n";
    std::string in_page = "Warning: remaining file space is -1000 and offset is 4096 for file " + full + "\n";
    // The last row rounds 6000 down to 0, and the view then opens empty with no warning. The rows
    // keep pointers into the strings above, which must outlive them unchanged.
    const row rows[] = {
        {"past the end", 0, 6000, past.c_str()},
        {"exactly at the end, page start", 4096, 5000, at.c_str()},
        {"past the end within the last page", 4096, 6000, in_page.c_str()},
        {"file smaller than the offset, first page", 8192, 6000, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        xer_capture log;
        xmap_class::set_granularity(r.granularity);
        xmap_class m(full, r.offset, 0);
        xmap_class::set_granularity(0);
        ASSERT_NE(nullptr, m.begin);
        EXPECT_EQ(m.begin, m.end);
        EXPECT_EQ(m.begin, m.cursor);
        if (r.warning)
            EXPECT_EQ(0u, log.text().find(r.warning));
        else
            EXPECT_EQ("", log.text());
    }
}

TEST(Xmap, EmbeddedFilesAreBorrowedNotMapped)
{
    xmap_class m("RESOURCE:resource_probe.txt", 5, 3); // window ignored
    ASSERT_NE(nullptr, m.begin);
    EXPECT_EQ("RESOURCE:resource_probe.txt", m.path);
    EXPECT_EQ(1, m.borrowed);
    EXPECT_EQ(-1, m.fd);
    EXPECT_EQ(m.begin, m.cursor);
    const char* bytes = m.begin;
    std::string word;
    m.TXT_word_scan(&word);
    EXPECT_EQ("embedded", word);
    m.close();
    EXPECT_EQ(0, std::memcmp(bytes, "embedded fixture", 16)); // still there

    m.swap_bytes = 1;
    // retry reopens the same object; on failure it returns null and leaves the object closed,
    // ready for another try.
    EXPECT_EQ(nullptr, m.retry("RESOURCE:no_such_file.txt", 0, 0));
    EXPECT_EQ(nullptr, m.begin);
    EXPECT_NE(nullptr, m.retry("RESOURCE:empty-fixture.dat", 0, 0)); // open, no bytes
    EXPECT_EQ(m.begin, m.end);
    EXPECT_EQ(1, m.swap_bytes); // reopening keeps the byte order
}

TEST(Xmap, IntegerScans)
{
    struct row {
        const char* text;
        int value;
        size_t cursor_after;
    };
    // Digits fold as value * 10 + (char - '0'): 12x becomes 120 + 72 = 192, and the minus makes it
    // -192. A plus after a minus makes the result positive. Signs are consumed even when no digit
    // follows, while a line end is not.
    const row rows[] = {
        {"-12x ", -192, 4},        // 'x' folds in as 72: no validation
        {"-+7", 7, 3},
        {" \n", 0, 1},             // at a delimiter: 0, cursor stays on it
        {"  42", 42, 4},
        {"", 0, 0},
        {"-", 0, 1},
        {"+", 0, 1},
        {"2147483648", INT_MIN, 10}, // wraps as 32-bit arithmetic
        {"7\t8", 7, 1},
        {"9\r\n", 9, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        std::string bytes = r.text;
        xmap_class m;
        m.open_memory(bytes.data(), bytes.size(), "int");
        EXPECT_EQ(r.value, m.TXT_int_scan());
        EXPECT_EQ(r.cursor_after, size_t(m.cursor - m.begin));
    }
}

TEST(Xmap, FloatScans)
{
    struct row {
        const char* text;
        float value;
        size_t cursor_after;
    };
    // The same folding applies: in 1e3 the 'e' is 101 - 48 = 53, giving 10 + 53 = 63 and then 633,
    // so exponents are not understood. A minus counts after the digits too, as 5- shows.
    const row rows[] = {
        {"2.50", 2.5f, 4},  {"-.5", -0.5f, 3}, {"5-", -5.0f, 2},  {" 3.25 x", 3.25f, 5},
        {"\n1", 0.0f, 0},   {"", 0.0f, 0},     {"+1.5", 1.5f, 4}, {"1e3", 633.0f, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        std::string bytes = r.text;
        xmap_class m;
        m.open_memory(bytes.data(), bytes.size(), "flt");
        EXPECT_FLOAT_EQ(r.value, m.TXT_flt_scan_no_inline());
        EXPECT_EQ(r.cursor_after, size_t(m.cursor - m.begin));
    }
}

TEST(Xmap, KeywordMatching)
{
    struct row {
        const char* text;
        int eoln_ok;
        char extra;
        int matched;
        size_t cursor_after;
    };
    // A keyword matches when a blank or tab follows it, or extra, or, with eoln_ok, a line end or
    // the end of the data. The cursor then stays on what follows: 3 for DIR, 5 with two blanks
    // before it.
    const row rows[] = {
        {"DIRECTORY x", 0, '\0', 0, 0},
        {"DIR", 0, '\0', 0, 0}, // the end of data needs the permission
        {"DIR x", 0, '\0', 1, 3},
        {"DIR\tx", 0, '\0', 1, 3},
        {"DIR\n", 0, '\0', 0, 0},
        {"DIR\n", 1, '\0', 1, 3},
        {"DIR", 1, '\0', 1, 3},
        {"DIR=5", 0, '=', 1, 3},
        {"DIR=5", 0, '\0', 0, 0},
        {"  DIR x", 0, '\0', 1, 5},
        {"  DIX x", 0, '\0', 0, 2}, // blanks stay consumed
        {"DI", 1, '\0', 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        std::string bytes = r.text;
        xmap_class m;
        m.open_memory(bytes.data(), bytes.size(), "match");
        EXPECT_EQ(r.matched, m.TXT_str_scan_match("DIR", r.eoln_ok, r.extra));
        EXPECT_EQ(r.cursor_after, size_t(m.cursor - m.begin));
    }
    std::string bytes = "DIR x";
    xmap_class m;
    m.open_memory(bytes.data(), bytes.size(), "match");
    EXPECT_EQ(1, m.TXT_str_scan_match_no_inline("DIR", 0, '\0'));
}

TEST(Xmap, WordsLinesAndLineNumbers)
{
    std::string bytes = "  abc  \r\n\r\n  next word\n";
    xmap_class m;
    m.open_memory(bytes.data(), bytes.size(), "lines.txt");
    EXPECT_EQ(1, m.TXT_line_num());
    std::string line;
    m.TXT_str_scan_eoln(&line);
    EXPECT_EQ("abc  ", line); // trailing blanks kept
    // One call takes the rest of the line, then its CR LF, the empty second line and the blanks
    // leading line three.
    EXPECT_EQ(0, std::strncmp(m.cursor, "next", 4));
    EXPECT_EQ(3, m.TXT_line_num());
    std::string word;
    m.TXT_word_scan(&word);
    EXPECT_EQ("next", word);
    EXPECT_EQ(' ', *m.cursor);
    m.TXT_word_scan(&word);
    EXPECT_EQ("word", word);
    m.TXT_word_scan(&word);
    EXPECT_EQ("", word); // a line end follows
    // A null target discards the text but still moves on past the line end.
    m.TXT_str_scan_eoln(nullptr);
    EXPECT_EQ(m.end, m.cursor);

    // CR LF, LF and CR files count lines alike.
    for (const char* text : {"a\r\nb\r\nc", "a\nb\nc", "a\rb\rc"}) {
        SCOPED_TRACE(text);
        xmap_class t;
        t.open_memory(text, std::strlen(text), "eol");
        t.TXT_str_scan_eoln(nullptr);
        t.TXT_str_scan_eoln(nullptr);
        EXPECT_EQ('c', *t.cursor);
        EXPECT_EQ(3, t.TXT_line_num());
    }
}

TEST(Xmap, LogLineNamesThePathLineAndText)
{
    xer_capture log;
    std::string bytes = "first\nbad line here\nthird";
    xmap_class m;
    m.open_memory(bytes.data(), bytes.size(), "list.txt");
    m.TXT_str_scan_eoln(nullptr);
    std::string word;
    m.TXT_word_scan(&word); // the cursor mid-line
    m.TXT_xer_line();
    // The cursor is just after bad, yet the logged text starts at the line's beginning and runs to
    // its end.
    EXPECT_EQ("list.txt:2\nbad line here\n", log.text());
}

TEST(Xmap, BinaryScansHonourTheByteOrderAndStopAtTheEnd)
{
    const unsigned char raw[] = {0x01, 0x02, 0x0A, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    xmap_class m;
    m.open_memory(reinterpret_cast<const char*>(raw), sizeof raw, "bin.dat");
    // Unswapped reads take the low byte first: 01 02 gives 0x0201. The int after it starts at
    // offset 2, so scans cannot count on four-byte alignment within the data.
    EXPECT_EQ(0x0201, m.BIN_shr_scan());
    EXPECT_EQ(10, m.BIN_int_scan());
    m.swap_bytes = 1;
    EXPECT_EQ(0x11223344, m.BIN_int_scan());
    unsigned char three[3];
    m.swap_bytes = 0;
    m.read_n_rev(three, 3);
    EXPECT_EQ(0x77, three[2]);

    // Past the end: an alert, 0, and the cursor stays.
    m.cursor = m.end - 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, m.BIN_int_scan());
    EXPECT_EQ(0, m.BIN_shr_scan());
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.end - 1, m.cursor);
    EXPECT_NE(std::string::npos, shown.find("Trying to scan beyond the end of the file!"));
    EXPECT_NE(std::string::npos, shown.find("bin.dat"));

    // Swapping reverses whole 32-bit words only.
    m.cursor = m.begin + 6;
    m.swap_bytes = 1;
    unsigned char six[6];
    m.read_n_rev(six, 6);
    // From offset 6, 11 22 33 44 is a full word and is reversed; 55 66 is too short for one and
    // keeps its order.
    const unsigned char want[] = {0x44, 0x33, 0x22, 0x11, 0x55, 0x66};
    EXPECT_EQ(0, std::memcmp(want, six, 6));
}

TEST(XmapDeathTest, ContractViolationsAreFatal)
{
    std::string bytes = "abc";
    // The statement runs in a child process, so its exit leaves the test alive. The empty pattern
    // accepts whatever was printed; exit code 1 is what is checked.
    EXPECT_EXIT(
        {
            xmap_class m;
            m.open_memory(bytes.data(), bytes.size(), "short.dat");
            char dest[8];
            m.read_n_rev(dest, 8);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EXIT({ xmap_class m("Resources:bitmaps/x.png"); }, testing::ExitedWithCode(1), "");
    EXPECT_EXIT({ xmap_class m("Resources\\x.png"); }, testing::ExitedWithCode(1), "");
}

namespace {

// Reads every line a conditional scanner delivers, as a reader would.
std::vector<std::string> delivered(const std::string& text)
{
    static const conditional_t table[] = {{"A", 1}, {"B", 0}, {nullptr, 0}};
    xmap_class m;
    m.open_memory(text.data(), text.size(), "cond.txt");
    // The scanner handles directives at the very start as it is built, so it must exist before the
    // first line is read; otherwise IF A itself would be delivered.
    conditional_scanner cs(&m, table);
    std::vector<std::string> lines;
    while (m.cursor != m.end) {
        std::string line;
        m.TXT_str_scan_eoln(&line);
        if (!line.empty()) lines.push_back(line);
        // After a line is read, the cursor must be moved past directives and inactive lines, or
        // the next read would return them.
        cs.scan_more();
    }
    return lines;
}

} // namespace

TEST(Xmap, ConditionalSections)
{
    using lines = std::vector<std::string>;
    struct row {
        const char* name;
        const char* text;
        lines want;
        const char* warning; // null: none
    };
    const row rows[] = {
        {"if true", "IF A\nx\nELSE\ny\nENDIF\nz\n", {"x", "z"}, nullptr},
        {"if not", "IF NOT A\nx\nELSE\ny\nENDIF\n", {"y"}, nullptr},
        {"if false", "IF B\nx\nELSE\ny\nENDIF", {"y"}, nullptr},
        {"else if", "IF B\nx\nELSE IF A\ny\nENDIF\n", {"y"}, nullptr},
        {"inside inactive", "IF B\nIF A\nx\nELSE\ny\nENDIF\nz\nENDIF\nw\n", {"w"}, nullptr},
        {"nested active", "  IF A\n  IF NOT B\n  x\n  ENDIF\nENDIF\n", {"x"}, nullptr},
        {"no ENDIF at the end", "IF B\nx", {}, nullptr},
        {"second else", "IF A\nx\nELSE\ny\nELSE\nz\nENDIF\n", {"x"},
         "WARNING: more than one ELSE statement for an IF statement.\ncond.txt:5\nELSE\n"},
        {"stray else", "ELSE\nx\n", {"x"}, "WARNING: ELSE statement is not inside an IF statement.\n"},
        {"stray endif", "ENDIF\nx\n", {"x"}, "WARNING: ENDIF in file is not matched by an IF statement.\n"},
        {"words that only begin like directives", "IFFY\nELSEWHERE\nENDIFS\n", {"IFFY", "ELSEWHERE", "ENDIFS"}, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        xer_capture log;
        EXPECT_EQ(r.want, delivered(r.text));
        if (r.warning)
            EXPECT_EQ(0u, log.text().find(r.warning)) << log.text();
        else
            EXPECT_EQ("", log.text());
    }

    // An unknown variable is reported and counts as true.
    xer_capture log;
    lines got = delivered("IF C\nx\nELSE\ny\nENDIF\n");
    // C is missing from the table, so the IF branch is delivered and the ELSE branch is skipped.
    EXPECT_NE(got.end(), std::find(got.begin(), got.end(), "x"));
    EXPECT_EQ(got.end(), std::find(got.begin(), got.end(), "y"));
    EXPECT_EQ(0u, log.text().find("ERROR: unknown variable for IF statement.\ncond.txt:1\nIF C\n"));
}
