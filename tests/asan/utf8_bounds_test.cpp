// The fonts' UTF-8 stepping under AddressSanitizer: every text lies in a
// heap block of exactly its own size, so one byte read past a range's end
// stops the test.
#include <gtest/gtest.h>

#include "OGL_utf8.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The text alone in a heap block: nothing readable follows it.
struct exact_text {
    explicit exact_text(const std::string& s) : bytes(new unsigned char[s.size()])
    {
        std::memcpy(bytes.get(), s.data(), s.size());
        begin = bytes.get();
        end = begin + s.size();
    }
    std::unique_ptr<unsigned char[]> bytes;
    const unsigned char* begin;
    const unsigned char* end;
};

// Code points forward, the way the fonts walk a range.
std::vector<unsigned> forward(const exact_text& t)
{
    std::vector<unsigned> out;
    for (const unsigned char* p = t.begin; p < t.end; p = OGL_utf8::next(p, t.begin, t.end))
        out.push_back(OGL_utf8::decode(p, t.end));
    return out;
}

// Code points backward, the way a tail is fitted.
std::vector<unsigned> backward(const exact_text& t)
{
    std::vector<unsigned> out;
    for (const unsigned char* p = t.end; p > t.begin;) {
        p = OGL_utf8::prev(p, t.begin);
        out.insert(out.begin(), OGL_utf8::decode(p, t.end));
    }
    return out;
}

} // namespace

TEST(Utf8Bounds, FormsCutShortByTheEndGiveOneReplacementAndReadNothingPast)
{
    struct decode_case {
        std::string text;
        std::vector<unsigned> forward;
    };
    const decode_case cases[] = {
        {"A\xE2", {'A', 0xFFFD}},                       // a lone three-byte lead as the last byte
        {"\xE2\x82", {0xFFFD}},                         // one continuation short
        {"\xF0\x9F\x98", {0xFFFD}},
        {"\xC3", {0xFFFD}},
        {"A\xC3\xA9\xE2\x82\xAC", {'A', 0xE9, 0x20AC}},   // whole forms
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\x80" "A", {0xFFFD, 'A'}},                    // a stray continuation is a bad form
        {"\xC3\xA9\x80\x80" "B", {0xE9, 0xFFFD, 'B'}},  // a run of them after a character, one
        {"\xF8\xFF", {0xFFFD, 0xFFFD}},
        {"\xC0\xAF", {0xFFFD}},                         // an overlong form is a bad one
        {"\xED\xA0\x80", {0xFFFD}},                     // so is an encoded surrogate
    };
    for (const decode_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const exact_text t(c.text);
        EXPECT_EQ(c.forward, forward(t));
        EXPECT_EQ(c.forward, backward(t)); // a step back lands where a step forward did
    }
}

TEST(Utf8Bounds, SteppingNeverLeavesTheRange)
{
    const exact_text t("\xE2\x82\xAC\xE2");
    EXPECT_EQ((std::vector<unsigned>{0x20AC, 0xFFFD}), backward(t));
    // from inside a character, next goes back to its lead, never before begin
    EXPECT_EQ(t.begin + 3, OGL_utf8::next(t.begin + 2, t.begin, t.end));
    const exact_text tail("\x82\xAC");
    EXPECT_EQ(tail.end, OGL_utf8::next(tail.begin + 1, tail.begin, tail.end));
    EXPECT_EQ(tail.begin, OGL_utf8::prev(tail.end, tail.begin));
}
