// Popups through the dispatcher: a press on an item, a press outside that
// cancels, the host's cursor, the popup focus's hand-overs, a holder that
// dies without ending its popup and a replaced tree (the sanitizer build
// checks both); on the recording GL table, the placement inside the screen
// and the overlays that draw_loop draws after the tree.
#include "event_fixture.h"
#include "theme_fixture.h"

#include "OGL_draw_context.h"
#include "gui_widget_tree.h"

#include <memory>

using namespace widgets_test;

namespace {

// A popup widget of a fixed minimum size.
class sized_widget : public rec_widget {
public:
    // The bounds start empty: what the popup tests read is the rectangle handed to draw, worked
    // out from this minimum size.
    sized_widget(std::string name, event_log* log, int w, int h)
        : rec_widget(std::move(name), nullptr, log, {0, 0, 0, 0}), w(w), h(h)
    {
    }
    // The log must outlive the widget, since this line is written while the tree is being torn
    // down.
    ~sized_widget() override { log->push_back(name + " dying"); }
    void minimum_width(int& out) override { out = w; }
    void minimum_height(int, int& out) override { out = h; }
    void draw(OGL_draw_context*, int const* b, int const*) override
    {
        // The order is left, bottom, right, top with y growing upwards, so an 80 x 100 popup hung
        // from (100, 300) logs "100 200 180 300".
        log->push_back(name + " drawn " + std::to_string(b[0]) + " " + std::to_string(b[1]) + " " +
                       std::to_string(b[2]) + " " + std::to_string(b[3]));
    }
    int w, h;
};

class test_host : public gui_popup_host {
public:
    test_host(gui_widget* parent, event_log* log) : gui_popup_host(-1, parent, 0), log(log) {}
    gui_event_result click_down(float x, float y, int b, int clicks) override
    {
        // The handler's bool becomes the dispatcher's answer: true ends the search for a taker,
        // false offers the press to the parent.
        return handle_click_down(x, y, b, clicks) ? gui_ate_it : gui_pass_it_up;
    }
    gui_event_result click_drag(float x, float y, int b) override
    {
        return handle_click_drag(x, y, b) ? gui_ate_it : gui_pass_it_up;
    }
    void click_up(float x, float y, int b) override { handle_click_up(x, y, b); }
    void lose_popup_focus() override { log->push_back("host lose_popup_focus"); }
    void popup_was_cancelled() override { log->push_back("host cancelled"); }
    void get_preferred_popup_coords(int& l, int& t, int& w) override
    {
        // Hands out the wish only. The width is a lower bound, and the placement may still move or
        // shorten the rectangle.
        l = left;
        t = top;
        w = min_width;
    }
    event_log* log;
    int left = 0, top = 0, min_width = 0;
};

class Popup : public event_test {
protected:
    // A host at the bottom left with a popup of two items above it, open.
    void open()
    {
        host = new test_host(root, &log);
        host->set_bounds(0, 0, 100, 20);
        auto* list = new rec_widget("list", nullptr, &log, {0, 100, 100, 200});
        // The list declines presses, which leaves the item as the click target inside the popup.
        list->takes_press = false;
        // The item fills the upper half of the list, so the tests' presses at (50, 160) land on
        // it.
        item = &child("item", *list, {0, 150, 100, 200});
        host->set_popup_widget(list);
        host->begin_popup();
    }
    test_host* host = nullptr;   // owned by the root
    rec_widget* item = nullptr;  // owned by the popup's tree
};

TEST_F(Popup, APressOnAnItemMakesItTheClickTarget)
{
    open();
    // Lies under the popup's area too, so a press that leaked through the popup would show up in
    // the log.
    child("under", *root, {0, 0, 400, 400});
    at(10);
    EXPECT_EQ(0, press(50, 160));
    EXPECT_EQ(0, drag(55, 160));
    EXPECT_EQ(0, release(55, 160));
    EXPECT_EQ((event_log{"item down 50 160 1", "item drag 55 160", "item up 55 160"}), take());
    EXPECT_TRUE(host->is_popup_open());
    EXPECT_EQ(host, gui_get_popup_focus());
}

TEST_F(Popup, APressOutsideCancelsOnceAndIsSwallowedUpToItsRelease)
{
    open();
    child("under", *root, {0, 0, 400, 400});
    at(10);
    // The point is outside the popup but on "under". The answer is still 0, because the host eats
    // the press that cancels it.
    EXPECT_EQ(0, press(300, 300));
    // The rest of the gesture is eaten as well, or "under" would get a drag and a release without
    // the press that began them.
    EXPECT_EQ(0, drag(310, 300));
    EXPECT_EQ(0, release(310, 300));
    EXPECT_EQ((event_log{"host lose_popup_focus", "host cancelled"}), take()) << "nothing under the press hears it";
    EXPECT_FALSE(host->is_popup_open());
}

TEST_F(Popup, TheHostsCursorDefaultsAndTheFocusChangesHands)
{
    open();
    // Starts from a cursor other than the default, so that the host's write can be seen.
    mouse_cursor_type cursor = mc_rot2;
    EXPECT_EQ(gui_ate_it, host->cursor_adjust(300, 300, &cursor));
    EXPECT_EQ(mc_default, cursor);
    cursor = mc_rot2;
    EXPECT_EQ(0, gui_event_dispatcher::event_cursor_adjust(50, 10, &cursor)) << "the popup's host is asked first";
    EXPECT_EQ(mc_default, cursor);

    // Drops what the cursor queries may have logged, so the next checks see only the focus
    // messages.
    take();
    gui_take_popup_focus(host);
    EXPECT_EQ(event_log{}, take()) << "the holder itself hears nothing";
    rec_widget& other = child("other", *root, {0, 0, 10, 10});
    gui_take_popup_focus(&other);
    EXPECT_EQ((event_log{"host lose_popup_focus"}), take());
    // The argument is not compared with the holder: "other" has the focus and is the one told,
    // though the host is passed. With no holder, as in the last call, nobody is told.
    gui_lose_popup_focus(host);   // whoever holds it
    EXPECT_EQ((event_log{"other lose_popup_focus"}), take());
    EXPECT_EQ(nullptr, gui_get_popup_focus());
    gui_lose_popup_focus(host);
    EXPECT_EQ(event_log{}, take());
}

TEST_F(Popup, AHolderThatDiesWithItsPopupOpenLeavesNothingBehind)
{
    open();
    rec_widget& parent = child("parent", *root, {0, 0, 400, 400});
    // Moves the host below "parent", so that one delete takes it down while it holds both the
    // popup focus and the press.
    host->set_parent(&parent);
    at(10);
    press(50, 160);   // the host holds the press as well
    delete &parent;
    EXPECT_EQ(nullptr, gui_get_popup_focus());
    // Both shared pointers must be cleared by the destruction itself; the events below would
    // otherwise be sent to a dead host.
    EXPECT_EQ(nullptr, gui_event_dispatcher::button_state(0).mouse_focus);
    take();
    at(20);
    // 1 means that no widget took the press: the root hears it and lets it pass. With the popup
    // open the same press gave 0.
    EXPECT_EQ(1, press(50, 160));
    gui_event_dispatcher::event_mouse_move(50, 160);
    mouse_cursor_type cursor = mc_rot2;
    EXPECT_EQ(1, gui_event_dispatcher::event_cursor_adjust(50, 160, &cursor));
    EXPECT_EQ(1, release(50, 160));
    EXPECT_EQ((event_log{"root down 50 160 1", "root hover", "root cursor"}), take());
}

TEST_F(Popup, ReplacingThePopupsTreeDeletesTheOldOne)
{
    open();
    // This deletes the list built by open() together with its item, so the fixture's item pointer
    // must not be used from here on.
    host->set_popup_widget(new sized_widget("first", &log, 10, 10));
    take();
    host->set_popup_widget(new sized_widget("second", &log, 10, 10));
    EXPECT_EQ((event_log{"first dying"}), take());
    host->end_popup();
    // No "second dying" here: ending the popup gives up the focus but keeps the tree.
    EXPECT_EQ((event_log{"host lose_popup_focus"}), take());
}

// ---------------------------------------------------------------------------
// on the recording GL table

class PopupDrawing : public theme_test {
protected:
    void SetUp() override
    {
        theme_test::SetUp();
        g_draw_context.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
        // The dispatcher and the popup focus are shared by the whole process, so they are reset
        // both before and after each test.
        gui_event_dispatcher::reset();
        gui_popup_focus_reset();
    }
    void TearDown() override
    {
        // The stack holds bare pointers to controllers that live in a test's body, so none may
        // stay behind for the next test.
        gui_widget_controller::controller_stack.clear();
        gui_event_dispatcher::reset();
        gui_popup_focus_reset();
        g_draw_context.layers.clear();
        g_draw_context.kill();
        theme_test::TearDown();
    }
    event_log log;
};

// The allowed band is y 40 to 440. A top of 100 would put the bottom at 0, so the popup moves up
// to 40..140; a top of 470 comes down to 440. A height of 500 exceeds the 400 available and is cut
// to the band. Sideways it only shifts: 600 + 80 passes 640, so left becomes 560.
TEST_F(PopupDrawing, ThePopupStaysInsideTheScreenWithFortyPointsAboveAndBelow)
{
    struct row {
        const char* name;
        int left, top, min_width, w, h;
        const char* placed;
    };
    // the screen is 640 x 480
    const row rows[] = {
        {"fits", 100, 300, 0, 80, 100, "100 200 180 300"},
        {"the least width wins", 100, 300, 120, 80, 100, "100 200 220 300"},
        {"left of the screen", -30, 300, 0, 80, 100, "0 200 80 300"},
        {"right of the screen", 600, 300, 0, 80, 100, "560 200 640 300"},
        {"near the bottom", 100, 100, 0, 80, 100, "100 40 180 140"},
        {"near the top", 100, 470, 0, 80, 100, "100 340 180 440"},
        {"taller than the room", 100, 470, 0, 80, 500, "100 40 180 440"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        test_host host(nullptr, &log);
        host.left = r.left;
        host.top = r.top;
        host.min_width = r.min_width;
        host.set_popup_widget(new sized_widget("popup", &log, r.w, r.h));
        // The draw line must be the first entry for at(0), so anything logged by the previous row
        // or the setup has to go.
        log.clear();
        ctx.start_using_ctx();
        host.draw_popup(&ctx);
        ctx.stop_using_ctx();
        EXPECT_EQ(std::string("popup drawn ") + r.placed, log.at(0));
    }
}

TEST_F(PopupDrawing, TheLoopDrawsTheTreeThenThePopupThenEachButtonsPayload)
{
    rec_controller controller(&log);
    auto* top = new sized_widget("tree", &log, 0, 0);
    top->set_bounds(0, 0, 640, 480);
    controller.set_this_as_my_root_widget(top);
    gui_widget_controller::controller_stack.push_back(&controller);
    auto& host = *new test_host(top, &log);
    host.set_bounds(0, 0, 10, 10);
    host.left = 10;
    host.top = 300;
    host.set_popup_widget(new sized_widget("popup", &log, 50, 50));
    host.begin_popup();
    // From here the tree accepts drops, which the payloads report as the last number of their draw
    // line.
    top->accepts = 1;
    rec_payload a(&log), b(&log);
    gui_event_dispatcher::gui_do_drag(&a, 0);
    gui_event_dispatcher::gui_do_drag(&b, 1);
    click_event_info_t e;
    e.x = 200;
    e.y = 100;
    gui_event_dispatcher::event_mouse_drag(e);
    e.button = 1;
    e.x = 30;
    gui_event_dispatcher::event_mouse_drag(e);
    // Only button 1 is dragged again after this. Its payload goes to 31 with 0, while that of
    // button 0 keeps 200 and 1: position and acceptance are those of each button's latest drag,
    // not looked up anew when drawing.
    top->accepts = 0;
    e.x = 31;
    gui_event_dispatcher::event_mouse_drag(e);
    log.clear();

    int screen[4];
    gui_get_screen_bounds(screen);
    gui_event_dispatcher::draw_loop(top, screen, screen, true);
    EXPECT_EQ((event_log{"tree drawn 0 0 640 480", "popup drawn 10 250 60 300", "payload draw 200 100 1",
                         "payload draw 31 100 0"}),
              log);
    log.clear();
    // With the last argument false, both overlays are left out although the popup and the drags
    // are still active.
    gui_event_dispatcher::draw_loop(top, screen, screen, false);
    EXPECT_EQ((event_log{"tree drawn 0 0 640 480"}), log);
    host.end_popup();
    // The payloads and the controller are locals, so the shared state has to let go of them before
    // they leave scope.
    gui_event_dispatcher::reset();
    gui_widget_controller::controller_stack.clear();
    controller.set_this_as_my_root_widget(nullptr);
    log.clear();
}

} // namespace
