// Labels, push buttons, check boxes and radio buttons, the number box and
// the sub-window panel, frame by frame with a scripted mouse. Frames and text
// are checked as the calls the controls make; the check box images as the
// quads they emit. The text stand-in measures 6 units a byte.
#include "imui_fixture.h"

#include "BTN_boxed_string.h"

using namespace halden_test;

namespace {

using calls_t = std::vector<std::string>;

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

class Buttons : public ControlTest {};

} // namespace

TEST(ButtonLabel, MarkupSplitsIntoTextSecondPartAndTip)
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
        {"tip{with|bar", {"tip{with", "bar", ""}},        // a '{' before the last '|' is text
        {"a |{ b", {"a", "", "b"}},
    };
    for (const auto& [label, want] : rows) EXPECT_EQ(want, split(label)) << '"' << label << '"';
    std::string text;
    BTN_expand_label("only|text", &text, nullptr, nullptr);   // any out-pointer may be null
    EXPECT_EQ("only", text);
}

TEST_F(Buttons, LabelsOfThirteenOrMoreBreakAtTheBalancedPlace)
{
    struct row {
        std::string label;
        int placement;
        calls_t want;
    };
    const row rows[] = {
        {"Twelve chars", 0, {"OGL_string 52 100 49 Twelve chars 9999 0 2 1"}},
        {"-Dash first and long", 2, {"OGL_string 52 100 49 Dash first and long 9999 0 0 1"}},
        {"abcdef ghijkl", 0, {"OGL_string 52 100 54 abcdef 9999 0 2 1", "OGL_string 52 100 44 ghijkl 9999 0 2 1"}},
        {"abcdefg-hijklm", 2, {"OGL_string 52 100 54 abcdefg- 9999 0 0 1", "OGL_string 52 100 44 hijklm 9999 0 0 1"}},
        {"abcdef/ghijklm", 2, {"OGL_string 52 100 54 abcdef/ 9999 0 0 1", "OGL_string 52 100 44 ghijklm 9999 0 0 1"}},
        // a tie keeps the earlier place
        {"abcd efg hijk", 0, {"OGL_string 52 100 54 abcd 9999 0 2 1", "OGL_string 52 100 44 efg hijk 9999 0 2 1"}},
        {"abcdefghijklmn", 0, {"OGL_string 52 100 49 abcdefghijklmn 9999 0 2 1"}},
        {"abcdef ghijkl", 1, {"OGL_string 52 100 49 abcdef ghijkl 9999 0 1 1"}},   // centred: one line
        {"abcdef", 3, {}},
        {"", 0, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        BTN_util_draw_label(100, 50, r.placement, r.label, 0, 1);
        EXPECT_EQ(r.want, take());
    }
    BTN_util_draw_label(100, 50, 1, "lit", 1, 0.5f);
    EXPECT_EQ(calls_t{"OGL_string 102 100 49 lit 9999 0 1 0.5"}, take());
}

TEST_F(Buttons, PushButtonDrawsItsTextAloneAndSetsTheTip)
{
    frame(300, 205);
    EXPECT_EQ(0, BTN_action(300, 200, 0, 0, 1, "Go|ignored{Goes on.", "a note"));
    // width 0: the text (2 x 6) plus 21
    EXPECT_EQ((calls_t{"BTN_frame1 3 300 200 33 69 1", "OGL_string 52 300 196 Go 9999 0 1 1",
                       "OGL_string 54 326.5 207 a note 500 0 0 1"}),
              take());
    EXPECT_EQ("Goes on.", help.pending_tip);

    mbar.open_menu = 2;   // no tip over an open menu
    help.pending_tip.clear();
    BTN_action(300, 200, 0, 0, 1, "Go{Goes on.", "-");
    EXPECT_EQ("", help.pending_tip);
}

TEST_F(Buttons, TheHitBoxIsTheWidthByTwentyUnitsEdgesIncluded)
{
    struct row {
        float x, y;
        bool inside;
    };
    // width 0 over "Next" (24) is 45: 277.5 .. 322.5 by 190 .. 210
    const row rows[] = {{277.5f, 200, true}, {322.5f, 200, true}, {300, 190, true},  {300, 210, true},
                        {277.4f, 200, false}, {322.6f, 200, false}, {300, 189.9f, false}, {300, 210.1f, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << " " << r.y);
        rest();
        frame(r.x, r.y, press);
        BTN_action(300, 200, 0, 0, 1, "Next", "-");
        EXPECT_EQ(r.inside, btn_being_clicked == 1);
        frame(r.x, r.y, release);
        EXPECT_EQ(r.inside ? 1 : 0, BTN_action(300, 200, 0, 0, 1, "Next", "-"));
    }
}

TEST_F(Buttons, AClickIsAPressAndAReleaseOnTheButtonWithNoMenuOpen)
{
    struct step {
        float x;
        button_state b;
        int menu;
    };
    struct row {
        const char* name;
        std::vector<step> steps;
        int clicks;
    };
    const row rows[] = {
        {"press, release", {{300, press, -1}, {300, hold, -1}, {300, release, -1}}, 1},
        {"press in, move out, release", {{300, press, -1}, {400, hold, -1}, {400, release, -1}}, 0},
        {"press out, move in, release", {{400, press, -1}, {300, hold, -1}, {300, release, -1}}, 0},
        {"press, a menu opens, release", {{300, press, -1}, {300, hold, 0}, {300, release, 0}}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rest();
        int clicks = 0;
        for (const step& s : r.steps) {
            frame(s.x, 200, s.b);
            mbar.open_menu = s.menu;
            clicks += BTN_action(300, 200, 100, 0, 1, "OK", "-");
        }
        EXPECT_EQ(r.clicks, clicks);
        EXPECT_EQ(0, btn_being_clicked) << "every release on the button clears the record";
        EXPECT_EQ(-1, btn_x_center);
    }
}

TEST_F(Buttons, ThePressedLookShowsFromTheFrameAfterThePressUntilTheRelease)
{
    auto styles = [&] {
        calls_t out;
        for (const std::string& c : take())
            if (c.rfind("BTN_frame1", 0) == 0) out.push_back(c.substr(0, 12));
        return out;
    };
    frame(300, 200, press);
    BTN_action(300, 200, 100, 0, 1, "OK", "-");
    EXPECT_EQ(calls_t{"BTN_frame1 3"}, styles());
    frame(300, 200, hold);
    BTN_action(300, 200, 100, 0, 1, "OK", "-");
    EXPECT_EQ((calls_t{"BTN_frame1 3", "BTN_frame1 4"}), styles());
    frame(400, 200, hold);   // off the button it looks up again
    BTN_action(300, 200, 100, 0, 1, "OK", "-");
    EXPECT_EQ(calls_t{"BTN_frame1 3"}, styles());
    frame(300, 200, release);
    EXPECT_EQ(1, BTN_action(300, 200, 100, 0, 1, "OK", "-"));
    EXPECT_EQ(calls_t{"BTN_frame1 3"}, styles());

    // a toggle that is on looks pressed; on its click frame it shows the state to come
    frame(0, 0);
    BTN_action(300, 200, 100, 1, 0, "On", "-");
    EXPECT_EQ((calls_t{"BTN_frame1 3", "BTN_frame1 4"}), styles());
    frame(300, 200, press);
    BTN_action(300, 200, 100, 1, 2, "On", "-");
    take();
    frame(300, 200, release);
    EXPECT_EQ(1, BTN_action(300, 200, 100, 1, 2, "On", "-"));
    EXPECT_EQ((calls_t{"BTN_frame1 3 300 200 100 69 1", "OGL_string 52 300 196 On 9999 0 1 1"}), take());
}

TEST_F(Buttons, OfTwoButtonsWithOneCentreTheFirstDrawnTakesTheClick)
{
    frame(300, 200, press);
    BTN_action(300, 200, 100, 0, 1, "First", "-");
    BTN_action(300, 200, 100, 0, 1, "Second", "-");
    frame(300, 200, release);
    EXPECT_EQ(1, BTN_action(300, 200, 100, 0, 1, "First", "-"));
    EXPECT_EQ(0, BTN_action(300, 200, 100, 0, 1, "Second", "-"));
}

TEST_F(Buttons, PressAndReleaseInOneFrameGiveNoClickAndKeepThePress)
{
    frame(300, 200, tap);
    EXPECT_EQ(0, BTN_action(300, 200, 100, 0, 1, "OK", "-"));
    EXPECT_EQ(1, btn_being_clicked);
    EXPECT_EQ(300, btn_x_center);
    EXPECT_EQ(200, btn_y_center);
    frame(300, 200, release);   // a later release on it still clicks
    EXPECT_EQ(1, BTN_action(300, 200, 100, 0, 1, "OK", "-"));
}

TEST_F(Buttons, ADeadButtonIsHalfTransparentAndDeaf)
{
    frame(300, 200, press);
    BTN_action_dead(300, 200, 0, "Later{tip", "why");
    EXPECT_EQ((calls_t{"BTN_frame1 3 300 200 51 69 0.5", "OGL_string 52 300 196 Later 9999 0 1 0.5",
                       "OGL_string 54 335.5 207 why 500 0 0 1"}),
              take());
    EXPECT_EQ(0, btn_being_clicked);
    EXPECT_EQ("", help.pending_tip);
}

TEST_F(Buttons, CheckBoxAndRadioImagesAreCutInHalfTexels)
{
    int off = 0, on = 5;
    BTN_bool(100, 50, &off, "Left|Right{tip", 0);
    EXPECT_EQ((calls_t{"OGL_string 52 88 49 Left 9999 0 2 1", "OGL_string 52 112 49 Right 9999 0 0 1"}), take());
    BTN_bool(100, 50, &on, "", 1);
    const std::vector<quad> q = quads(1024);
    ASSERT_EQ(3u, q.size());
    const std::vector<std::array<float, 2>> corners = {{91, 44}, {91, 62}, {109, 62}, {109, 44}};
    for (const quad& one : q) EXPECT_EQ(corners, one.xy);
    EXPECT_EQ((std::vector<std::array<float, 2>>{{278, 356}, {278, 392}, {314, 392}, {314, 356}}), q[0].st);
    EXPECT_EQ((std::vector<std::array<float, 2>>{{166, 246}, {166, 282}, {202, 282}, {202, 246}}), q[1].st);
    EXPECT_EQ((std::vector<std::array<float, 2>>{{166, 284}, {166, 320}, {202, 320}, {202, 284}}), q[2].st);
    EXPECT_EQ(1.0f, q[0].red);   // slot 69
}

TEST_F(Buttons, ACheckBoxTogglesOnThePressFrameOnly)
{
    int v = 0;
    frame(100, 50, press);
    EXPECT_EQ(1, BTN_bool(100, 50, &v, "x", 0));
    EXPECT_EQ(1, v);
    frame(100, 50, hold);
    EXPECT_EQ(0, BTN_bool(100, 50, &v, "x", 0));
    frame(100, 50, release);
    EXPECT_EQ(0, BTN_bool(100, 50, &v, "x", 0));
    EXPECT_EQ(1, v);

    // the hit box: x +- 8 by y - 4 .. y + 12, edges included
    struct row {
        float x, y;
        int toggles;
    };
    const row rows[] = {{92, 50, 1},  {108, 50, 1}, {100, 46, 1},   {100, 62, 1},
                        {91.9f, 50, 0}, {108.1f, 50, 0}, {100, 45.9f, 0}, {100, 62.1f, 0}};
    for (const row& r : rows) {
        frame(r.x, r.y, press);
        EXPECT_EQ(r.toggles, BTN_bool(100, 50, &v, "x", 0)) << r.x << " " << r.y;
    }
    mbar.open_menu = 0;
    frame(100, 50, press);
    EXPECT_EQ(0, BTN_bool(100, 50, &v, "x", 0)) << "an open menu takes the press";
}

TEST_F(Buttons, RadioButtonsChooseTheirOwnValueAndStayOn)
{
    int choice = 2;
    frame(100, 50, press);
    EXPECT_EQ(1, BTN_is_int(100, 50, &choice, 2, "two"));
    EXPECT_EQ(2, choice) << "a radio that is on stays on";
    EXPECT_EQ(1, BTN_is_int(100, 50, &choice, 7, "seven"));
    EXPECT_EQ(7, choice);
    frame(0, 0);
    EXPECT_EQ(0, BTN_is_int(100, 50, &choice, 2, "two"));
    EXPECT_EQ(7, choice);
}

TEST_F(Buttons, CheckBoxesOverBytesCharsAndBools)
{
    unsigned char byte = 7;
    BTN_xbyt(100, 50, &byte, "b");
    EXPECT_EQ(2u, quads(1024).size()) << "7 shows the mark";
    frame(100, 50, press);
    EXPECT_EQ(1, BTN_xbyt(100, 50, &byte, "b"));
    EXPECT_EQ(0, byte);
    EXPECT_EQ(1, BTN_xbyt(100, 50, &byte, "b"));
    EXPECT_EQ(1, byte);

    char ch = -1;
    EXPECT_EQ(1, BTN_xchr(100, 50, &ch, "c"));
    EXPECT_EQ(0, ch);
    bool flag = false;
    EXPECT_EQ(1, BTN_xbol(100, 50, &flag, "f"));
    EXPECT_TRUE(flag);
}

TEST_F(Buttons, NumberBoxCellsFollowTheCharacterSet)
{
    BTN_display_number(100, 50, 12.5f, 4, 1, "Speed|knots{ignored", charset_std);
    EXPECT_EQ((calls_t{"BTN_frame1 9 111 53 39 69 1", "OGL_string 52 88 49 Speed 9999 0 2 1",
                       "OGL_string 52 136 49 knots 9999 0 0 1", "OGL_number 54 126 49 12.5 4 1 0"}),
              take());
    BTN_display_number(100, 50, 3, 2, 0, "", charset_bold_8);
    EXPECT_EQ((calls_t{"BTN_frame1 9 107 53 31 69 1", "OGL_number 54 118 49 3 2 0 3"}), take());
    BTN_display_number(100, 50, 3, 2, 0, "", charset_bold_10);   // the one left-justified
    EXPECT_EQ((calls_t{"BTN_frame1 9 109 53 35 69 1", "OGL_number 54 104 49 3 2 0 4"}), take());
}

TEST_F(Buttons, SubWindowDefaultsFillTheWindow)
{
    wins.panel_w = 420;
    wins.panel_h = 260;
    float right = 0, top = 0;
    BTN_subwin(0, 16, -1, -1, -1, -1, "", &right, &top);
    EXPECT_EQ(calls_t{"BTN_frame2 16 10 10 400 222 \"\" 1"}, take());
    EXPECT_EQ(420, right);
    EXPECT_EQ(242, top);
    BTN_subwin(20, 16, -1, 35, -1, -1, "Cap", &right, nullptr);   // the alert's bottom, a top reserve
    EXPECT_EQ(calls_t{"BTN_frame2 16 10 35 400 177 \"Cap\" 1"}, take());
    BTN_subwin(0, 18, 30, 40, 100, 50, "", nullptr, &top);
    EXPECT_EQ(calls_t{"BTN_frame2 18 30 40 100 50 \"\" 1"}, take());
    EXPECT_EQ(100, top);
}

TEST_F(Buttons, BoxedStringFramesTheTextBetweenItsLabels)
{
    OGL_boxed_string(200, 100, 80, "Left|Right{tip", "42", charset_bold, 54);
    EXPECT_EQ((calls_t{"BTN_frame1 9 200 104 80 69 1", "OGL_string 52 152 99 Left 9999 0 2 1",
                       "OGL_string 52 248 99 Right 9999 0 0 1", "OGL_string 54 200 100 42 9999 1 1 1"}),
              take());
    OGL_boxed_string(200, 100, 80, "Left", "", charset_std, 54);   // no text: frame and labels only
    EXPECT_EQ((calls_t{"BTN_frame1 9 200 104 80 69 1", "OGL_string 52 152 99 Left 9999 0 2 1"}), take());
}
