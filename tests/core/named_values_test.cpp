/*
 * Checks that named values keep their meaning when stored as text, saved to a file, loaded and
 * converted back. A test fills an io_pmap_class in IO_write mode, save turns it into lines of the
 * form "P key value", and load parses such lines into a map opened with IO_read. The io_ calls
 * take the variable by reference and move data in the direction of the mode, so one call serves
 * for both storing and fetching. The io_pmap_ functions work on a plain map and take the mode as
 * an argument.
 */
#include "UTL_named_values.h"

#include "test_support.h"
#include "xmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Saves a map to a file and loads it back into a fresh reader.
struct NamedValues : ::testing::Test {
    halden_test::temp_dir dir;

    std::string save(const io_pmap_class& m)
    {
        const std::string path = dir / "values.txt";
        {
            // The inner scope closes the stream, so that all text is on disk before it is read
            // back. write_to_disk leaves the closing keyword to its caller.
            std::ofstream out(path, std::ios::binary);
            m.write_to_disk(out);
            out << "END\n";
        }
        return halden_test::read_file(path);
    }
    // Returns the reader's verdict. After a false result m still holds the values read before the
    // offending line.
    bool load(const std::string& text, io_pmap_class& m, const char* closing = "END")
    {
        halden_test::write_file(dir / "in.txt", text);
        xmap_class s(dir / "in.txt", 0, 0);
        return m.read_from_disk(s, closing);
    }
};

} // namespace

TEST_F(NamedValues, PrefixesMakeKeys)
{
    io_pmap_class w(IO_write);
    float fov = 2.0f;
    w.push_prefix("view");
    w.push_prefix("camera");
    EXPECT_TRUE(w.io_flt(fov, "fov"));
    w.pop_prefix();
    fov = 0.1f;
    EXPECT_TRUE(w.io_flt(fov, "fov"));
    int n = 3;
    // The name is a format here: 7 turns it into item_7/count, and the prefix still on the stack
    // makes view/item_7/count.
    EXPECT_TRUE(w.io_int(n, "item_%d/count", 7));
    w.pop_prefix();
    EXPECT_EQ((io_pmap_t{{"view/camera/fov", "2.0"}, {"view/fov", "0.100000001"}, {"view/item_7/count", "3"}}),
              w.get_values());
}

TEST_F(NamedValues, NumberForms)
{
    struct row {
        const char* name;
        float value;
        const char* exact; // io_flt
        const char* six;   // io_pmap_flt and io_pmap_dob
    };
    // io_flt writes nine decimals but shortens 2 to "2.0"; the other two functions write six in
    // either case. Infinity has no digits and must still read back.
    const row rows[] = {
        {"whole", 2.0f, "2.0", "2.000000"},
        {"tenth", 0.1f, "0.100000001", "0.100000"},
        {"negative", -1.5f, "-1.500000000", "-1.500000"},
        {"infinity", INFINITY, "inf", "inf"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        io_pmap_class w(IO_write);
        float v = r.value;
        w.io_flt(v, "k");
        EXPECT_EQ(r.exact, w.get_values().at("k"));
        io_pmap_t map;
        io_pmap_flt(map, IO_write, v, "a");
        io_pmap_dob(map, IO_write, v, "b");
        EXPECT_EQ(r.six, map.at("a"));
        EXPECT_EQ(r.six, map.at("b"));

        io_pmap_class rd(IO_read);
        ASSERT_TRUE(load(save(w), rd));
        float back = 0;
        EXPECT_TRUE(rd.io_flt(back, "k"));
        EXPECT_EQ(r.value, back); // bit for bit
    }

    // The result tells whether the key exists, not whether its text is a number: "x" gives true
    // and 0. Leading blanks are skipped and parsing stops at the first strange character, so "
    // -12abc" gives -12. 4294967297 is 2^32 + 1, which leaves 1.
    io_pmap_t map{{"i", "  -12abc"}, {"big", "4294967297"}, {"bad", "x"}, {"byte", "258"}};
    int i = 1;
    EXPECT_TRUE(io_pmap_int(map, IO_read, i, "i"));
    EXPECT_EQ(-12, i);
    EXPECT_TRUE(io_pmap_int(map, IO_read, i, "big"));
    EXPECT_EQ(1, i); // low 32 bits
    EXPECT_TRUE(io_pmap_int(map, IO_read, i, "bad"));
    EXPECT_EQ(0, i);
    i = 5;
    EXPECT_FALSE(io_pmap_int(map, IO_read, i, "absent"));
    EXPECT_EQ(5, i);

    io_pmap_class rd(IO_read);
    ASSERT_TRUE(load("P byte 258\nP f 0.25\nEND\n", rd));
    unsigned char b = 0;
    EXPECT_TRUE(rd.io_byt(b, "byte"));
    EXPECT_EQ(2, b); // low 8 bits
    float f = 0;
    EXPECT_TRUE(rd.io_obj(f, "f"));
    EXPECT_EQ(0.25f, f);
}

TEST_F(NamedValues, TextValuesSurviveAFile)
{
    io_pmap_class w(IO_write);
    std::string two_lines = "one\ntwo\r\n", escaped = "a\\nb", empty, spaced = "  lead and trail  ";
    char cst[] = "abcdef";
    w.io_stl(two_lines, "lines");
    w.io_stl(escaped, "escaped");
    w.io_stl(empty, "empty");
    w.io_obj(spaced, "sp%d"); // literal key
    w.io_cst(cst, sizeof cst, "c");
    // The empty value gets no line at all. Line ends are escaped because each value must fit on
    // one line, but a backslash already in the text is not, so "escaped" changes on its way back.
    EXPECT_EQ("P c abcdef\nP escaped a\\nb\nP lines one\\ntwo\\r\\n\nP sp%d   lead and trail  \nEND\n", save(w));

    io_pmap_class r(IO_read);
    ASSERT_TRUE(load(save(w), r));
    std::string got = "unchanged";
    EXPECT_TRUE(r.io_stl(got, "lines"));
    EXPECT_EQ(two_lines, got);
    EXPECT_TRUE(r.io_stl(got, "escaped"));
    EXPECT_EQ("a\nb", got); // a backslash and 'n' come back as a line feed
    got = "unchanged";
    EXPECT_FALSE(r.io_stl(got, "empty"));
    EXPECT_EQ("unchanged", got);
    EXPECT_TRUE(r.io_obj(got, "sp%d"));
    EXPECT_EQ("lead and trail  ", got); // leading blanks are the separator

    // Four bytes hold three characters and the terminator, so "abcdef" is cut to "abc".
    char small[4] = "xyz";
    EXPECT_TRUE(r.io_cst(small, 4, "c"));
    EXPECT_STREQ("abc", small);
    EXPECT_FALSE(r.io_cst(small, 0, "c")); // no room even for the terminator
    EXPECT_STREQ("abc", small);
}

TEST_F(NamedValues, ReadingStopsAtTheClosingKeywordOrAStrangeLine)
{
    struct row {
        const char* name;
        const char* text;
        bool ok;
        io_pmap_t values;
    };
    // End of data counts as a proper close; an unknown line stops the reading, so b is not stored
    // in that row.
    const row rows[] = {
        {"blanks around the value", "P  key   some value  \nEND\n", true, {{"key", "some value  "}}},
        {"closing keyword at the very end", "P a 1\nEND", true, {{"a", "1"}}},
        {"end of data", "P a 1\n", true, {{"a", "1"}}},
        {"empty data", "", true, {}},
        {"later value wins", "P a 1\nP a 2\nEND\n", true, {{"a", "2"}}},
        {"tab after P", "P\ta 1\n", true, {{"a", "1"}}},
        {"a line of another form", "P a 1\nQ key value\nP b 2\n", false, {{"a", "1"}}},
        {"P glued to the key", "Pa 1\n", false, {}},
        {"keyword glued to more", "ENDX\n", false, {}},
        {"no value", "P a\nEND\n", true, {{"a", ""}}},
        {"CR LF lines", "P a 1\r\nP b 2\r\nEND\r\n", true, {{"a", "1"}, {"b", "2"}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        io_pmap_class m(IO_read);
        EXPECT_EQ(r.ok, load(r.text, m));
        EXPECT_EQ(r.values, m.get_values());
    }

    // the cursor stands on the closing line's successor, for the caller
    halden_test::write_file(dir / "in.txt", "P a 1\nEND  \n\nrest\n");
    xmap_class s(dir / "in.txt", 0, 0);
    io_pmap_class m(IO_read);
    ASSERT_TRUE(m.read_from_disk(s, "END"));
    // Blanks after END and the empty line below it are skipped too.
    EXPECT_EQ("rest\n", std::string(s.cursor, s.end));
}
