// The label markup "text|second{tip" as the translator and every control
// split it.
#include "UTL_label.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

namespace {

struct parts {
    std::string text, second, tip;
    bool operator==(const parts&) const = default;
};

parts split(const std::string& label)
{
    parts p;
    BTN_expand_label(label, &p.text, &p.second, &p.tip);
    return p;
}

void PrintTo(const parts& p, std::ostream* os)
{
    *os << '[' << p.text << "][" << p.second << "][" << p.tip << ']';
}

} // namespace

TEST(LabelMarkup, SplitsIntoTextSecondPartAndTip)
{
    const std::pair<std::string, parts> rows[] = {
        {"Word|Other{A whole sentence.", {"Word", "Other", "A whole sentence."}},
        {"Contact Support { Click here to go to a web page with contact information for Customer Support.",
         {"Contact Support", "", "Click here to go to a web page with contact information for Customer Support."}},
        {"Left | Right", {"Left", "Right", ""}},          // one blank each side goes
        {"Left  |  Right", {"Left ", " Right", ""}},      // of two, one stays
        {"No markers here", {"No markers here", "", ""}},
        {"x", {"x", "", ""}},
        {" ", {" ", "", ""}},
        {"|", {"", "", ""}},
        {"{", {"", "", ""}},
        {"", {"", "", ""}},
        {"a|b|c", {"a|b", "c", ""}},                      // the last marker counts
        {"tip{with|bar", {"tip{with", "", "with|bar"}},   // a '|' inside the tip stays in it
        {"a|b{c|d", {"a|b{c", "", "c|d"}},
        {"a |{ b", {"a", "", "b"}},
    };
    for (const auto& [label, want] : rows) EXPECT_EQ(want, split(label)) << '"' << label << '"';
    std::string text;
    BTN_expand_label("only|text", &text, nullptr, nullptr);   // any out-pointer may be null
    EXPECT_EQ("only", text);
}
