// The scenery world map as a user meets it: the map page of
// tools/wizard_harness on an X server of its own, clicked with xdotool, its
// pixels cut out with ImageMagick and compared with the bands of the painted
// map image. A layout point (x, y) is the window pixel (x, H - y).
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// cell_at I J: the layout centre of cell [I][J] as "x y" in window pixels.
// band_ae I J B: pixels of cell [I][J] on screen that differ from band B of
// the image (0 the selected band at the top, 1 offered, 2 the background).
const char* const k_map_helpers = R"SH(
MAP="$SHEETS/map.png"
cells_seen() { grep -c '^cells' "$OUT"; }
wait_cells() {
  for _ in $(seq 1200); do [ "$(cells_seen)" -ge "$1" ] && return 0; sleep 0.05; done
  echo "timed out waiting for cells line $1" >&2; kill -TERM "$PID" 2>/dev/null; return 1
}
click_layout() { xdotool mousemove --window "$ID" "$1" $((H - $2)) click 1; }
click_cell() { click_layout $((248 + 14 * $1 + 7)) $((150 + 14 * $2 + 7)); }
band_ae() {
  convert shot.png -crop "14x14+$((248 + 14 * $1))+$((H - 164 - 14 * $2))" +repage -alpha off got.png
  convert "$MAP" -crop "14x14+$((14 * $1))+$((252 * $3 + 238 - 14 * $2))" +repage -alpha off want.png
  compare -metric AE -fuzz 4% got.png want.png null: 2>&1
}
)SH";

} // namespace

// North America offered, Europe offered and selected. Two clicks on an
// offered cell select and deselect it; the page then shows each band where
// it belongs; SELECT ALL takes the offered cells and SELECT NONE clears them.
TEST(X11WorldMap, ClicksFlipCellsAndEachCellShowsItsBand)
{
    temp_dir dir;
    const std::string sheets = "SHEETS=\"" HALDEN_BINARY_DIR "/sheets\"\n";
    const auto lines = run_on_private_display(dir, sheets + k_map_helpers + R"SH(
start --wizard=map --lang=en --frames --log_path="$PWD/log.txt"
H=$(awk '/^ready /{print $5}' "$OUT")
wait_cells 1 || exit 1
click_cell 8 12
wait_cells 2 || exit 1
click_cell 8 12
wait_cells 3 || exit 1
click_cell 9 13
wait_cells 4 || exit 1
# two more frames: the last change is on screen
n=$(grep -c '^frame ' "$OUT")
for _ in $(seq 1200); do [ "$(grep -c '^frame ' "$OUT")" -ge $((n + 2)) ] && break; sleep 0.05; done
import -window "$ID" shot.png
for cell in "30 6" "9 12" "9 13"; do
  echo "ae $cell $(band_ae $cell 0) $(band_ae $cell 1) $(band_ae $cell 2)" >>ae.txt
done
click_layout 557 133   # SELECT ALL
wait_cells 5 || exit 1
click_layout 704 133   # SELECT NONE
wait_cells 6 || exit 1
stop
cat ae.txt >>"$OUT"   # after the run: its own writes would cover these
)SH",
                                              "wizard_harness");
    std::string europe;
    for (int i = 17; i <= 21; ++i)
        for (int j = 12; j <= 15; ++j) europe += " " + std::to_string(i) + "," + std::to_string(j);
    std::string america;
    for (int i = 5; i <= 11; ++i)
        for (int j = 11; j <= 14; ++j) america += " " + std::to_string(i) + "," + std::to_string(j);
    EXPECT_EQ((std::vector<std::string>{"cells" + europe, "cells 8,12" + europe, "cells" + europe,
                                        "cells 9,13" + europe, "cells" + america + europe, "cells"}),
              only(lines, {"cells"}))
        << joined(lines);
    // a cell nowhere offered shows the background band, an offered one the
    // middle band, a selected one the top band; each differs from the others
    struct cell_band {
        int i, j, band;
    };
    const cell_band want[] = {{30, 6, 2}, {9, 12, 1}, {9, 13, 0}};
    const std::vector<std::string> ae = only(lines, {"ae "});
    ASSERT_EQ(3u, ae.size()) << joined(lines);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(ae[k]);
        int i = -1, j = -1, differ[3] = {-1, -1, -1};
        ASSERT_EQ(5, std::sscanf(ae[k].c_str(), "ae %d %d %d %d %d", &i, &j, &differ[0], &differ[1], &differ[2]));
        EXPECT_EQ(want[k].i, i);
        EXPECT_EQ(want[k].j, j);
        for (int band = 0; band < 3; ++band) {
            if (band == want[k].band) EXPECT_EQ(0, differ[band]);
            else EXPECT_GT(differ[band], 98);   // more than half the cell
        }
    }
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}
