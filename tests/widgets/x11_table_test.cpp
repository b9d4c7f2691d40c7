// The input harness's table under Xvfb, driven by xdotool: what it draws
// (read back from screenshots of the window) and what real presses, typing
// and a drag make it hand its content. Its pictures are painted into the
// working folder's interface pictures first, the palette's entry 0 red.
#include "private_display.h"
#include "test_support.h"
#include "x11_table_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halden_test;
using namespace widgets_test;

namespace {

// The table's own script helper: white pixels of the column x over
// interface heights y0..y1.
const char* const k_white_rows = R"SH(
white_rows() {
  n=0
  for y in $(seq "$3" "$4"); do
    [ "$(convert "$DIR/$1.png" -format "%[hex:p{$2,$(( H - y ))}]" info:)" = FFFFFF ] && n=$((n + 1))
  done
  echo "white $1 $n" >>"$DIR/px.txt"
}
)SH";

// The text has to match up to its last character, so a caller's trailing space counts: "table drop
// " takes in "table drop 4" but leaves out "table drop_row 4".
int count_prefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    return int(only(lines, {prefix}).size());
}

} // namespace

TEST(X11Table, DrawsItsCellsAndTakesPressesOnToggles)
{
    temp_dir dir;
    paint_table_pictures(dir);
    // The screenshot comes before the clicks, so its pixels show the table before any press. Each
    // "set --" spreads a cell line over $1 to $8, with left, bottom, right and top in $5 to $8;
    // interface y runs upwards and picture rows downwards, hence H minus y. Of the clicks on cell
    // 2 5, the one 25 in misses its 16-wide box and the one 6 in hits it.
    const auto lines = run_on_private_display(dir, table_script_helpers("table") + k_white_rows + R"SH(
start --table=drop
wait_for '^table ready ' || exit 1
H=$(awk '/^table ready /{print $3}' "$OUT")
import -window "$ID" "$DIR/table.png"
set -- $(cell 0 4); pixel table $(( $5 + 110 )) $(( H - $6 - 2 ))
set -- $(cell 2 4); pixel table $(( $5 + 9 )) $(( H - ($6 + $8) / 2 ))
set -- $(cell 2 5); pixel table $(( $5 + 9 )) $(( H - ($6 + $8) / 2 ))
white_rows table 395 250 258
set -- $(cell 3 1)
echo "spill $(convert "$DIR/table.png" -crop 90x14+402+$(( H - $8 + 2 )) +repage -format '%[fx:maxima.r]' info:)" >>"$DIR/px.txt"
echo "inside $(convert "$DIR/table.png" -crop 88x14+311+$(( H - $8 + 2 )) +repage -format '%[fx:maxima.r]' info:)" >>"$DIR/px.txt"
click 2 5 25
click 2 5 6
click 3 5 40
stop
cat "$DIR/px.txt" >>"$OUT"
)SH");
    EXPECT_TRUE(has(lines, "pixel table FF0000")) << "the selected cell in palette entry 0\n" << joined(lines);
    EXPECT_TRUE(has(lines, "pixel table 00C000")) << "a ticked box in its on cell\n" << joined(lines);
    EXPECT_TRUE(has(lines, "pixel table 606060")) << "an empty box in its off cell\n" << joined(lines);
    // white_rows looks at the nine heights 250 to 258 in column 395, so exactly 2 means the line
    // is neither missing nor thicker.
    EXPECT_TRUE(has(lines, "white table 2")) << "the drop line's two white rows\n" << joined(lines);
    // Both figures are the highest red value in a strip 14 rows high. 0 over x 402 to 491 means no
    // pixel there has any red; 1 over x 311 to 398 shows that the text was drawn at all, without
    // which the 0 would prove little.
    EXPECT_TRUE(has(lines, "spill 0")) << "the long text stays in its cell\n" << joined(lines);
    EXPECT_TRUE(has(lines, "inside 1")) << joined(lines);
    // right of the square nothing; inside it one flip; the button hands its cell back
    EXPECT_EQ((std::vector<std::string>{"table set 2 5 1", "table set 3 5 cell_btn.png"}),
              only(lines, {"table set"}))
        << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

TEST(X11Table, EditsPicksFromAListAndDragsARow)
{
    temp_dir dir;
    paint_table_pictures(dir);
    // The waits hold back the next input until the harness has reported the effect of the last.
    // The list is clicked 12 + 2 * 18 + 9 = 57 above its bottom, the middle of the third 18-high
    // step. The drag's picture is taken before the button is released, because the drop row goes
    // back to -1 on release.
    const auto lines = run_on_private_display(dir, table_script_helpers("table") + k_white_rows + R"SH(
start --table
wait_for '^table ready ' || exit 1
H=$(awk '/^table ready /{print $3}' "$OUT")
xdotool windowfocus --sync "$ID"
click 0 5 40
wait_for '^table select 0 5$' || exit 1
click 0 5 40
wait_for '^table editor 0 5$' || exit 1
xdotool type Bergen
xdotool key Return
wait_for '^table set 0 5 Bergen$' || exit 1
click 1 5 20
wait_for '^table editor 1 5$' || exit 1
xdotool type 12abc
xdotool key Return
wait_for '^table set 1 5 12$' || exit 1
click 1 4 20
wait_for '^table editor 1 4$' || exit 1
xdotool key Tab
wait_for '^table editor 0 3$' || exit 1
xdotool key Escape
wait_for '^table editor none$' || exit 1
click 3 3 20
wait_for '^table list [0-9]' || exit 1
import -window "$ID" "$DIR/list.png"
set -- $(grep '^table list [0-9]' "$OUT" | tail -1)
pixel list $(( $3 + 3 )) $(( H - $4 - 3 ))
click_at $(( $3 + 20 )) $(( H - ($4 + 12 + 2 * 18 + 9) ))
wait_for '^table set 3 3 2$' || exit 1
set -- $(cell 3 1)
X=$(( $5 + 20 )); Y=$(( H - ($6 + $8) / 2 ))
xdotool mousemove --window "$ID" "$X" "$Y" mousedown 1
wait_for "^down $X $Y " || exit 1
for i in 1 2 3 4; do xdotool mousemove --window "$ID" $(( X + 10 * i )) $(( Y - 10 * i )); done
wait_for '^table drop_row 4$' || exit 1
import -window "$ID" "$DIR/drag.png"
white_rows drag 395 270 274
xdotool mouseup 1
wait_for '^table drop ' || exit 1
wait_for '^table drop_row -1$' || exit 1
stop
cat "$DIR/px.txt" >>"$OUT"
)SH");
    // 12abc typed into column 1 arrives as 12. Cell 1 4 is handed back as 200 though nothing was
    // typed, since Tab commits the editor it leaves; Escape in cell 0 3 adds no line.
    EXPECT_EQ((std::vector<std::string>{"table set 0 5 Bergen", "table set 1 5 12", "table set 1 4 200",
                                        "table set 3 3 2"}),
              only(lines, {"table set"}))
        << joined(lines);
    EXPECT_TRUE(has(lines, "table editor 0 3")) << "Tab: past the toggle and the handles to the next row's name\n"
                                                 << joined(lines);
    EXPECT_TRUE(has(lines, "pixel list 303060")) << "the list over the table\n" << joined(lines);
    EXPECT_TRUE(has(lines, "white drag 2")) << "the drop line mid-drag\n" << joined(lines);
    // The script's wait is met by the first such line; the count rules out a second drop for the
    // one release.
    EXPECT_EQ(1, count_prefix(lines, "table drop ")) << joined(lines);
    EXPECT_TRUE(has(lines, "table drop 4")) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}
