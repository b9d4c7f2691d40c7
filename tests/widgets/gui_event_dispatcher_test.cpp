// The event dispatcher with scripted events: no controller, the menu and its
// strip, multi-clicks, the press's path through the click list, the
// hand-over to ancestors, drag and drop, the point test's edges, the cursor
// and tip left alone, and widgets that die or detach during a press.
#include "event_fixture.h"

#include <memory>

using namespace widgets_test;

namespace {

// The tests send presses, drags, wheel steps and cancels to the static dispatcher over a tree of
// recording widgets, and compare the order of the calls they log. at() sets the clock that
// multi-clicks are judged by, and take() hands back the log and empties it, so each check covers
// only the events since the last one. A press is offered from the deepest widget up, and the one
// that takes it gets the drags and the release. The dispatcher keeps its state for each button
// between events, so a test ends its press or spaces the times before the next. An answer of 0
// means taken and 1 means passed on.
class Dispatcher : public event_test {};

TEST_F(Dispatcher, WithoutAControllerEveryEntryAnswersOneAndTouchesNothing)
{
    rec_widget& a = child("A", *root, {0, 0, 100, 100});
    // The widget would take anything offered, so an empty log later means that nothing was
    // offered.
    a.takes_wheel = a.takes_cursor = a.takes_tip = true;
    at(5);
    // Shows that this press works while a controller is there, so the refusals below come from its
    // absence alone.
    ASSERT_EQ(0, press(10, 10)) << "with the controller the press is taken";
    ASSERT_EQ(0, release(10, 10));
    gui_widget_controller::controller_stack.clear();
    // A copy, not a reference, since the same state is read again afterwards for comparison.
    const gui_dispatch_button before = gui_event_dispatcher::button_state(0);
    btn_focus.focus_id = 7;
    take();

    at(5.1f);
    EXPECT_EQ(1, press(10, 10));
    EXPECT_EQ(1, drag(12, 12));
    EXPECT_EQ(1, release(12, 12));
    EXPECT_EQ(gui_dispatch_result::passed, gui_event_dispatcher::event_mouse_wheel(10, 10, 1));
    gui_event_dispatcher::event_mouse_move(10, 10);
    // The cursor and the tip start with values of their own, which makes even a harmless-looking
    // write show up.
    mouse_cursor_type cursor = mc_splitter_v;
    EXPECT_EQ(1, gui_event_dispatcher::event_cursor_adjust(10, 10, &cursor));
    EXPECT_EQ(mc_splitter_v, cursor);
    std::string tip = "passed";
    EXPECT_EQ(1, gui_event_dispatcher::event_help_tip(10, 10, &tip));
    EXPECT_EQ("passed", tip);
    EXPECT_EQ(1, cancel());

    EXPECT_EQ(event_log{}, log);
    EXPECT_EQ(7, btn_focus.focus_id) << "the buttons kept the typing focus";
    const gui_dispatch_button& after = gui_event_dispatcher::button_state(0);
    EXPECT_EQ(before.orig_x, after.orig_x);
    EXPECT_EQ(before.orig_y, after.orig_y);
    EXPECT_EQ(before.down_time, after.down_time);
}

TEST_F(Dispatcher, TheOpenMenuAndTheMainScreensMenuStripKeepTheirPresses)
{
    root->set_bounds(0, 0, 640, 480);
    child("A", *root, {0, 0, 640, 480});
    mbar.menus.resize(mbar_menu_count);
    // The item covers x 90 to 150 and y 190 to 210, so (100, 200) is on it and (160, 200) beside
    // it.
    mbar.menus[3].items = {{"Open", 1, 90, 190, 150, 210}};
    struct row {
        const char* name;
        int open_menu, screen;
        float x, y;
        int answer;
    };
    // The screen is 480 high and the strip holds 463 but not 462, so it takes the top 18 points.
    // It counts only on screen 0: at 470 on screen 5 the widgets get the press.
    const row rows[] = {
        {"on the open menu", 3, 5, 100, 200, 1},
        {"beside the open menu", 3, 5, 160, 200, 0},
        {"in the strip of screen 0", -1, 0, 100, 463, 1},
        {"below the strip of screen 0", -1, 0, 100, 462, 0},
        {"in the strip of screen 5", -1, 5, 100, 470, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        mbar.open_menu = r.open_menu;
        wins.cur_id = r.screen;
        at(float(&r - rows) * 10);   // never a double click
        EXPECT_EQ(r.answer, press(r.x, r.y));
        // The answer and the log must agree: a press kept for the menu reaches no widget, and any
        // other reaches at least one.
        EXPECT_EQ(r.answer == 0, !log.empty());
        release(r.x, r.y);
        take();
    }
}

TEST_F(Dispatcher, MultiClicksCountOnceWithinThreePointsAndTheInterval)
{
    child("A", *root, {0, 0, 400, 400});
    struct row {
        const char* name;
        float dx, dt;
        const char* second;
    };
    // The offset applies to x and y alike. At 2.9 each the points are about 4.1 apart in a
    // straight line and still count as a double click, so each axis is held to 3 by itself. The
    // log shows whole numbers, hence 12 for 12.9. Exactly 3 points, or exactly 0.25 in time, is
    // already too much.
    const row rows[] = {
        {"2 points apart, quick", 2, 0.2f, "A down 12 12 2"},
        {"2.9 points apart, quick", 2.9f, 0.2f, "A down 12 12 2"},
        {"3 points apart", 3, 0.2f, "A down 13 13 1"},
        {"after the interval", 0, 0.25f, "A down 10 10 1"},
    };
    float t = 100;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        at(t);
        press(10, 10);
        release(10, 10);
        at(t + r.dt);
        take();
        press(10 + r.dx, 10 + r.dx);
        release(10 + r.dx, 10 + r.dx);
        EXPECT_EQ(r.second, take().at(0));
        // The jump keeps the first press of the next row from pairing with the last one here.
        t += 10;
    }

    at(200);
    // Three presses 0.1 apart with no release between them: the count stops at 2 and does not rise
    // to 3.
    press(10, 10);
    at(200.1f);
    press(10, 10);
    at(200.2f);
    take();
    press(10, 10);
    EXPECT_EQ("A down 10 10 2", take().at(0)) << "a third quick press counts 2 as well";
}

TEST_F(Dispatcher, APressGoesDownTheClickListAndOneNobodyTakesStillMovesTheMemory)
{
    rec_widget& a = child("A", *root, {0, 0, 200, 200});
    rec_widget& b = child("B", a, {0, 0, 100, 100});
    b.takes_press = false;
    // The id appears in the controller's lines, which come after the widget's own and only for a
    // press that was taken.
    a.setID(4);
    at(50);
    EXPECT_EQ(0, press(10, 10));
    // B is deeper and asked first, declines, and A takes the press; root is not asked any more.
    EXPECT_EQ((event_log{"B down 10 10 1", "A down 10 10 1", "ctl down 4"}), take());
    EXPECT_EQ(0, release(11, 11));
    EXPECT_EQ((event_log{"A up 11 11", "ctl up 4"}), take());

    a.takes_press = false;
    at(60);
    // x 150 is outside B, so the list holds only A and root, and both decline.
    EXPECT_EQ(1, press(150, 20));
    EXPECT_EQ((event_log{"A down 150 20 1", "root down 150 20 1"}), take());
    const gui_dispatch_button& s = gui_event_dispatcher::button_state(0);
    // The place and time are stored although nobody took the press, so the next press is measured
    // against this one.
    EXPECT_EQ(150, s.orig_x);
    EXPECT_EQ(20, s.orig_y);
    EXPECT_EQ(60, s.down_time);
    EXPECT_EQ(1, release(150, 20)) << "nothing held the press";
}

TEST_F(Dispatcher, AHorizontalDragOutHandsThePressToTheNearestTakingAncestor)
{
    // The four are nested in the order G, P, M, C. Only G and P can take a drag over, and only C
    // and P let one out sideways.
    rec_widget& g = child("G", *root, {0, 0, 300, 300}, gui_flag_take_drag);
    rec_widget& p = child("P", g, {0, 0, 200, 200}, gui_flag_take_drag | gui_flag_drag_out_h);
    rec_widget& m = child("M", p, {0, 0, 150, 150});   // passes on without the flag
    rec_widget& c = child("C", m, {0, 0, 100, 100}, gui_flag_drag_out_h);
    (void)c;
    at(10);
    press(50, 50);
    take();
    EXPECT_EQ(0, drag(50, 56));
    // The move must be more than 5 across. Distance up or down does not count, so the 6 up before
    // it stays with C as well.
    EXPECT_EQ(0, drag(55, 50));
    EXPECT_EQ((event_log{"C drag 50 56", "C drag 55 50"}), take()) << "6 up, or exactly 5 across, stays";
    // 6 across is enough. C hears a cancel, M is skipped because it cannot take drags, and P gets
    // a new down at the present point.
    drag(56, 50);
    EXPECT_EQ((event_log{"C cancel", "P down 56 50 1"}), take());

    // the thresholds now count from the hand-over point
    drag(60, 50);
    EXPECT_EQ((event_log{"P drag 60 50"}), take());
    drag(62, 50);
    EXPECT_EQ((event_log{"P cancel", "G down 62 50 1"}), take());
    release(62, 50);
    EXPECT_EQ((event_log{"G up 62 50"}), take());
}

TEST_F(Dispatcher, ADragPassedUpHandsOverWithoutACancel)
{
    rec_widget& p = child("P", *root, {0, 0, 200, 200}, gui_flag_take_drag);
    rec_widget& c = child("C", p, {0, 0, 100, 100});
    // The widget itself turns the drag down, so one point of movement is enough and no threshold
    // applies.
    c.keeps_drag = false;
    at(10);
    press(50, 50);
    take();
    drag(51, 50);
    // C gave the press up of its own accord and so needs no cancel; P starts with a down where the
    // pointer is now.
    EXPECT_EQ((event_log{"C drag 51 50", "P down 51 50 1"}), take());
    drag(53, 50);
    EXPECT_EQ((event_log{"P drag 53 50"}), take());
}

TEST_F(Dispatcher, DragAndDropFollowsThePointerAndEndsWithTheTargetsAnswer)
{
    rec_payload payload(&log);
    rec_widget& src = child("S", *root, {0, 0, 50, 50});
    // The drag starts from inside the press, while the dispatcher is still offering it to the
    // widgets.
    src.on_down = [&] { gui_event_dispatcher::gui_do_drag(&payload, 0); };
    rec_widget& a = child("A", *root, {100, 0, 200, 100});
    rec_widget& b = child("B", *root, {200, 0, 300, 100});
    b.accepts = 1;
    (void)a;
    at(10);
    EXPECT_EQ(0, press(10, 10));
    EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).mouse_focus) << "the drag owns the press";
    EXPECT_EQ(0, drag(150, 50));
    // Going from A to B is a leave followed by an enter. The next move stays on B and is a within.
    EXPECT_EQ(0, drag(250, 50));
    EXPECT_EQ(0, drag(260, 50));
    EXPECT_EQ(0, release(260, 50));
    // The target gets the drop first, its answer decides between accept and reject, and destroy
    // comes last.
    EXPECT_EQ((event_log{"S down 10 10 1", "A drag_enter", "A drag_leave", "B drag_enter", "B drag_within",
                         "B drag_drop", "payload accept", "payload destroy"}),
              take());
    EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).drag_focus);

    // a new drag starts without a target: B hears enter, not within
    at(20);
    press(10, 10);
    drag(250, 50);
    // Leaving the top widget clears the target, so the release finds nobody to ask and the payload
    // is rejected.
    drag(500, 50);   // outside the top widget: nothing under the pointer
    release(500, 50);
    EXPECT_EQ((event_log{"S down 10 10 1", "B drag_enter", "B drag_leave", "payload reject", "payload destroy"}),
              take());

    // a target that does not accept: rejected, then told to leave
    b.accepts = 0;
    at(30);
    press(10, 10);
    drag(250, 50);
    release(250, 50);
    // Here the target is told to leave after the reject, whereas an accepted drop ends without a
    // leave.
    EXPECT_EQ((event_log{"S down 10 10 1", "B drag_enter", "payload reject", "B drag_leave", "payload destroy"}),
              take());

    // a cancel: the target leaves, the payload is neither accepted nor rejected
    b.accepts = 1;
    at(40);
    press(10, 10);
    drag(250, 50);
    // A cancel skips both accept and reject, but destroy still comes, so a payload can count on it
    // for its ending.
    EXPECT_EQ(0, cancel());
    EXPECT_EQ((event_log{"S down 10 10 1", "B drag_enter", "B drag_leave", "payload destroy"}), take());
    EXPECT_EQ(1, cancel()) << "nothing in progress";
}

TEST_F(Dispatcher, RightAndTopEdgesAreOutsideExceptForTheClickList)
{
    rec_widget& w = child("W", *root, {100, 100, 200, 200});
    w.takes_wheel = w.takes_tip = true;
    w.accepts = 1;
    // Root takes what W lets through, so an event on an outside edge leaves a trace under root's
    // name.
    root->takes_wheel = root->takes_tip = true;
    struct row {
        const char* name;
        float x, y;
        const char* who;   // the widget served: "W" inside, "root" on an edge
    };
    // For hover, wheel, tip and drop, W covers 100 up to but not including 200 on both axes. For
    // presses 200 belongs to it too.
    const row rows[] = {
        {"left edge", 100, 150, "W"},
        {"bottom edge", 150, 100, "W"},
        {"right edge", 200, 150, "root"},
        {"top edge", 150, 200, "root"},
    };
    rec_payload payload(&log);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        take();
        gui_event_dispatcher::event_mouse_move(r.x, r.y);
        const event_log hovered = take();
        EXPECT_EQ(std::string(r.who) + " hover", hovered.front());
        EXPECT_EQ(gui_dispatch_result::taken, gui_event_dispatcher::event_mouse_wheel(r.x, r.y, 1));
        EXPECT_EQ(std::string(r.who) + " wheel 1", take().back());
        std::string tip;
        EXPECT_EQ(0, gui_event_dispatcher::event_help_tip(r.x, r.y, &tip));
        EXPECT_EQ(std::string("from ") + r.who, tip);

        // The drag uses button 1, which leaves button 0 free for the press at the end of the row.
        gui_event_dispatcher::gui_do_drag(&payload, 1);
        take();
        drag(r.x, r.y, 1);
        EXPECT_EQ(std::string(r.who) + " drag_enter", take().at(0));
        // Drops the drag without a release, so the next row starts with no target and the first
        // thing W or root hears is an enter.
        gui_event_dispatcher::reset();

        at(float(&r - rows) * 10);
        take();
        press(r.x, r.y);
        EXPECT_EQ("W down " + pt(r.x, r.y) + " 1", take().at(0)) << "the click list counts every edge";
        release(r.x, r.y);
    }
}

TEST_F(Dispatcher, ACursorOrTipNobodyTakesStaysAsPassedIn)
{
    // The widget changes the values it is given but declines, so the dispatcher must not pass
    // those changes on to the caller.
    child("A", *root, {0, 0, 100, 100});   // writes both, takes neither
    mouse_cursor_type cursor = mc_splitter_h;
    EXPECT_EQ(1, gui_event_dispatcher::event_cursor_adjust(10, 10, &cursor));
    EXPECT_EQ(mc_splitter_h, cursor);
    std::string tip = "kept";
    EXPECT_EQ(1, gui_event_dispatcher::event_help_tip(10, 10, &tip));
    EXPECT_EQ("kept", tip);
    // Both widgets were asked, the deeper one first, so the unchanged values do not come from
    // skipping them.
    EXPECT_EQ((event_log{"A cursor", "root cursor", "A tip", "root tip"}), take());
}

TEST_F(Dispatcher, AFocusedWidgetThatDetachesHearsACancelAndOneThatDiesDoesNot)
{
    for (bool detaching : {true, false}) {
        SCOPED_TRACE(detaching ? "detaching" : "dying");
        rec_widget* a = &child("A", *root, {0, 0, 100, 100});
        // The two rounds are 10 apart, so the second press is not taken for a double click.
        at(detaching ? 10 : 20);
        press(10, 10);
        take();
        if (detaching) {
            // Called while the widget is still whole, so it can hear the cancel. The delete that
            // follows adds no second one.
            gui_event_dispatcher::widget_is_detaching(a);
            EXPECT_EQ((event_log{"A cancel"}), take());
        }
        delete a;
        EXPECT_EQ(event_log{}, take());
        EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).mouse_focus);
        // The dead widget has left both the focus and the click list, so the release finds no
        // holder and is passed on.
        EXPECT_TRUE(gui_event_dispatcher::button_state(0).click_eligible_widgets.size() == 1u) << "root stays";
        EXPECT_EQ(1, release(10, 10));
    }
}

// A second drag started on the same button dropped the first payload without destroy().
TEST_F(Dispatcher, ADragStartedDuringAnotherEndsTheFirstAsACancel)
{
    // Each payload writes to a log of its own, which shows which of the two was destroyed.
    event_log second_log;
    rec_payload first(&log), second(&second_log);
    rec_widget& src = child("S", *root, {0, 0, 50, 50});
    rec_widget& b = child("B", *root, {200, 0, 300, 100});
    b.accepts = 1;
    src.on_down = [&] { gui_event_dispatcher::gui_do_drag(&first, 0); };
    at(10);
    press(10, 10);
    drag(250, 50);
    take();
    src.on_down = [&] { gui_event_dispatcher::gui_do_drag(&second, 0); };
    at(20);
    press(10, 10);   // a press whose release never came
    // B is left and the first payload destroyed with no reject, just as after a cancel. All of
    // this happens inside the second press.
    EXPECT_EQ((event_log{"S down 10 10 1", "B drag_leave", "payload destroy"}), take());
    EXPECT_EQ(&second, gui_event_dispatcher::button_state(0).drag_focus);
    release(10, 10);
    // The pointer never moved after the second press, so there is no target and the release
    // rejects the payload.
    EXPECT_EQ((event_log{"payload reject", "payload destroy"}), second_log);
}

// A click_down that deleted a widget of the click list shifted the list under
// the loop: the press went to the wrong widget, or was read past the end.
TEST_F(Dispatcher, AClickDownThatDeletesAWidgetOfTheClickList)
{
    // the list runs F (deepest), K, root
    rec_widget* k = &child("K", *root, {0, 0, 100, 100});
    rec_widget* f = &child("F", *k, {0, 0, 100, 100});
    f->takes_press = false;
    // F stands before K in the list, so removing it moves K from index 1 to 0 while K is being
    // asked.
    k->on_down = [&] {
        delete f;   // already asked
        f = nullptr;
    };
    at(10);
    EXPECT_EQ(0, press(10, 10));
    // The focus must be the widget that answered, not whatever now stands at its old index; that
    // would be root.
    EXPECT_EQ(k, gui_event_dispatcher::button_state(0).mouse_focus) << "the widget that took it";
    release(10, 10);

    // the last of the list deletes one asked before it
    k->on_down = nullptr;
    // K now declines, so the press goes on to root at the end of the list, and root does the
    // deleting.
    k->takes_press = false;
    f = &child("F", *k, {0, 0, 100, 100});
    f->takes_press = false;
    root->takes_press = true;
    root->on_down = [&] {
        delete f;
        f = nullptr;
    };
    at(20);
    EXPECT_EQ(0, press(10, 10));
    EXPECT_EQ(root, gui_event_dispatcher::button_state(0).mouse_focus);
    release(10, 10);
    // The function refers to this test's local f, and root outlives the test body.
    root->on_down = nullptr;
}

// Its derived part is gone by then, so what it hears is not seen; the payload is rejected and the drag goes on.
TEST_F(Dispatcher, ADyingDropTargetIsLeftAndTheDragGoesOnToTheNext)
{
    rec_payload payload(&log);
    rec_widget& src = child("S", *root, {0, 0, 50, 50});
    src.on_down = [&] { gui_event_dispatcher::gui_do_drag(&payload, 0); };
    rec_widget* a = &child("A", *root, {100, 0, 200, 100});
    rec_widget& b = child("B", *root, {200, 0, 300, 100});
    a->accepts = b.accepts = 1;
    at(10);
    press(10, 10);
    // Makes A the current target, so that its deletion happens in the middle of a drag.
    drag(150, 50);
    take();
    delete a;
    // Rejected but not destroyed: the payload is still being dragged and can find another target.
    EXPECT_EQ((event_log{"payload reject"}), take());
    EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).drop_focus);
    EXPECT_EQ(&payload, gui_event_dispatcher::button_state(0).drag_focus);
    drag(250, 50);
    EXPECT_EQ(0, release(250, 50));
    // B hears an ordinary enter and drop, and the earlier reject does not stop the payload from
    // being accepted.
    EXPECT_EQ((event_log{"B drag_enter", "B drag_drop", "payload accept", "payload destroy"}), take());
}

} // namespace
