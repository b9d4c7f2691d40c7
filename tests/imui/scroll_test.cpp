// Scroll bars, sliders and tabs, frame by frame with a scripted mouse: the
// values they set, the records they keep while the button is held, and the
// quads they cut from the sheet (in texels of the 512 sheet).
#include "imui_fixture.h"

#include "display_fixture.h"

#include <cmath>

using namespace halden_test;

namespace {

using calls_t = std::vector<std::string>;
using pts = std::vector<std::array<float, 2>>;

// Tests here play frames by hand: frame() sets the pointer, button and repeat tick, the control is
// called, and then its value, its return, its record in btn_scroll and the recorded drawing are
// checked. The records change inside the control's own call, so a held frame continues a press
// only if the same control was called on the press frame; the horizontal slider alone needs no
// press. bars() leaves the recording in place while quads(512) empties it, so bars() has to be
// read first, and a bare quads(512) drops earlier drawings so that indices count from the next
// one.
class Scroll : public ControlTest {
protected:
    // The horizontal bar of the examples: y 100 from 100 to 300, maximum 50, page 10.
    int bar(int* value) { return BTN_horz_scrollbar(100, 100, 300, 50, 10, value); }
    // The vertical slider of the examples: index 1 at x 100 from 100 to 300, range 0 to 100.
    int slider(int* value) { return BTN_vert_slider(1, 100, 100, 300, 0, 100, value); }
    // The corners of a quad from x0..x1 by y0..y1 as they are emitted.
    static pts box(float x0, float x1, float y0, float y1) { return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}; }
};

} // namespace

TEST_F(Scroll, HorizontalBarThumbAndPressesAlongIt)
{
    int value = 20;
    EXPECT_EQ(0, bar(&value));
    // trough, then the thumb at 167 .. 200 (33.33 long)
    // trough, then the thumb at 167 .. 200 (33.33 long), drawn 6 beyond its ends
    ASSERT_EQ(2u, bars().size());
    // The thumb takes 200 * 10 / (50 + 10) = 33.33 of the length, which leaves 166.67 to travel.
    // Value 20 of 50 puts its start at 100 + 166.67 * 0.4 = 166.67.
    EXPECT_EQ((std::array<float, 4>{161, 206, 91, 109}), bars()[1]);
    const std::vector<quad> arrows = quads(512);
    ASSERT_EQ(2u, arrows.size());
    EXPECT_EQ(box(297, 319, 91, 109), arrows[0].xy);
    EXPECT_EQ(box(154, 176, 216, 234), arrows[0].st);
    EXPECT_EQ(box(81, 103, 91, 109), arrows[1].xy);
    EXPECT_EQ(box(102, 124, 216, 234), arrows[1].st);

    struct row {
        float x;
        int want;   // -1: nothing happens
    };
    // The thumb covers 167 to 200, so 100 and 160 page down by 10, and 200 itself already pages
    // up. The arrows respond from 300 to 311 and from 89 to 99, less than their quads show: 312
    // and 85 lie on the drawn arrows and do nothing.
    const row rows[] = {{160, 10}, {200, 30}, {300, 21}, {311, 21}, {312, -1},
                        {85, -1},  {89, 19},  {99, 19},  {100, 10}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.x);
        // Without a fresh start for each row, the id left by one press could pass for the result
        // of the next, and the rows expecting -1 would prove nothing.
        rest();
        value = 20;
        frame(r.x, 100, press);
        EXPECT_EQ(r.want != -1 ? 1 : 0, bar(&value));
        EXPECT_EQ(r.want != -1 ? r.want : 20, value);
        EXPECT_EQ(r.want != -1 ? 100 + 100 * 8192 : -1, btn_scroll.btn_horz_bar.sel_id);
    }
    // the bar's own edge across: y +- 9
    for (float y : {90.9f, 109.1f}) {
        rest();
        value = 20;
        frame(160, y, press);
        bar(&value);
        EXPECT_EQ(20, value) << y;
    }
}

TEST_F(Scroll, DraggingTheThumbFollowsThePointerWhereverItGoes)
{
    int value = 20;
    frame(180, 100, press);
    EXPECT_EQ(0, bar(&value));
    EXPECT_EQ(2, btn_scroll.btn_horz_bar.sel_part);
    // The record keeps how far into the thumb the press landed, measured from the rounded start:
    // 180 - 167 = 13. Pressing the thumb changes no value, so the call returns 0.
    EXPECT_NEAR(13, btn_scroll.btn_horz_bar.slop, 1e-4);
    // The slop is taken off the pointer before it is turned into a value: 220 - 13 = 207, and 107
    // / 166.67 * 50 = 32.1 gives 32. Pointers past either end stop at 50 and 0.
    const std::pair<float, int> drags[] = {{220, 32}, {400, 50}, {0, 0}};
    for (auto [x, want] : drags) {
        frame(x, 500, hold);   // far off the bar across: still dragging
        bar(&value);
        EXPECT_EQ(want, value) << x;
    }
    // Drops the thumbs drawn during the drags, so that index 1 is the one at value 0: 100 to
    // 133.33, widened by 6 at each end.
    quads(512);
    frame(0, 500, hold);
    bar(&value);
    EXPECT_EQ(94, bars().at(1)[0]);
    EXPECT_EQ(139, bars().at(1)[1]);
    quads(512);
    // The button is up in this frame, and it is the bar's own call that notices this and clears
    // the record.
    frame(0, 500);
    bar(&value);
    EXPECT_EQ(-1, btn_scroll.btn_horz_bar.sel_id);
}

TEST_F(Scroll, ArrowsAndPagesRepeatOnTicksWhileThePointerStaysOnThePart)
{
    int value = 20;
    frame(305, 100, press);
    bar(&value);
    EXPECT_EQ(21, value);
    struct step {
        float x;
        bool tick;
        int want;
    };
    // The press has already stepped once, so a held frame steps again only on a tick. At 250 the
    // pointer is off the arrow and the tick is lost, but the press is remembered: back at 305 the
    // next tick counts.
    const step steps[] = {{305, false, 21}, {305, true, 22}, {250, true, 22}, {305, true, 23}, {305, false, 23}};
    for (const step& s : steps) {
        frame(s.x, 100, hold, s.tick);
        bar(&value);
        EXPECT_EQ(s.want, value) << s.x << " " << s.tick;
    }
    // the arrow is lit while pressed and under the pointer
    quads(512);
    frame(305, 100, hold);
    bar(&value);
    std::vector<quad> q = quads(512);
    EXPECT_EQ(0.5f, q.at(0).red);
    EXPECT_EQ(1.0f, q.at(1).red);
    frame(250, 100, hold);
    bar(&value);
    EXPECT_EQ(1.0f, quads(512).at(0).red);

    // a page toward the maximum from 29: 39, 49, then the thumb is under the pointer
    rest();
    value = 29;
    frame(290, 100, press);
    bar(&value);
    EXPECT_EQ(39, value);
    // At 39 the thumb ends at 263.3, short of the pointer, so one more page follows. At 49 it
    // spans 263.3 to 296.7 and covers 290, which ends the paging one below the maximum of 50.
    for (int want : {49, 49, 49}) {
        frame(290, 100, hold, true);
        bar(&value);
        EXPECT_EQ(want, value);
    }
}

TEST_F(Scroll, TheThumbIsNeverShorterThanFourHundredthsOfTheBar)
{
    int value = 2000;   // beyond the maximum: drawn at the top end, kept
    BTN_horz_scrollbar(100, 100, 300, 1000, 1, &value);
    // In proportion the thumb would be 200 * 1 / 1001 = 0.2 long, so the minimum of 0.04 * 200 = 8
    // applies. At the top end it runs from 292 to 300, drawn 6 wider on both sides.
    EXPECT_EQ(286, bars().at(1)[0]);
    EXPECT_EQ(306, bars().at(1)[1]);
    quads(512);
    EXPECT_EQ(2000, value);
    value = 0;
    BTN_horz_scrollbar(100, 100, 300, 1000, 1, &value);
    EXPECT_EQ(94, bars().at(1)[0]);
    EXPECT_EQ(114, bars().at(1)[1]);

    // a maximum below 1 draws the trough alone and leaves the value
    quads(512);
    value = 5;
    // The press lands where the upper arrow would be, so an unchanged value shows that input is
    // ignored too, not just the drawing left out.
    frame(310, 100, press);
    EXPECT_EQ(0, BTN_horz_scrollbar(100, 100, 300, 0, 10, &value));
    EXPECT_EQ(1u, bars().size()) << "the trough alone";
    EXPECT_EQ(5, value);
    EXPECT_TRUE(quads(512).empty());
}

TEST_F(Scroll, VerticalBarRunsUpFromItsBottom)
{
    int value = 20;
    BTN_vert_scrollbar(100, 100, 300, 50, 10, &value);
    ASSERT_EQ(2u, bars().size());
    // Same thumb as the horizontal bar, 167 to 200, but drawn 5 beyond its ends instead of 6.
    EXPECT_EQ((std::array<float, 4>{91, 109, 162, 205}), bars()[1]);
    const std::vector<quad> arrows = quads(512);
    ASSERT_EQ(2u, arrows.size());
    EXPECT_EQ(box(91, 109, 297, 319), arrows[0].xy);
    EXPECT_EQ(box(83, 101, 266, 288), arrows[0].st);
    EXPECT_EQ(box(91, 109, 79, 101), arrows[1].xy);
    EXPECT_EQ(box(83, 101, 216, 238), arrows[1].st);

    const std::pair<float, int> presses[] = {{160, 10}, {200, 30}, {311, 21}, {89, 19}};
    for (auto [y, want] : presses) {
        rest();
        value = 20;
        frame(100, y, press);
        BTN_vert_scrollbar(100, 100, 300, 50, 10, &value);
        EXPECT_EQ(want, value) << y;
        EXPECT_EQ(100 + 100 * 8192, btn_scroll.btn_vert_bar.sel_id);
    }
    // one orientation's press does not touch the other's record
    EXPECT_EQ(-1, btn_scroll.btn_horz_bar.sel_id);
}

// Unlike the scroll bars, the slider returns 1 only while its thumb is grabbed; an arrow or track
// press changes the value and still returns 0. Its minimum is at the top: the centre runs from 290
// at value 0 down to 109 at 100, so 20 lies at 290 - 20 * 1.81 = 253.8.
TEST_F(Scroll, VerticalSliderPressesGrabsAndArrows)
{
    int value = 20;
    slider(&value);
    EXPECT_EQ(1u, bars().size()) << "the track";
    std::vector<quad> q = quads(512);
    ASSERT_EQ(3u, q.size());
    EXPECT_EQ(box(91, 109, 297, 319), q[0].xy);
    EXPECT_EQ(box(83, 101, 266, 288), q[0].st);
    EXPECT_NEAR(241.8f, q[1].xy[0][1], 1e-3);   // thumb centre 253.8
    EXPECT_NEAR(265.8f, q[1].xy[1][1], 1e-3);
    EXPECT_EQ(box(83, 101, 240, 264), q[1].st);
    EXPECT_EQ(box(91, 109, 79, 101), q[2].xy);
    EXPECT_EQ(box(83, 101, 216, 238), q[2].st);

    struct row {
        float x, y;
        int want;
        int grabbed;
    };
    // A grab takes the value from the pointer at once, so 20 becomes 21 at 250 before any
    // movement. The lower arrow raises the value and the upper one lowers it, by 1, and the track
    // steps by 10. Across, 89 and 111 still count while 88 and 112 miss.
    const row rows[] = {{100, 250, 21, 1}, {100, 85, 21, 0},  {100, 99, 21, 0},  {100, 130, 30, 0},
                        {100, 280, 10, 0}, {100, 301, 19, 0}, {100, 320, 19, 0}, {100, 79, 20, 0},
                        {100, 321, 20, 0}, {100, 75, 20, 0},  {88, 130, 20, 0},  {112, 130, 20, 0},
                        {89, 130, 30, 0},  {111, 130, 30, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << " " << r.y);
        rest();
        value = 20;
        frame(r.x, r.y, press);
        EXPECT_EQ(r.grabbed, slider(&value));
        EXPECT_EQ(r.want, value);
    }
    // grabbed, the drag goes on anywhere; at or above 299 it is the minimum
    rest();
    value = 20;
    frame(100, 250, press);
    slider(&value);
    for (float y : {299.0f, 400.0f}) {
        frame(500, y, hold);
        EXPECT_EQ(1, slider(&value));
        EXPECT_EQ(0, value);
    }
    EXPECT_EQ(0.5f, quads(512).back().red) << "a grabbed slider is lit";
    frame(500, 400);
    EXPECT_EQ(0, slider(&value));
    // The grab is kept per slider under the index passed in, here 1, so sliders on screen together
    // need different indices.
    EXPECT_EQ(0, btn_scroll.slider_grabbed[1]);
}

TEST_F(Scroll, VerticalSliderHeldOnTheTrackStepsUntilTheThumbArrivesAndGrabs)
{
    int value = 20;
    frame(100, 150, press);
    slider(&value);
    EXPECT_EQ(30, value);
    frame(100, 150, hold, true, false);   // a tick within the first quarter second
    slider(&value);
    EXPECT_EQ(30, value);
    // At 70 the thumb's centre is 163.3 and its lower edge 151.3, just short of the pointer at
    // 150, so one more step to 80 is due.
    for (int want : {40, 50, 60, 70, 80}) {
        frame(100, 150, hold, false, true);   // no tick: no step
        slider(&value);
        frame(100, 150, hold, true, true);
        EXPECT_EQ(0, slider(&value));
        EXPECT_EQ(want, value);
    }
    // at 80 the thumb (centre 145.2) lies under the pointer: it grabs and drags
    frame(100, 150, hold, false, true);
    EXPECT_EQ(1, slider(&value));
    // The grab needs no tick, and it replaces the stepped 80 with the value read from the pointer,
    // 78.
    EXPECT_EQ(78, value);
}

TEST_F(Scroll, VerticalSliderPullsItsValueInAndIgnoresAnEmptyRange)
{
    int value = 150;
    slider(&value);
    // The slider writes the limited value back even without a press, whereas the scroll bar leaves
    // a value beyond its maximum alone.
    EXPECT_EQ(100, value);
    quads(512);
    value = 150;
    EXPECT_EQ(0, BTN_vert_slider(0, 100, 100, 300, 5, 5, &value));
    EXPECT_EQ(150, value);
    EXPECT_EQ(1u, bars().size()) << "the track alone";
    EXPECT_TRUE(quads(512).empty());
}

TEST_F(Scroll, TooManySlidersEndsTheProgram)
{
    for (int index : {4, -1}) {
        // The call ends the whole process with status 1, so it runs in a child; made here
        // directly, it would take the test run with it.
        const child_result r = run_in_child([index] {
            int value = 0;
            BTN_vert_slider(index, 100, 100, 300, 0, 100, &value);
        });
        EXPECT_EQ(1, r.status) << index;
        EXPECT_NE(std::string::npos, r.out.find("Too many sliders!")) << r.out;
    }
}

TEST_F(Scroll, HorizontalSliderFillsFromTheStartAndDragsWithinItsBox)
{
    // 0.1 of 10 over a length of 200 is a fill of 2, and the knob is centred there, at 102. In the
    // label string, the bar separates the texts of the two ends and the brace starts the tip.
    float value = 0.1f;
    BTN_horz_slider(100, 50, 200, 60, 0, 10, &value, 1, "Low|High{tip", "Volume");
    // a fill of 2 is shorter than the fill bar's two caps, which the frames then leave out
    EXPECT_EQ(1u, bars().size());
    const std::vector<quad> knob = quads(512);
    ASSERT_EQ(1u, knob.size());
    BTN_horz_slider(100, 50, 200, 60, 0, 10, &value, 1, "Low|High{tip", "Volume");
    expect_text({right("Low", 92, 49), left("High", 308, 49), centre("Volume", 200, 65)});
    EXPECT_EQ(box(93, 111, 41, 63), knob[0].xy);
    EXPECT_EQ(box(263, 281, 267, 289), knob[0].st);

    struct fill_row {
        float value;
        float width;   // 0: none
    };
    const fill_row fills[] = {{9.9f, 198}, {0, 0}, {-3, 0}, {5, 100}};
    for (const fill_row& f : fills) {
        value = f.value;
        quads(512);
        BTN_horz_slider(100, 50, 200, 60, 0, 10, &value, 0, "", "");
        const auto b = bars();
        EXPECT_EQ(f.width, b.size() > 1 ? b[1][1] - b[1][0] : 0) << f.value;
    }
    EXPECT_TRUE(quads(512).empty()) << "no knob when not interactive";

    struct drag_row {
        float x;
        float want;
        int result;
    };
    // The held button alone is enough, with no press frame before it. The pointer may go 20 past
    // either end, where the value stays at the limit, but at 321 the drag stops and 7 is kept:
    // this slider does not hold on to the pointer as a thumb does.
    const drag_row drags[] = {{80, 0, 1}, {90, 0, 1}, {200, 5, 1}, {320, 10, 1}, {321, 7, 0}};
    for (const drag_row& d : drags) {
        value = 7;
        frame(d.x, 50, hold);
        EXPECT_EQ(d.result, BTN_horz_slider(100, 50, 200, 60, 0, 10, &value, 1, "", ""));
        EXPECT_EQ(d.want, value) << d.x;
    }
    frame(200, 50, hold);
    EXPECT_EQ(0, BTN_horz_slider(100, 50, 200, 60, 0, 10, &value, 0, "", "")) << "not interactive";
    // Hovering with the button up is enough to set the tip.
    frame(100, 50);
    BTN_horz_slider(100, 50, 200, 60, 0, 10, &value, 1, "a{the tip", "");
    EXPECT_EQ("the tip", help.pending_tip);
}

TEST_F(Scroll, HorizontalSliderFillAndKnobDisagreeOnAReversedRange)
{
    float value = 2.5f;
    // With 10 at the start and 0 at the end, the fill is (2.5 - 10) / (0 - 10) = 0.75 of 200,
    // ending at 250, while the knob is centred at 150, a quarter of the way along.
    BTN_horz_slider(100, 50, 200, 60, 10, 0, &value, 1, "", "");
    EXPECT_EQ(250, bars().at(1)[1]) << "a fill of 150";
    EXPECT_EQ(box(141, 159, 41, 63), quads(512).at(0).xy);
    value = 5;
    BTN_horz_slider(100, 50, 200, 93, 0, 10, &value, 0, "", "");
    EXPECT_EQ(1u, bars().size()) << "slot 93 draws no fill";
}

TEST_F(Scroll, TabsSitInRowsUnderTheWindowTop)
{
    int selected = 0;
    struct row {
        float x, y;
        int hit;
    };
    // The first two presses are opposite corners that still hit. The hit area is narrower than the
    // drawing: 275 misses although the tab's quad reaches 278.
    const row rows[] = {{179, 685, 1}, {269, 711, 1}, {229, 698, 1}, {275, 698, 0}, {229, 712, 0}, {178, 698, 0}};
    for (const row& r : rows) {
        selected = 0;
        frame(r.x, r.y, press);
        EXPECT_EQ(r.hit, BTN_tab(2, 1, &selected, 9, "Tab")) << r.x << " " << r.y;
        EXPECT_EQ(r.hit ? 9 : 0, selected);
    }
    quads(512);
    frame(0, 0);
    selected = 9;
    BTN_tab(2, 1, &selected, 9, "Tab");
    BTN_tab(3, 1, &selected, 4, "Other");
    const std::vector<quad> q = quads(512);
    // A quad is 98 wide but the next column's text starts only 88 further on, so neighbouring tabs
    // overlap by 10. The selected tab and the others are cut from different rows of the sheet.
    EXPECT_EQ(box(180, 278, 685, 711), q.at(0).xy);
    EXPECT_EQ(box(204, 302, 486, 512), q.at(0).st);
    EXPECT_EQ(box(204, 302, 459, 485), q.at(1).st);
    // Reading the quads emptied the recording, so both tabs are drawn again for the text check.
    BTN_tab(2, 1, &selected, 9, "Tab");
    BTN_tab(3, 1, &selected, 4, "Other");
    expect_text({left("Tab", 189, 694), left("Other", 277, 694)});
}

// The power is taken of the base's size and the sign put back, so a negative base works with a
// fractional exponent, where std::pow gives NaN. A base of zero gives 0 even for a negative
// exponent, and so does NaN, so neither infinity nor NaN comes out of these cases.
TEST(SignedPower, KeepsTheSignOfTheBase)
{
    EXPECT_EQ(100.0f, xpow(10, 2));
    EXPECT_NEAR(-2.0f, xpow(-8, 1.0f / 3), 1e-6);
    EXPECT_EQ(0.0f, xpow(0, -1));
    EXPECT_EQ(0.0f, xpow(std::nanf(""), 2));
    EXPECT_EQ(0.001f, xpow(10, -3));
}
