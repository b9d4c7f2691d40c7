// The tab view, disclosure, splitter, dial, rocker and image radio buttons
// under real input: the input harness's --panes screen on a private X
// server, driven by xdotool. Window pixels: x as in the interface, row
// 600 - y.
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// "pixel <name> r g b" from a line the script wrote.
std::vector<int> rgb(const std::vector<std::string>& lines, const std::string& name)
{
    // The space after the name keeps "page" from also matching the "page_before" lines.
    const auto found = only(lines, {"pixel " + name + " "});
    // A missing sample gives an empty vector, so callers check for size 3 before they index.
    if (found.empty()) return {};
    // 7 counts "pixel " and the space after the name: for "page" 11 characters go, leaving "r g
    // b".
    std::istringstream in(found.back().substr(7 + name.size()));
    std::vector<int> out(3);
    in >> out[0] >> out[1] >> out[2];
    return out;
}

} // namespace

TEST(X11Panes, RealClicksAndDragsReachEachWidget)
{
    temp_dir dir;
    // The splitter's pixels follow its value: pressed at 573 with 150, moved 100 to give 250, then
    // held at 294 though the pointer goes 100 further. So the double clicks aim at 573 + 144 = 717
    // and, from 60, at 573 - 90 = 483. The second 294 needs wait_n, as wait_for would match the
    // drag's line at once. A sample given "none" keeps its first shot; the others retry until the
    // colour differs from the earlier one, and after 200 tries record what they have.
    const auto lines = run_on_private_display(dir, R"SH(
# waits until RE has matched N lines
wait_n() {
  for _ in $(seq 1200); do [ "$(grep -cE "$1" "$OUT")" -ge "$2" ] && return 0; sleep 0.05; done
  echo "timed out waiting for $2 of: $1" >&2
  kill -TERM "$PID" 2>/dev/null
  return 1
}
# samples window pixel X Y as "pixel NAME r g b" once it is no longer BEFORE
sample() {
  for _ in $(seq 200); do
    import -window "$ID" shot.png
    P=$(convert shot.png -crop "1x1+$2+$3" -format '%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]' info:)
    [ "$P" != "$4" ] && break
    sleep 0.05
  done
  echo "pixel $1 $P" >>pixels.txt
}
start --panes
wait_for '^panes ready 800 600$' || exit 1
xdotool windowfocus --sync "$ID"
sample page_before 200 150 none
sample tab2_before 125 45 none
xdotool mousemove --window "$ID" 170 35 click 1
wait_for '^tab 20$' || exit 1
sample page 200 150 "$(awk '/^pixel page_before/{print $3, $4, $5}' pixels.txt)"
sample tab2 125 45 "$(awk '/^pixel tab2_before/{print $3, $4, $5}' pixels.txt)"

xdotool mousemove --window "$ID" 31 309 click 1
wait_for '^below 283$' || exit 1

xdotool mousemove --window "$ID" 573 150 mousedown 1
xdotool mousemove --window "$ID" 673 150
wait_for '^split 250$' || exit 1
xdotool mousemove --window "$ID" 773 150
wait_for '^split 294$' || exit 1
xdotool mouseup 1
xdotool mousemove --window "$ID" 717 150 click --repeat 2 1
wait_for '^split 60$' || exit 1
xdotool mousemove --window "$ID" 483 150 click --repeat 2 1
wait_n '^split 294$' 2 || exit 1

xdotool mousemove --window "$ID" 500 400 mousedown 1
xdotool mousemove --window "$ID" 480 450
wait_for '^dial 180$' || exit 1
xdotool mousemove --window "$ID" 510 370
wait_for '^dial 45$' || exit 1
xdotool mouseup 1

xdotool mousemove --window "$ID" 630 400 mousedown 1
xdotool mousemove --window "$ID" 760 400 mouseup 1
wait_for '^rocker 101$' || exit 1
xdotool mousemove --window "$ID" 700 540 click 1
wait_for '^radio 23$' || exit 1
stop
cat pixels.txt >>"$OUT"
)SH");
    const std::string all = joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << all;
    EXPECT_EQ((std::vector<std::string>{"tab 10", "tab 20"}), only(lines, {"tab "})) << all;
    // the green page fills the page area and the second tab shows its chosen cell
    const std::vector<int> page = rgb(lines, "page"), tab = rgb(lines, "tab2"), before = rgb(lines, "tab2_before");
    ASSERT_EQ(3u, page.size()) << all;
    // Loose bounds: green must dominate, but no exact shade is required.
    EXPECT_TRUE(page[1] > 120 && page[0] < 100 && page[2] < 120) << all;
    ASSERT_EQ(3u, tab.size()) << all;
    ASSERT_EQ(3u, before.size()) << all;
    // Compares summed channels, so the chosen cell must be more than 60 brighter in total than the
    // same pixel before the click.
    EXPECT_GT(tab[0] + tab[1] + tab[2], before[0] + before[1] + before[2] + 60) << all;

    EXPECT_EQ((std::vector<std::string>{"section 1", "section 0"}), only(lines, {"section "})) << all;
    EXPECT_EQ((std::vector<std::string>{"below 213", "below 283"}), only(lines, {"below "})) << all;
    // The whole sequence is compared, so an extra or repeated report fails too; 294 stands twice,
    // once from the drag and once from the second double click.
    EXPECT_EQ((std::vector<std::string>{"split 150", "split 250", "split 294", "split 60", "split 294"}),
              only(lines, {"split "}))
        << all;
    EXPECT_EQ((std::vector<std::string>{"dial 90", "dial 180", "dial 45"}), only(lines, {"dial "})) << all;
    // The press, the drag from 630 to 760 and the release must together report a single value.
    EXPECT_EQ((std::vector<std::string>{"rocker 101"}), only(lines, {"rocker "})) << all;
    EXPECT_EQ((std::vector<std::string>{"radio 21", "radio 23"}), only(lines, {"radio "})) << all;
}
