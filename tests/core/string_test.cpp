/*
 * Checks the string helpers: formatting of numbers, tests on characters and paths, edits in place,
 * and splitting into lists. Most tests run a table of inputs and wanted results, with the row's
 * name in the trace to identify a failure. The editing helpers change the string they are given,
 * so those tests load it afresh for each case. Paths are handled as plain text throughout, without
 * a look at the disk.
 */
#include "UTL_string.h"
#include "test_support.h"

#include <gtest/gtest.h>

TEST(StringFormat, PrintfOfAnyLength)
{
    EXPECT_EQ("", stl_printf("%s", ""));
    // Nine characters and the closing zero make ten bytes; one more digit no longer fits and the
    // text is formatted again.
    EXPECT_EQ("123456789", stl_printf("%d", 123456789));  // fits the first buffer
    EXPECT_EQ("1234567890", stl_printf("%d", 1234567890)); // needs the second pass
    std::string long_text(5000, 'x');
    EXPECT_EQ(long_text + "!", stl_printf("%s!", long_text.c_str()));

    halden_test::temp_dir dir;
    {
        // The inner block closes the stream, so its buffer is on disk before the file is read
        // back.
        std::ofstream out(dir / "f.txt", std::ios::binary);
        ouf_printf(out, "%s=%d", "abcdefghij", 7);
        ouf_printf(out, "%c", 'z');
    }
    EXPECT_EQ("abcdefghij=7z", halden_test::read_file(dir / "f.txt"));
}

TEST(StringFormat, IntToStrTable)
{
    // Formats are 0 plain, 1 zero padded, 2 padded with blanks and 3 signed; the cast below lets 9
    // through as an unknown one. In the zero-padded rows digits leaves out the sign, so -5 with 3
    // digits gives the four characters -005.
    struct row { const char* name; int value, digits, format, minus_zero; const char* want; };
    const row rows[] = {
        {"plain", -42, 5, 0, 0, "-42"},
        {"minus zero", 0, 1, 0, 1, "-0"},
        {"minus zero leaves signed", 0, 1, 3, 1, "+0"},
        {"minus zero leaves padded", 0, 2, 1, 1, "00"},
        {"minus zero leaves width", 0, 2, 2, 1, " 0"},
        {"minus zero only for zero", 5, 1, 0, 1, "5"},
        {"zero padded", 5, 3, 1, 0, "005"},
        {"zero padded negative", -5, 3, 1, 0, "-005"},
        {"padding below one digit", 5, 0, 1, 0, "5"},
        {"width", 5, 3, 2, 0, "  5"},
        {"width too small", 1234, 2, 2, 0, "1234"},
        {"signed no digits", 5, 0, 3, 0, "+5"},
        {"signed padded", 5, 3, 3, 0, "+005"},
        {"unknown format is plain", 5, 3, 9, 0, "5"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.want, int_to_str(r.value, r.digits, str_format_type(r.format), r.minus_zero));
    }
}

TEST(StringFormat, FltToStrTable)
{
    // digits covers both sides of the point: 1.5 with 4 digits and 2 decimals has 4 - 2 = 2 places
    // before it, hence 01.50.
    struct row { const char* name; float value; int digits, decimals, format; const char* want; };
    // With decimals the value is rounded, and a carry reaches the integer part: 1.996 has 99.6
    // hundredths, which become 100 and give 2.00. Without decimals a number that fits is cut, so
    // 7.9 gives 7. One that does not fit is divided by a power of ten, named after the x: 123456
    // is 1.23456 times 10 to the 5th, shown as 1.2x5. Rounding comes after the division, so 99.6
    // becomes 9.96 and then 10.0x1.
    const row rows[] = {
        {"negative rounds away, bare minus zero", -0.25f, 3, 1, 0, "-0.3"},
        {"zero padded", 1.5f, 4, 2, 1, "01.50"},
        {"halves round away from zero", 0.25f, 2, 1, 0, "0.3"},
        {"rounding carries", 1.996f, 3, 2, 0, "2.00"},
        {"negative with integer part", -12.34f, 4, 1, 0, "-12.3"},
        {"fraction zero padded", 3.05f, 3, 2, 0, "3.05"},
        {"whole number truncates", 7.9f, 1, 0, 0, "7"},
        {"above threshold, no division", 9.9f, 1, 0, 0, "9.9x0"},
        {"scaled rounding carries", 99.6f, 2, 0, 0, "10.0x1"},
        {"scaled to four digits", 123456.0f, 4, 0, 0, "1.2x5"},
        {"scaled wide", 123456.0f, 5, 0, 0, "1.23x5"},
        {"fits four digits", 9999.4f, 4, 0, 0, "9999"},
        {"nine digits fit anything", 123456789.0f, 9, 0, 0, "123456792"},
        {"negative scaled", -5000.0f, 2, 0, 0, "-5.0x3"},
        // a negative value that rounds to a zero integer part keeps its sign in
        // every format, as printf shows the sign of -1
        {"minus zero padded", -0.5f, 3, 1, 1, "-00.5"},
        {"minus zero width", -0.5f, 4, 1, 2, " -0.5"},
        {"minus zero signed", -0.5f, 3, 1, 3, "-00.5"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.want, flt_to_str(r.value, r.digits, r.decimals, str_format_type(r.format)));
    }
}

TEST(StringTests, CharacterAndPathTests)
{
    EXPECT_TRUE(is_space(' '));
    // The byte 0xCA counts as a blank, while tab and line break do not.
    EXPECT_TRUE(is_space(char(0xCA)));
    EXPECT_FALSE(is_space('\t'));
    EXPECT_FALSE(is_space('\n'));
    EXPECT_TRUE(is_a_dir_char('/'));
    EXPECT_FALSE(is_a_dir_char('\\'));
    EXPECT_TRUE(is_not_alphanumeric('_'));
    EXPECT_TRUE(is_not_alphanumeric(char(0xE9))); // bytes above 0x7F are never letters
    EXPECT_FALSE(is_not_alphanumeric('z'));
    EXPECT_TRUE(case_insensitive_compare('a', 'A'));
    EXPECT_FALSE(case_insensitive_compare('a', 'b'));

    // The last character decides: a closing slash means a folder, any other ending a file, and
    // empty text is neither.
    EXPECT_TRUE(is_a_dir("a/"));
    EXPECT_FALSE(is_a_dir(""));
    EXPECT_TRUE(is_a_file("a"));
    EXPECT_FALSE(is_a_file(""));
    EXPECT_FALSE(is_a_file("a/b/"));

    EXPECT_TRUE(str_is_int("123"));
    // Two signs in a row pass, so a true result does not promise a number that can be parsed.
    EXPECT_TRUE(str_is_int("+-1"));
    EXPECT_FALSE(str_is_int(""));
    EXPECT_FALSE(str_is_int("1.0"));
    EXPECT_FALSE(str_is_int(" 1"));

    EXPECT_TRUE(contains_a_dir_char("a/b"));
    EXPECT_FALSE(contains_a_bad_dir_char("a/b"));
    EXPECT_TRUE(contains_a_bad_dir_char("c:x"));
    EXPECT_TRUE(contains_a_bad_dir_char("a\\b"));

    EXPECT_TRUE(str_has_prefix("RESOURCE:x", "RESOURCE:"));
    EXPECT_TRUE(str_has_prefix("abc", ""));
    EXPECT_FALSE(str_has_prefix("RES", "RESOURCE:"));
    EXPECT_FALSE(str_has_prefix("resource:x", "RESOURCE:"));

    EXPECT_TRUE(lo_case_find_str("WoRlD", "hello world"));
    EXPECT_TRUE(lo_case_find_str("", "abc"));
    EXPECT_TRUE(lo_case_find_str("", ""));
    EXPECT_FALSE(lo_case_find_str("abcd", "abc"));
    EXPECT_FALSE(lo_case_find_str("hello world", "world")); // needle comes first

    EXPECT_TRUE(iequals("Linux", "LINUX"));
    EXPECT_FALSE(iequals("Linux", "Linu"));
}

TEST(StringTests, ConversionsAndExtractions)
{
    // The result for a character that is no digit is the same as for '0', so a caller has to tell
    // them apart beforehand.
    EXPECT_EQ(7.0f, chr_to_flt('7'));
    EXPECT_EQ(0.0f, chr_to_flt('x'));

    EXPECT_STREQ("c.txt", strip_to_file("a/b/c.txt"));
    EXPECT_STREQ("", strip_to_file("a/b/"));
    EXPECT_STREQ("name", strip_to_file("name"));

    struct row { const char* name; const char* in; const char* base; const char* ext; };
    const row rows[] = {
        {"plain", "readme.txt", "readme", "txt"},
        {"last dot wins", "a.tar.gz", "a.tar", "gz"},
        {"dot in folder counts", "dir.v2/readme", "dir", "v2/readme"},
        {"no dot", "readme", "readme", ""},
        {"trailing dot", "x.", "x", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Both outputs start with old text to show that they are overwritten, even when there is
        // no extension.
        std::string base = "old", ext = "old";
        split_extension(r.in, base, ext);
        EXPECT_EQ(r.base, base);
        EXPECT_EQ(r.ext, ext);
    }
}

TEST(StringEdits, StripAndCut)
{
    std::string s = "a-b_c-d";
    // The second argument is a set of single characters and not a piece of text to find.
    strip_chars(s, "-_");
    EXPECT_EQ("abcd", s);
    s = "abc";
    strip_chars(s, "");
    EXPECT_EQ("abc", s);

    s = " a\tb\nc\r d ";
    strip_whitespace(s);
    EXPECT_EQ("abcd", s);

    s = "He,l-lo W!o?rld 42";
    nuke_nonalphanumerics(s);
    EXPECT_EQ("HelloWorld42", s);

    struct row { const char* name; const char* s; const char* other; const char* want; };
    // The cut falls after the last equal character, not at a folder border; /home/a/x and
    // /home/b/y happen to part right after a slash.
    const row rows[] = {
        {"common prefix", "/home/a/x", "/home/b/y", "/home/"},
        {"empty other", "abc", "", ""},
        {"prefix of other", "abc", "abcdef", "abc"},
        {"case matters", "ABC", "abc", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string t = r.s;
        cut_to_match(t, r.other);
        EXPECT_EQ(r.want, t);
    }
}

TEST(StringEdits, CrunchPath)
{
    struct row { const char* name; const char* in; const char* want; };
    // A step back removes the folder before it together with that folder's leading slash, so
    // a/b/../c loses /b/.. and becomes a/c. A first folder without such a slash stays, which is
    // why a/b/../../c stops at a/../c. In /a/b/c/../../d the inner pair goes first, leaving
    // /a/b/../d and then /a/d.
    const row rows[] = {
        {"one step", "a/b/../c", "a/c"},
        {"leading parent stays", "../a", "../a"},
        {"no folder before", "x/../y", "x/../y"},
        {"absolute parent stays", "/../y", "/../y"},
        {"two steps, textual", "a/b/../../c", "a/../c"},
        {"absolute", "/usr/lib/../share/x", "/usr/share/x"},
        {"deeper", "/a/b/c/../../d", "/a/d"},
        {"empty", "", ""},
        {"name beginning with dots is kept", "a/b/..x", "a/b/..x"},
        {"dotted name then a real step", "a/b/..x/../c", "a/b/c"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string s = r.in;
        crunch_path(s);
        EXPECT_EQ(r.want, s);
    }
}

TEST(StringEdits, ReplaceAllNeverSearchesInsertedText)
{
    std::string s = "-*-A-*-B-*-C-*-D-*-";
    str_replace_all(s, "-*-", " ");
    EXPECT_EQ(" A B C D ", s);
    s = "aaa";
    // The replacement contains the search text, so a search that went back over inserted text
    // would not end. Each of the three letters is replaced once, which makes six.
    str_replace_all(s, "a", "aa");
    EXPECT_EQ("aaaaaa", s);
    s = "xyz";
    str_replace_all(s, "q", "r");
    EXPECT_EQ("xyz", s);
}

TEST(StringEdits, EscapeRoundTripsLineBreaksOnly)
{
    std::string s = "A\r\nB\nC\n";
    str_escape(s);
    EXPECT_EQ("A\\r\\nB\\nC\\n", s);
    str_unescape(s);
    EXPECT_EQ("A\r\nB\nC\n", s);

    s = "tab\there\\x";
    str_escape(s);
    EXPECT_EQ("tab\there\\x", s); // nothing else is escaped

    s = "path\\new";  // an existing backslash-n does not survive
    str_escape(s);
    str_unescape(s);
    // The expected text holds a real line break followed by ew: escaping leaves an existing
    // backslash as it is, and unescaping then takes it for one of its own.
    EXPECT_EQ("path\new", s);
}

TEST(StringLists, TrimCaseJoinTokenize)
{
    // Just blanks are trimmed, so the tabs stay, unlike in strip_whitespace, which also removes
    // them from the middle.
    EXPECT_EQ("\ta\t", trim_whitespace(" \ta\t "));
    EXPECT_EQ("", trim_whitespace("   "));
    EXPECT_EQ("", trim_whitespace(""));
    EXPECT_EQ("a b", trim_whitespace("  a b  "));

    // Bytes above 0x7F pass through unchanged in both directions.
    EXPECT_EQ("abc\xC9", to_lowercase("AbC\xC9"));
    EXPECT_EQ("ABC\xE9", to_uppercase("aBc\xE9"));

    EXPECT_EQ("", join_strings({}, ","));
    EXPECT_EQ("a", join_strings({"a"}, ", "));
    EXPECT_EQ("a, b, c", join_strings({"a", "b", "c"}, ", "));

    using list = std::vector<std::string>;
    // Each character of the second argument separates, and empty pieces are dropped. Without
    // separators the whole text is one piece.
    EXPECT_EQ((list{"a", "b"}), str_tokenize(";;a;;b;", ";"));
    EXPECT_EQ((list{"a", "b", "c"}), str_tokenize("a b,c", " ,"));
    EXPECT_EQ(list{}, str_tokenize("", ";"));
    EXPECT_EQ(list{}, str_tokenize(";;;", ";"));
    EXPECT_EQ((list{"abc"}), str_tokenize("abc", ""));

    // The split is at the line feed alone, so a carriage return stays at the end of its line, and
    // blank lines vanish.
    EXPECT_EQ((list{"one\r", "two", "three"}), str_split_lines("one\r\ntwo\n\n\nthree"));
}
