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
        string_utf_32_to_8(std::wstring{wchar_t(r.cp)}, out);
        EXPECT_EQ(r.utf8, out);
        string_utf_16_to_8(r.units, out);
        EXPECT_EQ(r.utf8, out);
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

TEST(Utf, MalformedInputIsLenient)
{
    struct row { const char* name; std::string in; u16 want; };
    const row rows[] = {
        {"stray continuation", "A\x80" "B", {0x41, 0x0000, 0x42}},
        {"run of stray continuations", "A\x80\x80" "B", {0x41, 0x0000, 0x42}},
        {"lead followed by ascii", "\xE2\x41\x42\x43", {0x2042, 0x41, 0x42, 0x43}},
        {"byte above F7", "\xF8" "A", {0x0000, 0x41}},
        {"overlong gives its value", "\xC0\x80", {0x0000}},
        {"surrogate value kept", "\xED\xA0\x80", {0xD800}},
        {"cut off at the end", "A\xF0\x9F", {0x41, 0x0000}},
        {"cut off lead alone", "\xC3", {0x0000}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.want, to16(r.in));
    }

    std::string out;
    string_utf_16_to_8(u16{0xDE00, 0x41}, out); // a lone low surrogate is a value
    EXPECT_EQ("\xED\xB8\x80" "A", out);
    string_utf_16_to_8(u16{0x41, 0xD83D}, out); // a high surrogate with nothing after it
    EXPECT_EQ("A\xED\xA0\xBD", out);
    string_utf_16_to_8(u16{0xD83D, 0x41}, out); // combined with whatever follows
    EXPECT_EQ("\xF0\x9F\x91\x81", out);
    string_utf_32_to_8(u32{0x110000}, out);
    EXPECT_EQ("\xEF\xBF\xBD", out);
}

TEST(Utf, EmptyInputEmptiesTheOutput)
{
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
