// Labels, push buttons, check boxes and radio buttons, the number box and
// the sub-window panel, frame by frame with a scripted mouse. Frames are
// checked as the calls the controls make, the check box images as the quads
// they emit, their text read back from the recording.
#include "imui_fixture.h"

#include "BTN_boxed_string.h"

using namespace halden_test;

namespace {

using calls_t = std::vector<std::string>;

// The tests play a control through several frames: frame() places the mouse and sets the button
// state, the control is called once as the program would draw it, and the test checks its return
// value and what it drew. A push button remembers a press in btn_buttons from one frame to the
// next, so it must be drawn in the press frame as well as in the release frame to give a click.
// Check boxes and radio buttons need only the press frame. Tables of cases call rest() before a
// row where a press left over could spoil the next one.
class Buttons : public ControlTest {};

} // namespace

TEST_F(Buttons, LabelsOfThirteenOrMoreBreakAtTheBalancedPlace)
{
    // Exactly twelve characters, the longest label that is not looked at for a break. One line
    // sits 1 unit below the given y.
    BTN_util_draw_label(100, 50, 0, "Twelve chars", 0, 1);
    expect_text({right("Twelve chars", 100, 49)});
    // A leading '-' is not drawn; it keeps a long label on one line.
    BTN_util_draw_label(100, 50, 2, "-Dash first and long", 0, 1);
    expect_text({left("Dash first and long", 100, 49)});
    // the break that balances the two lines' widths; '-' and '/' stay on the first line
    const struct {
        std::string label, a, b;
    } rows[] = {
        {"abcdef ghijkl", "abcdef", "ghijkl"},
        {"Overwrite-everything", "Overwrite-", "everything"},
        {"Resources/plugins", "Resources/", "plugins"},
        {"Keep every old file", "Keep every", "old file"},
    };
    for (const auto& [l, a, b] : rows) {
        SCOPED_TRACE(l);
        BTN_util_draw_label(100, 50, 2, l, 0, 1);
        // Two lines go 4 above and 6 below the given y: 54 and 44 for 50. A space at the break is
        // dropped. "Keep every old file" breaks after its second word, since 10 and 8 characters
        // are closer in width than 4 and 14.
        expect_text({left(a, 100, 54), left(b, 100, 44)});
        BTN_util_draw_label(100, 50, 0, l, 0, 1);
        expect_text({right(a, 100, 54), right(b, 100, 44)});
    }
    // Fourteen characters but no place to break, so it stays on one line.
    BTN_util_draw_label(100, 50, 0, "abcdefghijklmn", 0, 1);
    expect_text({right("abcdefghijklmn", 100, 49)});
    BTN_util_draw_label(100, 50, 1, "abcdef ghijkl", 0, 1);   // centred: one line
    expect_text({centre("abcdef ghijkl", 100, 49)});
    // Neither justification 3 nor an empty label draws anything.
    BTN_util_draw_label(100, 50, 3, "abcdef", 0, 1);
    BTN_util_draw_label(100, 50, 0, "", 0, 1);
    expect_text({});
}

TEST_F(Buttons, PushButtonDrawsItsTextAloneAndSetsTheTip)
{
    // The pointer has to be over the button, here 5 units above its centre, for the tip to be set.
    frame(300, 205);
    EXPECT_EQ(0, BTN_action(300, 200, 0, 0, 1, "Go|ignored{Goes on.", "a note"));
    // width 0: the text plus 21
    const float w = OGL_measure_string("Go") + 21;
    EXPECT_EQ(1u, bars().size());
    // Of the button's string only the part before '|' is drawn, and the part after '{' becomes the
    // tip. The side note starts 10 units right of the button's edge and 7 above its centre.
    expect_text({centre("Go", 300, 196), left("a note", 300 + w / 2 + 10, 207)});
    EXPECT_EQ("Goes on.", help.pending_tip);

    mbar.open_menu = 2;   // no tip over an open menu
    // Emptied first, or the tip set by the call above would still be there and hide the result.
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
    // width 0 over "Next" is its text plus 21, by 190 .. 210
    const float h = (OGL_measure_string("Next") + 21) / 2;
    // Each side is tried twice, on the edge itself and a tenth of a unit beyond it.
    const row rows[] = {{300 - h, 200, true},         {300 + h, 200, true},         {300, 190, true},
                        {300, 210, true},             {300 - h - 0.1f, 200, false}, {300 + h + 0.1f, 200, false},
                        {300, 189.9f, false},         {300, 210.1f, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << " " << r.y);
        rest();
        frame(r.x, r.y, press);
        BTN_action(300, 200, 0, 0, 1, "Next", "-");
        // The press is checked apart from the click, so a wrong edge shows up in the frame where
        // it happens.
        EXPECT_EQ(r.inside, btn_buttons.btn_being_clicked == 1);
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
            // Set after frame() and before the button is drawn, so the button sees the menu in
            // this very frame.
            mbar.open_menu = s.menu;
            // Summed over all frames, so a click reported too early, on the press or while
            // holding, would be counted as well.
            clicks += BTN_action(300, 200, 100, 0, 1, "OK", "-");
        }
        EXPECT_EQ(r.clicks, clicks);
        EXPECT_EQ(0, btn_buttons.btn_being_clicked) << "every release on the button clears the record";
        // The centre goes back to -1 in all four rows, also where the release came at 400, outside
        // the button's 250 .. 350.
        EXPECT_EQ(-1, btn_buttons.btn_x_center);
    }
}

TEST_F(Buttons, ThePressedLookShowsFromTheFrameAfterThePressUntilTheRelease)
{
    // Reads the bars and then empties the recording, so each call describes only the button drawn
    // since the last one.
    auto styles = [&] {
        calls_t out;
        // the pressed look is a second bar over the first
        for (size_t i = 0; i < bars().size(); ++i) out.push_back(i ? "BTN_frame1 4" : "BTN_frame1 3");
        rc.gl.clear();
        return out;
    };
    frame(300, 200, press);
    BTN_action(300, 200, 100, 0, 1, "OK", "-");
    // One bar only: the button is drawn in its old state in the frame that records the press, and
    // the next frame shows it pressed.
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
    rc.gl.clear();
    frame(300, 200, release);
    EXPECT_EQ(1, BTN_action(300, 200, 100, 1, 2, "On", "-"));
    // The toggle is still passed as on, which alone would give two bars. The single bar is the off
    // state that the caller is about to store.
    EXPECT_EQ(1u, bars().size());
}

TEST_F(Buttons, OfTwoButtonsWithOneCentreTheFirstDrawnTakesTheClick)
{
    frame(300, 200, press);
    BTN_action(300, 200, 100, 0, 1, "First", "-");
    BTN_action(300, 200, 100, 0, 1, "Second", "-");
    frame(300, 200, release);
    EXPECT_EQ(1, BTN_action(300, 200, 100, 0, 1, "First", "-"));
    // Both buttons cover the same place and centre, so both would fit the recorded press. The
    // first one uses it up, and nothing is left for the second in that frame.
    EXPECT_EQ(0, BTN_action(300, 200, 100, 0, 1, "Second", "-"));
}

TEST_F(Buttons, APressAndItsReleaseInOneFrameAreAClickThatLeavesNoPress)
{
    struct row {
        const char* name;
        float x;
        int menu;
        int clicks;
    };
    const row rows[] = {
        {"on the button", 300, -1, 1},
        {"beside it", 400, -1, 0},
        {"with a menu open", 300, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rest();
        // Both edges arrive together, as with a fast click or a slow frame. Without a case for it
        // the click would be lost, since there is no earlier frame in which the press could be
        // recorded.
        frame(r.x, 200, tap);
        mbar.open_menu = r.menu;
        EXPECT_EQ(r.clicks, BTN_action(300, 200, 100, 0, 1, "OK", "-"));
        EXPECT_EQ(0, btn_buttons.btn_being_clicked);
        // Closed again, or the taps after the loop would be ignored.
        mbar.open_menu = -1;
    }

    // the first of two buttons with one centre takes it; the next frame's tap clicks again
    rest();
    frame(300, 200, tap);
    EXPECT_EQ(1, BTN_action(300, 200, 100, 0, 1, "First", "-"));
    EXPECT_EQ(0, BTN_action(300, 200, 100, 0, 1, "Second", "-"));
    frame(300, 200, tap);
    EXPECT_EQ(1, BTN_action(300, 200, 100, 0, 1, "First", "-"));

    // nothing is left to draw it pressed on the next frame
    frame(300, 200, hold);
    rc.gl.clear();
    EXPECT_EQ(0, BTN_action(300, 200, 100, 0, 1, "OK", "-"));
    EXPECT_EQ(1u, bars().size());
}

TEST_F(Buttons, ADeadButtonIsHalfTransparentAndDeaf)
{
    frame(300, 200, press);
    // Drawn under a press on its centre: it leaves no press record and, unlike a live button, sets
    // no tip. Its width and text places are those of a live button.
    BTN_action_dead(300, 200, 0, "Later{tip", "why");
    EXPECT_EQ(1u, bars().size());
    const float w = OGL_measure_string("Later") + 21;
    expect_text({centre("Later", 300, 196), left("why", 300 + w / 2 + 10, 207)});
    EXPECT_EQ(0, btn_buttons.btn_being_clicked);
    EXPECT_EQ("", help.pending_tip);
}

TEST_F(Buttons, CheckBoxAndRadioImagesAreCutInHalfTexels)
{
    int off = 0, on = 5;
    BTN_bool(100, 50, &off, "Left|Right{tip", 0);
    BTN_bool(100, 50, &on, "", 1);
    const std::vector<quad> q = quads(1024);
    // The box that is off gives one quad; the one that is on gives two, its image and the mark
    // over it. Any value other than 0 counts as on, here 5.
    ASSERT_EQ(3u, q.size());
    // Lower left first, then up, across and down: 18 units each way, from 9 left and 6 below the
    // given point. The texture corners follow in the same order, 36 steps of 1/1024 each way.
    const std::vector<std::array<float, 2>> corners = {{91, 44}, {91, 62}, {109, 62}, {109, 44}};
    for (const quad& one : q) EXPECT_EQ(corners, one.xy);
    EXPECT_EQ((std::vector<std::array<float, 2>>{{278, 356}, {278, 392}, {314, 392}, {314, 356}}), q[0].st);
    EXPECT_EQ((std::vector<std::array<float, 2>>{{166, 246}, {166, 282}, {202, 282}, {202, 246}}), q[1].st);
    EXPECT_EQ((std::vector<std::array<float, 2>>{{166, 284}, {166, 320}, {202, 320}, {202, 284}}), q[2].st);
    EXPECT_EQ(1.0f, q[0].red);   // slot 69
    rc.gl.clear();
    BTN_bool(100, 50, &off, "Left|Right{tip", 0);
    // The labels stand 12 units to either side, and the text after '{' is not drawn.
    expect_text({right("Left", 88, 49), left("Right", 112, 49)});
}

TEST_F(Buttons, ACheckBoxTogglesOnThePressFrameOnly)
{
    int v = 0;
    frame(100, 50, press);
    EXPECT_EQ(1, BTN_bool(100, 50, &v, "x", 0));
    EXPECT_EQ(1, v);
    frame(100, 50, hold);
    // The button is still down over the box; a toggle on each held frame would make it flicker.
    EXPECT_EQ(0, BTN_bool(100, 50, &v, "x", 0));
    frame(100, 50, release);
    EXPECT_EQ(0, BTN_bool(100, 50, &v, "x", 0));
    EXPECT_EQ(1, v);

    // the hit box: x +- 8 by y - 4 .. y + 12, edges included
    struct row {
        float x, y;
        int toggles;
    };
    // The hit box is smaller than the image, which covers 91 .. 109 by 44 .. 62: a press at 91.9
    // is on the picture and still misses.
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
    // The result tells of a press, not of a change: it is 1 although choice was 2 already.
    EXPECT_EQ(1, BTN_is_int(100, 50, &choice, 2, "two"));
    EXPECT_EQ(2, choice) << "a radio that is on stays on";
    // The same press serves a second radio button at the same place, so here, unlike with push
    // buttons, the first does not use it up.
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
    // Toggling gives 0 or 1 and forgets the old value: 7 becomes 0, then 1 and not 7 again.
    EXPECT_EQ(0, byte);
    EXPECT_EQ(1, BTN_xbyt(100, 50, &byte, "b"));
    EXPECT_EQ(1, byte);

    char ch = -1;
    // A negative char counts as on, so -1 turns to 0.
    EXPECT_EQ(1, BTN_xchr(100, 50, &ch, "c"));
    EXPECT_EQ(0, ch);
    bool flag = false;
    EXPECT_EQ(1, BTN_xbol(100, 50, &flag, "f"));
    EXPECT_TRUE(flag);
}

TEST_F(Buttons, NumberBoxCellsFollowTheCharacterSet)
{
    // 4 cells of 6: 24 wide; the labels 12 units off either side
    BTN_display_number(100, 50, 12, 4, 0, "Speed|knots{ignored", charset_std);
    EXPECT_EQ(1u, bars().size());
    const std::vector<drawn_line> t = drawn_text(rc.gl, *font_from_enum(font_std), 0, 0);
    // Guards the two reads below. More lines may follow, because the number itself can be in the
    // same font.
    ASSERT_LE(2u, t.size());
    EXPECT_EQ("Speed", t[0].text);
    // The label ends at 100 - 12 = 88, so it starts its own width to the left of that, give or
    // take a unit for rounding.
    EXPECT_NEAR(88 - OGL_measure_string("Speed"), t[0].x, 1);
    EXPECT_EQ(49, t[0].y);
    EXPECT_EQ((drawn_line{"knots", 136, 49, {}}), t[1]) << "left-justified from x + 24 + 12";
    rc.gl.clear();
    BTN_display_number(100, 50, 3, 2, 0, "", charset_bold_8);
    EXPECT_EQ(1u, bars().size());
    rc.gl.clear();
    BTN_display_number(100, 50, 3, 2, 0, "", charset_bold_10);
    EXPECT_EQ(1u, bars().size());
}

TEST_F(Buttons, SubWindowDefaultsFillTheWindow)
{
    wins.panel_w = 420;
    wins.panel_h = 260;
    float right = 0, top = 0;
    BTN_subwin(0, 16, -1, -1, -1, -1, "", &right, &top);
    // style 16 reaches 9 left, 14 below and is 18 wider and taller
    EXPECT_EQ((std::array<float, 4>{1, 419, -4, 236}), bars_box());
    rc.gl.clear();
    EXPECT_EQ(420, right);
    // The edges handed back lie 10 beyond the inside: 10 + 222 + 10 = 242.
    EXPECT_EQ(242, top);
    BTN_subwin(20, 16, -1, 35, -1, -1, "Cap", &right, nullptr);   // the alert's bottom, a top reserve
    // The reserve of 20 lowers the inside's top from 232 to 212. With the bottom at 35 the frame
    // runs from 21 to 21 + 177 + 18 = 216.
    EXPECT_EQ((std::array<float, 4>{1, 419, 21, 216}), bars_box());
    rc.gl.clear();
    BTN_subwin(0, 18, 30, 40, 100, 50, "", nullptr, &top);
    EXPECT_EQ((std::array<float, 4>{21, 139, 26, 94}), bars_box());
    // Given sizes are used as they are: 40 + 50 + 10 = 100. Either result pointer may be null.
    EXPECT_EQ(100, top);
}

TEST_F(Buttons, BoxedStringFramesTheTextBetweenItsLabels)
{
    OGL_boxed_string(200, 100, 80, "Left|Right{tip", "42", charset_std, 54);
    EXPECT_EQ(1u, bars().size());
    // The labels keep 8 units from the box: 200 - 40 - 8 = 152 and 200 + 40 + 8 = 248. They sit 1
    // below the given y, the boxed text on it.
    expect_text({right("Left", 152, 99), left("Right", 248, 99), centre("42", 200, 100)});
    OGL_boxed_string(200, 100, 80, "Left", "", charset_std, 54);   // no text: frame and labels only
    EXPECT_EQ(1u, bars().size());
    expect_text({right("Left", 152, 99)});
}
