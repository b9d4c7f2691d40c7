// Sliding widgets on a real window (the harness's --sliding): xdotool swipes
// the switcher and taps and drags the drawer's handle; screenshots show what
// came to rest. An opening drawer nears its open position from below, so
// its truncated place may stop one short of it. Window row = 600 - interface y; the switcher's pages are
// 300 wide from x 50, the drawer spans x 400 to 700 with a 20-wide handle.
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// "colour <name> <r>,<g>,<b>" lines, written after the harness stopped;
// "mark" then "wait_after RE" waits for a line after the mark only.
const char* const k_colour_helper = R"SH(
mark() { MARK=$(wc -l <"$OUT"); }
wait_after() {
  for _ in $(seq 1200); do tail -n "+$((MARK + 1))" "$OUT" | grep -qE "$1" && return 0; sleep 0.05; done
  echo "timed out waiting for: $1" >&2
  kill -TERM "$PID" 2>/dev/null
  return 1
}
# colour <name> <interface x> <interface y>: the window's pixel there
colour() {
  import -window "$ID" shot.png
  echo "colour $1 $(convert shot.png -crop "1x1+$2+$((600 - $3))" -depth 8 \
    -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)" >>colours.txt
}
)SH";

// r, g, b of a colour line; {-1, -1, -1} when absent.
std::vector<int> colour_of(const std::vector<std::string>& lines, const std::string& name)
{
    for (const auto& l : lines) {
        int r, g, b;
        if (l.rfind("colour " + name + " ", 0) == 0 &&
            std::sscanf(l.c_str() + name.size() + 8, "%d,%d,%d", &r, &g, &b) == 3)
            return {r, g, b};
    }
    return {-1, -1, -1};
}

} // namespace

TEST(X11Sliding, SwipesTurnTheSwitcherOnlyWhenFastAndFarEnough)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, std::string(k_colour_helper) + R"SH(
start --sliding
wait_for '^sliding ready 600$' || exit 1
xdotool windowfocus --sync "$ID"
# slowly 30 points left: back to the first (red) page
mark
xdotool mousemove --window "$ID" 300 150 mousedown 1
for x in 297 294 291 288 285 282 279 276 273 270; do xdotool mousemove --window "$ID" $x 150; done
wait_after '^sliding place 20 ' || exit 1
mark
xdotool mouseup 1
wait_after '^sliding place 50 ' || exit 1
# fast 80 points left: the green page
xdotool mousemove --window "$ID" 300 150 mousedown 1
for x in 280 260 240 220; do xdotool mousemove --window "$ID" $x 150; done
xdotool mouseup 1
wait_for '^sliding value 1 1$' || exit 1
wait_for '^sliding place -250 ' || exit 1
colour page 200 450
stop
cat colours.txt >>"$OUT"
)SH");
    EXPECT_EQ(only(lines, {"sliding value"}), std::vector<std::string>{"sliding value 1 1"}) << joined(lines);
    const auto page = colour_of(lines, "page");
    EXPECT_GT(page[1], 100) << joined(lines);
    EXPECT_LT(page[0], 40) << joined(lines);
    EXPECT_LT(page[2], 40) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

TEST(X11Sliding, TheDrawersHandleOpensAndClosesByTapsAndRestsOpenAfterADragPastHalfWay)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, std::string(k_colour_helper) + R"SH(
start --sliding
wait_for '^sliding ready 600$' || exit 1
xdotool windowfocus --sync "$ID"
# the spring starts at 0 and is pulled to the closed position first
wait_for '^sliding place 50 400$' || exit 1
colour closed 500 450
mark
xdotool mousemove --window "$ID" 410 150 click 1
wait_after '^sliding value 2 1$' || exit 1
wait_after '^sliding place 50 6(79|80)$' || exit 1
colour open 500 450
mark
xdotool mousemove --window "$ID" 690 150 click 1
wait_after '^sliding value 2 0$' || exit 1
wait_after '^sliding place 50 400$' || exit 1
# pulled by hand to 600 of 700 and let go
mark
xdotool mousemove --window "$ID" 410 150 mousedown 1
for x in 420 450 500 550 600 610; do xdotool mousemove --window "$ID" $x 150; done
xdotool mouseup 1
wait_after '^sliding place 50 6(79|80)$' || exit 1
colour dragged 500 450
stop
cat colours.txt >>"$OUT"
)SH");
    const auto closed = colour_of(lines, "closed"), open = colour_of(lines, "open"),
               dragged = colour_of(lines, "dragged");
    EXPECT_EQ(closed, (std::vector<int>{0, 0, 0})) << joined(lines);
    for (const auto& c : {open, dragged}) {
        EXPECT_GT(c[0], 100) << joined(lines);   // the yellow panel
        EXPECT_GT(c[1], 100) << joined(lines);
        EXPECT_LT(c[2], 40) << joined(lines);
    }
    const auto values = only(lines, {"sliding value 2"});
    ASSERT_GE(values.size(), 3u) << joined(lines);
    EXPECT_EQ(values[0], "sliding value 2 1") << joined(lines);
    EXPECT_EQ(values.back(), "sliding value 2 1") << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

// The slider's thumb travels 280 points for 0 to 100 from x 50; the
// switch's thumb stands at its left end (400 to 420) while off.
TEST(X11Sliding, AThumbDragMovesTheSliderInOneEditAndDraggingTheSwitchRightTurnsItOn)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"SH(
start --sliding
wait_for '^sliding ready 600$' || exit 1
xdotool windowfocus --sync "$ID"
xdotool mousemove --window "$ID" 60 480 mousedown 1
for x in 70 80 90 100 110; do xdotool mousemove --window "$ID" $x 480; done
xdotool mouseup 1
wait_for '^sliding end 3$' || exit 1
xdotool mousemove --window "$ID" 410 490 mousedown 1
for x in 420 430 440 450; do xdotool mousemove --window "$ID" $x 490; done
xdotool mouseup 1
wait_for '^sliding value -1 ' || exit 1
stop
)SH");
    const auto slider = only(lines, {"sliding begin 3", "sliding end 3", "sliding value 3"});
    ASSERT_GE(slider.size(), 3u) << joined(lines);
    EXPECT_EQ(slider.front(), "sliding begin 3") << joined(lines);
    EXPECT_EQ(std::count(slider.begin(), slider.end(), "sliding begin 3"), 1) << joined(lines);
    EXPECT_EQ(slider[slider.size() - 2], "sliding value 3 17.8571") << joined(lines);
    EXPECT_EQ(slider.back(), "sliding end 3") << joined(lines);
    EXPECT_EQ(only(lines, {"sliding value -1"}), std::vector<std::string>{"sliding value -1 1"}) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}
