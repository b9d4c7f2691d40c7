// Controller transitions on screen: the input harness's two controllers
// (red under, blue pushed over it) held at a point of their transition on an
// X server of its own, read back from a screenshot; a real click reaches the
// top controller's widget through the dispatcher.
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// "px <x> <y>" prints "<r> <g> <b>" of the screenshot, rows counted downward.
const char* const k_pixel_helper = R"(
px() { convert shot.png -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:; }
)";

} // namespace

TEST(X11ControllerTransition, TheSlidesHalfwayFrameShowsTheSeamInTheMiddleAndAClickReachesTheTop)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, std::string(k_pixel_helper) + R"SH(
start --transition=slide:0.5
wait_for '^transition ready 600$' || exit 1
import -window "$ID" shot.png
seam=""
for x in $(seq 396 404); do
  set -- $(px $x 300)
  [ -z "$seam" ] && [ "$1" -gt "$3" ] && seam=$x
done
echo "seam $seam" >result.txt
xdotool mousemove --window "$ID" 600 300 mousedown 1
wait_for '^transition down ' || exit 1
xdotool mouseup 1
stop
cat result.txt >>"$OUT"
)SH");
    const auto seam = only(lines, {"seam "});
    ASSERT_EQ(1u, seam.size()) << joined(lines);
    const int x = std::stoi(seam[0].substr(5));
    EXPECT_NEAR(400, x, 1) << "blue pushed in from the left over half the 800-wide window" << joined(lines);
    EXPECT_EQ((std::vector<std::string>{"transition down blue 600 300"}), only(lines, {"transition down"}))
        << "the pushed controller is the top, wherever its tree is drawn" << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

TEST(X11ControllerTransition, AFlipAtAQuarterShowsTheOutgoingCardNarrowerThanTheWindow)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, std::string(k_pixel_helper) + R"SH(
start --transition=flip:0.25
wait_for '^transition ready 600$' || exit 1
import -window "$ID" shot.png
echo "left $(px 5 300)" >result.txt
echo "middle $(px 400 300)" >>result.txt
echo "right $(px 794 300)" >>result.txt
stop
cat result.txt >>"$OUT"
)SH");
    EXPECT_TRUE(has(lines, "left 0 0 0")) << "the cleared background beside the card" << joined(lines);
    EXPECT_TRUE(has(lines, "right 0 0 0")) << joined(lines);
    const auto middle = only(lines, {"middle "});
    ASSERT_EQ(1u, middle.size()) << joined(lines);
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(3, std::sscanf(middle[0].c_str(), "middle %d %d %d", &r, &g, &b)) << joined(lines);
    EXPECT_GT(r, 100) << "the red tree is still on the card" << joined(lines);
    EXPECT_EQ(0, g + b) << joined(lines);
}
