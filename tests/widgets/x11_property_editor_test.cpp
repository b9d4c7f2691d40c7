// The input harness's property editor under Xvfb, driven by xdotool: real
// presses and typing change the harness's struct through the table (a check
// box, an int past its limit, an enum's list, a texture name completed with
// Tab), and selecting a row with a panel shows the panel under the table.
#include "private_display.h"
#include "test_support.h"
#include "x11_table_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace halden_test;
using namespace widgets_test;

namespace {

// The texture folder the Skin row completes from.
void make_textures(const temp_dir& dir)
{
    run_command("mkdir -p '" + dir.path() + "tex/sub/deeper' && cd '" + dir.path() +
                "tex' && for f in a.PNG b.txt c.dds sub/d.bmp sub/deeper/e.png f png; do echo x >$f; done");
}

} // namespace

TEST(X11PropertyEditor, MouseAndKeysEditTheStructThroughItsRows)
{
    temp_dir dir;
    paint_table_pictures(dir);
    make_textures(dir);
    // rows from the bottom: 0 Details, 1 Skin, 2 Colour, 3 Level, 4 Flag
    const auto lines = run_on_private_display(dir, table_script_helpers("props") + R"SH(
start --props="$DIR/tex"
wait_for '^props ready ' || exit 1
H=$(awk '/^props ready /{print $3}' "$OUT")
xdotool windowfocus --sync "$ID"
click 1 4 6
click 1 4 6
wait_for '^props value flag=1 ' || exit 1
click 1 3 20
click 1 3 20
wait_for '^props editor 1 3$' || exit 1
xdotool type 250
wait_for '^props text 250$' || exit 1
xdotool key Return
wait_for ' level=100 ' || exit 1
click 1 2 20
click 1 2 20
wait_for '^props list [0-9]' || exit 1
set -- $(grep '^props list [0-9]' "$OUT" | tail -1)
click_at $(( $3 + 20 )) $(( H - ($4 + 12 + 2 * 18 + 9) ))
wait_for ' colour=20 ' || exit 1
click 1 1 20
click 1 1 20
wait_for '^props editor 1 1$' || exit 1
xdotool type sub/de
wait_for '^props text sub/de$' || exit 1
xdotool key Tab
wait_for '^props text sub/deeper/e.png$' || exit 1
xdotool key Return
wait_for ' skin=sub' || exit 1
click 1 0 20
wait_for '^props panel [0-9]' || exit 1
import -window "$ID" "$DIR/panel.png"
set -- $(grep '^props panel [0-9]' "$OUT" | tail -1)
pixel panel $(( ($3 + $5) / 2 )) $(( H - ($4 + $6) / 2 ))
set -- $(cell 0 0)
echo "table bottom $6" >>"$DIR/px.txt"
stop
cat "$DIR/px.txt" >>"$OUT"
)SH");
    EXPECT_EQ((std::vector<std::string>{
                  "props will", "props did", "props value flag=1 level=50 colour=0 skin=",
                  "props will", "props did", "props value flag=1 level=100 colour=0 skin=",
                  "props will", "props did", "props value flag=1 level=100 colour=20 skin=",
                  "props will", "props did", "props value flag=1 level=100 colour=20 skin=sub/deeper/e.png"}),
              only(lines, {"props will", "props did", "props refused", "props value"}))
        << joined(lines);
    EXPECT_EQ((std::vector<std::string>{"props load " + dir.path() + "tex/sub/deeper/e.png"}),
              only(lines, {"props load"}))
        << "the folder gets its final \"/\"; one load\n" << joined(lines);
    EXPECT_TRUE(has(lines, "pixel panel 0000FF")) << "the panel fills its slot\n" << joined(lines);
    // the slot lies under the table: the panel's top is the lowest row's bottom
    int l = 0, b = 0, r = 0, t = -1, table_bottom = -2;
    for (const std::string& line : lines) {
        std::sscanf(line.c_str(), "props panel %d %d %d %d", &l, &b, &r, &t);
        std::sscanf(line.c_str(), "table bottom %d", &table_bottom);
    }
    EXPECT_EQ(t, table_bottom) << joined(lines);
    EXPECT_EQ(b, 0) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}
