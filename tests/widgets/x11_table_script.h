// Shared by the X11 table scripts: the table's pictures and the palette
// (entry 0 red, 1 green, 2 blue), painted into the working folder's
// interface pictures, and the shell helpers the scripts click cells with.
#pragma once

#include "test_support.h"

#include <string>

namespace widgets_test {

// Rows of each sheet listed from the bottom.
inline void paint_table_pictures(const halden_test::temp_dir& dir)
{
    const std::string i = dir / "Resources/bitmaps/interface/";
    std::string cmd = "set -e; mkdir -p '" + i + "'; cd '" + i + "'\n";
    cmd += R"SH(sheet() { n=$1; w=$2; h=$3; shift 3; a=""; for c in "$@"; do a="xc:$c $a"; done; convert -size ${w}x${h} $a -append PNG32:$n; }
sheet disclose.png 20 10 '#404040' '#ffffff'
sheet option_button.png 16 18 '#606060' '#00c000'
sheet fill_box.png 16 16 '#f0f0f0' '#d0d0d0'
sheet cell_btn.png 16 18 '#202020' '#808080' '#a0a0ff' '#ff8000'
convert -size 30x30 xc:'#303060' PNG32:pop_list_surface.png
b=""; for c in '#000000' '#ffffff' '#ff00ff' '#00ffff' '#ffff00' '#0000ff' '#00ff00' '#ff0000'; do b="$b -size 16x2 xc:$c"; done
convert $b -append PNG24:palette.png
)SH";
    halden_test::run_command(cmd);
}

// For a harness printing "<prefix> cell <column> <row> <l> <b> <r> <t>":
// cell C R (that line), click_at X Y (a press and release at a window
// pixel, each waited for), click C R DX (DX into the cell's middle row;
// needs $H, the window's height), pixel NAME X Y (a pixel of $DIR/NAME.png
// as a line of $DIR/px.txt, joined to $OUT by the script after stop).
inline std::string table_script_helpers(const std::string& prefix)
{
    return "\ncell() { grep \"^" + prefix + R"SH( cell $1 $2 " "$OUT" | head -1; }
click_at() {
  xdotool mousemove --window "$ID" "$1" "$2" mousedown 1
  wait_for "^down $1 $2 " || exit 1
  xdotool mouseup 1
  wait_for "^up $1 $2 " || exit 1
}
click() {
  set -- $(cell "$1" "$2") "$3"
  click_at $(( $5 + $9 )) $(( H - ($6 + $8) / 2 ))
}
pixel() { echo "pixel $1 $(convert "$DIR/$1.png" -format "%[hex:p{$2,$3}]" info:)" >>"$DIR/px.txt"; }
DIR=$(pwd)
)SH";
}

} // namespace widgets_test
