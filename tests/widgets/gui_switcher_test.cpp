// The switcher on the dispatcher with a recording provider: scripted swipes
// with the frame step fixed, page placement, the glide, the controller's
// left and right, and a drag that a button inside a page gives up.
#include "event_fixture.h"
#include "recording_controller.h"

#include "gui_switcher.h"
#include "gui_widget_tree.h"

#include <algorithm>
#include <cmath>

using namespace widgets_test;

namespace {

constexpr float k_dt = 1.0f / 30;
// Ids differ from indexes on purpose here: the control's value holds a page's id, while the scroll
// position and get_current_child count pages from 0.
constexpr int k_page_id[3] = {10, 11, 12};

class SwitcherTest : public event_test {
protected:
    void SetUp() override
    {
        event_test::SetUp();
        saved_dt_ = xtim.frame_dt;
        xtim.frame_dt = k_dt;
        // Set before make() lays the switcher out, so that it starts on page 0; with no matching
        // id it would start past the last page.
        provider.values[7] = float(k_page_id[0]);
    }
    void TearDown() override
    {
        xtim.frame_dt = saved_dt_;
        event_test::TearDown();
    }

    // A switcher of three pages at (100, 100) under the root, laid out once.
    gui_switcher& make(bool swipable, bool navigate, int width = 200)
    {
        auto* s = new gui_switcher(7, &provider, root, swipable, navigate);
        s->set_bounds(100, 100, 100 + width, 300);
        for (int i = 0; i < 3; ++i) {
            pages[i] = new rec_widget("page" + std::to_string(i), s, &log, {0, 0, 10, 10}, 0, k_page_id[i]);
            // Pages decline the press so that it is left for the switcher underneath, which then
            // follows the drag.
            pages[i]->takes_press = false;
        }
        frame(*s);
        return *s;
    }
    // Runs one layout pass on the switcher alone. The clock does not move; a glide advances by the
    // fixed xtim.frame_dt on each pass.
    static void frame(gui_switcher& s) { gui_repack_recursive(&s, nullptr); }
    int left_of(int page) const
    {
        int b[4];
        pages[page]->get_bounds(b);
        return b[0];
    }
    // Press at x = 250, drag by each step, release where the last step ended.
    void swipe(std::initializer_list<float> steps)
    {
        float x = 250;
        press(x, 200);
        for (float d : steps) drag(x += d, 200);
        release(x, 200);
    }
    // Counts the writes the provider has logged since its log was last cleared, so a test can tell
    // an untouched value from one written again unchanged.
    int writes() const
    {
        return int(std::count_if(provider.log.begin(), provider.log.end(),
                                 [](const std::string& l) { return l.starts_with("set_control_value"); }));
    }

    halden_test::recording_controller provider;
    // Borrowed pointers: the pages hang on the switcher, and make() overwrites these entries
    // whenever it builds a new one.
    rec_widget* pages[3] = {};

private:
    float saved_dt_ = 0;
};

} // namespace

TEST_F(SwitcherTest, ASwipeTurnsThePageOnlyPastItsThreshold)
{
    struct swipe_case {
        const char* name;
        std::initializer_list<float> steps;
        float pos_at_release;
        int page_after;
    };
    // On a 200 point page, 30 points give 0.15 and 70 give 0.35. At 30 frames a second a closing
    // step of 10 points is 300 per second and one of 4 is 120, which is why the two 70 point
    // swipes end differently: the slow one needs 100 points. In the last case 60 points right
    // would be -0.3, but the position is held at -0.2.
    const swipe_case cases[] = {
        {"slow 30 left, half a page needed", {-10, -10, -6, -4}, 0.15f, 0},
        {"30 left ending fast, 60 points needed", {-10, -8, -6, -6}, 0.15f, 0},
        {"fast 70 left turns", {-20, -20, -20, -10}, 0.35f, 1},
        {"slow 70 left stays", {-30, -20, -16, -4}, 0.35f, 0},
        {"right on the first page stops at -0.2", {10, 10, 10, 10, 10, 10}, -0.2f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // a fresh switcher each time
        for (int i = root->count_children(); i-- > 0;) delete root->get_nth_child(i);
        provider.values[7] = float(k_page_id[0]);
        provider.log.clear();
        gui_switcher& s = make(true, false);
        // Written out instead of calling swipe(), because the position has to be read after the
        // last drag and before the release starts the glide.
        float x = 250;
        press(x, 200);
        for (float d : c.steps) drag(x += d, 200);
        EXPECT_NEAR(s.get_scroll_pos(), c.pos_at_release, 1e-5f);
        release(x, 200);
        EXPECT_EQ(provider.values[7], float(k_page_id[c.page_after]));
        // A turn writes the value exactly once, and a swipe that falls back writes nothing.
        EXPECT_EQ(writes(), c.page_after ? 1 : 0);
        // The exact comparison can end the loop because the glide snaps to the page once it is
        // close enough; the limit of 200 stops a glide that never arrives.
        for (int f = 0; f < 200 && s.get_scroll_pos() != float(c.page_after); ++f) frame(s);
        EXPECT_EQ(s.get_scroll_pos(), float(c.page_after));
        EXPECT_EQ(left_of(c.page_after), 100);
    }
}

TEST_F(SwitcherTest, TheGlideFollowsItsFormulaAndStopsAskingOnceSettled)
{
    gui_switcher& s = make(true, false);
    swipe({-20, -20, -20, -10});
    ASSERT_EQ(provider.values[7], float(k_page_id[1]));
    float expect = 0.35f;
    int frames = 0;
    // The switcher keeps its own repack bit raised while it still has to move, so the loop ends
    // when it stops asking for frames.
    while (s.get_repack_bits() & gui_repack_self) {
        ASSERT_LT(++frames, 200);
        frame(s);
        // Each frame covers 7/30 of the remaining distance: 0.35 becomes about 0.502, then about
        // 0.618. That alone would only approach 1, so a position already within 0.001 is set to 1
        // instead of being stepped again.
        if (std::abs(expect - 1) < 0.001f) expect = 1;
        else expect = (1 - 7 * k_dt) * expect + 7 * k_dt * 1;
        ASSERT_NEAR(s.get_scroll_pos(), expect, 1e-5f) << "frame " << frames;
    }
    EXPECT_EQ(s.get_scroll_pos(), 1.0f);
    EXPECT_EQ(left_of(0), -100);
    EXPECT_EQ(left_of(1), 100);
    EXPECT_EQ(left_of(2), 300);
}

TEST_F(SwitcherTest, PagesSitAtRoundedOffsetsHalvesAwayFromZero)
{
    // A width of 256 makes half a point exactly 1/512 of a page in binary floating point, so the
    // offsets below are true halves and not values slightly to one side.
    gui_switcher& s = make(true, false, 256);
    press(250, 200);
    drag(249.5f, 200);   // half a point: 1/512 of a page
    frame(s);
    // The offset is rounded before the switcher's left edge is added: -0.5 goes to -1, giving 99.
    // Rounding the sum 99.5 away from zero would give 100.
    EXPECT_EQ(left_of(0), 100 - 1);     // -0.5
    EXPECT_EQ(left_of(1), 100 + 256);   // 255.5
    EXPECT_EQ(left_of(2), 100 + 512);   // 511.5
}

TEST_F(SwitcherTest, AValueNoPageHasShiftsEveryPageLeftAndAnnouncingRepacks)
{
    gui_switcher& s = make(false, false);
    EXPECT_EQ(s.get_current_child(), 0);
    EXPECT_EQ(s.get_focused_child(), pages[0]);
    provider.values[7] = 99;
    // The announcement is what raises the repack bit, so the pages move at the next frame.
    provider.announce(7);
    EXPECT_TRUE(s.get_repack_bits() & gui_repack_self);
    frame(s);
    // With no match the index equals the number of pages, 3, so each page lies 3 * 200 points left
    // of its own place and even the last one ends at the switcher's left edge.
    EXPECT_EQ(s.get_current_child(), 3);
    EXPECT_EQ(left_of(0), 100 - 600);
    EXPECT_EQ(left_of(2), 100 - 200);
    provider.values[7] = float(k_page_id[2]);
    provider.announce(7);
    frame(s);   // not swipable: no glide
    EXPECT_EQ(left_of(2), 100);
    EXPECT_EQ(s.get_focused_child(), pages[2]);
    EXPECT_FALSE(s.get_repack_bits() & gui_repack_self);
}

// A value past the int range, infinite or no number names no page (it is
// held to the range, never cast as it is).
TEST_F(SwitcherTest, AValueOfAnySizeNamesNoPage)
{
    gui_switcher& s = make(false, false);
    for (float v : {1e20f, -1e20f, INFINITY, std::nanf("")}) {
        SCOPED_TRACE(v);
        provider.values[7] = v;
        // Asked before the announcement, so the index already follows the provider's new value
        // without waiting for a repack.
        EXPECT_EQ(3, s.get_current_child());
        provider.announce(7);
        frame(s);
        EXPECT_EQ(100 - 600, left_of(0));
    }
}

TEST_F(SwitcherTest, ControllerLeftAndRightStepTheValueWithinThePages)
{
    struct nav_case {
        const char* name;
        bool navigate;
        float value;
        controller_button button;
        int flags;
        bool handled;
        float after;
    };
    const nav_case cases[] = {
        {"right steps up", true, 0, cb_right, cb_flag_pressed, true, 1},
        {"left steps down", true, 2, cb_left, cb_flag_pressed, true, 1},
        {"right on the last page", true, 2, cb_right, cb_flag_pressed, false, 2},
        {"left on the first page", true, 0, cb_left, cb_flag_pressed, false, 0},
        {"a release", true, 0, cb_right, cb_flag_released, false, 0},
        {"up is not a page turn", true, 0, cb_up, cb_flag_pressed, false, 0},
        {"without navigate", false, 0, cb_right, cb_flag_pressed, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gui_switcher s(7, &provider, nullptr, false, c.navigate);
        // The ids are 0, 1 and 2 here, so one step of the value is one step of the page.
        for (int i = 0; i < 3; ++i) new rec_widget("p", &s, &log, {0, 0, 1, 1}, 0, i);
        provider.values[7] = c.value;
        // A press that cannot turn the page is reported as not handled and leaves the value alone;
        // there is no wrap from the last page to the first.
        EXPECT_EQ(s.handle_controller_input(c.button, c.flags), c.handled);
        EXPECT_EQ(provider.values[7], c.after);
    }
}

TEST_F(SwitcherTest, TakesTheDragAButtonInsideAPageGivesUp)
{
    gui_switcher& s = make(true, false);
    auto& button = child("button", *pages[0], {150, 150, 250, 250});
    button.keeps_drag = false;
    log.clear();
    press(200, 200);
    // The switcher's drag starts here at x = 190, not at the press at 200. The four drags that
    // follow end at 110, so it has moved 80 points, or 0.4 of a page; counted from the press it
    // would be 0.45.
    drag(190, 200);   // the button gives it up; the switcher takes it here
    for (int i = 0; i < 4; ++i) drag(170 - 20.0f * float(i), 200);
    EXPECT_NEAR(s.get_scroll_pos(), 0.4f, 1e-5f);
    release(110, 200);
    // 80 points with a last step of 20, or 600 per second, is past the 60 points a fast swipe
    // needs.
    EXPECT_EQ(provider.values[7], float(k_page_id[1]));
    // the switcher (id 7) holds the pointer from the hand-over to the release
    EXPECT_EQ(take(), (event_log{"button down 200 200 1", "button drag 190 200", "ctl down 7", "ctl up 7"}));
}
