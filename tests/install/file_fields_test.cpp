// The compact fields of the file records: MD5 texts read back as given in
// every form, paths borrowed from the arena stay borrowed when moved and are
// owned once copied, and the version list keeps manifest order with the
// newest last.
#include "ins_file_fields.h"
#include "ins_globals.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct md5_case {
    const char* name;
    std::string text;
};
// Each text is also compared with each other one below, so the forms must stay distinct from one
// another.
const md5_case k_md5_texts[] = {
    {"digest", "0123456789abcdef0123456789abcdef"},
    {"marker", "GONE"},
    {"empty", ""},
    {"sixteen characters", "abcdefghijklmnop"},
    {"upper-case digest", "0123456789ABCDEF0123456789ABCDEF"},
    {"digest with a stray letter", "0123456789abcdef0123456789abcdeg"},
    {"long word", "a word far longer than any digest the manifest should hold"},
};

TEST(InsMd5Text, EveryFormReadsComparesAndCopiesAsItsText)
{
    for (const md5_case& c : k_md5_texts) {
        SCOPED_TRACE(c.name);
        ins_md5_text md5;
        md5 = c.text;
        EXPECT_EQ(c.text, md5.str());
        EXPECT_EQ(c.text.size(), md5.size());
        EXPECT_EQ(c.text.empty(), md5.empty());
        EXPECT_TRUE(md5 == c.text);
        // One added character must break equality, so the comparison has to take in the length and
        // not just a common prefix.
        EXPECT_FALSE(md5 == c.text + "0");
        std::ostringstream printed;
        printed << md5;
        EXPECT_EQ(c.text, printed.str());

        ins_md5_text copy = md5;
        EXPECT_TRUE(copy == md5);
        ins_md5_text moved = std::move(copy);
        EXPECT_EQ(c.text, moved.str());
        for (const md5_case& other : k_md5_texts)
            EXPECT_EQ(c.text == other.text, moved == ins_md5_text(other.text)) << other.name;
        // The source text comes from the object being assigned, which must not lose it while it
        // changes its own storage.
        md5 = md5.str(); // assigned its own text
        EXPECT_EQ(c.text, md5.str());
    }
    // the checksums are lower-case, so an upper-case digest never matches one
    EXPECT_FALSE(ins_md5_text("0123456789ABCDEF0123456789ABCDEF") ==
                 ins_md5_text("0123456789abcdef0123456789abcdef"));
}

TEST(InsRelPath, BorrowedTextStaysBorrowedWhenMovedAndIsOwnedOnceCopied)
{
    ins_path_arena arena;
    const char* text = arena.join("Resources/", "a b.txt");
    ins_rel_path borrowed;
    // The length is passed by hand: 10 for "Resources/" and 7 for "a b.txt".
    borrowed.borrow(text, 17);
    EXPECT_EQ(text, borrowed.c_str());
    EXPECT_EQ("Resources/a b.txt", borrowed);
    EXPECT_EQ(std::string("/inst/Resources/a b.txt"), "/inst/" + borrowed);

    // The same pointer after the move shows that no text was copied; the source must then read as
    // empty.
    ins_rel_path moved = std::move(borrowed);
    EXPECT_EQ(text, moved.c_str());
    EXPECT_TRUE(borrowed.empty());

    ins_rel_path copy = moved;
    EXPECT_NE(text, copy.c_str());
    // From here on the moved path points at text that is gone, so only the copy may be read.
    arena.clear(); // the arena's text is gone; the copy keeps its own
    EXPECT_EQ("Resources/a b.txt", copy);
    EXPECT_EQ('\0', copy.c_str()[copy.size()]);

    // The view starts after the 10 characters of "Resources/" and lies inside the string being
    // overwritten, so the assignment must cope with source and destination sharing storage.
    copy = copy.view().substr(10); // assigned a part of its own text
    EXPECT_EQ("a b.txt", copy);
}

TEST(InsPathArena, TextsLongerThanABlockAndManyShortOnesStayWhole)
{
    ins_path_arena arena;
    const std::string big(200000, 'x');
    // Pointers are kept beside their expected texts and compared only after the last join, so text
    // handed out earlier has to stay in place while the arena grows.
    std::vector<std::pair<const char*, std::string>> kept;
    // Every thousandth text, from i = 0 to 19000, has the 200000-character prefix: 20 long texts
    // among 19980 short ones, so blocks must go on serving short texts after a long one.
    for (int i = 0; i < 20000; ++i) {
        const std::string tail = "file " + std::to_string(i);
        kept.emplace_back(arena.join(i % 1000 == 0 ? big : "folder/", tail), "");
        kept.back().second = (i % 1000 == 0 ? big : std::string("folder/")) + tail;
    }
    for (const auto& [text, want] : kept) ASSERT_EQ(want, std::string(text));
}

file_version_struct version_of(int number)
{
    file_version_struct v;
    v.path = "a.txt";
    v.file_version = number;
    return v;
}

TEST(InsVersionList, KeepsManifestOrderWithTheNewestLast)
{
    ins_version_list list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    // The whole list is checked after each push, so a fault in the order shows at the size where
    // it first appears, including when the storage has to grow.
    for (int n = 1; n <= 5; ++n) {
        list.push_back(version_of(n));
        ASSERT_EQ(size_t(n), list.size());
        EXPECT_EQ(n, list.back().file_version);
        EXPECT_EQ(1, list.front().file_version);
        int expect = 1;
        for (const file_version_struct& v : list) EXPECT_EQ(expect++, v.file_version);
    }

    ins_version_list copy = list;
    // Changing the copy must leave the original at 3, which shows that the two lists do not share
    // their elements.
    copy[2].file_version = 30;
    EXPECT_EQ(3, list[2].file_version);
    ins_version_list moved = std::move(copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(30, moved[2].file_version);
    EXPECT_EQ("a.txt", moved.back().path);

    // Assigning over a list of five must drop the old versions, leaving one element and not six.
    moved = {version_of(7)};
    ASSERT_EQ(1u, moved.size());
    EXPECT_EQ(7, moved.back().file_version);
    moved.clear();
    EXPECT_TRUE(moved.empty());
}

} // namespace
