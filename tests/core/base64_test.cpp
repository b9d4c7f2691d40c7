/*
 * Checks Base64 encoding and decoding with fixed pairs, with the system's base64 command and with
 * text that breaks off early. Decoding appends to a vector the caller supplies, so decoded fills
 * that vector first and returns all of it. bytes_of_length makes repeatable binary input of a
 * chosen size.
 */
#include "UTL_base64.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// The prefix stays in the result: decoded("Zg==", "x") gives "xf", so decoding that cleared or
// overwrote the vector would show.
std::string decoded(const std::string& text, std::string prefix = "")
{
    std::vector<char> out(prefix.begin(), prefix.end());
    base64_decode(text, out);
    return std::string(out.begin(), out.end());
}

std::string bytes_of_length(size_t n)
{
    std::string s(n, '\0');
    // The i >> 3 term keeps the pattern from simply repeating every 256 bytes; i = 8 gives 1349 ^
    // 1 = 1348, stored as byte 68.
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 167 + 13) ^ (i >> 3));
    return s;
}

} // namespace

TEST(Base64, AlphabetIsTheStandardOne)
{
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", base64_chars);
}

TEST(Base64, EncodesAndDecodesTheRfcVectors)
{
    struct row { const char* plain; const char* coded; };
    const row rows[] = {
        {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.plain);
        EXPECT_EQ(r.coded, base64_encode(r.plain));
        EXPECT_EQ(r.plain, decoded(r.coded));
    }
    const unsigned char high[] = {0xFF, 0xFE, 0x00, 0xFB};
    EXPECT_EQ("//4A+w==", base64_encode(high, 4));
}

TEST(Base64, AgreesWithBase64ToolBothWays)
{
    halden_test::temp_dir dir;
    for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(57), size_t(58), size_t(1000), size_t(100001)}) {
        SCOPED_TRACE(n);
        const std::string bytes = bytes_of_length(n);
        halden_test::write_file(dir / "in", bytes);
        const std::string tool = halden_test::run_command("base64 -w0 '" + dir / "in" + "'");
        EXPECT_EQ(tool, base64_encode(bytes)); // no line breaks whatever the length
        EXPECT_EQ(bytes, decoded(tool));
    }
}

TEST(Base64, DecodingStopsAtPaddingOrForeignCharacters)
{
    struct row { const char* name; const char* text; const char* want; };
    // Four characters carry three bytes. "Zm8" holds 18 bits, enough for two; the last Z of
    // "Zm9vZ" holds only 6.
    const row rows[] = {
        {"unpadded two bytes", "Zm8", "fo"},
        {"padding ends the text", "Zg==Zm9v", "f"},
        {"single trailing character gives nothing", "Zm9vZ", "foo"},
        {"space ends the text", "Zm9v Zm9v", "foo"},
        {"dash is foreign", "Zm9v-Zm9v", "foo"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.want, decoded(r.text));
    }

    // wrapped output: only the first line counts
    const std::string bytes = bytes_of_length(200);
    std::string wrapped = base64_encode(bytes);
    // 76 characters are 19 groups of four, hence the 57 bytes expected.
    wrapped.insert(76, "\n");
    EXPECT_EQ(bytes.substr(0, 57), decoded(wrapped));
}

TEST(Base64, DecodingAppends)
{
    EXPECT_EQ("xf", decoded("Zg==", "x"));
    EXPECT_EQ("x", decoded("", "x"));
}
