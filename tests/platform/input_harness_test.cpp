// Real input end to end: the input harness (tools/input_harness) on an X
// server of its own, driven by xdotool, and closed by a window manager. Each
// test runs a script under scripts/with-display with no DISPLAY set, so a
// private Xvfb starts: focus and the pointer are nobody else's.
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace halden_test;

TEST(X11InputHarness, KeysReachTheDelegateAsCharacterCodeAndFlags)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"(
start
xdotool windowfocus --sync "$ID"
xdotool key a shift+a KP_End bracketleft Menu XF86AudioMute XF86AudioLowerVolume F1
wait_for '^key_up [0-9]+ 112 16$' || exit 1
stop
)");
    EXPECT_EQ((std::vector<std::string>{
                  "key_down 97 65 8", "key_up 97 65 16",     // a
                  "key_down 65 65 9", "key_up 65 65 16",     // shift+a: Shift itself is not sent
                  "key_down 49 97 8", "key_up 49 97 16",     // KP_End, Num Lock off
                  "key_down 91 179 8", "key_up 91 179 16",   // bracketleft
                  "key_up 103 71 16",                        // Menu: no press
                  "key_down 18 1 8", "key_up 18 1 16",       // two media keys
                  "key_down 17 2 8", "key_up 17 2 16",
                  "key_down 62 112 8", "key_up 62 112 16",   // F1
              }),
              only(lines, {"key_"}))
        << joined(lines);
    EXPECT_TRUE(has(lines, "bye")) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

TEST(X11InputHarness, PointerButtonsAndWheelInInterfaceUnits)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"(
start
xdotool mousemove --window "$ID" 100 100
wait_for '^move 100 100$' || exit 1
xdotool click 2 click 4 click 3
wait_for '^up 100 100 1$' || exit 1
stop
)");
    const auto ready = only(lines, {"ready 0x"});
    ASSERT_EQ(1u, ready.size()) << joined(lines);
    // screen 0's panel is the whole window: its origin is 0 0, and window
    // row 100 of 600 is interface y 500
    EXPECT_EQ(" 0 0", ready[0].substr(ready[0].size() - 4)) << joined(lines);
    EXPECT_TRUE(has(lines, "pointer 100 500")) << joined(lines);
    EXPECT_EQ((std::vector<std::string>{"down 100 100 0", "up 100 100 0",   // the middle button
                                        "wheel 100 100 0 1",                 // one step up
                                        "down 100 100 1", "up 100 100 1"}),
              only(lines, {"down", "up", "wheel"}))
        << joined(lines);
}

TEST(X11InputHarness, ARecordingOfRealInputReplaysTheSameCalls)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"(
start --record="$PWD/recording.txt"
xdotool windowfocus --sync "$ID"
xdotool mousemove --window "$ID" 200 150 click 1 key b shift+c
xdotool mousemove --window "$ID" 300 250 click 3 click 5 key F1
wait_for '^key_up [0-9]+ 112 16$' || exit 1
stop
mv "$OUT" live.txt
"$H" --play="$PWD/recording.txt" >"$OUT" 2>&1
echo "exit $?" >>"$OUT"
)");
    std::vector<std::string> live;
    std::istringstream in(read_file(dir / "live.txt"));
    for (std::string line; std::getline(in, line);) live.push_back(line);

    const std::vector<std::string> calls = {"down", "up", "wheel", "key_"};
    ASSERT_EQ(11u, only(live, calls).size()) << joined(live);
    EXPECT_EQ(only(live, calls), only(lines, calls)) << joined(live) << "--\n" << joined(lines);
    // moves are replayed without the delegate; the pointer ends where it did
    EXPECT_EQ(only(live, {"pointer"}).back(), only(lines, {"pointer"}).back()) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

TEST(X11InputHarness, TheWindowManagersCloseEndsTheLoopAndTheProcessExitsZero)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"(
start_wm
: >"$OUT"
"$H" >>"$OUT" 2>&1 &
PID=$!
# a window manager that answers but never maps the window (seen on a freshly
# made root) leaves nothing to test here: say so instead of failing
if ! wait_for '^ready '; then
  echo "openbox never mapped the program's window" >"$OUT.skip"
  stop_wm
  exit 0
fi
close_by_wm
stop_wm
exit 0
)");
    if (std::filesystem::exists(dir / "out.txt.skip"))
        GTEST_SKIP() << read_file(dir / "out.txt.skip") << read_file(dir / "out.txt.wm");
    EXPECT_EQ((std::vector<std::string>{"bye", "exit 0"}), only(lines, {"bye", "exit"})) << joined(lines);
}

// SIGTERM while a modal loop runs its own rounds (the in-window chooser, the
// alert) ends that loop, then the program, promptly and with status 0.
TEST(X11InputHarness, SigtermEndsAModalLoopAndTheProgram)
{
    struct row {
        const char* name;
        const char* option;
        const char* shown;     // the line printed once the loop is about to run
        const char* closed;    // the line printed once it returned
    };
    const row rows[] = {
        {"in-window chooser", "--chooser=/", "^chooser ", "chosen 0 /"},
        {"alert", "--alert=1", "^alert 1$", "alert 1 closed 0"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        temp_dir dir;
        const auto lines = run_on_private_display(dir, std::string("start ") + r.option + "\nwait_for '" + r.shown +
                                                           R"(' || exit 1
kill -TERM "$PID"
# a loop that ignores the quit goes on spinning: allow it a minute, then say so
for _ in $(seq 1200); do kill -0 "$PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$PID" 2>/dev/null && { echo "still running after SIGTERM" >>"$OUT"; kill -KILL "$PID"; }
wait "$PID"
echo "exit $?" >>"$OUT"
)");
        EXPECT_EQ((std::vector<std::string>{r.closed, "bye", "exit 0"}),
                  only(lines, {"chosen", "alert 1 closed", "bye", "exit", "still"}))
            << joined(lines);
    }
}

// The alert in the window, closed by real keys: the language chooser lets
// Escape pass and closes on Return; a notice closes on Return.
TEST(X11InputHarness, ReturnClosesTheAlertAndTheChooserIgnoresEscape)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"(
start --alert=01
xdotool windowfocus --sync "$ID"
wait_for '^alert 0$' || exit 1
xdotool key Escape
wait_for '^key_up 27 ' || exit 1
xdotool key Return
wait_for '^alert 0 closed' || exit 1
wait_for '^alert 1$' || exit 1
xdotool key Return
wait_for '^alert 1 closed' || exit 1
stop
)");
    const auto events = only(lines, {"alert", "key_down"});
    EXPECT_EQ((std::vector<std::string>{"alert 0", "key_down 27 27 8", "key_down 13 13 8",
                                        "alert 0 closed 0", "alert 1", "key_down 13 13 8", "alert 1 closed 0"}),
              events)
        << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

// Real typing into the harness's two text fields: the first holds the focus
// from the start, Tab moves it to the second, and non-ASCII characters are
// stored as their UTF-8 bytes. The u-umlaut gets a key of its own first, as
// a German keyboard has: a key that xdotool maps only for the moment of its
// press may be unmapped again before the program looks its symbol up.
TEST(X11InputHarness, TypingEditsTheFocusedTextFieldAndTabMovesOn)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"(
xmodmap -e "keycode 200 = udiaeresis Udiaeresis"
start --fields
xdotool windowfocus --sync "$ID"
xdotool type "abc"
wait_for '^field 0 abc$' || exit 1
xdotool key BackSpace
wait_for '^field 0 ab$' || exit 1
xdotool key Tab
wait_for '^key_up 9 9 16$' || exit 1
xdotool type "Zürich"
wait_for '^field 1 Z.*h$' || exit 1
xdotool key Home
xdotool type "x"
wait_for '^field 1 xZ' || exit 1
stop
)");
    // several keys may fall into one frame: the texts after each wait are certain
    std::vector<std::string> first, second;
    for (const std::string& l : lines) {
        if (l.rfind("field 0 ", 0) == 0) first.push_back(l.substr(8));
        if (l.rfind("field 1 ", 0) == 0) second.push_back(l.substr(8));
    }
    ASSERT_FALSE(first.empty()) << joined(lines);
    ASSERT_FALSE(second.empty()) << joined(lines);
    EXPECT_TRUE(std::find(first.begin(), first.end(), "abc") != first.end()) << joined(lines);
    EXPECT_EQ("ab", first.back()) << joined(lines);
    EXPECT_TRUE(std::find(second.begin(), second.end(), "Z\xc3\xbcrich") != second.end()) << joined(lines);
    EXPECT_EQ("xZ\xc3\xbcrich", second.back()) << "Home went to the start" << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

// The window form with a real pointer: the alert's "Understood" button and
// the engine's file question's "every file of this folder" button, found
// from the panel's place (X counts rows down from the top, the interface
// up from the bottom) and clicked with a press and a release in frames of
// their own.
TEST(X11InputHarness, ClickingTheAlertsButtonClosesItAndTheQuestionTakesItsButton)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"(
# click <screen id> <interface x> <interface y>
click() {
  set -- $(grep "^panel $1 " "$OUT" | tail -1) "$2" "$3"
  X=$(( ${3%.*} + $6 )); Y=$(( $5 - ${4%.*} - $7 ))
  xdotool mousemove --window "$ID" "$X" "$Y" mousedown 1
  wait_for "^down $X $Y " || exit 1
  xdotool mouseup 1
}
start --alert=1 --select
xdotool windowfocus --sync "$ID"
wait_for '^alert 1$' || exit 1
click 994 210 18
wait_for '^alert 1 closed' || exit 1
wait_for '^select$' || exit 1
click 996 310 40
wait_for '^select [0-9]' || exit 1
stop
)");
    EXPECT_EQ((std::vector<std::string>{"alert 1", "alert 1 closed 0", "select", "select 4"}),
              only(lines, {"alert", "select"}))
        << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

// A ticked check box drawn on black is the sheet's box with its mark over
// it, texel for pixel: the quad's half-texel coordinates land on texel
// centres, and the interface's y up is the window's rows down. The driver's
// 8-bit blending may round a channel one step off ImageMagick's.
TEST(X11InputHarness, ACheckBoxOnBlackIsTheSheetsCrop)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, std::string(R"(
SHEET=")") + HALDEN_BINARY_DIR + R"SH(/sheets/interface.png"
start --checkbox
wait_for '^checkbox ' || exit 1
set -- $(grep '^checkbox ' "$OUT")
X=$(( $2 - 9 )); Y=$(( $4 - $3 - 12 ))
import -window "$ID" shot.png
convert shot.png -crop "18x18+$X+$Y" +repage drawn.png
# rows of the sheet counted from its top: t 178-196 (box) and 197-215 (mark)
convert "$SHEET" -crop 18x18+139+316 +repage box.png
convert "$SHEET" -crop 18x18+139+297 +repage mark.png
convert -size 18x18 xc:black box.png -composite mark.png -composite want.png
# after the harness's last line: it writes at its own place in $OUT
echo "ae $(compare -metric AE -fuzz 0.5% drawn.png want.png null: 2>&1)" >ae.txt
stop
cat ae.txt >>"$OUT"
)SH");
    EXPECT_TRUE(has(lines, "ae 0")) << joined(lines);
}

// A retained-mode button on the toolkit's controller stack takes a real
// press, its drag and its release (the platform does not see them), while a
// press beside it is left to the platform. Interface y is window row 600 - y.
TEST(X11InputHarness, AWidgetButtonTakesARealClickAndLeavesOthersToThePlatform)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"(
start --widget
wait_for '^widget ready 600$' || exit 1
xdotool windowfocus --sync "$ID"
xdotool mousemove --window "$ID" 200 450 mousedown 1
wait_for '^widget down ' || exit 1
xdotool mousemove --window "$ID" 210 452
wait_for '^widget drag 210 148$' || exit 1
xdotool mouseup 1
wait_for '^widget up ' || exit 1
xdotool mousemove --window "$ID" 500 300 mousedown 1
wait_for '^platform press 0$' || exit 1
xdotool mouseup 1
wait_for '^up 500 300 0$' || exit 1
stop
)");
    EXPECT_EQ((std::vector<std::string>{"widget down 200 150 1", "widget drag 210 148", "widget up 210 148",
                                        "platform press 0"}),
              only(lines, {"widget down", "widget drag", "widget up", "platform"}))
        << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}
