// The mouse catcher hands its area's pointer events to its provider and
// wraps its content.
#include "gui_mouse_catcher.h"

#include "gui_containers.h"
#include "gui_gesture_kinds.h"
#include "gui_widget_tree.h"
#include "mnw.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers a press and a drag differently, so the test can tell that the catcher returns the
// provider's answer and not a fixed one. It leaves the gesture hook alone, which shows the base
// class's default.
class logging_provider : public gui_mouse_catcher_provider {
public:
    gui_event_result mc_click_down(float x, float y, int button, int clicks) override
    {
        log.push_back("down " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " + std::to_string(button) +
                      " " + std::to_string(clicks));
        return gui_ate_it;
    }
    gui_event_result mc_click_drag(float x, float y, int) override
    {
        log.push_back("drag " + std::to_string(int(x)) + " " + std::to_string(int(y)));
        return gui_pass_it_up;
    }
    void mc_click_up(float, float, int button) override { log.push_back("up " + std::to_string(button)); }
    void mc_click_cancel(int button) override { log.push_back("cancel " + std::to_string(button)); }
    std::vector<std::string> log;
};

} // namespace

TEST(MouseCatcher, HandsEveryEventToItsProviderOrPassesWithoutOne)
{
    gui_widget w(nullptr, 0);
    gui_gesture_tap_recognizer tap(1, &w);

    // Without a provider, presses and drags are passed up, releases and cancels do nothing, and
    // gestures are allowed to begin.
    gui_mouse_catcher bare(nullptr, nullptr);
    EXPECT_EQ(bare.click_down(1, 2, 0, 1), gui_pass_it_up);
    EXPECT_EQ(bare.click_drag(1, 2, 0), gui_pass_it_up);
    bare.click_up(1, 2, 0);
    bare.click_cancel(0);
    EXPECT_TRUE(bare.gesture_can_begin(&tap));

    logging_provider p;
    gui_mouse_catcher c(&p, nullptr);
    EXPECT_EQ(c.click_down(3, 4, 1, 2), gui_ate_it);
    EXPECT_EQ(c.click_drag(5, 6, 1), gui_pass_it_up);
    c.click_up(7, 8, 1);
    c.click_cancel(0);
    // The log has the calls in order, without the drag's button or the release's position, because
    // the provider doesn't record them.
    EXPECT_EQ(p.log, (std::vector<std::string>{"down 3 4 1 2", "drag 5 6", "up 1", "cancel 0"}));
    EXPECT_TRUE(c.gesture_can_begin(&tap));

    // This provider eats both presses and drags and refuses the tap, so neither kind of input gets
    // past the catcher.
    gui_mouse_catcher_provider_perpetual_denier denier;
    gui_mouse_catcher d(&denier, nullptr);
    EXPECT_EQ(d.click_down(3, 4, 0, 1), gui_ate_it);
    EXPECT_EQ(d.click_drag(3, 4, 0), gui_ate_it);
    EXPECT_FALSE(d.gesture_can_begin(&tap));
}

TEST(MouseCatcher, SetsTheDefaultCursorWhileHovered)
{
    // The pointer position is global state, so it is put back when the test ends, even if a check
    // fails.
    halden_test::restore_on_exit<float> keep_x(mnw.mouse_x), keep_y(mnw.mouse_y);
    gui_mouse_catcher c(nullptr, nullptr);
    c.set_bounds(0, 0, 50, 50);
    mouse_cursor_type cursor = mc_button;
    mnw.mouse_x = 60;
    mnw.mouse_y = 10;
    EXPECT_EQ(c.cursor_adjust(60, 10, &cursor), gui_pass_it_up);
    EXPECT_EQ(cursor, mc_button);
    // The right edge counts as inside: x = 50 hits an area spanning 0 to 50, while 60 missed it
    // and left the cursor as it was.
    mnw.mouse_x = 50;
    EXPECT_EQ(c.cursor_adjust(50, 10, &cursor), gui_ate_it);
    EXPECT_EQ(cursor, mc_default);
}

TEST(MouseCatcher, PlacesItsFirstChildAndMeasuresAll)
{
    gui_mouse_catcher c(nullptr, nullptr);
    // Starting at -1 shows that the catcher really writes 0 when it has no children.
    int w = -1, h = -1;
    c.get_minimum_width(w);
    c.get_minimum_height(100, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);

    gui_mouse_catcher with(nullptr, nullptr);
    auto* first = new gui_spacer(10, 40, &with);   // the catcher owns them
    auto* second = new gui_spacer(30, 20, &with);
    // Gives the second child bounds of its own, so that the repack can be seen to leave them
    // alone. Only the first child is stretched over the catcher's whole area.
    second->set_bounds(1, 2, 3, 4);
    const int b[4] = {5, 6, 105, 86};
    gui_repack_recursive(&with, b);
    int fb[4], sb[4];
    first->get_bounds(fb);
    second->get_bounds(sb);
    EXPECT_EQ((std::vector<int>(fb, fb + 4)), (std::vector<int>{5, 6, 105, 86}));
    EXPECT_EQ((std::vector<int>(sb, sb + 4)), (std::vector<int>{1, 2, 3, 4}));
    with.get_minimum_width(w);
    with.get_minimum_height(100, h);
    // Each minimum is the largest among the children, so the second one counts even though it
    // isn't placed: max(10, 30) = 30 wide and max(40, 20) = 40 high.
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 40);
}
