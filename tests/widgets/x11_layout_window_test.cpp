// A packed layout in the "Corvane" window of the input harness: a bar at the
// top and a column filling the rest, holding a row shared 1 to 2 and a grid on a panel.
// Resizing the real window repacks it at the next frame to the new root
// bounds, the bar keeping its height.
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halden_test;

TEST(X11LayoutWindow, AResizedWindowRepacksTheTreeToItsNewBounds)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"SH(
start --layout
wait_for '^widget ready 600$' || exit 1
xdotool windowsize --sync "$ID" 1000 700
wait_for '^layout 0,0,1000,700 ' || exit 1
xdotool windowsize --sync "$ID" 800 600
for _ in $(seq 1200); do [ "$(grep -c '^layout' "$OUT")" -ge 3 ] && break; sleep 0.05; done
stop
)SH");
    // root; bar and its spacer; the area, its shared row and its panel
    const std::vector<std::string> want = {
        "layout 0,0,800,600 0,560,800,600 0,560,100,600 0,0,800,560 0,280,800,560 0,0,800,280",
        "layout 0,0,1000,700 0,660,1000,700 0,660,100,700 0,0,1000,660 0,330,1000,660 0,0,1000,330",
        "layout 0,0,800,600 0,560,800,600 0,560,100,600 0,0,800,560 0,280,800,560 0,0,800,280",
    };
    EXPECT_EQ(want, only(lines, {"layout"})) << joined(lines);
}
