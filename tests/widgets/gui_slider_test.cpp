// Sliders and the switch with a recording provider and painted art (thumb
// 20 x 40 in two rows, track 100 x 6): geometry, the controller's steps,
// presses on the track and the thumb with their edit brackets, a swipe-aware
// slider under an ancestor that takes drags handed up, equal limits, and a
// concrete switch writing 0 or 1 on release.
#include "event_art_fixture.h"
#include "recording_controller.h"

#include "gui_slider.h"
#include "mnw.h"

#include <array>
#include <cmath>

using namespace widgets_test;

namespace {

using rect4 = std::array<int, 4>;
constexpr int k_id = 3;

class SliderTest : public event_art_test {
protected:
    void SetUp() override
    {
        event_art_test::SetUp();
        picture("thumb.png", 20, 40, "#c0c0c0");
        picture("track.png", 100, 6, "#404040");
        picture("track_v.png", 6, 100, "#404040");
        provider.limits[k_id] = {0, 10};
    }

    // 200 x 40 at (100, 100); a vertical one is 40 x 200.
    gui_slider& make(bool vertical = false, bool swipe_aware = false, gui_widget* parent = nullptr)
    {
        // The 0.4 is the thumb's overhang: 0.4 * 20 = 8 points between the slider's end and the
        // track's. Together with the track's 100 this gives the minimum width of 116. The parent
        // owns the slider; tests that make one per row delete it at the row's end, so that presses
        // meet a single slider.
        auto* s = new gui_slider(k_id, &provider, "thumb.png", vertical ? "track_v.png" : "track.png", "", "",
                                 vertical, 100, 0.4f, swipe_aware, parent ? parent : root, false);
        if (vertical) s->set_bounds(100, 100, 140, 300);
        else s->set_bounds(100, 100, 300, 140);
        return *s;
    }
    static rect4 thumb_of(gui_slider& s)
    {
        rect4 r;
        s.get_thumb_bounds(r.data());
        return r;
    }
    // The provider's calls that matter to edits, "begin", "end" and "set <value>".
    std::vector<std::string> edits()
    {
        std::vector<std::string> out;
        for (const auto& l : provider.log) {
            if (l.starts_with("begin_control_edit")) out.push_back("begin");
            else if (l.starts_with("end_control_edit")) out.push_back("end");
            else if (l.starts_with("set_control_value")) out.push_back("set");
        }
        provider.log.clear();
        return out;
    }

    halden_test::recording_controller provider;
};

// A concrete switch: its own edit brackets go to the log.
class logging_switch : public gui_switch {
public:
    // The switch reads and writes values through the provider it is given, but takes the edit
    // brackets itself. Those land in log while writes land in provider.log, so a test can count
    // them apart.
    logging_switch(gui_controls_provider* values, gui_widget* parent, event_log* log)
        : gui_switch("thumb.png", values, 60, parent, nullptr), log(log)
    {
    }
    void begin_control_edit(int) override { log->push_back("switch begin"); }
    void end_control_edit(int) override { log->push_back("switch end"); }
    float get_control_detent_spacing(int) override { return 0; }
    void control_subscribe(int, UTL_listener*, long, long) override {}
    event_log* log;
};

} // namespace

TEST_F(SliderTest, TheThumbTravelsTheTrackPastEachEndByItsOverhang)
{
    // The centre travels 180 points, 110..290, for the whole range. Value 5 of 0..10 stands at 110
    // + 90 = 200, so the thumb spans 190..210. Position counts from the first limit to the second,
    // which is why 10 in {10, 0} is at the low end. A ratio that is no number, as from infinite
    // limits, also rests there.
    struct thumb_case {
        const char* name;
        bool vertical;
        std::pair<float, float> limits;
        float value;
        rect4 thumb;
    };
    // the track is inset 8 (0.4 of the thumb) from each end; the thumb's
    // centre runs from 2 inside one end of it to 2 inside the other
    const thumb_case cases[] = {
        {"low end", false, {0, 10}, 0, {100, 110, 120, 130}},
        {"middle", false, {0, 10}, 5, {190, 110, 210, 130}},
        {"high end", false, {0, 10}, 10, {280, 110, 300, 130}},
        {"above the limits", false, {0, 10}, 15, {280, 110, 300, 130}},
        {"below the limits", false, {0, 10}, -5, {100, 110, 120, 130}},
        {"reversed limits", false, {10, 0}, 10, {100, 110, 120, 130}},
        {"equal limits: the middle", false, {4, 4}, 9, {190, 110, 210, 130}},
        {"vertical, high end", true, {0, 10}, 10, {110, 280, 130, 300}},
        {"a value that is no number rests at the low end", false, {0, 10}, std::nanf(""), {100, 110, 120, 130}},
        {"limits that are no number", false, {std::nanf(""), 10}, 5, {100, 110, 120, 130}},
        {"infinite limits", false, {-INFINITY, INFINITY}, 5, {100, 110, 120, 130}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The slider is made before its limits and value are set: it must read the provider when
        // asked for bounds, not keep what it saw when built.
        gui_slider& s = make(c.vertical);
        provider.limits[k_id] = c.limits;
        provider.values[k_id] = c.value;
        rect4 track;
        s.get_track_bounds(track.data());
        EXPECT_EQ(track, (c.vertical ? rect4{117, 108, 123, 292} : rect4{108, 117, 292, 123}));
        EXPECT_EQ(thumb_of(s), c.thumb);
        delete &s;
    }
    gui_slider& s = make();
    int w = 0, h = 0;
    s.minimum_width(w);
    s.minimum_height(0, h);
    EXPECT_EQ(w, 116);
    EXPECT_EQ(h, 20);
    // The last row left infinite limits behind, so the thumb is at the low end, 100..120, and x
    // 110 is on it.
    provider.values[k_id] = 0;
    mnw.mouse_x = 110;
    mnw.mouse_y = 120;
    mouse_cursor_type c = mc_default;
    EXPECT_EQ(s.cursor_adjust(110, 120, &c), gui_ate_it);
    EXPECT_EQ(c, mc_handle);
    EXPECT_EQ(s.cursor_adjust(200, 120, &c), gui_pass_it_up);
}

TEST_F(SliderTest, ControllerStepsByTheDetentOrATenthAndStopsAtTheLimits)
{
    struct step_case {
        const char* name;
        bool vertical;
        controller_button button;
        int flags;
        float detent, from;
        bool handled;
        float to;
    };
    // With no detent a step is a tenth of the range, 1 for 0..10; a detent replaces it, 3 - 2.5 =
    // 0.5. A step past a limit is cut to it and still counts as handled. A button for the other
    // axis is refused and writes nothing.
    const step_case cases[] = {
        {"right adds a tenth", false, cb_right, cb_flag_pressed, 0, 3, true, 4},
        {"stops at the top", false, cb_right, cb_flag_pressed, 0, 9.5f, true, 10},
        {"left by the detent", false, cb_left, cb_flag_pressed, 2.5f, 3, true, 0.5f},
        {"stops at the bottom", false, cb_left, cb_flag_pressed, 0, 0.5f, true, 0},
        {"a repeat counts", false, cb_right, 0, 0, 3, true, 4},
        {"a release does not", false, cb_right, cb_flag_released, 0, 3, false, 3},
        {"up on a horizontal slider", false, cb_up, cb_flag_pressed, 0, 3, false, 3},
        {"up on a vertical slider", true, cb_up, cb_flag_pressed, 0, 3, true, 4},
        {"select", false, cb_activate, cb_flag_pressed, 0, 3, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui_slider& s = make(c.vertical);
        provider.values[k_id] = c.from;
        provider.detents[k_id] = c.detent;
        provider.log.clear();
        EXPECT_EQ(s.handle_controller_input(c.button, c.flags), c.handled);
        EXPECT_FLOAT_EQ(provider.values[k_id], c.to);
        EXPECT_EQ(edits(), c.handled ? (std::vector<std::string>{"begin", "set", "end"}) : std::vector<std::string>{});
        delete &s;
    }
}

TEST_F(SliderTest, ATrackPressJumpsTheThumbThereInOneEditAndTheDragFollows)
{
    gui_slider& s = make();
    provider.log.clear();
    EXPECT_EQ(press(250, 120), 0);
    rect4 t = thumb_of(s);
    EXPECT_EQ((t[0] + t[2]) / 2, 250);   // the thumb's centre under the pointer
    // The value for centre 250 is (250 - 110) / 180 * 10 = 140 / 18, with 110..290 as the centre's
    // travel.
    EXPECT_FLOAT_EQ(provider.values[k_id], 140.0f / 18);
    drag(160, 120);
    EXPECT_FLOAT_EQ(provider.values[k_id], 50.0f / 18);
    release(160, 120);
    EXPECT_EQ(edits(), (std::vector<std::string>{"begin", "set", "end", "set", "end"}));
}

TEST_F(SliderTest, AThumbDragMapsItsDistanceInsideOneEdit)
{
    gui_slider& s = make();
    provider.values[k_id] = 0;
    provider.log.clear();
    // The thumb is held 5 points left of its centre and must not jump there. The value follows the
    // distance moved, 50 of 180 points, and so is 50 / 18; taking the pointer as the centre would
    // give 45 / 18.
    EXPECT_EQ(press(105, 120), 0);   // 5 into the thumb
    EXPECT_TRUE(s.is_dragging());
    drag(155, 120);
    EXPECT_FLOAT_EQ(provider.values[k_id], 50.0f / 18);
    release(155, 120);
    EXPECT_FALSE(s.is_dragging());
    EXPECT_EQ(edits(), (std::vector<std::string>{"begin", "set", "end"}));
}

TEST_F(SliderTest, ASwipeAwareSliderHandsUpDragsThatLeaveItsAxis)
{
    struct swipe_case {
        const char* name;
        float dx, dy;
        bool handed_up;
    };
    // The angle is measured from the slider's axis once the pointer has left the slop: 11.5 over
    // 20 is about 30 degrees, 5 over 20 about 14. A move of (3, 1) is too short to judge, so it is
    // neither handed up nor turned into a value.
    const swipe_case cases[] = {
        {"mostly vertical", 2, 20, true},
        {"30 degrees off the axis", 20, 11.5f, true},
        {"within 22.5 degrees", 20, 5, false},
        {"still within the slop", 3, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // a stand-in for a vertical scroller: it takes what is handed up
        auto& scroller = child("scroller", *root, {0, 0, 640, 480}, gui_flag_take_drag);
        make(false, true, &scroller);
        provider.values[k_id] = 0;
        provider.log.clear();
        log.clear();
        at(1);
        press(110, 120);
        at(1.2f);
        drag(110 + c.dx, 120 + c.dy);
        // The ancestor gets a press of its own at the point where the drag was handed up, not at
        // the original press, so it starts without a jump.
        const bool scroller_took = std::find(log.begin(), log.end(), "scroller down " + pt(110 + c.dx, 120 + c.dy) +
                                             " 1") != log.end();
        EXPECT_EQ(scroller_took, c.handed_up);
        EXPECT_EQ(provider.values[k_id] != 0, !c.handed_up && c.dx > 5);
        // the thumb press opened an edit: a hand-over closes it as a release would
        release(110 + c.dx, 120 + c.dy);
        // The release that comes after a hand-over adds no second end. Within the slop the edit
        // opens and closes with no write in between.
        EXPECT_EQ(edits(), c.handed_up || c.dx <= 5 ? (std::vector<std::string>{"begin", "end"})
                                                    : (std::vector<std::string>{"begin", "set", "end"}));
        delete &scroller;
    }
}

TEST_F(SliderTest, EqualLimitsPassPressesAndHideTheThumb)
{
    gui_slider& s = make();
    for (float hi : {10.0f, 0.0f}) {
        SCOPED_TRACE(hi);
        // Changed under the same slider: {0, 0} leaves no range to drag over, so the thumb is not
        // drawn and a press at the same point is not taken. press returns 0 when the slider takes
        // it.
        provider.limits[k_id] = {0, hi};
        forget_drawn();
        frame(s);
        EXPECT_EQ(drawn().size(), hi ? 2u : 1u);   // the track, and the thumb when there is a range
        EXPECT_EQ(press(110, 120), hi ? 0 : 1);
        release(110, 120);
    }
}

TEST_F(SliderTest, ASwitchWritesOnOrOffOnReleaseAndNothingOnCancel)
{
    // 60 points of travel for a 20-point thumb: the thumb's left edge runs 100..140
    struct switch_case {
        const char* name;
        float drag_to;   // 0: no drag
        bool cancel;
        const char* written;   // null: nothing
    };
    // The pointer takes the thumb at 150. Moving it to 110 shifts the thumb's left edge from 140
    // to 100, the off end, so the release writes 0. A press and release without a move writes 1
    // and does not toggle.
    const switch_case cases[] = {
        {"a press and release of the thumb", 0, false, "1.000000"},
        {"dragged to the left half", 110, false, "0.000000"},
        {"dragged, then cancelled", 110, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* sw = new logging_switch(&provider, root, &log);
        sw->set_bounds(100, 100, 160, 120);
        provider.values[-1] = 0.3f;
        provider.log.clear();
        log.clear();
        // 0.3 counts as on: the thumb stands at the right end once pressed
        EXPECT_EQ(press(150, 110), 0);
        // While pressed the switch answers with its own value, 0.3 taken as 1; the provider is
        // written on release. After a cancel the answer comes from the provider again, still 0.3.
        EXPECT_EQ(sw->get_control_value(-1), 1.0f);
        if (c.drag_to) drag(c.drag_to, 110);
        if (c.cancel) cancel();
        else release(c.drag_to ? c.drag_to : 150, 110);
        std::vector<std::string> writes;
        for (const auto& l : provider.log)
            if (l.starts_with("set_control_value")) writes.push_back(l);
        EXPECT_EQ(writes, c.written ? std::vector<std::string>{std::string("set_control_value -1 ") + c.written}
                                    : std::vector<std::string>{});
        EXPECT_EQ(sw->get_control_value(-1), c.written ? provider.values[-1] : 0.3f);
        // The brackets must balance on a cancel as well, or the edit would stay open.
        EXPECT_EQ(std::count(log.begin(), log.end(), "switch begin"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "switch end"), 1);
        delete sw;
    }
    // a press beside the thumb and the (art-less, flat) track is not the switch's
    auto* sw = new logging_switch(&provider, root, &log);
    sw->set_bounds(100, 100, 160, 120);
    provider.values[-1] = 0.3f;
    // With 0.3 taken as on, the thumb covers 140..160, so x 130 misses it although it is inside
    // the switch's bounds. Nothing may start, and the value stays 0.3.
    EXPECT_EQ(sw->click_down(130, 102, 0, 1), gui_pass_it_up);
    EXPECT_EQ(sw->get_control_value(-1), 0.3f);
}
