// The input harness's hierarchy editor under Xvfb, driven by xdotool over
// its tree of three levels: a triangle opens a branch, the buttons move and
// delete the selected row, a name is edited in place with UTF-8 text, the
// eyeball toggles with and without Alt, and the buttons that cannot act show
// their disabled row (read back from a screenshot). Its pictures are painted
// into the working folder's interface pictures first.
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace halden_test;

namespace {

// The table's and the buttons' pictures, rows listed from the bottom: the
// push button's row 0 (its disabled look) red, row 2 (its normal look) blue.
void paint_art(const temp_dir& dir)
{
    const std::string i = dir / "Resources/bitmaps/interface/";
    std::string cmd = "set -e; mkdir -p '" + i + "'; cd '" + i + "'\n";
    cmd += R"SH(sheet() { n=$1; w=$2; h=$3; shift 3; a=""; for c in "$@"; do a="xc:$c $a"; done; convert -size ${w}x${h} $a -append PNG32:$n; }
sheet disclose.png 20 10 '#404040' '#ffffff'
sheet show_hide.png 16 18 '#606060' '#0000c0'
sheet fill_box.png 16 16 '#f0f0f0' '#d0d0d0'
sheet dg_pushbutton.png 60 24 '#ff0000' '#00ff00' '#0000ff' '#ffff00' '#ff00ff' '#00ffff'
for n in scroll_btn_v scroll_btn_h; do convert -size 32x32 xc:'#808080' PNG32:$n.png; done
convert -size 16x30 xc:'#808080' PNG32:scrollbar_v.png
convert -size 16x30 xc:'#a0a0a0' PNG32:scrollbar_thumb_v.png
convert -size 30x16 xc:'#808080' PNG32:scrollbar_h.png
convert -size 30x16 xc:'#a0a0a0' PNG32:scrollbar_thumb_h.png
convert -size 16x16 xc:'#808080' PNG32:scrollbar_corner.png
b=""; for c in '#000000' '#ffffff' '#ff00ff' '#00ffff' '#ffff00' '#0000ff' '#00ff00' '#ff0000'; do b="$b -size 16x2 xc:$c"; done
convert $b -append PNG24:palette.png
)SH";
    run_command(cmd);
}

// Script helpers. row NAME: the row's last listing ("hier row <row> <depth>
// <name> <name cell> <toggle cell>"); button ID: the button's; click_at X Y
// in window pixels; pixel SHOT X Y appends the colour to px.txt.
const char* const k_helpers = R"SH(
row() { grep "^hier row [0-9]* [0-9]* $1 " "$OUT" | tail -1; }
button() { grep "^hier button $1 " "$OUT" | tail -1; }
click_at() {
  xdotool mousemove --window "$ID" "$1" "$2" mousedown 1
  wait_for "^down $1 $2 " || exit 1
  xdotool mouseup 1
  wait_for "^up $1 $2 " || exit 1
}
# a press into the name cell of row $1, $2 points right of the cell's left edge
click_name() { set -- $(row "$1") "$2"; click_at $(( $6 + ${14} )) $(( H - ($7 + $9) / 2 )); }
# the triangle: half of disclose.png's width past the indent
click_triangle() { set -- $(row "$1"); click_at $(( $6 + 10 * $4 + 5 )) $(( H - ($7 + $9) / 2 )); }
click_eye() { set -- $(row "$1"); click_at $(( ${10} + 5 )) $(( H - (${11} + ${13}) / 2 )); }
click_button() { set -- $(button "$1"); click_at $(( ($4 + $6) / 2 )) $(( H - ($5 + $7) / 2 )); }
pixel() { echo "pixel $1 $2 $(convert "$DIR/$1.png" -format "%[hex:p{$3,$4}]" info:)" >>"$DIR/px.txt"; }
button_pixel() { set -- "$1" $(button "$2"); pixel "$1" "$4" $(( $5 + 4 )) $(( H - ($6 + $8) / 2 )); }
DIR=$(pwd)
)SH";

} // namespace

TEST(X11Hierarchy, DisclosesMovesDeletesRenamesAndToggles)
{
    temp_dir dir;
    paint_art(dir);
    const auto lines = run_on_private_display(dir, std::string(k_helpers) + R"SH(
start --hierarchy
wait_for '^hier ready ' || exit 1
H=$(awk '/^hier ready /{print $3}' "$OUT")
xdotool windowfocus --sync "$ID"
import -window "$ID" "$DIR/start.png"
for id in 1 2 3 4 5; do button_pixel start $id; done

click_triangle Alpha
wait_for '^hier shown Alpha,a1,a2,Sub,Beta,Gamma sel none$' || exit 1
click_name a2 30
wait_for '^hier sel a2$' || exit 1
click_button 4
wait_for '^hier shown Alpha,a2,a1,Sub,Beta,Gamma sel a2$' || exit 1
click_button 1
wait_for '^hier shown Alpha,a1,Sub,Beta,Gamma sel none$' || exit 1

click_name Beta 30
wait_for '^hier sel Beta$' || exit 1
click_name Beta 30
wait_for '^hier editor [0-9]' || exit 1
xmodmap -e "keycode 200 = oslash Oslash"
xdotool type 'Bjørn'
xdotool key Return
wait_for '^hier shown Alpha,a1,Sub,Bjørn,Gamma ' || exit 1

click_eye Gamma
wait_for '^hier toggle Gamma 0$' || exit 1
xdotool keydown alt
click_eye Gamma
xdotool keyup alt
wait_for '^hier toggle Gamma 1$' || exit 1
stop
cat "$DIR/px.txt" >>"$OUT"
)SH");
    EXPECT_EQ((std::vector<std::string>{"hier swap Alpha 0 1", "hier delete Alpha 0", "hier rename Beta Bjørn",
                                        "hier toggle Gamma 0", "hier toggle Gamma 1"}),
              only(lines, {"hier swap", "hier delete", "hier rename", "hier toggle", "hier add"}))
        << joined(lines);
    EXPECT_EQ((std::vector<std::string>{"hier sel a2", "hier sel none", "hier sel Beta"}), only(lines, {"hier sel"}))
        << "the moved row stays selected; the deleted one leaves none\n"
        << joined(lines);
    // nothing selected: only the first + can act
    for (const char* want : {"pixel start 1 FF0000", "pixel start 2 0000FF", "pixel start 3 FF0000",
                             "pixel start 4 FF0000", "pixel start 5 FF0000"})
        EXPECT_TRUE(has(lines, want)) << want << "\n" << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}
