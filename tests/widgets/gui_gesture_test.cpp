// Gesture recognisers: the state machine, the kinds' finger tracking and
// thresholds, and the dispatcher's arbitration, with scripted events whose
// time stamps the tests choose.
#include "event_fixture.h"

#include "gui_gesture_kinds.h"
#include "gui_gesture_recognizer.h"
#include "gui_timer.h"

#include <cmath>
#include <memory>

namespace widgets_test {
namespace {

// Indexed directly by gesture_event_t, so the order must follow that enum's values.
const char* const k_events[] = {"began", "changed", "ended", "recognized"};

// Hears gestures into the log and may veto recognisers of other widgets.
class gesture_widget : public rec_widget {
public:
    using rec_widget::rec_widget;
    void on_gesture_event(int id, gesture_event_t ev, gesture_metadata_t const& m) override
    {
        // The space before the "g" matters: heard() picks out gesture lines by it.
        note("g" + std::to_string(id) + " " + k_events[ev]);
        last = m;
    }
    // Cancelling has its own callback without metadata, so last keeps the values of the event
    // before it.
    void on_gesture_cancelled(int id) override { note("g" + std::to_string(id) + " cancelled"); }
    bool gesture_can_begin(gui_gesture_recognizer const*) const override { return allows; }
    bool allows = true;
    gesture_metadata_t last;
};

// Despite the name it allows beginning until a test clears begin; running together is refused by
// default.
class refusing_delegate : public gui_gesture_delegate {
public:
    bool delegate_says_gesture_can_begin(gui_gesture_recognizer const*) const override { return begin; }
    bool delegate_says_gesture_can_run_simultaneously(gui_gesture_recognizer const*,
                                                      gui_gesture_recognizer const*) const override
    {
        return together;
    }
    bool begin = true, together = false;
};

// The button doubles as the finger number, and commit 0 marks a move that has not been committed
// yet.
click_event_info_t at_time(float x, float y, int button, double t, int commit = 1)
{
    click_event_info_t e;
    e.x = x;
    e.y = y;
    e.button = button;
    e.time = t;
    e.commit = commit;
    return e;
}

class gesture_test : public event_test {
protected:
    // Recognisers go first because they point at widgets that the base fixture tears down.
    // Resetting the timers drops any wait a multiple tap has left running. The last check proves
    // that each recogniser left the shared active list.
    void TearDown() override
    {
        recognizers.clear();   // before the widgets they watch
        gui_timer::reset();
        event_test::TearDown();
        EXPECT_TRUE(gui_gesture_recognizer::s_active_gestures.empty());
    }
    gesture_widget& gw(const char* name, gui_widget& parent, rect b)
    {
        return *new gesture_widget(name, &parent, &log, b);
    }
    template <class K>
    K& make(int id, gui_widget& w)
    {
        auto r = std::make_unique<K>(id, &w);
        K& out = *r;
        recognizers.push_back(std::move(r));
        return out;
    }
    // Direct feeding, without the dispatcher.
    static void down(gui_gesture_recognizer& r, float x, float y, double t, int f = 0) { r.inform_click_down(at_time(x, y, f, t)); }
    static void move(gui_gesture_recognizer& r, float x, float y, double t, int f = 0) { r.inform_click_drag(at_time(x, y, f, t)); }
    static void up(gui_gesture_recognizer& r, float x, float y, double t, int f = 0) { r.inform_click_up(at_time(x, y, f, t)); }
    // These go through the dispatcher, and the answer is cast to int so that tests can compare it
    // with 0 and 1.
    int tpress(float x, float y, double t, int b = 0) { return int(gui_event_dispatcher::event_mouse_down(at_time(x, y, b, t), 1)); }
    int tdrag(float x, float y, double t, int b = 0) { return int(gui_event_dispatcher::event_mouse_drag(at_time(x, y, b, t))); }
    int trelease(float x, float y, double t, int b = 0) { return int(gui_event_dispatcher::event_mouse_up(at_time(x, y, b, t))); }
    // The gesture lines of the log only.
    event_log heard()
    {
        event_log out;
        // Taking the log empties it, so a bare call to heard() serves to throw away lines a test
        // does not care about.
        for (auto& l : take())
            if (l.find(" g") != std::string::npos) out.push_back(l);
        return out;
    }

    std::vector<std::unique_ptr<gui_gesture_recognizer>> recognizers;
};

// ---------------------------------------------------------------------------
// the core

TEST_F(gesture_test, DeliversAtOnceWithoutDependenciesAndHoldsBackUntilTheyFail)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    auto& drag = make<gui_gesture_drag_recognizer>(1, w);
    down(drag, 10, 10, 1.0);
    move(drag, 20, 10, 1.1);
    EXPECT_EQ(heard(), event_log{"w g1 began"});
    // The drag starts where it was recognised, at 20, and not at the press at 10.
    EXPECT_EQ(drag.last_metadata.drag_start_x, 20);
    EXPECT_DOUBLE_EQ(drag.last_metadata.time, 1.1);
    up(drag, 20, 10, 1.2);
    EXPECT_EQ(heard(), event_log{"w g1 ended"});
    gui_gesture_utils::reset_resettable_gestures();

    // a tap that must wait for a (vertical) drag to fail
    auto& tap = make<gui_gesture_tap_recognizer>(2, w);
    auto& vdrag = make<gui_gesture_drag_recognizer>(3, w);
    vdrag.directions = 2;
    tap.require_recognizer_to_fail(&vdrag);
    // Repeated on purpose: a dependency registered twice must be stored once.
    tap.require_recognizer_to_fail(&vdrag);
    EXPECT_EQ(tap.failure_dependencies.size(), 1u);
    down(tap, 10, 10, 2.0);
    down(vdrag, 10, 10, 2.0);
    // The tap is complete here, but its event waits in the queue, since the vertical drag is still
    // possible.
    up(tap, 10, 10, 2.1);
    EXPECT_EQ(heard(), event_log{});
    EXPECT_EQ(tap.queued_events.size(), 1u);
    // Resetting now would lose the queued event, so a recogniser that holds one is not resettable.
    EXPECT_FALSE(tap.is_resettable());
    up(vdrag, 10, 10, 2.1);   // never began: fails, which frees the tap
    EXPECT_EQ(heard(), event_log{"w g2 recognized"});
    EXPECT_TRUE(tap.queued_events.empty());
    gui_gesture_utils::reset_resettable_gestures();
    EXPECT_EQ(tap.state, gs_ready);
}

TEST_F(gesture_test, TransitionTable)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    auto& r = make<gui_gesture_drag_recognizer>(1, w);
    struct row {
        gesture_state_t from, to, after;
        // What set_state() returns. False does not always mean refused: ready to possible is a
        // legal move that has nothing to deliver, and the after column tells the two apart.
        bool heard;
    };
    const row rows[] = {
        {gs_ready, gs_possible, gs_possible, false}, {gs_possible, gs_began, gs_began, true},
        {gs_possible, gs_ended, gs_ended, true},      {gs_began, gs_changed, gs_changed, true},
        {gs_changed, gs_changed, gs_changed, true},   {gs_changed, gs_ended, gs_ended, true},
        {gs_began, gs_cancelled, gs_cancelled, true}, {gs_began, gs_failed, gs_began, false},
        {gs_ended, gs_possible, gs_ended, false},     {gs_cancelled, gs_changed, gs_cancelled, false},
        {gs_ready, gs_began, gs_ready, false},        {gs_possible, gs_changed, gs_possible, false},
    };
    for (const row& c : rows) {
        // Written directly to set up each starting state without going through the transitions
        // under test.
        r.state = c.from;
        EXPECT_EQ(r.set_state(c.to), c.heard) << c.from << " -> " << c.to;
        EXPECT_EQ(r.state, c.after) << c.from << " -> " << c.to;
    }
    // The states were forced, so the recogniser is put back by hand before it is destroyed.
    r.state = gs_ready;
}

TEST_F(gesture_test, FailingBeginsCancelledOrIgnoredAndResetsWhatIsFinished)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    auto& drag = make<gui_gesture_drag_recognizer>(1, w);
    auto& tap = make<gui_gesture_tap_recognizer>(2, w);
    down(drag, 0, 0, 1.0);
    // A move of 6 passes the drag's begin threshold, so the failure that follows hits a gesture
    // its widget has already heard of. It must therefore be told of a cancel.
    move(drag, 6, 0, 1.1);
    drag.gesture_failing();   // began: ends cancelled
    EXPECT_EQ(drag.state, gs_cancelled);
    EXPECT_EQ(heard(), (event_log{"w g1 began", "w g1 cancelled"}));

    down(tap, 0, 0, 1.2);
    up(tap, 0, 0, 1.3);
    EXPECT_EQ(tap.state, gs_ended);
    tap.gesture_failing();   // discrete and ended: no effect
    EXPECT_EQ(tap.state, gs_ended);

    // a third one's failure resets both finished ones
    auto& other = make<gui_gesture_drag_recognizer>(3, w);
    down(other, 0, 0, 1.4);
    // This one fails from possible, which is silent. The failure also triggers the reset of
    // whatever is finished, here the cancelled drag and the ended tap.
    other.gesture_failing();
    for (auto* r : {static_cast<gui_gesture_recognizer*>(&drag), static_cast<gui_gesture_recognizer*>(&tap),
                    static_cast<gui_gesture_recognizer*>(&other)})
        EXPECT_EQ(r->state, gs_ready) << r->name;
    EXPECT_TRUE(gui_gesture_recognizer::s_active_gestures.empty());
    heard();

    refusing_delegate no;
    no.begin = false;
    drag.set_delegate(&no);
    down(drag, 0, 0, 2.0);
    // Far enough to begin, but the delegate refuses, and a refused beginning counts as a failure.
    // Hence no event and an immediate return to ready.
    move(drag, 10, 0, 2.1);
    EXPECT_EQ(heard(), event_log{});
    EXPECT_EQ(drag.state, gs_ready);   // failed, then reset at once
}

TEST_F(gesture_test, WantsFingerEvent)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    auto& r = make<gui_gesture_drag_recognizer>(1, w);
    const click_event_info_t e = at_time(0, 0, 0, 0);
    EXPECT_TRUE(r.wants_finger_event(true, e));
    // The first argument says whether a finger is coming down. A ready recogniser has seen no
    // press, so it has no use for a move.
    EXPECT_FALSE(r.wants_finger_event(false, e));   // a drag while ready
    r.state = gs_ended;
    // Once ended, it takes no new finger until it has been reset.
    EXPECT_FALSE(r.wants_finger_event(true, e));
    r.state = gs_ready;
}

TEST_F(gesture_test, SafetyHelpers)
{
    gesture_widget& slider = gw("slider", *root, {0, 0, 50, 50});
    gesture_widget& other = gw("other", *root, {0, 0, 100, 100});
    auto& hdrag = make<gui_gesture_drag_recognizer>(1, other);
    auto& own = make<gui_gesture_drag_recognizer>(2, slider);
    auto& tap = make<gui_gesture_tap_recognizer>(3, other);
    // The drag recognises horizontal movement by default. On another widget it passes with the
    // flag true and fails with it false, while the slider's own drag passes either way.
    EXPECT_TRUE(gui_gesture_utils::is_gesture_safe_for_linear_widget(&slider, true, &hdrag));
    EXPECT_FALSE(gui_gesture_utils::is_gesture_safe_for_linear_widget(&slider, false, &hdrag));
    EXPECT_TRUE(gui_gesture_utils::is_gesture_safe_for_linear_widget(&slider, true, &own));
    EXPECT_TRUE(gui_gesture_utils::is_gesture_safe_for_linear_widget(&slider, false, &own));
    EXPECT_TRUE(gui_gesture_utils::is_gesture_safe_for_clickable_widget(&slider, &hdrag));
    // A tap on another widget competes for the same click, whereas a drag needs movement that a
    // click does not have.
    EXPECT_FALSE(gui_gesture_utils::is_gesture_safe_for_clickable_widget(&slider, &tap));
}

// ---------------------------------------------------------------------------
// finger tracking and the kinds

TEST_F(gesture_test, FingerTrackingBlendsHoldsUncommittedMovesAndAveragesFingers)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    auto& r = make<gui_gesture_drag_recognizer>(1, w);
    // Out of reach for the moves below, so the state stays possible and tracking can be watched
    // alone.
    r.begin_threshold = 100;   // tracking only
    r.set_blend_ratio(0.5f);
    down(r, 0, 0, 1.0);
    move(r, 10, 0, 1.5);
    float c[2];
    r.get_curr_finger_loc(0, c);
    // Halfway between the old 0 and the new 10, by the blend ratio of 0.5.
    EXPECT_FLOAT_EQ(c[0], 5);
    // The uncommitted move carries time 9.0 to x 40; the time stamp must remain at 1.5.
    r.inform_click_drag(at_time(40, 0, 0, 9.0, 0));
    EXPECT_DOUBLE_EQ(r.get_curr_timestamp(), 1.5);   // commit 0: no time, no event
    EXPECT_EQ(r.state, gs_possible);

    r.reset_internal();
    r.set_blend_ratio(1.0f);
    down(r, 0, 0, 2.0);
    down(r, 20, 10, 2.2, 1);
    // The mean of (0, 0) and (20, 10). The previous and initial centroids are both expected at x
    // 0, where the first finger landed, so the second finger's arrival does not rewrite them.
    r.get_curr_centroid(c);
    EXPECT_FLOAT_EQ(c[0], 10);
    EXPECT_FLOAT_EQ(c[1], 5);
    r.get_prev_centroid(c);
    EXPECT_FLOAT_EQ(c[0], 0);
    r.get_init_centroid(c);
    EXPECT_FLOAT_EQ(c[0], 0);
    EXPECT_EQ(r.get_finger_count(), 2);
    r.reset_internal();
}

TEST_F(gesture_test, TapThresholds)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    struct tcase {
        float dx;
        const char* expect;
    };
    // A tap may wander exactly 8 from its press; 8.5 is too far.
    for (const tcase& c : {tcase{8.0f, "recognized"}, tcase{8.5f, "failed"}}) {
        auto& tap = make<gui_gesture_tap_recognizer>(1, w);
        down(tap, 10, 10, 1.0);
        move(tap, 10 + c.dx, 10, 1.1);
        // A failed recogniser is reset at once, so ready before the release means that the move
        // has failed it.
        const bool failed_early = tap.state == gs_ready;
        up(tap, 10 + c.dx, 10, 1.2);
        EXPECT_EQ(failed_early, std::string(c.expect) == "failed") << c.dx;
        EXPECT_EQ(heard().size(), std::string(c.expect) == "recognized" ? 1u : 0u) << c.dx;
        // Each case needs a fresh recogniser, and the reference above dies here.
        recognizers.clear();
    }
    EXPECT_TRUE(gui_gesture_recognizer::s_active_gestures.empty());

    // two taps: the second within 0.35 s of the first release
    for (float gap : {0.3f, 0.4f}) {
        auto& tap = make<gui_gesture_tap_recognizer>(2, w);
        tap.required_taps = 2;
        // The wait between taps runs on the timer clock, not on the event time stamps, so both are
        // advanced together.
        xtim.real_time = 1.0f;
        down(tap, 10, 10, 1.0);
        up(tap, 10, 10, 1.0);
        xtim.real_time = 1.0f + gap;
        gui_timer::timers_per_frame();
        // After a gap of 0.4 the timer has already failed the tap. Pressing again would start a
        // new first tap, so the second one is skipped.
        if (tap.state == gs_possible) {
            down(tap, 10, 10, 1.0 + gap);
            up(tap, 10, 10, 1.0 + gap);
        }
        EXPECT_EQ(heard(), gap < 0.35f ? event_log{"w g2 recognized"} : event_log{}) << gap;
        recognizers.clear();
    }

    auto& tap = make<gui_gesture_tap_recognizer>(3, w);
    down(tap, 10, 10, 1.0);
    down(tap, 30, 10, 1.0, 1);
    EXPECT_EQ(tap.state, gs_ready);   // failed by the second finger, then reset
}

TEST_F(gesture_test, DragBeginsAlongItsAxesOnly)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    auto& h = make<gui_gesture_drag_recognizer>(1, w);
    down(h, 10, 10, 1.0);
    // 4 is below the threshold of 5. The next move is 5 across and 2 up, which begins the drag at
    // (15, 12), and distances count from there.
    move(h, 14, 10, 1.1);
    EXPECT_EQ(h.state, gs_possible);
    move(h, 15, 12, 1.2);
    EXPECT_EQ(heard(), event_log{"w g1 began"});
    EXPECT_EQ(w.last.drag_abs_dx, 0);
    EXPECT_EQ(w.last.drag_start_x, 15);
    EXPECT_EQ(w.last.drag_start_y, 12);
    move(h, 25, 12, 1.7);
    EXPECT_EQ(heard(), event_log{"w g1 changed"});
    EXPECT_FLOAT_EQ(w.last.drag_abs_dx, 10);
    // 10 units in the 0.5 s from 1.2 to 1.7 give a velocity of 20.
    EXPECT_FLOAT_EQ(w.last.drag_rel_vx, 20);
    up(h, 25, 12, 1.8);
    EXPECT_EQ(heard(), event_log{"w g1 ended"});
    // The release comes 0.1 s after the last move at the same spot, so its relative distance is 0
    // but the speed of the movement survives for a fling.
    EXPECT_FLOAT_EQ(w.last.drag_rel_vx, 20);   // within velocity_hold
    EXPECT_EQ(w.last.drag_rel_dx, 0);
    gui_gesture_utils::reset_resettable_gestures();

    // resting longer than velocity_hold before the release
    down(h, 10, 10, 2.0);
    move(h, 20, 10, 2.1);
    move(h, 30, 10, 2.2);
    // 1.3 s after the last move, which is long enough to forget the velocity.
    up(h, 30, 10, 3.5);
    gui_gesture_utils::reset_resettable_gestures();
    heard();
    EXPECT_EQ(w.last.drag_rel_vx, 0);

    // diagonal start fails; vertical alone leaves it possible
    down(h, 10, 10, 4.0);
    move(h, 10, 40, 4.1);
    EXPECT_EQ(h.state, gs_possible);
    // 6 across and 6 up: the horizontal threshold is passed, but the movement is not mainly
    // horizontal, so the drag fails. The earlier 30 straight up had no horizontal part to decide
    // on.
    move(h, 16, 16, 4.2);
    EXPECT_EQ(h.state, gs_ready);
    EXPECT_EQ(heard(), event_log{});

    auto& v = make<gui_gesture_drag_recognizer>(2, w);
    v.directions = 2;
    down(v, 10, 10, 5.0);
    move(v, 12, 20, 5.1);
    // The finger also drifts 3 sideways, yet a vertical drag reports zero for all x values.
    move(v, 15, 30, 5.2);
    EXPECT_EQ(heard(), (event_log{"w g2 began", "w g2 changed"}));
    EXPECT_EQ(w.last.drag_rel_dx, 0);
    EXPECT_EQ(w.last.drag_abs_dx, 0);
    EXPECT_EQ(w.last.drag_rel_vx, 0);
    EXPECT_FLOAT_EQ(w.last.drag_rel_dy, 10);
    v.reset_internal();
}

TEST_F(gesture_test, PinchAndRotation)
{
    gesture_widget& w = gw("w", *root, {0, 0, 400, 400});
    auto& p = make<gui_gesture_pinch_recognizer>(1, w);
    down(p, 100, 100, 1.0);
    // The fingers start 20 apart. Distances of 25 and 26 bracket the threshold: the change must
    // exceed 5.
    down(p, 120, 100, 1.0, 1);
    move(p, 125, 100, 1.1, 1);   // 25: not more than 5
    EXPECT_EQ(p.state, gs_possible);
    move(p, 126, 100, 1.2, 1);
    EXPECT_EQ(heard(), event_log{"w g1 began"});
    move(p, 152, 100, 1.3, 1);   // 26 -> 52
    EXPECT_EQ(heard(), event_log{"w g1 changed"});
    // The scale counts from the distance at which the pinch began, 52 / 26 = 2, and not from the
    // initial 20.
    EXPECT_FLOAT_EQ(w.last.pinch_total, 2.0f);
    // Lifting one of the two fingers is silent; the pinch ends when the last one leaves.
    up(p, 152, 100, 1.4, 1);
    EXPECT_EQ(heard(), event_log{});
    up(p, 100, 100, 2.0);   // rested longer than 0.1 s
    EXPECT_EQ(heard(), event_log{"w g1 ended"});
    EXPECT_EQ(w.last.pinch_velocity, 0);
    EXPECT_EQ(w.last.pinch_delta, 0);

    // the finger line turns from just under 180 degrees through it
    auto& r = make<gui_gesture_rotation_recognizer>(2, w);
    // Puts finger 1 on a circle of radius 100 around finger 0, at the given angle in degrees.
    auto place = [&](float deg, double t) {
        const float a = deg / 57.295776f;
        move(r, 200 + 100 * std::cos(a), 200 + 100 * std::sin(a), t, 1);
    };
    down(r, 200, 200, 3.0);
    down(r, 300, 200, 3.0, 1);   // angle 0
    // 3 degrees are not enough. Had the rotation begun here, the next step would have logged a
    // change as well.
    place(3, 3.1);
    place(6, 3.2);
    EXPECT_EQ(heard(), event_log{"w g2 began"});
    // 70 steps of -3 lead from 6 to -204 degrees. The measured angle jumps by 360 on the way past
    // -180, so the checks below want the last step still to be -3 and the total to run on below
    // -180 without wrapping.
    for (int i = 1; i <= 70; ++i) place(6 - 3.0f * float(i), 3.2 + 0.01 * i);   // down to -204, crossing -180
    for (const auto& l : heard()) EXPECT_EQ(l, "w g2 changed");
    EXPECT_NEAR(w.last.rotation_delta, -3.0f, 0.01f);
    EXPECT_LT(w.last.rotation_total, -180.0f);
    up(r, 0, 0, 4.0, 1);
    up(r, 0, 0, 4.0);
    EXPECT_EQ(heard(), event_log{"w g2 ended"});
}

TEST_F(gesture_test, SwipeThresholds)
{
    gesture_widget& w = gw("w", *root, {0, 0, 400, 400});
    struct scase {
        float dx, dy;
        double dt;
        bool recognized;
    };
    // Each failing row breaks one limit and keeps the others. Sideways distance is judged between
    // 24, too short, and 30, enough.
    const scase cases[] = {
        {-30, 20, 0.4, true},    // left, under 25 of drift
        {30, 0, 0.5, true},      // right, at the time limit
        {-30, 26, 0.4, false},   // too much drift
        {0, 30, 0.2, false},     // upward: not in directions 3
        {-30, 0, 0.6, false},    // too late
        {-24, 0, 0.2, false},    // too short
    };
    for (const scase& c : cases) {
        auto& s = make<gui_gesture_swipe_recognizer>(1, w);
        down(s, 200, 200, 1.0);
        move(s, 200 + c.dx, 200 + c.dy, 1.0 + c.dt);
        EXPECT_EQ(heard().size(), c.recognized ? 1u : 0u) << c.dx << " " << c.dy << " " << c.dt;
        if (c.recognized) {
            // The speed uses the full distance, drift included: for the first row the hypotenuse
            // of 30 and 20 is 36.06, and over 0.4 s that makes 90.1.
            EXPECT_NEAR(w.last.swipe_speed, std::hypot(c.dx, c.dy) / c.dt, 0.01);
        }
        up(s, 200 + c.dx, 200 + c.dy, 1.0 + c.dt);
        gui_gesture_utils::reset_resettable_gestures();
        EXPECT_EQ(s.state, gs_ready);
        recognizers.clear();
    }
}

// ---------------------------------------------------------------------------
// arbitration in the dispatcher

// A recogniser the script steers: it logs what it is offered.
class scripted : public gui_gesture_helper {
public:
    // The pinch type is a label here: the class builds on the helper and has no pinch logic, so
    // the overrides and switches below decide what happens.
    scripted(int id, gui_widget* w, event_log* log) : gui_gesture_helper(id, gt_pinch, false, w, "scripted"), log(log) {}
    void inform_click_drag(click_event_info_t const& e) override
    {
        log->push_back("r" + std::to_string(id) + " drag");
        gui_gesture_helper::inform_click_drag(e);
        // Runs after the base has tracked the finger, so a script may take the recogniser out of
        // the dispatcher from inside its own drag.
        if (on_drag) on_drag(e);
    }
    void inform_click_up(click_event_info_t const& e) override
    {
        log->push_back("r" + std::to_string(id) + " up");
        gui_gesture_helper::inform_click_up(e);
    }
    void inform_click_cancel(click_event_info_t const& e) override
    {
        log->push_back("r" + std::to_string(id) + " cancel " + pt(e.x, e.y));
        gui_gesture_helper::inform_click_cancel(e);
    }
    bool derived_wants_finger_event(bool down, click_event_info_t const& e) const override
    {
        // Only moves are refused. The press is still accepted, so the recogniser becomes a
        // candidate and can be dropped later.
        return (down || !refuses_moves) && gui_gesture_helper::derived_wants_finger_event(down, e);
    }
    void finger_down(click_event_info_t const& e) override
    {
        if (begins_at_press) gesture_beginning(metadata(e.time));
    }
    void finger_up(click_event_info_t const& e) override
    {
        // Whatever the script did, the release finishes the gesture: an active one ends, and one
        // that has not begun fails.
        if (is_active()) gesture_ending(metadata(e.time));
        else gesture_failing();
    }
    static gesture_internal_metadata_t metadata(opaque_os_time t)
    {
        gesture_internal_metadata_t m;
        m.time = t;
        return m;
    }
    event_log* log;
    bool begins_at_press = false, refuses_moves = false;
    std::function<void(click_event_info_t const&)> on_drag;
};

class arbitration_test : public gesture_test {
protected:
    scripted& script(int id, gui_widget& w)
    {
        auto r = std::make_unique<scripted>(id, &w, &log);
        scripted& out = *r;
        recognizers.push_back(std::move(r));
        return out;
    }
    // Refers to the dispatcher's own list, so each call shows the candidates as they stand at that
    // moment.
    static const std::vector<gui_gesture_recognizer*>& candidates(int b = 0)
    {
        return gui_event_dispatcher::button_state(b).click_eligible_gestures;
    }
};

TEST_F(arbitration_test, LastAddedFirstAndTheSecondDefaultToBeginFails)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    auto& first = make<gui_gesture_drag_recognizer>(1, w);
    auto& second = make<gui_gesture_drag_recognizer>(2, w);
    tpress(10, 10, 1.0);
    ASSERT_EQ(candidates().size(), 2u);
    EXPECT_EQ(candidates()[0], &second);
    EXPECT_EQ(candidates()[1], &first);
    // Both drags would begin on this move. The one added last is offered it first and wins; the
    // other may not run at the same time, fails and is reset.
    tdrag(20, 10, 1.1);
    EXPECT_EQ(heard(), event_log{"w g2 began"});
    EXPECT_EQ(first.state, gs_ready);
    trelease(20, 10, 1.2);
    EXPECT_EQ(heard(), event_log{"w g2 ended"});
    EXPECT_TRUE(candidates().empty());
    // No reset is called here: unlike direct feeding, the dispatcher cleans up after the release
    // itself.
    EXPECT_EQ(second.state, gs_ready);
}

TEST_F(arbitration_test, ActiveDuringADragTakesThePressOnce)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    make<gui_gesture_drag_recognizer>(1, w);
    // The widget gets the press as usual, because the drag is merely possible at this point.
    EXPECT_EQ(tpress(10, 10, 1.0), 0);
    // A move of 2 is below the threshold, so it still reaches the widget as an ordinary drag.
    tdrag(12, 10, 1.1);
    tdrag(20, 10, 1.2);
    tdrag(30, 10, 1.3);
    EXPECT_EQ(trelease(30, 10, 1.4), 1);
    // The gesture's beginning takes the press away from the widget with a single cancel. Later
    // moves and the release reach the gesture alone.
    EXPECT_EQ(take(), (event_log{"w down 10 10 1", "w drag 12 10", "w g1 began", "w cancel", "w g1 changed",
                                 "w g1 ended"}));
    EXPECT_EQ(gui_event_dispatcher::button_state(0).mouse_focus, nullptr);
}

TEST_F(arbitration_test, ActiveAtThePressAnswersZeroWithoutClickDown)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    script(1, w).begins_at_press = true;
    EXPECT_EQ(tpress(10, 10, 1.0), 0);
    // The gesture is active before the widget would be asked, so the log has no "w down" and the
    // widget gets no mouse focus.
    EXPECT_EQ(take(), event_log{"w g1 began"});
    EXPECT_EQ(gui_event_dispatcher::button_state(0).mouse_focus, nullptr);
    trelease(10, 10, 1.1);
    EXPECT_EQ(take(), (event_log{"r1 up", "w g1 ended"}));
}

TEST_F(arbitration_test, WidgetsInFrontMayVetoThoseBehindMayNot)
{
    gesture_widget& back = gw("back", *root, {0, 0, 100, 100});
    // Three nested widgets with equal bounds put front before mid and mid before back at the
    // pressed point. The recogniser sits on the middle one, which leaves one widget on each side
    // to object.
    gesture_widget& mid = gw("mid", back, {0, 0, 100, 100});
    gesture_widget& front = gw("front", mid, {0, 0, 100, 100});
    front.takes_press = mid.takes_press = back.takes_press = false;
    auto& r = make<gui_gesture_drag_recognizer>(1, mid);
    struct vcase {
        bool front_allows, back_allows, begins;
    };
    // In the first case front refuses and the drag does not begin. In the second back refuses, but
    // it lies behind the recogniser's widget and is not heeded.
    for (const vcase& c : {vcase{false, true, false}, vcase{true, false, true}}) {
        front.allows = c.front_allows;
        back.allows = c.back_allows;
        tpress(10, 10, 1.0);
        tdrag(20, 10, 1.1);
        EXPECT_EQ(heard().size(), c.begins ? 1u : 0u) << c.front_allows;
        trelease(20, 10, 1.2);
        // Drops the end of the drag that did begin, so the next case starts with an empty log.
        heard();
        EXPECT_EQ(r.state, gs_ready);
    }
}

TEST_F(arbitration_test, RefusalsAndRemovalsDuringTheWalk)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    w.takes_press = false;
    scripted& refuser = script(1, w);
    scripted& leaver = script(2, w);   // offered first
    scripted& next = script(3, w);
    (void)next;
    refuser.refuses_moves = true;
    // Removes itself from the candidates while the dispatcher is still walking them, so the walk
    // must cope with a list that shrinks under it.
    leaver.on_drag = [&](click_event_info_t const& e) { gui_event_dispatcher::gesture_doesnt_want_click(&leaver, e); };
    tpress(10, 10, 1.0);
    tdrag(11, 10, 1.1);
    // Offers run from the last added to the first: 3, then 2, which leaves. Recogniser 1 refuses
    // the move before it is informed, so it logs no drag.
    EXPECT_EQ(take(), (event_log{"w down 10 10 1", "root down 10 10 1", "r3 drag", "r2 drag"}));
    trelease(11, 10, 1.2);
    // Neither the one that left nor the one that refused hears the release.
    EXPECT_EQ(take(), event_log{"r3 up"});
}

TEST_F(arbitration_test, DetachingCancelsAtMinusOneDyingDropsSilently)
{
    gesture_widget& w = gw("w", *root, {0, 0, 100, 100});
    scripted& r = script(1, w);
    tpress(10, 10, 1.0);
    take();
    gui_event_dispatcher::widget_is_detaching(&w);
    // Detaching has no pointer position to report, so the cancel carries -1 for both coordinates.
    // The widget still exists and is told as well.
    EXPECT_EQ(take(), (event_log{"r1 cancel -1 -1", "w cancel"}));
    EXPECT_TRUE(candidates().empty());
    // Clears what the first press left behind, so that the second one makes the recogniser a
    // candidate again.
    r.reset_internal();

    tpress(10, 10, 2.0);
    take();
    EXPECT_EQ(candidates().size(), 1u);
    // Just the notice is sent and the widget stays alive. During a real destruction no callback
    // may reach it, which is why the log must stay empty.
    gui_event_dispatcher::widget_is_dying(&w);
    EXPECT_EQ(take(), event_log{});
    EXPECT_TRUE(candidates().empty());
    // With the widget and its candidates dropped, the release finds no one to inform and still has
    // to return normally.
    EXPECT_EQ(trelease(10, 10, 2.1), 1);
    r.reset_internal();
}

}  // namespace
}  // namespace widgets_test
