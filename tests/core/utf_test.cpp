/*
 * Checks the conversions between UTF-8, UTF-16 and UTF-32 and the single-character codec beneath
 * them. Well-formed text is compared in both directions, bad bytes go through utf8_decode_char and
 * through to16, and values with no UTF-8 form are encoded. Tables of rows drive the larger tests,
 * with SCOPED_TRACE naming the failing row. Output strings are often reused between calls, so a
 * conversion has to replace old contents and not append.
 */
#include "UTL_utf.h"

#include <gtest/gtest.h>

namespace {

using u16 = std::basic_string<unsigned short>;
using u32 = std::basic_string<unsigned int>;

u16 to16(const std::string& s)
{
    u16 out;
    string_utf_8_to_16(s, out);
    return out;
}

} // namespace

TEST(Utf, EncodesEachRangeFromCodePointsAndPairs)
{
    struct row { const char* name; unsigned int cp; u16 units; const char* utf8; };
    // The 0x1F600 row shows the surrogate arithmetic: 0x1F600 - 0x10000 = 0xF600, whose top ten
    // bits 0x3D give 0xD800 + 0x3D = 0xD83D and whose low ten bits 0x200 give 0xDC00 + 0x200 =
    // 0xDE00.
    const row rows[] = {
        {"ascii", 0x41, {0x41}, "A"},
        {"two bytes", 0xE9, {0xE9}, "\xC3\xA9"},
        {"three bytes", 0x20AC, {0x20AC}, "\xE2\x82\xAC"},
        {"top of the basic plane", 0xFFFF, {0xFFFF}, "\xEF\xBF\xBF"},
        {"four bytes", 0x1F600, {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"last code point", 0x10FFFF, {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string out;
        string_utf_32_to_8(u32{r.cp}, out);
        EXPECT_EQ(r.utf8, out);
        // A wide string counts as UTF-32 here, one code point per element, so wchar_t must hold 32
        // bits; a 16-bit one would cut 0x1F600 to 0xF600.
        string_utf_32_to_8(std::wstring{wchar_t(r.cp)}, out);
        EXPECT_EQ(r.utf8, out);
        string_utf_16_to_8(r.units, out);
        EXPECT_EQ(r.utf8, out);
        // The wide overload of the UTF-16 form takes one unit per wchar_t, so 0x1F600 arrives as
        // two elements that must be joined.
        string_utf_16_to_8(std::wstring(r.units.begin(), r.units.end()), out);
        EXPECT_EQ(r.utf8, out);

        EXPECT_EQ(r.units, to16(r.utf8));
        std::wstring w;
        string_utf_8_to_16(r.utf8, w);
        EXPECT_EQ(std::wstring(r.units.begin(), r.units.end()), w);
    }
}

TEST(Utf, RoundTripsMixedText)
{
    const std::string text = "Z\xC3\xBCrich \xE2\x82\xAC 5 \xF0\x9F\x98\x80 \xD0\x9C\xD0\xB8\xD1\x80 \xE6\x97\xA5";
    std::string back;
    string_utf_16_to_8(to16(text), back);
    EXPECT_EQ(text, back);

    std::wstring w;
    string_utf_8_to_16(text, w);
    string_utf_16_to_8(w, back);
    EXPECT_EQ(text, back);
}

// Every bad form is one U+FFFD that takes its bad bytes, in the codec and in
// the conversions over it; what follows decodes on its own.
TEST(Utf, BadFormsDecodeToOneReplacementTakingTheirBytes)
{
    struct row { const char* name; std::string in; uint32_t first; size_t length; u16 units; };
    // Literals such as "\xE2\x82" "A" are split because a hex escape swallows the hex digits that
    // follow, and A is one.
    const row rows[] = {
        {"cut at the end", "\xF0\x9F\x98", 0xFFFD, 3, {0xFFFD}},
        {"lead alone at the end", "\xC3", 0xFFFD, 1, {0xFFFD}},
        {"cut by a byte that does not continue it", "\xE2\x82" "A", 0xFFFD, 2, {0xFFFD, 0x41}},
        {"encoded surrogate", "\xED\xA0\x80" "A", 0xFFFD, 3, {0xFFFD, 0x41}},
        {"overlong two-byte", "\xC0\xAF", 0xFFFD, 2, {0xFFFD}},
        {"overlong three-byte", "\xE0\x80\x80", 0xFFFD, 3, {0xFFFD}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 4, {0xFFFD}},
        {"a lead above F4", "\xF7\xBF\xBF\xBF", 0xFFFD, 4, {0xFFFD}},
        {"stray continuations: one", "\x80\x80" "A", 0xFFFD, 2, {0xFFFD, 0x41}},
        {"a byte that starts nothing", "\xF8\x88" "A", 0xFFFD, 2, {0xFFFD, 0x41}},
        {"U+FFFD itself", "\xEF\xBF\xBD", 0xFFFD, 3, {0xFFFD}},
        {"last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, {0xDBFF, 0xDFFF}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto* p = reinterpret_cast<const unsigned char*>(r.in.data());
        size_t length = 0;
        EXPECT_EQ(r.first, utf8_decode_char(p, p + r.in.size(), &length));
        EXPECT_EQ(r.length, length);
        EXPECT_EQ(r.units, to16(r.in));
        // A genuine U+FFFD decodes to the same value as an error, so the decoded value alone
        // cannot tell whether the input was well formed; that row is picked out by its bytes.
        const bool whole = r.first != 0xFFFD || r.in == "\xEF\xBF\xBD";
        EXPECT_EQ(whole, utf8_is_valid(r.in));
    }
}

// A value with no UTF-8 form encodes as U+FFFD, as does a UTF-16 surrogate
// without its partner.
TEST(Utf, ValuesWithoutAFormEncodeAsReplacement)
{
    struct row { const char* name; u32 points; u16 units; const char* utf8; };
    const row rows[] = {
        {"surrogate", {0xD800, 0x41}, {0xD800, 0x41}, "\xEF\xBF\xBD" "A"},
        {"low surrogate alone", {0xDE00}, {0xDE00}, "\xEF\xBF\xBD"},
        {"high surrogate at the end", {0x41, 0xD83D}, {0x41, 0xD83D}, "A\xEF\xBF\xBD"},
        {"past U+10FFFF", {0x110000}, {}, "\xEF\xBF\xBD"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::string out;
        string_utf_32_to_8(r.points, out);
        EXPECT_EQ(r.utf8, out);
        // 0x110000 has no UTF-16 form either, so its row leaves units empty and stops after the
        // UTF-32 check.
        if (r.units.empty()) continue;
        string_utf_16_to_8(r.units, out);
        EXPECT_EQ(r.utf8, out);
    }
    char bytes[4];
    EXPECT_EQ(3, utf8_encode_char(0xDFFF, bytes));
    EXPECT_EQ("\xEF\xBF\xBD", std::string(bytes, 3));
}

TEST(Utf, EmptyInputEmptiesTheOutput)
{
    // With old contents in place, a conversion that returns early on empty input without clearing
    // would fail.
    std::string out = "old";
    string_utf_16_to_8(u16{}, out);
    EXPECT_EQ("", out);
    out = "old";
    string_utf_32_to_8(std::wstring{}, out);
    EXPECT_EQ("", out);
    u16 units = {1, 2};
    string_utf_8_to_16("", units);
    EXPECT_TRUE(units.empty());
}
