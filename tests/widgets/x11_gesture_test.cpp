// Recognisers on a real window: the harness's button carries a tap and a
// drag recogniser; xdotool clicks and drags it. Window row = 600 - interface y.
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halden_test;

TEST(X11Gestures, AClickIsATapAndAHorizontalDragBeginsChangesAndEnds)
{
    temp_dir dir;
    // The tap is awaited before the drag's press, so its line comes first. The drag presses at row
    // 450, interface y 150, and moves 10, 20 and then 40 points to the right, all on one row.
    const auto lines = run_on_private_display(dir, R"(
start --widget --gestures
wait_for '^widget ready 600$' || exit 1
xdotool windowfocus --sync "$ID"
xdotool mousemove --window "$ID" 200 450 click 1
wait_for '^gesture 1 recognized$' || exit 1
xdotool mousemove --window "$ID" 150 450 mousedown 1
wait_for '^widget down 150 150' || exit 1
xdotool mousemove --window "$ID" 160 450
xdotool mousemove --window "$ID" 170 450
xdotool mousemove --window "$ID" 190 450
wait_for '^gesture 2 changed$' || exit 1
xdotool mouseup 1
wait_for '^gesture 2 ended$' || exit 1
stop
)");
    const auto heard = only(lines, {"gesture"});
    // Guards the indexing below; four is the least a full run gives: the tap, began, one changed,
    // ended.
    ASSERT_GE(heard.size(), 4u) << joined(lines);
    EXPECT_EQ(heard[0], "gesture 1 recognized") << joined(lines);
    EXPECT_EQ(heard[1], "gesture 2 began") << joined(lines);
    EXPECT_EQ(heard.back(), "gesture 2 ended") << joined(lines);
    // How many changes are reported is left open; the bound i + 1 leaves out the last line,
    // already checked as the end.
    for (size_t i = 2; i + 1 < heard.size(); ++i) EXPECT_EQ(heard[i], "gesture 2 changed") << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}
