// The in-window chooser with real input: the input harness runs it on an X
// server of its own and xdotool clicks the list at the window pixels of its
// rows (the chooser's panel origin, y counted down from the window's top).
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace halden_test;

TEST(X11InWindowChooser, ClickDoubleClickAndReturnChooseAFile)
{
    temp_dir dir;
    std::filesystem::create_directories(dir / "tree/alpha");
    std::filesystem::create_directories(dir / "tree/beta");
    write_file(dir / "tree/beta/inside.txt", "x");
    write_file(dir / "tree/gamma.txt", "x");
    // rows alpha, beta, gamma.txt with beta (the middle one) on the list's
    // middle line 180; a row's line is 10 units below the one above
    const auto lines = run_on_private_display(dir, R"sh(
start --chooser="$PWD/tree/start"
wait_for '^chooser ' || exit 1
set -- $(awk '/^chooser /{print $2, $3, $4}' "$OUT")
px() { echo $(( ${1%.*} + $2 )); }
py() { echo $(( $3 - ${2%.*} - $4 )); }
X=$(px "$1" 60)
xdotool windowfocus --sync "$ID"
# clicks are paced apart by more than the double-click time (0.25 s), so only
# the pair below is a double click, also for a first click right after start
sleep 0.5
xdotool mousemove --window "$ID" "$X" "$(py "$1" "$2" "$3" 170)" click 1
wait_for '^up ' || exit 1
sleep 0.5
xdotool mousemove --window "$ID" "$X" "$(py "$1" "$2" "$3" 180)" click --repeat 2 --delay 80 1
for _ in $(seq 1200); do [ "$(grep -c '^up ' "$OUT")" -ge 3 ] && break; sleep 0.05; done
xdotool key Return
wait_for '^chosen ' || exit 1
stop
)sh");
    EXPECT_TRUE(has(lines, "chosen 1 " + dir / "tree/beta/inside.txt")) << joined(lines);
    EXPECT_EQ(3u, only(lines, {"down "}).size()) << joined(lines);
}
