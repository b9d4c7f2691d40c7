// The input harness's scroll pane under real input: a scroll controller
// over interface points (100, 100) to (500, 500) around a column of label
// strips 20 high, 10 at first, 200 after the key 'g' (range 3600). The
// window is 600 high, so interface y is window row 600 - y; the vertical
// bar's strip is window columns 484 to 500, its track rows 116 to 484.
#include "private_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

using namespace halden_test;

namespace {

struct scroll_line {
    float y = -1, range = -1;
    int bar_l = 0, bar_r = 0, thumb_b = 0, thumb_t = 0;
};

scroll_line last_scroll(const std::vector<std::string>& lines)
{
    scroll_line s;
    for (const std::string& l : only(lines, {"scroll "}))
        if (l.rfind("scroll ready", 0) != 0)
            std::sscanf(l.c_str(), "scroll %f %f %d %d %d %d", &s.y, &s.range, &s.bar_l, &s.bar_r, &s.thumb_b,
                        &s.thumb_t);
    return s;
}

} // namespace

TEST(X11Scroll, WheelTroughAndThumbMoveTheColumnAndTheBarAppearsOnlyWhenNeeded)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"SH(
mean() { convert shot.png -crop "$1" +repage -format '%[fx:mean]' info:; }
start --scroll
wait_for '^scroll ready' || exit 1
wait_for '^scroll 0 0 500 500 0 0$' || exit 1
import -window "$ID" shot.png
echo "strip before $(mean 16x160+484+320)" >>notes.txt
echo "dot $(convert shot.png -format '%[pixel:p{300,525}]' info:)" >>notes.txt
xdotool windowfocus --sync "$ID"
xdotool key g
wait_for '^scroll 0 3600 484 500 ' || exit 1
sleep 0.2
import -window "$ID" shot.png
echo "strip after $(mean 16x160+484+320)" >>notes.txt
xdotool mousemove --window "$ID" 300 300 click 5 click 5 click 5
wait_for '^scroll 30 ' || exit 1
xdotool click 4 click 4 click 4 click 4 click 4
wait_for '^scroll 0 3600 ' || exit 1
xdotool click --repeat 380 --delay 2 5
wait_for '^scroll 3600 ' || exit 1
xdotool click 5
# the thumb is now at the bottom: a press above it is in the high trough
xdotool mousemove --window "$ID" 492 200 mousedown 1
wait_for '^scroll 3200 ' || exit 1
xdotool mouseup 1
set -- $(grep '^scroll 3200 ' "$OUT" | tail -1)
ROW=$(( 600 - ($6 + $7) / 2 ))
xdotool mousemove --window "$ID" 492 "$ROW" mousedown 1
wait_for "^down 492 $ROW 0" || exit 1
xdotool mousemove --window "$ID" 492 $(( ROW - 30 ))
wait_for '^scroll 28' || exit 1
xdotool mouseup 1
wait_for "^up 492 " || exit 1
stop
cat notes.txt >>"$OUT"
)SH");
    const std::string all = joined(lines);
    EXPECT_TRUE(has(lines, "strip before 0")) << "no bar while the column fits\n" << all;
    const std::vector<std::string> after = only(lines, {"strip after "});
    ASSERT_EQ(1u, after.size()) << all;
    EXPECT_GT(std::stof(after[0].substr(12)), 0.5f) << "the light track fills the strip\n" << all;

    // several clicks may fall into one frame: every place the wheel reached
    // is a whole number of clicks inside the ends
    bool wheel_done = false;
    for (const std::string& l : only(lines, {"scroll ", "down "})) {
        if (l.rfind("down ", 0) == 0) wheel_done = true;
        if (wheel_done || l.rfind("scroll ready", 0) == 0) continue;
        float y = -1;
        std::sscanf(l.c_str(), "scroll %f", &y);
        EXPECT_TRUE(y >= 0 && y <= 3600 && std::fmod(y, 10.0f) == 0) << l << "\n" << all;
    }
    EXPECT_FALSE(only(lines, {"scroll 30 3600 484 500 "}).empty()) << "three clicks down\n" << all;

    // the thumb is 30 long on the 368-point track: avail 338
    const scroll_line end = last_scroll(lines);
    EXPECT_NEAR(3200.0f - 3600.0f * 30.0f / 338.0f, end.y, 0.5f) << all;

    const std::vector<std::string> dot = only(lines, {"dot "});
    ASSERT_EQ(1u, dot.size()) << all;
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(3, std::sscanf(dot[0].c_str(), "dot srgb(%d,%d,%d)", &r, &g, &b)) << all;
    EXPECT_NEAR(0x3f, r, 2) << "the lit cell's colour\n" << all;
    EXPECT_NEAR(0xae, g, 2) << all;
    EXPECT_NEAR(0x7e, b, 2) << all;
    EXPECT_TRUE(has(lines, "exit 0")) << all;
}
